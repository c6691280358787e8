// The HTML encoder's loop: the level's vector form (html_encode_kernels_vec.cc), and the
// plain loop, which finishes what it leaves and is the whole loop at the plain level.
#include "codecs/html_encode_kernels.h"

#include "codecs/html_encode_steps.h"

namespace qxj {
namespace {

// At a level with no vector form this returns 0 and leaves *out alone, so the plain loop starts at
// the first element.
template <class Unit>
int64_t Blocks(SimdLevel level, const Unit *in, int64_t n, unsigned char **out, uintptr_t limit) {
  switch (level) {
    QXJ_VEC_CASES(EncodeHtmlBlocks(in, n, out, limit))
    default: return 0;
  }
}

template <class Unit>
int64_t Encode(SimdLevel level, const Unit *in, int64_t n, unsigned char **out, uintptr_t limit) {
  // Blocks may stop with input left over; i and *out, both moved on by then, tell the plain loop
  // where to resume.
  int64_t i = Blocks(level, in, n, out, limit);
  *out = html_steps::EncodeFrom(in, &i, n, *out, limit);
  return i;
}

// No limit: the caller has room for the whole text.
constexpr uintptr_t kNoLimit = ~uintptr_t{0};

// Negative room counts as none. The plain loop wants 36 free bytes (2 * 10 + 16) before each
// character, so room 40 takes five plain letters and room 35 takes nothing.
uintptr_t Limit(const unsigned char *out, int64_t room) {
  return reinterpret_cast<uintptr_t>(out) + static_cast<uintptr_t>(room < 0 ? 0 : room);
}

}  // namespace

unsigned char *EncodeHtmlWith(SimdLevel level, const uint16_t *in, int64_t n, unsigned char *out) {
  // The count is dropped, as without a limit the loop ends only at n.
  Encode(level, in, n, &out, kNoLimit);
  return out;
}
unsigned char *EncodeHtmlWith(SimdLevel level, const unsigned char *in, int64_t n,
                              unsigned char *out) {
  Encode(level, in, n, &out, kNoLimit);
  return out;
}
unsigned char *EncodeHtml(const uint16_t *in, int64_t n, unsigned char *out) {
  return EncodeHtmlWith(BestSimdLevel(), in, n, out);
}
unsigned char *EncodeHtml(const unsigned char *in, int64_t n, unsigned char *out) {
  return EncodeHtmlWith(BestSimdLevel(), in, n, out);
}

// Each half of a surrogate pair is written as its own reference, so the count may end between the
// halves and a later call can go on from there.
int64_t EncodeHtmlInRoomWith(SimdLevel level, const uint16_t *in, int64_t n, unsigned char **out,
                             int64_t room) {
  return Encode(level, in, n, out, Limit(*out, room));
}
int64_t EncodeHtmlInRoomWith(SimdLevel level, const unsigned char *in, int64_t n,
                             unsigned char **out, int64_t room) {
  // The limit is fixed from *out before Encode moves it.
  return Encode(level, in, n, out, Limit(*out, room));
}
int64_t EncodeHtmlInRoom(const uint16_t *in, int64_t n, unsigned char **out, int64_t room) {
  return EncodeHtmlInRoomWith(BestSimdLevel(), in, n, out, room);
}
int64_t EncodeHtmlInRoom(const unsigned char *in, int64_t n, unsigned char **out, int64_t room) {
  return EncodeHtmlInRoomWith(BestSimdLevel(), in, n, out, room);
}

}  // namespace qxj
