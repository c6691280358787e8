// Hex codec: the loops are in the kernels; this file runs them on the arguments.
#include "codecs/hex.h"

#include "simd/hex_kernels.h"
#include "frame/byte_codec.h"
#include "frame/limits.h"
#include "frame/scratch_buffer.h"
#include "frame/string_builder.h"
#include "frame/text_view.h"

extern "C" {

REALstring EncodingToHex(REALstring s) {
  return qxj::CodeBytes(
      s, qxj::EncodeHexBound, kEncodingASCII,
      [](const unsigned char *in, int32_t n, unsigned char *out) {
        qxj::EncodeHex(in, n, out);
        return 2 * n;
      },
      qxj::kMaxHexEncodeInput);
}

// The text's ASCII form, read in pairs; not a byte view, so not CodeBytes.
REALstring DecodingToHex(REALstring s) {
  qxj::rbText text(s);
  const int32_t n = text.ASCIILength();
  if (n < 2) return nullptr;
  const int32_t k = n / 2;
  qxj::SmallScratchBuffer out(qxj::DecodeHexBound(k), qxj::ScratchBuffer::kUninitialized);
  if (!out.ok()) return nullptr;
  qxj::DecodeHex(reinterpret_cast<const unsigned char *>(text.ASCII()), k, out.data());
  return qxj::BuildHostString(out.data(), k, kEncodingRawBytes);
}

}  // extern "C"
