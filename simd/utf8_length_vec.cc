// The UTF-8 check's vector form, one algorithm for every level with a byte shuffle
// (SSSE3, AVX2, NEON). It follows Keiser and Lemire's lookup validation ("Validating
// UTF-8 in less than one instruction per byte", Software: Practice and Experience,
// 2021): every error of UTF-8 shows in a byte and the one before it, apart from the
// count of continuation bytes, which shows two and three bytes back. Each error class
// is one bit; three nibble lookups (the high and low nibble of the byte before, the
// high nibble of the byte) give the classes each nibble allows, and a lane whose three
// answers share a bit holds that error. Two continuation bytes in a row are an error
// unless a three- or four-byte lead stands two or three bytes back, where they are
// required: the two cancel by an exclusive or. Blocks of ASCII after ASCII are passed
// over, as the paper does. The count of UTF-16 units is this code's addition: one per
// byte that is no continuation, and one more per four-byte lead.
#include <cstdint>

#include "simd/utf8_length.h"
#include "simd/vec.h"

namespace qxj {
namespace QXJ_VEC_NS {
namespace {

constexpr uint8_t kTooShort = 1 << 0;   // a lead, then no continuation
constexpr uint8_t kTooLong = 1 << 1;    // ASCII, then a continuation
constexpr uint8_t kOverlong3 = 1 << 2;  // E0 80..9F
constexpr uint8_t kTooLarge = 1 << 3;   // F4 90..BF, F5..FF 90..BF
constexpr uint8_t kSurrogate = 1 << 4;  // ED A0..BF
constexpr uint8_t kOverlong2 = 1 << 5;  // C0 or C1, then a continuation
constexpr uint8_t kTooLarge80 = 1 << 6; // F5..FF 80..8F
constexpr uint8_t kOverlong4 = 1 << 6;  // F0 80..8F (never with F5..FF: the same bit)
constexpr uint8_t kTwoConts = 1 << 7;   // a continuation, then another
constexpr uint8_t kCarry = kTooShort | kTooLong | kTwoConts;  // whatever the low nibble

alignas(16) constexpr uint8_t kFirstHigh[16] = {
    kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong,
    kTwoConts, kTwoConts, kTwoConts, kTwoConts,
    kTooShort | kOverlong2,
    kTooShort,
    kTooShort | kOverlong3 | kSurrogate,
    kTooShort | kTooLarge | kTooLarge80 | kOverlong4};
alignas(16) constexpr uint8_t kFirstLow[16] = {
    kCarry | kOverlong3 | kOverlong2 | kOverlong4,
    kCarry | kOverlong2,
    kCarry,
    kCarry,
    kCarry | kTooLarge,
    kCarry | kTooLarge | kTooLarge80,
    kCarry | kTooLarge | kTooLarge80,
    kCarry | kTooLarge | kTooLarge80,
    kCarry | kTooLarge | kTooLarge80,
    kCarry | kTooLarge | kTooLarge80,
    kCarry | kTooLarge | kTooLarge80,
    kCarry | kTooLarge | kTooLarge80,
    kCarry | kTooLarge | kTooLarge80,
    kCarry | kTooLarge | kTooLarge80 | kSurrogate,
    kCarry | kTooLarge | kTooLarge80,
    kCarry | kTooLarge | kTooLarge80};
alignas(16) constexpr uint8_t kSecondHigh[16] = {
    kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
    kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge80 | kOverlong4,
    kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge,
    kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
    kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
    kTooShort, kTooShort, kTooShort, kTooShort};
// Subtracted with saturation, these leave a top bit exactly on E0..FF (two back) and
// F0..FF (three back).

struct Tables {
  Table16 first_high, first_low, second_high;
};

// The error bits of the block v, given the block before it.
inline Bytes Errors(const Tables &t, Bytes v, Bytes before) {
  const Bytes nibble = SplatBytes(0x0F);
  const Bytes prev1 = Prev<1>(v, before);
  const Bytes first_high = Lookup16(t.first_high, ShiftRight4(prev1));
  const Bytes first_low = Lookup16(t.first_low, And(prev1, nibble));
  const Bytes second_high = Lookup16(t.second_high, ShiftRight4(v));
  const Bytes special = And(And(first_high, first_low), second_high);
  // Subtracted with saturation, these leave a top bit exactly on E0..FF two bytes back
  // and F0..FF three bytes back.
  const Bytes third = SubSaturate(Prev<2>(v, before), SplatBytes(0xE0 - 0x80));
  const Bytes fourth = SubSaturate(Prev<3>(v, before), SplatBytes(0xF0 - 0x80));
  return Xor(And(Or(third, fourth), SplatBytes(0x80)), special);
}

inline int64_t UnitsOf(Bytes v) {
  const uint32_t conts = Bits(Eq(And(v, SplatBytes(0xC0)), SplatBytes(0x80)));
  const uint32_t leads4 = Bits(AtLeast(v, 0xF0));
  return kBytes - __builtin_popcount(conts) + __builtin_popcount(leads4);
}

}  // namespace

int32_t Utf8LengthBlocks(const unsigned char *in, int32_t n) {
  if constexpr (!kHasLookup16) {
    return Utf8ToUtf16LengthByConversion(SimdLevel::kSse2, in, n);
  } else {
    const Tables t = {LoadTable16(kFirstHigh), LoadTable16(kFirstLow), LoadTable16(kSecondHigh)};
    Bytes before = SplatBytes(0), errors = SplatBytes(0);
    int64_t units = 0;
    int64_t i = 0;
    for (; n - i >= kBytes; i += kBytes) {
      const Bytes v = LoadBytes(in + i);
      // ASCII after ASCII holds no error and one unit a byte.
      if (!AnyHighBit(Or(v, before))) {
        units += kBytes;
      } else {
        errors = Or(errors, Errors(t, v, before));
        units += UnitsOf(v);
      }
      before = v;
    }
    // The rest, padded with zeros: the first zero after the text shows a character it
    // cuts short, and each zero counts one unit, taken off again.
    unsigned char tail[kBytes] = {};
    __builtin_memcpy(tail, in + i, static_cast<unsigned long>(n - i));
    const Bytes v = LoadBytes(tail);
    errors = Or(errors, Errors(t, v, before));
    units += UnitsOf(v) - (kBytes - (n - i));
    const uint32_t every_lane = kBytes == 32 ? 0xFFFFFFFFu : 0xFFFFu;
    if (Bits(Eq(errors, SplatBytes(0))) != every_lane) return -1;
    return static_cast<int32_t>(units);
  }
}

}  // namespace QXJ_VEC_NS
}  // namespace qxj
