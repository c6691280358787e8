// Two byte-array methods: pseudo-random strings from the process-wide rand() state,
// and one-for-one replacement of the bytes outside printable ASCII (its vector paths
// live in printable_kernels).
#include "bytes/random_and_printable.h"

#include <cstddef>
#include <cstdlib>
#include <memory>

#include "bytes/printable_kernels.h"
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
  // Every byte of the buffer is written, so it is not zero-filled first: at large
  // sizes that would cost as much as the replacement.
  qxj::ScratchBuffer out(v.length(), qxj::ScratchBuffer::kUninitialized);
  if (!out.ok()) return nullptr;
  const unsigned char replacement = static_cast<unsigned char>(replacevalue & 0xFF);
  qxj::ReplaceNonPrintable(out.data(), v.data(), static_cast<size_t>(v.length()), replacement);
  return qxj::BuildHostString(out.data(), v.length(), kEncodingASCII);
}

}
