// Bulk appends: write what fits without growth in one go, hand the first append that
// would grow to the ordinary single append, and carry on with the new room.
#include "frame/buffer_writer.h"

#include <cstring>

namespace qxj {
namespace {

// `count` copies of the m bytes at `piece`, back to back at dst. Short pieces are
// copied inline; long runs double what is already written.
void FillPattern(char *dst, const char *piece, int32_t m, int64_t count) {
  if (m == 1) {
    std::memset(dst, piece[0], static_cast<size_t>(count));
    return;
  }
  const int64_t total = count * m;
  if (total <= 64) {
    for (int64_t c = 0; c < count; ++c, dst += m) {
      for (int32_t k = 0; k < m; ++k) dst[k] = piece[k];
    }
    return;
  }
  FillRepeated(dst, total, piece, m);
}

}  // namespace

void FillRepeated(void *to, int64_t n, const void *pattern, int64_t m) {
  unsigned char *dst = static_cast<unsigned char *>(to);
  int64_t done = n < m ? n : m;
  if (done <= 0) return;
  std::memcpy(dst, pattern, static_cast<size_t>(done));
  while (done < n) {
    // `done` is a whole number of copies, so copying from the start keeps the phase.
    const int64_t chunk = done < n - done ? done : n - done;
    std::memcpy(dst + done, dst, static_cast<size_t>(chunk));
    done += chunk;
  }
}

char *LockTail(AsciiStringHandle &b) {
  if (b.handle == nullptr) return nullptr;
  HLock(b.handle);
  char *p = *b.handle;
  if (p == nullptr) {
    HUnlock(b.handle);
    return nullptr;
  }
  return p + b.length;
}

uint16_t *LockTail(UnicodeStringHandle &b) {
  if (b.handle == nullptr) return nullptr;
  HLock(b.handle);
  char *p = *b.handle;
  if (p == nullptr) {
    HUnlock(b.handle);
    return nullptr;
  }
  return reinterpret_cast<uint16_t *>(p) + b.length;
}

void UnlockTail(AsciiStringHandle &b, int64_t written) {
  b.length += static_cast<int32_t>(written);
  HUnlock(b.handle);
}

void UnlockTail(UnicodeStringHandle &b, int64_t written) {
  b.length += static_cast<int32_t>(written);
  HUnlock(b.handle);
}

void AppendBytes(AsciiStringHandle &b, const char *bytes, int64_t n) {
  while (n > 0 && b.handle != nullptr) {
    const int64_t room = AsciiRoom(b);
    if (room <= 0) {
      AddBinary(b, bytes, 1);  // grows or drops, as the single append does
      ++bytes;
      --n;
      continue;
    }
    const int64_t k = room < n ? room : n;
    char *p = LockTail(b);
    if (p == nullptr) return;  // no memory behind the handle: nothing is ever written
    std::memcpy(p, bytes, static_cast<size_t>(k));
    UnlockTail(b, k);
    bytes += k;
    n -= k;
  }
}

void AppendRepeated(AsciiStringHandle &b, const char *piece, int32_t m, int64_t count) {
  if (m < 1) return;
  while (count > 0 && b.handle != nullptr) {
    const int64_t fit = AsciiRoom(b) / m;  // copies whose need stays within the capacity
    if (fit <= 0) {
      AddBinary(b, piece, m);
      --count;
      continue;
    }
    const int64_t k = fit < count ? fit : count;
    char *p = LockTail(b);
    if (p == nullptr) return;
    FillPattern(p, piece, m, k);
    UnlockTail(b, k * m);
    count -= k;
  }
}

void AppendUnits(UnicodeStringHandle &b, const uint16_t *units, int64_t n) {
  while (n > 0 && b.handle != nullptr) {
    const int64_t room = UnicodeRoom(b);
    if (room <= 0) {
      Add(b, *units);
      ++units;
      --n;
      continue;
    }
    const int64_t k = room < n ? room : n;
    uint16_t *p = LockTail(b);
    if (p == nullptr) return;
    std::memcpy(p, units, static_cast<size_t>(k) * 2);
    UnlockTail(b, k);
    units += k;
    n -= k;
  }
}

}  // namespace qxj
