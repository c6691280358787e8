// yEnc decoding: the byte rule runs in the kernel; this file runs it on the arguments
// and makes the results.
#include "codecs/ydecode.h"

#include <cstring>

#include "codecs/ydecode_kernels.h"
#include "frame/byte_codec.h"
#include "frame/byte_view.h"
#include "frame/exceptions.h"
#include "frame/host_api.h"

namespace {

// A new memory block holding the m decoded bytes, or nil after raising the host's
// out-of-memory exception.
REALmemoryBlock MemoryBlockOf(const unsigned char *bytes, int32_t m) {
  newMemoryBlockFn new_block = qxj::host::newMemoryBlock();
  REALmemoryBlock block = new_block != nullptr ? new_block(m) : nullptr;
  if (block == nullptr) {
    qxj::RaiseMemoryBlockOutOfMemory(m);
    return nullptr;
  }
  memoryBlockGetPtrFn get_ptr = qxj::host::memoryBlockGetPtr();
  void *data = get_ptr != nullptr ? get_ptr(block) : nullptr;
  if (data == nullptr) {
    // The block is ours until it is returned: drop it rather than leak it.
    qxj::host::UnlockObject(reinterpret_cast<REALobject>(block));
    return nullptr;
  }
  std::memcpy(data, bytes, static_cast<size_t>(m));
  return block;
}

}  // namespace

extern "C" {

REALmemoryBlock yDecodeQXJm(REALmemoryBlock data) {
  if (data == nullptr) return nullptr;
  const qxj::rbData view(data);
  return qxj::CodeViewBytes<REALmemoryBlock>(view, qxj::DecodeYEncBound,
                                             static_cast<int32_t>(qxj::kMaxAllocation),
                                             qxj::DecodeYEnc, MemoryBlockOf);
}

REALstring yDecodeQXJs(REALstring data) {
  return qxj::CodeBytes(data, qxj::DecodeYEncBound, kEncodingRawBytes, qxj::DecodeYEnc);
}

}  // extern "C"
