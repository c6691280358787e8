// Two byte-array methods: pseudo-random strings from the process-wide rand() state,
// and one-for-one replacement of the bytes outside printable ASCII.
#include "bytes/random_and_printable.h"

#include <cstdlib>

#include "frame/byte_view.h"
#include "frame/scratch_buffer.h"
#include "frame/string_builder.h"

extern "C" {

REALstring RandomBytesStringQXJ(int32_t Length, unsigned char ASCII) {
  // A length the builder would refuse is refused before the buffer is allocated and
  // before the generator is advanced for nothing.
  if (Length < 1 || Length > qxj::kMaxStringLength) return nullptr;
  qxj::ScratchBuffer buf(Length);
  if (!buf.ok()) return nullptr;
  unsigned char *p = buf.data();
  if (ASCII != 0) {
    for (int32_t i = 0; i < Length; ++i) p[i] = static_cast<unsigned char>(std::rand() % 96 + 32);
  } else {
    for (int32_t i = 0; i < Length; ++i) p[i] = static_cast<unsigned char>(std::rand() & 0xFF);
  }
  return qxj::REALBuildUnicodeString(p, Length, ASCII != 0 ? kEncodingASCII : kEncodingRawBytes);
}

REALstring ReplaceNonPrintableCharactersQXJ(REALstring s, int32_t replacevalue) {
  if (s == nullptr) return nullptr;
  const qxj::rbData v(s);
  if (v.empty()) return nullptr;
  qxj::ScratchBuffer buf(v.length());
  if (!buf.ok()) return nullptr;
  const unsigned char replacement = static_cast<unsigned char>(replacevalue & 0xFF);
  const unsigned char *in = v.data();
  unsigned char *out = buf.data();
  for (int32_t i = 0; i < v.length(); ++i) {
    const unsigned char b = in[i];
    out[i] = (b >= 32 && b <= 127) ? b : replacement;
  }
  return qxj::BuildHostString(out, v.length(), kEncodingASCII);
}

}
