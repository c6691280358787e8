// Two byte-array methods: pseudo-random strings from a generator seeded for the call,
// and one-for-one replacement of the bytes outside printable ASCII (its vector paths
// live in printable_kernels).
#include "bytes/random_and_printable.h"

#include <cstddef>
#include <cstdint>
#include <memory>

#include "bytes/printable_kernels.h"
#include "bytes/call_generator.h"
#include "frame/byte_codec.h"
#include "frame/limits.h"
#include "frame/scratch_buffer.h"
#include "frame/string_builder.h"

extern "C" {

REALstring RandomBytesStringQXJ(int32_t Length, unsigned char ASCII) {
  // A length the builder would refuse is refused before the buffer is allocated and
  // before the generator is seeded or advanced for nothing.
  if (Length < 1 || Length > qxj::kMaxStringLength) return nullptr;
  qxj::SmallScratchBuffer buf(Length);
  if (!buf.ok()) return nullptr;
  unsigned char *p = buf.data();
  qxj::CallGenerator generator;
  int32_t i = 0;
  if (ASCII != 0) {
    // Two bytes from each draw; scaling a 32-bit half by 96 keeps the 96 values
    // equally likely to within one part in 2^25, where a remainder would not.
    while (i < Length) {
      const uint64_t r = generator.Next();
      for (int half = 0; half < 2 && i < Length; ++half, ++i) {
        const uint64_t v = (r >> (32 * half)) & 0xFFFFFFFFu;
        p[i] = static_cast<unsigned char>(32 + ((v * 96) >> 32));
      }
    }
  } else {
    // Eight bytes from each draw, taken by shifting so no byte order is involved.
    while (i < Length) {
      const uint64_t r = generator.Next();
      for (int k = 0; k < 8 && i < Length; ++k, ++i)
        p[i] = static_cast<unsigned char>((r >> (8 * k)) & 0xFF);
    }
  }
  return qxj::REALBuildUnicodeString(p, Length, ASCII != 0 ? kEncodingASCII : kEncodingRawBytes);
}

REALstring ReplaceNonPrintableCharactersQXJ(REALstring s, int32_t replacevalue) {
  const unsigned char replacement = static_cast<unsigned char>(replacevalue & 0xFF);
  return qxj::CodeBytes(s, qxj::ReplaceNonPrintableBound, kEncodingASCII,
                        [replacement](const unsigned char *in, int32_t n, unsigned char *out) {
                          qxj::ReplaceNonPrintable(in, n, replacement, out);
                          return n;
                        });
}

}
