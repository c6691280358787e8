// The shared course of the four bitwise methods: byte views of both arguments, a
// private output buffer of the data's length, the combination, and a RawBytes result.
// The combination itself, with its vector paths, lives in bitwise_kernels.
#include "bytes/bitwise.h"

#include <cstdint>

#include "bytes/bitwise_kernels.h"
#include "frame/byte_view.h"
#include "frame/limits.h"
#include "frame/scratch_buffer.h"
#include "frame/string_builder.h"

namespace {

REALstring Bitwise(REALstring a, REALstring b, qxj::BitwiseOp op) {
  if (a == nullptr || b == nullptr) return nullptr;
  const qxj::rbData va(a);
  const qxj::rbData vb(b);
  if (va.empty() || vb.empty()) return nullptr;
  const int32_t la = va.length();
  // Every byte that becomes the result is written, so the buffer is not zero-filled
  // first: at large sizes that would cost as much as the combination.
  const int64_t size = qxj::CombineBytesBound(la) + qxj::kBitwiseSpareBytes;
  if (size > qxj::kMaxAllocation) return nullptr;
  qxj::SmallScratchBuffer out(size, qxj::ScratchBuffer::kUninitialized);
  if (!out.ok()) return nullptr;
  qxj::CombineBytes(op, va.data(), la, vb.data(), vb.length(), out.data());
  return qxj::BuildHostString(out.data(), la, kEncodingRawBytes);
}

}  // namespace

extern "C" {

REALstring StringAND(REALstring a, REALstring b) { return Bitwise(a, b, qxj::BitwiseOp::kAnd); }
REALstring StringOR(REALstring a, REALstring b) { return Bitwise(a, b, qxj::BitwiseOp::kOr); }
REALstring StringXOR(REALstring a, REALstring b) { return Bitwise(a, b, qxj::BitwiseOp::kXor); }
REALstring StringXOR2(REALstring a, REALstring b) { return Bitwise(a, b, qxj::BitwiseOp::kXor2); }

}
