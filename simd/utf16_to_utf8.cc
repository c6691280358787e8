// UTF-16 to UTF-8, unpaired surrogates refused in the same pass. The plain loop takes
// one character at a time through simd/utf_character.h. The vector forms
// (utf16_to_utf8_vec.cc) take the input from its start in blocks, and the plain loop
// what they leave.
#include "simd/utf16_to_utf8.h"

#include "simd/utf_steps.h"

namespace qxj {
namespace {

// The vector blocks at `level` from the start: the bytes written, or -1, and in *done
// where they stopped, at a character edge (nothing and 0 for the plain level).
int64_t Utf16Blocks(SimdLevel level, const uint16_t *in, int32_t n, unsigned char *out,
                    int64_t *done) {
  switch (level) {
    QXJ_VEC_CASES(Utf16ToUtf8Blocks(in, n, out, done))
    default: return 0;
  }
}

}  // namespace

int64_t Utf16ToUtf8Bound(int32_t n) { return 3 * static_cast<int64_t>(n); }

int32_t Utf16ToUtf8With(SimdLevel level, const uint16_t *in, int32_t n, unsigned char *out) {
  int64_t i = 0;
  int64_t o = Utf16Blocks(level, in, n, out, &i);
  if (o < 0 || !Utf16Steps(in, n, &i, out, &o, n - i)) return -1;
  // Only a result the 32-bit lengths can carry is a result.
  return o > INT32_MAX ? -1 : static_cast<int32_t>(o);
}

int32_t Utf16ToUtf8(const uint16_t *in, int32_t n, unsigned char *out) {
  return Utf16ToUtf8With(BestSimdLevel(), in, n, out);
}

}  // namespace qxj
