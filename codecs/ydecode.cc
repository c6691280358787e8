// yEnc decoding: the byte rule runs in the kernel; this file takes the views and
// builds the results.
#include "codecs/ydecode.h"

#include <cstring>

#include "frame/scratch_buffer.h"
#include "codecs/ydecode_kernels.h"
#include "frame/byte_view.h"
#include "frame/exceptions.h"
#include "frame/string_builder.h"
#include "frame/host_api.h"

extern "C" {

REALmemoryBlock yDecodeQXJm(REALmemoryBlock data) {
  if (data == nullptr) return nullptr;
  qxj::rbData view(data);
  const int32_t n = view.length();
  if (view.data() == nullptr || n <= 0) return nullptr;
  qxj::ScratchBuffer out(n, qxj::ScratchBuffer::kUninitialized);
  if (!out.ok()) return nullptr;
  const int32_t m = qxj::DecodeYEnc(view.data(), n, out.data());

  newMemoryBlockFn new_block = qxj::host::newMemoryBlock();
  REALmemoryBlock block = new_block != nullptr ? new_block(m) : nullptr;
  if (block == nullptr) {
    qxj::RaiseMemoryBlockOutOfMemory(m);
    return nullptr;
  }
  memoryBlockGetPtrFn get_ptr = qxj::host::memoryBlockGetPtr();
  void *bytes = get_ptr != nullptr ? get_ptr(block) : nullptr;
  if (bytes == nullptr) {
    // The block is ours until it is returned: drop it rather than leak it.
    qxj::host::UnlockObject(reinterpret_cast<REALobject>(block));
    return nullptr;
  }
  std::memcpy(bytes, out.data(), static_cast<size_t>(m));
  return block;
}

REALstring yDecodeQXJs(REALstring data) {
  if (data == nullptr) return nullptr;
  qxj::rbData view(data);
  const int32_t n = view.length();
  if (view.data() == nullptr || n <= 0) return nullptr;
  qxj::ScratchBuffer out(n, qxj::ScratchBuffer::kUninitialized);
  if (!out.ok()) return nullptr;
  const int32_t m = qxj::DecodeYEnc(view.data(), n, out.data());
  return qxj::BuildHostString(out.data(), m, kEncodingRawBytes);
}

}  // extern "C"
