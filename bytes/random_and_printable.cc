// Two byte-array methods: pseudo-random strings from a generator seeded for the call,
// and one-for-one replacement of the bytes outside printable ASCII. Their loops are in
// random_kernels and printable_kernels.
#include "bytes/random_and_printable.h"

#include <cstddef>
#include <cstdint>

#include "bytes/call_generator.h"
#include "bytes/printable_kernels.h"
#include "bytes/random_kernels.h"
#include "frame/byte_codec.h"
#include "frame/limits.h"
#include "frame/scratch_buffer.h"
#include "frame/string_builder.h"

extern "C" {

REALstring RandomBytesStringQXJ(int32_t Length, unsigned char ASCII) {
  // A length the builder would refuse is refused before the buffer is allocated and
  // before the generator is seeded or advanced for nothing.
  if (Length < 1 || Length > qxj::kMaxStringLength) return nullptr;
  // Every byte is written before the buffer is read.
  qxj::SmallScratchBuffer buf(Length, qxj::SmallScratchBuffer::kUninitialized);
  if (!buf.ok()) return nullptr;
  unsigned char *p = buf.data();
  qxj::CallGenerator generator;
  qxj::RandomBytes(&generator.state(), ASCII != 0, p, Length);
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
