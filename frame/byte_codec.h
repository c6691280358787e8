// The course the byte codec methods share: the stored bytes of the argument, a working
// buffer of the kernel's output bound (not zero-filled: a kernel writes every byte it
// counts; in the call's own frame for a short text), the kernel, and a result string
// of the bytes it wrote. Nil, an empty argument, an input above `max_input`, a bound
// past the allocation limit and a failed allocation all give nil before the kernel runs.
#ifndef QXJ_FRAME_BYTE_CODEC_H_
#define QXJ_FRAME_BYTE_CODEC_H_

#include <cstdint>

#include "abi/abi.h"
#include "frame/byte_view.h"
#include "frame/limits.h"
#include "frame/scratch_buffer.h"
#include "frame/string_builder.h"

namespace qxj {

// `kernel(in, n, out)` returns the number of bytes it wrote at out; `finish(out, m)`
// makes the result from them.
template <class Result, class Kernel, class Finish>
Result CodeViewBytes(const rbData &view, int64_t (*bound)(int32_t), int32_t max_input,
                     Kernel &&kernel, Finish &&finish) {
  const int32_t n = view.length();
  if (view.data() == nullptr || n <= 0 || n > max_input) return Result{};
  SmallScratchBuffer out(bound(n), SmallScratchBuffer::kUninitialized);
  if (!out.ok()) return Result{};
  const int32_t m = kernel(view.data(), n, out.data());
  return finish(out.data(), m);
}

// The usual case: a string in, a string of the bytes written, labelled `encoding`, out.
template <class Kernel>
REALstring CodeBytes(REALstring s, int64_t (*bound)(int32_t), uint32_t encoding,
                     Kernel &&kernel,
                     int32_t max_input = static_cast<int32_t>(kMaxAllocation)) {
  if (s == nullptr) return nullptr;
  const rbData view(s);
  return CodeViewBytes<REALstring>(
      view, bound, max_input, kernel,
      [encoding](const unsigned char *out, int32_t m) { return BuildHostString(out, m, encoding); });
}

}  // namespace qxj

#endif  // QXJ_FRAME_BYTE_CODEC_H_
