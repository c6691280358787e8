// The plugin's own relocatable memory handles. The reported size is the size asked
// for; the memory underneath is reserved geometrically, so that buffers resized by
// small steps still cost linear time overall.
#include "frame/handle.h"

#include <cassert>
#include <cstdlib>
#include <cstring>

#include "frame/limits.h"

namespace qxj {
namespace {

struct HandleBlock {
  char *memory;  // first, so that a Handle is the address of this field
  int32_t size;
  int64_t reserved;
  int32_t locks;
};

HandleBlock *Block(Handle h) { return reinterpret_cast<HandleBlock *>(h); }

constexpr int64_t kMaxHandleSize = kMaxAllocation;

}  // namespace

Handle NewHandle(int32_t size) {
  if (size < 0) return nullptr;
  HandleBlock *block = static_cast<HandleBlock *>(std::malloc(sizeof(HandleBlock)));
  if (block == nullptr) return nullptr;
  const int64_t reserve = size > 0 ? size : 1;
  block->memory = static_cast<char *>(std::calloc(static_cast<size_t>(reserve), 1));
  if (block->memory == nullptr) {
    std::free(block);
    return nullptr;
  }
  block->size = size;
  block->reserved = reserve;
  block->locks = 0;
  return &block->memory;
}

void SetHandleSize(Handle h, int32_t size) {
  if (h == nullptr || size < 0) return;
  HandleBlock *block = Block(h);
  if (size > block->reserved) {
    int64_t reserve = block->reserved * 2;
    if (reserve < size) reserve = size;
    if (reserve > kMaxHandleSize) reserve = kMaxHandleSize;
    char *memory = static_cast<char *>(std::realloc(block->memory, static_cast<size_t>(reserve)));
    if (memory == nullptr && reserve > size) {
      reserve = size;
      memory = static_cast<char *>(std::realloc(block->memory, static_cast<size_t>(reserve)));
    }
    if (memory == nullptr) return;
    block->memory = memory;
    block->reserved = reserve;
  }
  if (size > block->size) std::memset(block->memory + block->size, 0, size - block->size);
  block->size = size;
}

int32_t GetHandleSize(Handle h) { return h != nullptr ? Block(h)->size : 0; }

void HLock(Handle h) {
  if (h != nullptr) ++Block(h)->locks;
}

void HUnlock(Handle h) {
  if (h == nullptr) return;
  assert(Block(h)->locks > 0);
  --Block(h)->locks;
}

void DisposeHandle(Handle h) {
  if (h == nullptr) return;
  std::free(Block(h)->memory);
  std::free(Block(h));
}

}  // namespace qxj
