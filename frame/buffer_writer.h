// Bulk appends to the growable buffers that leave a buffer exactly as the equivalent
// run of single appends would: the same bytes, the same length, the same growth steps
// and the same drop. Whatever the present capacity takes without any of those single
// appends having to grow is written straight into the handle's memory; the first one
// that would grow goes through the ordinary AddBinary or Add, which grows the buffer or
// drops it. A dropped (or absent) buffer takes nothing, as with the single appends.
//
// For callers that write pieces themselves: AsciiRoom and UnicodeRoom tell how much a
// run of appends may add before any of them would need to grow, and LockTail /
// UnlockTail bracket the direct writes. A run of byte appends of n >= 1 bytes (or of
// entity names) each needs at most its new length + 4 bytes of capacity, and the
// needs never fall along a run, so a run whose total fits the room never grows.
#ifndef QXJ_FRAME_BUFFER_WRITER_H_
#define QXJ_FRAME_BUFFER_WRITER_H_

#include <cstdint>
#include <cstring>

#include "frame/growable_buffer.h"

namespace qxj {

// Bytes that byte appends may add to `b` without growing it; 0 or less when the next
// append of one byte would grow it, or the buffer is absent.
inline int64_t AsciiRoom(const AsciiStringHandle &b) {
  return b.handle == nullptr ? 0 : static_cast<int64_t>(b.capacity) - b.length - kByteAppendReserve;
}

// Units that unit appends may add to `b` without growing it (the k-th unit appended
// from here needs 2 * (length + k - 1) + kUnitAppendReserve bytes); 0 when the next
// one would grow it.
inline int64_t UnicodeRoom(const UnicodeStringHandle &b) {
  if (b.handle == nullptr) return 0;
  const int64_t spare = static_cast<int64_t>(b.capacity) - (kUnitAppendReserve - 2) -
                        2 * static_cast<int64_t>(b.length);
  return spare < 0 ? 0 : spare / 2;
}

// Locks the handle and gives the address where the next byte (unit) goes; nullptr,
// with nothing locked, when the buffer is absent or its handle gives no memory.
char *LockTail(AsciiStringHandle &b);
uint16_t *LockTail(UnicodeStringHandle &b);
// Counts `written` bytes (units) as appended and unlocks. The caller must have kept
// within the room it was given.
void UnlockTail(AsciiStringHandle &b, int64_t written);
void UnlockTail(UnicodeStringHandle &b, int64_t written);

// As n calls of AddBinary with one byte each.
void AppendBytes(AsciiStringHandle &b, const char *bytes, int64_t n);
// As `count` calls of AddBinary(b, piece, m); nothing when m < 1.
void AppendRepeated(AsciiStringHandle &b, const char *piece, int32_t m, int64_t count);
// As n calls of Add(b, unit), one per unit.
void AppendUnits(UnicodeStringHandle &b, const uint16_t *units, int64_t n);

// Copies exactly n bytes (n >= 0) with at most two fixed-size loads and stores,
// overlapping when n is not a power of two, so that the many short pieces of an
// output cost no library call; only texts over 32 bytes go to memcpy. Touches nothing
// outside the n bytes of either side.
inline void CopyBytes(void *to, const void *from, int64_t n) {
  unsigned char *dst = static_cast<unsigned char *>(to);
  const unsigned char *src = static_cast<const unsigned char *>(from);
  if (n >= 8) {
    if (n <= 16) {
      uint64_t a, b;
      std::memcpy(&a, src, 8);
      std::memcpy(&b, src + n - 8, 8);
      std::memcpy(dst, &a, 8);
      std::memcpy(dst + n - 8, &b, 8);
    } else if (n <= 32) {
      unsigned char a[16], b[16];
      std::memcpy(a, src, 16);
      std::memcpy(b, src + n - 16, 16);
      std::memcpy(dst, a, 16);
      std::memcpy(dst + n - 16, b, 16);
    } else {
      std::memcpy(dst, src, static_cast<size_t>(n));
    }
  } else if (n >= 4) {
    uint32_t a, b;
    std::memcpy(&a, src, 4);
    std::memcpy(&b, src + n - 4, 4);
    std::memcpy(dst, &a, 4);
    std::memcpy(dst + n - 4, &b, 4);
  } else if (n >= 2) {
    uint16_t a, b;
    std::memcpy(&a, src, 2);
    std::memcpy(&b, src + n - 2, 2);
    std::memcpy(dst, &a, 2);
    std::memcpy(dst + n - 2, &b, 2);
  } else if (n == 1) {
    *dst = *src;
  }
}

// Fills n bytes at dst with the m >= 1 bytes at `pattern` repeated from its first byte,
// doubling what is already written, so that a short pattern costs no more than a long
// one. The pattern may not overlap dst.
void FillRepeated(void *dst, int64_t n, const void *pattern, int64_t m);

}  // namespace qxj

#endif  // QXJ_FRAME_BUFFER_WRITER_H_
