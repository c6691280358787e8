// The quoted-printable codec's vector blocks, one algorithm for every level with byte
// shuffles (SSSE3, AVX2, NEON); SSE2 copies the decoder's blocks without escapes and
// decodes the rest item by item, and leaves encoding to the plain loop.
// Decoder: each lane of a block is its byte, LF for a line break, or under an "=" the
// byte of the two digits after it (from loads one and two bytes on); the lanes that
// escapes, soft breaks and the second bytes of CR LF and LF CR consume are packed away,
// and those that lie in the next block are carried there. A soft break padded with
// white space, whose end no block can see, is left to the plain loop.
// Encoder: each block's text is written whole, four bytes at a time with one byte
// shuffle each from their own bytes, their digits and "=" (simd/vec_escape_groups.h).
// Where the line cannot hold it, the running sums of the widths (1 or 3) tell where it
// is cut, and the text after the cut is stored again three bytes on to make room for
// the soft break; so the next block starts at a fixed place, not where a cut fell. A
// line break ends a block's run. The last bytes of the input, in both directions, come
// from a padded copy.
#include <cstdint>

#include "codecs/quoted_printable_kernels.h"
#include "codecs/quoted_printable_kernels_steps.h"
#include "simd/escape_starts.h"
#include "simd/vec.h"
#include "simd/vec_escape_groups.h"
#include "simd/vec_hex.h"

