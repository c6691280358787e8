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

HandleBlock *Block(Handle h) { return reinterpret_cast<HandleBlock *>(h); }

constexpr int64_t kMaxHandleSize = kMaxAllocation;

// Moves the memory to `reserve` bytes, keeping the first `keep`; null, with the
// memory as it was, when none can be had. Memory in the owner's space is copied out,
// never handed to the allocator.
char *Relocate(HandleBlock *block, int64_t reserve, int64_t keep) {
  if (block->memory != block->space)
    return static_cast<char *>(std::realloc(block->memory, static_cast<size_t>(reserve)));
  char *memory = static_cast<char *>(std::malloc(static_cast<size_t>(reserve)));
  if (memory != nullptr && keep > 0) std::memcpy(memory, block->memory, static_cast<size_t>(keep));
  return memory;
}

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
  block->space = nullptr;
  block->embedded = false;
  return &block->memory;
}

Handle NewHandleIn(HandleBlock *block, char *space, int32_t space_size, int32_t size) {
  if (size < 0) return nullptr;
  block->space = space;
  block->embedded = true;
  block->locks = 0;
  if (size <= space_size && space != nullptr) {
    block->memory = space;
    block->reserved = space_size;
  } else {
    block->memory = static_cast<char *>(std::malloc(static_cast<size_t>(size)));
    if (block->memory == nullptr) return nullptr;
    block->reserved = size;
  }
  block->size = size;
  return &block->memory;
}

void SetHandleSize(Handle h, int32_t size) {
  if (h == nullptr || size < 0) return;
  HandleBlock *block = Block(h);
  if (size > block->reserved) {
    int64_t reserve = block->reserved * 2;
    if (reserve < size) reserve = size;
    if (reserve > kMaxHandleSize) reserve = kMaxHandleSize;
    char *memory = Relocate(block, reserve, block->size);
    if (memory == nullptr && reserve > size) {
      reserve = size;
      memory = Relocate(block, reserve, block->size);
    }
    if (memory == nullptr) return;
    block->memory = memory;
    block->reserved = reserve;
  }
  // Only a handle of the owner's is left uncleared: its owner reads what it wrote.
  if (size > block->size && !block->embedded)
    std::memset(block->memory + block->size, 0, size - block->size);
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
  HandleBlock *block = Block(h);
  if (block->memory != block->space) std::free(block->memory);
  if (!block->embedded) std::free(block);
}

}  // namespace qxj
