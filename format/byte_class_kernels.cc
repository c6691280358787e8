// The block masks: plain loops, and the level's vector form (byte_class_kernels_vec.cc)
// for whole blocks.
#include "format/byte_class_kernels.h"

namespace qxj {
namespace {

// An empty block gives 0; len must not pass 64, since shifting a 64-bit value by 64 or more is
// undefined.
uint64_t PlainBrackets(const unsigned char *s, int32_t len) {
  uint64_t mask = 0;
  for (int32_t k = 0; k < len; ++k) {
    if (s[k] == '<' || s[k] == '>') mask |= uint64_t{1} << k;
  }
  return mask;
}

SqlBlockMasks PlainSqlClasses(const unsigned char *s, int32_t len) {
  SqlBlockMasks m{0, 0, 0};
  for (int32_t k = 0; k < len; ++k) {
    const unsigned char c = s[k];
    const uint64_t bit = uint64_t{1} << k;
    if (c <= 0x20 || c >= 0x80 || c == '(' || c == ')' || c == ',' || c == ';') m.delimiters |= bit;
    if (c == '\'' || c == '"') m.quotes |= bit;
    // Setting bit 0x20 folds case: 'T' (0x54) becomes 0x74, which is 't', and no third byte maps
    // there.
    if ((c | 0x20) == 't' || (c | 0x20) == 'f') m.letters |= bit;
  }
  return m;
}

}  // namespace

uint64_t TagBracketMaskWith(SimdLevel level, const unsigned char *s, int32_t len) {
  // The vector form loads 64 bytes whatever len says, so a shorter tail must take the plain loop
  // or bytes past its end would be read.
  if (len == 64) {
    switch (level) {
      QXJ_VEC_CASES(TagBracketMask64(s))
      default: break;
    }
  }
  return PlainBrackets(s, len);
}

SqlBlockMasks ClassifySqlBlockWith(SimdLevel level, const unsigned char *s, int32_t len) {
  if (len == 64) {
    switch (level) {
      QXJ_VEC_CASES(ClassifySqlBlock64(s))
      default: break;
    }
  }
  // Reached by short blocks and by a level that has no vector case.
  return PlainSqlClasses(s, len);
}

}  // namespace qxj
