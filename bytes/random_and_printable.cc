// Two byte-array methods: pseudo-random strings from a generator seeded for the call,
// and one-for-one replacement of the bytes outside printable ASCII (its vector paths
// live in printable_kernels).
#include "bytes/random_and_printable.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "bytes/printable_kernels.h"
#include "bytes/call_generator.h"
#include "frame/byte_codec.h"
#include "frame/limits.h"
#include "frame/scratch_buffer.h"
#include "frame/string_builder.h"

namespace {

// The printable byte for 32 random bits v: 32 plus v scaled to 0..95.
inline uint64_t AsciiOf(uint64_t v) { return 32 + ((v * 96) >> 32); }

// The eight bytes of w at p, the low byte first, as one store where that is the
// machine's byte order (every platform the plugin ships for).
inline void StoreWord(unsigned char *p, uint64_t w) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::memcpy(p, &w, 8);
#else
  for (int k = 0; k < 8; ++k) p[k] = static_cast<unsigned char>(w >> (8 * k));
#endif
}

}  // namespace

extern "C" {

REALstring RandomBytesStringQXJ(int32_t Length, unsigned char ASCII) {
  // A length the builder would refuse is refused before the buffer is allocated and
  // before the generator is seeded or advanced for nothing.
  if (Length < 1 || Length > qxj::kMaxStringLength) return nullptr;
  // Every byte is written before the buffer is read.
  qxj::ScratchBuffer buf(Length, qxj::ScratchBuffer::kUninitialized);
  if (!buf.ok()) return nullptr;
  unsigned char *p = buf.data();
  qxj::CallGenerator generator;
  const int64_t n = Length;
  int64_t i = 0;
  if (ASCII != 0) {
    // Two bytes from each draw, the low half first; scaling a 32-bit half by 96 keeps
    // the 96 values equally likely to within one part in 2^25, where a remainder would
    // not. Four draws fill a word, written with one store.
    for (; n - i >= 8; i += 8) {
      uint64_t word = 0;
      for (int k = 0; k < 4; ++k) {
        const uint64_t r = generator.Next();
        word |= (AsciiOf(r & 0xFFFFFFFFu) | AsciiOf(r >> 32) << 8) << (16 * k);
      }
      StoreWord(p + i, word);
    }
    while (i < n) {
      const uint64_t r = generator.Next();
      p[i++] = static_cast<unsigned char>(AsciiOf(r & 0xFFFFFFFFu));
      if (i < n) p[i++] = static_cast<unsigned char>(AsciiOf(r >> 32));
    }
  } else {
    // Eight bytes from each draw, the low byte first.
    for (; n - i >= 8; i += 8) StoreWord(p + i, generator.Next());
    if (i < n) {
      const uint64_t r = generator.Next();
      for (int k = 0; i < n; ++k, ++i) p[i] = static_cast<unsigned char>(r >> (8 * k));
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