namespace qxj {
namespace QXJ_VEC_NS {
namespace {

constexpr uint64_t kAllLanes = kBytes == 32 ? 0xFFFFFFFFull : 0xFFFFull;

inline uint64_t LanesBelow(int k) { return (uint64_t{1} << k) - 1; }

inline Mask8 LineBreaks(Bytes v) {
  return Or(Eq(v, SplatBytes('\r')), Eq(v, SplatBytes('\n')));
}

inline Mask8 HexDigits(Bytes c) {
  return Or(Below(Sub(c, SplatBytes('0')), 10), Below(Sub(Or(c, SplatBytes(0x20)), SplatBytes('a')), 6));
}

// The "=" among `marks` that start something, when a start takes the two lanes after it,
// or only one where `short_starts` says so (a soft break whose line break stands alone).
inline uint64_t EqualsStarts(uint64_t marks, uint64_t short_starts) {
  if ((marks & ((marks << 1) | (marks << 2))) == 0) return marks;
  uint64_t starts = 0;
  while (marks != 0) {
    const uint64_t b = marks & (0 - marks);
    starts |= b;
    marks &= ~(b | (b << 1) | ((b & ~short_starts) << 2));
  }
  return starts;
}

// The decoder's blocks for SSE2, which cannot pack: blocks without "=" and line breaks
// are copied whole, and from the first of those in a block the items are decoded one by
// one. Blocks are stored while a whole one remains, the output never ahead of the input.
[[maybe_unused]] int64_t CopyBlocks(const unsigned char *in, int32_t n, int64_t i,
                                    unsigned char **at) {
  unsigned char *p = *at;
  while (n - i >= kBytes) {
    const Bytes v = LoadBytes(in + i);
    StoreBytes(p, v);
    const uint32_t stops = Bits(Or(Eq(v, SplatBytes('=')), LineBreaks(v)));
    if (stops == 0) {
      i += kBytes;
      p += kBytes;
      continue;
    }
    const int k = __builtin_ctz(stops);
    p += k;
    i = qp_steps::DecodeItem(in, n, i + k, &p);
  }
  *at = p;
  return i;
}

// The last `real` bytes of the input (fewer than the pad), then "x", which is no digit,
// white space or line break, to the pad's end.
template <int kSize>
inline void PadTail(unsigned char (&pad)[kSize], const unsigned char *from, int32_t real) {
  for (int k = 0; k < kSize; k += kBytes) StoreBytes(pad + k, SplatBytes('x'));
  __builtin_memcpy(pad, from, static_cast<decltype(sizeof 0)>(real));
}

inline void PutSoftBreak(unsigned char *p) {
  p[0] = '=';
  p[1] = '\r';
  p[2] = '\n';
}

// Encodes from b, where kBytes + 1 bytes can be read and `real` bytes (at least one)
// are input, the bytes up to the first line break, then that line break. The text of
// those bytes is written whole; where the line cannot hold it, a soft break is put in
// by moving what follows the cut three bytes on, as long as the rest fits on the next
// line. Otherwise the step ends with the soft break at the cut, and the next one goes on
// from there. Returns the bytes taken.
__attribute__((always_inline)) inline int32_t EncodeStep(const unsigned char *b, int32_t real,
                                                         int32_t line_length, int64_t &col,
                                                         unsigned char *&p) {
  const Bytes v = LoadBytes(b);
  const Mask8 breaks = LineBreaks(v);
  // Signed, bytes from 0x80 up are below 33.
  const Mask8 literal =
      AndNot(And(AboveSigned(v, 32), BelowSigned(v, 127)), Eq(v, SplatBytes('=')));
  const Mask8 white = Or(Eq(v, SplatBytes('\t')), Eq(v, SplatBytes(' ')));
  // White space before a line break is escaped.
  const Mask8 as_itself = Or(literal, AndNot(white, LineBreaks(LoadBytes(b + 1))));
  const uint64_t break_bits = Bits(breaks);
  const int32_t first_break = break_bits != 0 ? __builtin_ctzll(break_bits) : kBytes;
  const int32_t run = first_break < real ? first_break : real;
  const uint64_t escapes = ~static_cast<uint64_t>(Bits(as_itself)) & LanesBelow(run);
  const int32_t text = run + 2 * CountBits(static_cast<uint32_t>(escapes));
  if (escapes == 0) {
    StoreBytes(p, v);
  } else {
    StoreEscapedGroups(v, v, '=', static_cast<uint32_t>(escapes), kBytes / 4, p);
  }
  const int64_t budget = static_cast<int64_t>(line_length) - 2 - col;
  if (text <= budget) {
    p += text;
    col += text;
  } else {
    // Widths 1 and 3, and their running sums (at most 3 * kBytes); the lanes whose text
    // ends within the budget (below the text, so below 3 * kBytes) are a prefix.
    const Bytes zero = SplatBytes(0);
    Bytes sums = Sub(SplatBytes(3), Keep(as_itself, SplatBytes(2)));
    sums = Add(sums, Prev<1>(sums, zero));
    sums = Add(sums, Prev<2>(sums, zero));
    sums = Add(sums, Prev<4>(sums, zero));
    sums = Add(sums, Prev<8>(sums, zero));
    if constexpr (kBytes == 32) sums = Add(sums, Prev<16>(sums, zero));
    const int32_t limit = budget < 0 ? 0 : static_cast<int32_t>(budget);
    const int32_t fit = __builtin_ctzll(~static_cast<uint64_t>(
        Bits(BelowSigned(sums, static_cast<signed char>(limit + 1)))));
    const int32_t cut = fit + 2 * CountBits(static_cast<uint32_t>(escapes & LanesBelow(fit)));
    if (text - cut > static_cast<int64_t>(line_length) - 2) {
      PutSoftBreak(p + cut);
      p += cut + 3;
      col = 0;
      return fit;
    }
    // At most 3 * kBytes bytes follow the cut: loaded before any is stored again.
    const Bytes rest0 = LoadBytes(p + cut);
    const Bytes rest1 = LoadBytes(p + cut + kBytes);
    const Bytes rest2 = LoadBytes(p + cut + 2 * kBytes);
    StoreBytes(p + cut + 3, rest0);
    StoreBytes(p + cut + 3 + kBytes, rest1);
    StoreBytes(p + cut + 3 + 2 * kBytes, rest2);
    PutSoftBreak(p + cut);
    p += text + 3;
    col = text - cut;
  }
  int32_t taken = run;
  if (first_break < real && first_break < kBytes) {
    // The line break that ended the run; CR LF and LF CR are one, CR CR and LF LF two.
    const unsigned char c = b[taken++];
    if (taken < real && b[taken] == (c == '\r' ? '\n' : '\r')) ++taken;
    p[0] = '\r';
    p[1] = '\n';
    p += 2;
    col = 0;
  }
  return taken;
}

// Decodes the block at b, of which `real` lanes (up to kBytes) are input, with `carry`
// the lanes that the block before took; kBytes + 2 bytes can be read. Returns -1, or
// the lane of a soft break padded with white space, which ends the block there for the
// plain loop.
__attribute__((always_inline)) inline int32_t DecodeBlock(const unsigned char *b, int32_t real,
                                                          uint64_t &carry, unsigned char *&p) {
  const Bytes v = LoadBytes(b);
  const Mask8 equals = Eq(v, SplatBytes('='));
  const Mask8 breaks = LineBreaks(v);
  // One branch on both: where escapes are common, one at a block's end (the carry)
  // comes at random, and a branch on that alone is mispredicted as often.
  if (!(Any(Or(equals, breaks)) | (carry != 0))) {
    StoreBytes(p, v);
    p += real;
    return -1;
  }
  const Bytes v1 = LoadBytes(b + 1);
  const Bytes v2 = LoadBytes(b + 2);
  const Mask8 breaks1 = LineBreaks(v1);
  const uint64_t equals_bits = Bits(equals) & ~carry;
  // Lanes whose next byte is a line break, and whose next two are CR LF or LF CR.
  const uint64_t soft = Bits(breaks1);
  const uint64_t soft_pair = Bits(And(Eq(Xor(v1, v2), SplatBytes('\r' ^ '\n')), breaks1));
  const uint64_t starts = EqualsStarts(equals_bits, soft & ~soft_pair);
  const uint64_t padded = starts & Bits(Or(Eq(v1, SplatBytes(' ')), Eq(v1, SplatBytes('\t'))));
  const int32_t end = padded != 0 ? __builtin_ctzll(padded) : real;
  const uint64_t consumed = (starts << 1) | ((starts & ~(soft & ~soft_pair)) << 2);
  // Line breaks no escape took; a CR LF or LF CR pair takes its second byte, pairs
  // counted from the start of each run of alternating bytes. The lane after the
  // block, if a line break, is free: an escape that took it took the block's last.
  const uint64_t free_breaks = Bits(breaks) & ~carry & ~consumed;
  const uint64_t paired = Bits(And(Eq(Xor(v, v1), SplatBytes('\r' ^ '\n')), breaks));
  const uint64_t pairs =
      TwoByteEscapeStarts(free_breaks & paired & ((free_breaks >> 1) | ((kAllLanes + 1) >> 1)));
  const uint64_t valid = Bits(And(HexDigits(v1), HexDigits(v2)));
  const uint64_t drop = consumed | (pairs << 1) | carry | (starts & ~valid);
  // Each digit value is below 16, so shifting the 16-bit lanes moves no bit across bytes.
  const Bytes value = Or(AsBytes(ShiftLeft<4>(AsUnits(HexDigitValues(v1)))), HexDigitValues(v2));
  const Bytes decoded = Select(equals, value, Select(breaks, SplatBytes('\n'), v));
  p = StorePacked(decoded, static_cast<uint32_t>(~drop & LanesBelow(end)), p);
  carry = drop >> kBytes;
  return padded != 0 ? end : -1;
}

}  // namespace

// Before a block at input position i the output holds at most i bytes, and the
// block's loads, stores and packed store stay within the input. The last bytes are
// decoded from a copy padded with a byte that is no digit, line break or white space:
// an escape cut off by the end then writes nothing, as it must, and a line break there
// has no partner.
int64_t DecodeQPBlocks(const unsigned char *in, int32_t n, int64_t i, unsigned char **at) {
  if constexpr (!kHasLookup16) return CopyBlocks(in, n, i, at);
  unsigned char *p = *at;
  uint64_t carry = 0;
  for (; n - i >= kBytes + 2; i += kBytes) {
    const int32_t cut = DecodeBlock(in + i, kBytes, carry, p);
    if (cut >= 0) {
      *at = p;
      return i + cut;
    }
  }
  i += carry == 0 ? 0 : carry == 1 ? 1 : 2;
  carry = 0;
  const int32_t real = static_cast<int32_t>(n - i);
  if (real > 0) {
    unsigned char padded[3 * kBytes];
    unsigned char decoded[3 * kBytes];
    PadTail(padded, in + i, real);
    unsigned char *q = decoded;
    int32_t cut = -1;
    int32_t j = 0;
    for (; j < real && cut < 0; j += kBytes) {
      cut = DecodeBlock(padded + j, real - j < kBytes ? real - j : kBytes, carry, q);
    }
    __builtin_memcpy(p, decoded, static_cast<decltype(sizeof 0)>(q - decoded));
    p += q - decoded;
    i = cut >= 0 ? i + j - kBytes + cut : n;
  }
  *at = p;
  return i;
}

// Each step writes at most 3 * kBytes bytes of text and a soft break, and moves at most
// 3 * kBytes bytes of text past it: within kEncodeRoom.
int64_t EncodeQPBlocks(const unsigned char *in, int32_t n, int64_t i, int32_t line_length,
                       int64_t *column, unsigned char **at, const unsigned char *end) {
  static_assert(6 * kBytes + 3 <= kEncodeRoom);
  if constexpr (!kHasLookup16) return -1;
  // Below 5 a line may not hold one escape, which the steps take for granted.
  if (line_length < 5) return -1;
  unsigned char *p = *at;
  int64_t col = *column;
  while (n - i > kBytes && end - p >= kEncodeRoom) {
    i += EncodeStep(in + i, static_cast<int32_t>(n - i), line_length, col, p);
  }
  if (n - i <= kBytes && i < n && end - p >= kEncodeRoom) {
    // The last bytes, from a copy padded with a byte that is no line break, as the end
    // of the input is none.
    unsigned char padded[2 * kBytes];
    const int32_t real = static_cast<int32_t>(n - i);
    PadTail(padded, in + i, real);
    int32_t j = 0;
    while (j < real && end - p >= kEncodeRoom) j += EncodeStep(padded + j, real - j, line_length, col, p);
    i += j;
  }
  *at = p;
  *column = col;
  return i;
}

}  // namespace QXJ_VEC_NS
}  // namespace qxj
