// Hex codec: the loops are in the kernels; this file takes the views and builds the
// results.
#include "codecs/hex.h"

#include "codecs/hex_kernels.h"
#include "frame/scratch_buffer.h"
#include "frame/byte_view.h"
#include "frame/string_builder.h"
#include "frame/text_view.h"

namespace {

// Largest input whose two digits per byte still fit in a host string.
constexpr int32_t kMaxEncodeInput = qxj::kMaxStringLength / 2;

}  // namespace

extern "C" {

REALstring EncodingToHex(REALstring s) {
  if (s == nullptr) return nullptr;
  qxj::rbData view(s);
  const int32_t n = view.length();
  if (view.data() == nullptr || n <= 0 || n > kMaxEncodeInput) return nullptr;
  const int64_t size = 2 * static_cast<int64_t>(n);
  qxj::ScratchBuffer out(size, qxj::ScratchBuffer::kUninitialized);
  if (!out.ok()) return nullptr;
  qxj::EncodeHex(view.data(), n, out.data());
  return qxj::BuildHostString(out.data(), static_cast<int32_t>(size), kEncodingASCII);
}

REALstring DecodingToHex(REALstring s) {
  qxj::rbText text(s);
  const int32_t n = text.ASCIILength();
  if (n < 2) return nullptr;
  const int32_t k = n / 2;
  qxj::ScratchBuffer out(k, qxj::ScratchBuffer::kUninitialized);
  if (!out.ok()) return nullptr;
  qxj::DecodeHex(reinterpret_cast<const unsigned char *>(text.ASCII()), k, out.data());
  return qxj::BuildHostString(out.data(), k, kEncodingRawBytes);
}

}  // extern "C"
