// UTF-8 to UTF-16, validated in the same pass. The plain loop is the rule: one
// character at a time through the strict reader of simd/utf_character.h. The vector
// forms (utf8_to_utf16_vec.cc) take the input from its start in blocks, and the plain
// loop what they leave.
#include "simd/utf8_to_utf16.h"

#include "simd/utf_steps.h"

namespace qxj {
namespace {

// The vector blocks at `level` from the start: the units written, or -1, and in *done
// where they stopped, at a character edge (nothing and 0 for the plain level).
int64_t Utf8Blocks(SimdLevel level, const unsigned char *in, int32_t n, uint16_t *out,
                   int64_t *done) {
  switch (level) {
    QXJ_VEC_CASES(Utf8ToUtf16Blocks(in, n, out, done))
    default: return 0;
  }
}

}  // namespace

int64_t Utf8ToUtf16Bound(int32_t n) { return n; }

int32_t Utf8ToUtf16With(SimdLevel level, const unsigned char *in, int32_t n, uint16_t *out) {
  int64_t i = 0;
  int64_t o = Utf8Blocks(level, in, n, out, &i);
  if (o < 0 || !Utf8Steps(in, n, &i, out, &o, n - i)) return -1;
  return static_cast<int32_t>(o);  // at most one unit per byte
}

int32_t Utf8ToUtf16(const unsigned char *in, int32_t n, uint16_t *out) {
  return Utf8ToUtf16With(BestSimdLevel(), in, n, out);
}

}  // namespace qxj
