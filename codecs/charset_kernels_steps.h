// The plain step of the charset-to-UTF-8 loop, shared by its plain loop and by each
// level's vector form; internal linkage, so that each compilation keeps its own copy
// (one compiled with a level's flags never serves another).
#ifndef QXJ_CODECS_CHARSET_KERNELS_STEPS_H_
#define QXJ_CODECS_CHARSET_KERNELS_STEPS_H_

#include <cstdint>

#include "codecs/charset_kernels.h"

namespace qxj {
namespace charset_steps {

// Bytes in[i..end) through the sequences, written from out; returns the new end of
// output. Each sequence is stored as four bytes, which the bound's three spare bytes
// leave room for.
static inline unsigned char *Through(const Utf8Sequence *sequences, const unsigned char *in,
                                     int64_t i, int64_t end, unsigned char *out) {
  for (; i < end; ++i) {
    const Utf8Sequence &s = sequences[in[i]];
    __builtin_memcpy(out, &s, 4);
    out += s.length;
  }
  return out;
}

}  // namespace charset_steps
}  // namespace qxj

#endif  // QXJ_CODECS_CHARSET_KERNELS_STEPS_H_
