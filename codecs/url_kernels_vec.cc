// The URL codec's vector blocks, one algorithm for every level.
// Encoder: from SSSE3 up and with NEON every block is handled whole; two nibble lookups
// tell the bytes kept from the escaped ones, and each group of four bytes is written
// with one byte shuffle from their own bytes, their digits and "%" (simd/
// vec_escape_groups.h). SSE2, which has no byte shuffle, tells them apart by
// comparisons, copies the runs of kept bytes as whole blocks and escapes the bytes
// between them singly.
// Decoder: from SSSE3 up and with NEON each lane is its byte ("+" as a space if asked)
// or, under a "%", the byte of the two digits after it (from loads one and two bytes
// on), and the lanes the escapes consumed are packed away (simd/vec_carry_pack.h).
// SSE2 stores the runs between escapes as whole blocks and decodes the escapes singly.
#include <cstdint>

#include "codecs/url_kernels.h"
#include "codecs/url_steps.h"
#include "simd/escape_starts.h"
#include "simd/vec.h"
#include "simd/vec_carry_pack.h"
#include "simd/vec_escape_groups.h"
#include "simd/vec_hex.h"

namespace qxj {
namespace QXJ_VEC_NS {
namespace {

using url_steps::EncodeOne;
using url_steps::EscapedByte;
using url_steps::EscapeTable;

constexpr uint32_t kAllLanes = kBytes == 32 ? 0xFFFFFFFFu : 0xFFFFu;

// A block with more escapes than this goes byte by byte, which is then faster; the
// encoder, expecting more of the same, goes on so for kDenseBytes from its start.
constexpr int kMaxBlockEscapes = 5;
constexpr int64_t kDenseBytes = 128;

// Lanes where x - first, taken unsigned, is below count.
inline Mask8 InRange(Bytes x, unsigned char first, unsigned char count) {
  return Below(Sub(x, SplatBytes(first)), count);
}

// The block as written when none of it is escaped: a space as "+" when asked (through
// space_xor_plus, zero when not).
inline Bytes Written(Bytes v, Bytes space_xor_plus) {
  return Xor(v, Keep(Eq(v, SplatBytes(' ')), space_xor_plus));
}

// The encoder by comparisons: the lanes of v that stand for themselves, "+" when it
// does, spaces too when they are written as "+". Each run of such bytes is stored
// from a fresh load at its start. A block is stored only while two blocks of input
// remain, so that every store, at most three output bytes per input byte behind,
// stays inside the working buffer.
[[maybe_unused]] int64_t EncodeRuns(const unsigned char *in, int32_t n, int64_t i,
                                    int32_t options, unsigned char **at) {
  const EscapeTable &table = url_steps::kEscapes[options & 3];
  const bool space_as_plus = url_steps::SpaceAsPlus(options);
  const bool plus_stays = table.of['+'].length == 1;
  const Bytes space_xor_plus = SplatBytes(space_as_plus ? ' ' ^ '+' : 0);
  unsigned char *p = *at;
  while (n - i >= 2 * kBytes) {
    const Bytes v = LoadBytes(in + i);
    Mask8 keep = Or(InRange(Or(v, SplatBytes(0x20)), 'a', 26), InRange(v, '0', 10));
    keep = Or(keep, InRange(v, '-', 2));  // "-" and "."
    keep = Or(keep, Or(Eq(v, SplatBytes('!')), Eq(v, SplatBytes('*'))));
    keep = Or(keep, Or(Eq(v, SplatBytes('@')), Eq(v, SplatBytes('_'))));
    if (plus_stays) keep = Or(keep, Eq(v, SplatBytes('+')));
    if (space_as_plus) keep = Or(keep, Eq(v, SplatBytes(' ')));
    uint32_t escapes = ~Bits(keep) & kAllLanes;
    if (escapes == 0) {
      StoreBytes(p, Written(v, space_xor_plus));
      p += kBytes;
      i += kBytes;
      continue;
    }
    if (CountBits(escapes) > kMaxBlockEscapes) {
      // Dense escapes are likely to go on: take a few blocks by the table unchecked.
      const int64_t end = n - i > kDenseBytes ? i + kDenseBytes : n;
      for (; i < end; ++i) p = EncodeOne(in[i], table, p);
      continue;
    }
    int run_start = 0;
    Bytes run = Written(v, space_xor_plus);
    while (escapes != 0) {
      const int j = __builtin_ctz(escapes);
      escapes &= escapes - 1;
      StoreBytes(p, run);
      p += j - run_start;
      p = EncodeOne(in[i + j], table, p);
      run_start = j + 1;
      run = Written(LoadBytes(in + i + run_start), space_xor_plus);
    }
    StoreBytes(p, run);
    p += kBytes - run_start;
    i += kBytes;
  }
  *at = p;
  return i;
}

// The decoder's runs between escapes are stored as whole blocks from a load at their
// start; an escape that reaches into the next block makes that block start later
// (skip). The output never runs ahead of the input, and two blocks of input must
// remain, so that every load, store and digit stays inside.
[[maybe_unused]] int64_t DecodeRuns(const unsigned char *in, int32_t n, int64_t i,
                                    bool plus_as_space, unsigned char **at) {
  const url_steps::ByteTable &plain = url_steps::kPlainBytes[plus_as_space ? 1 : 0];
  const Bytes plus_to_space = SplatBytes(plus_as_space ? '+' ^ ' ' : 0);
  auto run_at = [&](int64_t from) {
    const Bytes v = LoadBytes(in + from);
    return Xor(v, Keep(Eq(v, SplatBytes('+')), plus_to_space));
  };
  unsigned char *p = *at;
  int skip = 0;
  for (; n - i >= 2 * kBytes; i += kBytes) {
    uint32_t escapes = Bits(Eq(LoadBytes(in + i), SplatBytes('%'))) & (~0u << skip);
    if (escapes == 0 && skip == 0) {
      StoreBytes(p, run_at(i));
      p += kBytes;
      continue;
    }
    if (CountBits(escapes) > kMaxBlockEscapes) {
      // Dense escapes: byte by byte to the end of the block.
      const int64_t end = i + kBytes;
      int64_t from = i + skip;
      while (from < end) {
        if (in[from] == '%') {
          *p++ = EscapedByte(in + from + 1);
          from += 3;
        } else {
          *p++ = plain.of[in[from++]];
        }
      }
      skip = static_cast<int>(from - end);
      continue;
    }
    int start = skip;
    while (escapes != 0) {
      const int j = __builtin_ctz(escapes);
      StoreBytes(p, run_at(i + start));
      p += j - start;
      *p++ = EscapedByte(in + i + j + 1);
      start = j + 3;
      escapes = start < kBytes ? escapes & (~0u << start) : 0;
    }
    if (start < kBytes) {
      StoreBytes(p, run_at(i + start));
      p += kBytes - start;
      skip = 0;
    } else {
      skip = start - kBytes;
    }
  }
  *at = p;
  return i + skip;
}

// The carry-and-pack decoder: an escape consumes the two lanes after it.
struct URLEscapes {
  static constexpr int32_t kReach = 2;
  Bytes plus_to_space;  // '+' ^ ' ' in every lane when "+" is a space, else zero
  Mask8 Marks(Bytes v) const { return Eq(v, SplatBytes('%')); }
  Bytes Plain(Bytes v) const { return Xor(v, Keep(Eq(v, SplatBytes('+')), plus_to_space)); }
  void Escaped(const unsigned char *at, Bytes, Mask8 percent, Bytes plain, uint64_t m,
               Bytes *decoded, uint64_t *consumed) const {
    const Bytes high = HexDigitValues(LoadBytes(at + 1));
    const Bytes low = HexDigitValues(LoadBytes(at + 2));
    // Each value is below 16, so shifting the 16-bit lanes moves no bit across bytes.
    *decoded = Select(percent, Or(AsBytes(ShiftLeft<4>(AsUnits(high))), low), plain);
    const uint64_t starts = ThreeByteEscapeStarts(m);
    *consumed = (starts << 1) | (starts << 2);
  }
};

}  // namespace

// Before a block at input position i the output holds at most 3i bytes, and the
// block's last group store ends at most 3i + 3 * kBytes + 4 bytes in: within 3n + 10 as
// long as the block ends at or before n.
int64_t EncodeURLBlocks(const unsigned char *in, int32_t n, int64_t i, int32_t options,
                        unsigned char **at) {
  if constexpr (!kHasLookup16) return EncodeRuns(in, n, i, options, at);
  const Table16 high_table = LoadTable16(url_steps::kStayHighNibble.of);
  const Table16 low_table = LoadTable16(url_steps::kStayLowNibbles[options & 3].of);
  const Bytes space_xor_plus = SplatBytes(url_steps::SpaceAsPlus(options) ? ' ' ^ '+' : 0);
  unsigned char *p = *at;
  // Counted, so that the loop of clean blocks, which can take one a cycle or two, has
  // one step and one test.
  const int64_t blocks = (n - i) / kBytes;
  const unsigned char *block = in + i;
  for (int64_t k = 0; k < blocks; ++k, block += kBytes) {
    const Bytes v = LoadBytes(block);
    const Bytes w = Written(v, space_xor_plus);
    const Bytes stays = And(Lookup16(low_table, And(v, SplatBytes(0x0F))),
                            Lookup16(high_table, ShiftRight4(v)));
    const Mask8 escaped = Eq(stays, SplatBytes(0));
    if (!Any(escaped)) {
      StoreBytes(p, w);
      p += kBytes;
      continue;
    }
    p = StoreEscapedGroups(w, v, '%', Bits(escaped), kBytes / 4, p);
  }
  *at = p;
  return i + blocks * kBytes;
}

int64_t DecodeURLBlocks(const unsigned char *in, int32_t n, int64_t i, bool plus_as_space,
                        unsigned char **p) {
  if constexpr (!kHasLookup16) return DecodeRuns(in, n, i, plus_as_space, p);
  int32_t at = static_cast<int32_t>(i);
  uint32_t carry = 0;
  *p = CarryPack(URLEscapes{SplatBytes(plus_as_space ? '+' ^ ' ' : 0)}, in, n, at, carry, *p);
  return at + CarriedLanes(carry);
}

}  // namespace QXJ_VEC_NS
}  // namespace qxj
