// The HTML encoder's vector blocks, one algorithm for every level and for both forms
// of text. A block is kBytes elements, units narrowed to bytes. A block with no markup
// character and nothing above 0x7F is stored as it is; in any other, the lanes where a
// character that needs a piece starts (every such unit; for UTF-8, markup characters
// and lead bytes, never continuation bytes) are taken in order, and the run of plain
// elements before each is copied from the input, 16 bytes or half a block of units
// narrowed at a time. A block is taken only while enough input follows it that a
// character starting in it, and those copies, end inside the input; the plain loop
// writes the rest.
#include <cstdint>

#include "codecs/html_encode_kernels.h"
#include "codecs/html_encode_steps.h"
#include "simd/vec.h"

namespace qxj {
namespace QXJ_VEC_NS {
namespace {

using html_steps::WriteCharacter;

constexpr int kUnits = kBytes / 2;
constexpr uint32_t kAllLanes = kBytes == 32 ? ~0u : (1u << kBytes) - 1;

// Lanes holding '"', '&', '\'', '<' or '>': "&'" and "<>" each match one comparison
// after a bit is set.
Mask8 Markup(Bytes v) {
  return Or(Eq(v, SplatBytes('"')), Or(Eq(Or(v, SplatBytes(1)), SplatBytes('\'')),
                                       Eq(Or(v, SplatBytes(2)), SplatBytes('>'))));
}

// A block's bytes, and one bit for each lane that is not plain. A unit above 0xFF
// narrows to some byte, which is never written, as the unit needs a piece.
struct Block {
  Bytes v;
  uint32_t special;
};

Block Look(const unsigned char *in) {
  const Bytes v = LoadBytes(in);
  return {v, Bits(Or(Markup(v), BelowSigned(v, 0)))};
}
Block Look(const uint16_t *in) {
  const Units a = LoadUnits(in), b = LoadUnits(in + kUnits);
  const Bytes v = NarrowUnits(a, b);
  const Mask8 ascii = NarrowMasks(Below(a, 0x80), Below(b, 0x80));
  return {v, ~Bits(AndNot(ascii, Markup(v))) & kAllLanes};
}

// The lanes where a character that needs a piece starts.
uint32_t Starts(const uint16_t *, const Block &b) { return b.special; }
uint32_t Starts(const unsigned char *, const Block &b) {
  return Bits(Or(Markup(b.v), AtLeast(b.v, 0xC0)));
}

// A run of plain elements is copied a piece at a time, 16 bytes or kUnits units
// narrowed, reading and writing up to a piece past its end; a run is at most a block.
template <class Unit>
constexpr int64_t kPiece = sizeof(Unit) == 1 ? 16 : kUnits;
static_assert(2 * kPiece<unsigned char> >= kBytes && 2 * kPiece<uint16_t> >= kBytes);
inline void CopyPiece(const unsigned char *from, unsigned char *p) { __builtin_memcpy(p, from, 16); }
inline void CopyPiece(const uint16_t *from, unsigned char *p) { StoreLowBytes(p, LoadUnits(from)); }

// Calls take(k) for each set bit k of `starts`, lowest first. Units test every lane,
// which unrolled gives each lane a branch of its own to predict (their starts are
// dense, and the lanes' branches predict them better than one loop's); bytes find the
// next start, as most of their lanes are inside characters.
template <class Unit, class Take>
[[gnu::always_inline]] inline void ForEachStart(uint32_t starts, Take take) {
  if constexpr (sizeof(Unit) == 2) {
#pragma GCC unroll 32
    for (int k = 0; k < kBytes; ++k) {
      if ((starts >> k) & 1u) take(k);
    }
  } else {
    for (; starts != 0; starts &= starts - 1) take(__builtin_ctz(starts));
  }
}

// Writes the block at `in` from p, whose starts are the set bits of `starts`, and
// moves *at on by the elements written, which a character crossing the block's end
// puts past it; returns the end of what it wrote.
template <class Unit>
[[gnu::always_inline]] inline unsigned char *WriteBlock(const Unit *in, uint32_t starts,
                                                        int64_t *at, unsigned char *p) {
  int64_t pos = 0;
  auto run = [&](int64_t to) {
    CopyPiece(in + pos, p);
    if (to - pos > kPiece<Unit>) CopyPiece(in + pos + kPiece<Unit>, p + kPiece<Unit>);
    p += to - pos;
  };
  ForEachStart<Unit>(starts, [&](int64_t start) {
    if (start < pos) return;  // inside the character before: only in bytes that are not UTF-8
    run(start);
    int32_t length = 0;
    p = WriteCharacter(in + start, &length, p);
    pos = start + length;
  });
  if (pos < kBytes) {
    run(kBytes);
    pos = kBytes;
  }
  *at += pos;
  return p;
}

// What a block surely fits in: each of its elements and of the three a character may
// run on past it, at the most an element writes, and the stores' reach.
template <class Unit>
constexpr uintptr_t kBlockRoom =
    (kBytes + (sizeof(Unit) == 1 ? 3 : 0)) * (sizeof(Unit) == 1 ? kHtmlLongestPerByte : kHtmlLongestPiece) +
    kHtmlStoreReach;

template <class Unit>
int64_t Blocks(const Unit *in, int64_t n, unsigned char **out, uintptr_t limit) {
  unsigned char *p = *out;
  int64_t i = 0;
  while (n - i >= kBytes + kPiece<Unit> && reinterpret_cast<uintptr_t>(p) + kBlockRoom<Unit> <= limit) {
    const Block b = Look(in + i);
    if (b.special == 0) {
      StoreBytes(p, b.v);
      p += kBytes;
      i += kBytes;
      continue;
    }
    p = WriteBlock(in + i, Starts(in, b), &i, p);
  }
  *out = p;
  return i;
}

}  // namespace

int64_t EncodeHtmlBlocks(const uint16_t *in, int64_t n, unsigned char **out, uintptr_t limit) {
  return Blocks(in, n, out, limit);
}
int64_t EncodeHtmlBlocks(const unsigned char *in, int64_t n, unsigned char **out, uintptr_t limit) {
  return Blocks(in, n, out, limit);
}

}  // namespace QXJ_VEC_NS
}  // namespace qxj
