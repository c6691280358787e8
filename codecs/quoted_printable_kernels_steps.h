// The quoted-printable decoder's one-item step, shared by the plain loop and by the
// vector form of the levels that cannot pack (SSE2): a line break, an escape, a soft
// break (padded or not), or a run of copied bytes. Functions of internal linkage, so
// that each compilation keeps its own copy (one compiled with a level's flags never
// serves another).
#ifndef QXJ_CODECS_QUOTED_PRINTABLE_KERNELS_STEPS_H_
#define QXJ_CODECS_QUOTED_PRINTABLE_KERNELS_STEPS_H_

#include <cstdint>

namespace qxj {
namespace qp_steps {

constexpr unsigned char CR = 0x0D;
constexpr unsigned char LF = 0x0A;

static inline bool IsLineBreak(unsigned char c) { return c == CR || c == LF; }
static inline bool IsWhiteSpace(unsigned char c) { return c == '\t' || c == ' '; }

static inline int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Decodes the item at i of the n bytes at `in` into *at and returns the position after
// it; reads nothing past n.
static inline int64_t DecodeItem(const unsigned char *in, int32_t n, int64_t i,
                                 unsigned char **at) {
  unsigned char *p = *at;
  const unsigned char c = in[i++];
  auto skip_partner = [&](unsigned char b) {
    if (i < n && in[i] == (b == CR ? LF : CR)) ++i;
  };
  if (IsLineBreak(c)) {
    skip_partner(c);
    *p++ = LF;
  } else if (c != '=') {
    // The bytes up to the next "=" or line break are copied as they are.
    *p++ = c;
    while (i < n && in[i] != '=' && !IsLineBreak(in[i])) *p++ = in[i++];
  } else if (i < n) {
    const unsigned char d = in[i];
    if (IsWhiteSpace(d)) {
      // A soft break padded with white space: everything up to and including the line
      // break goes.
      while (i < n && !IsLineBreak(in[i])) ++i;
      if (i < n) {
        const unsigned char b = in[i++];
        skip_partner(b);
      }
    } else if (IsLineBreak(d)) {
      ++i;
      skip_partner(d);
    } else {
      // An escape; an invalid or cut-off one writes nothing.
      const int hi = HexValue(in[i++]);
      if (i < n) {
        const int lo = HexValue(in[i++]);
        if (hi >= 0 && lo >= 0) *p++ = static_cast<unsigned char>(hi * 16 + lo);
      }
    }
  }
  *at = p;
  return i;
}

}  // namespace qp_steps
}  // namespace qxj

#endif  // QXJ_CODECS_QUOTED_PRINTABLE_KERNELS_STEPS_H_
