// Binary concatenation of up to six strings.
#include "bytes/concat.h"

#include <cstring>

#include "frame/byte_view.h"
#include "frame/limits.h"
#include "frame/scratch_buffer.h"
#include "frame/string_builder.h"

namespace qxj {
namespace {

REALstring ConcatBinaryStringsQXJ(REALstring a, REALstring b, REALstring c, REALstring d,
                                  REALstring e, REALstring f) {
  const rbData views[6] = {rbData(a), rbData(b), rbData(c), rbData(d), rbData(e), rbData(f)};
  int64_t total = 0;
  for (const rbData &v : views) total += v.length();
  if (total > kMaxConcatLength) return nullptr;
  // Every byte handed to the host is copied in below, so the zero-fill can go.
  SmallScratchBuffer scratch(total + kConcatSlack, ScratchBuffer::kUninitialized);
  if (!scratch.ok()) return nullptr;
  unsigned char *out = scratch.data();
  for (const rbData &v : views) {
    if (v.length() > 0) std::memcpy(out, v.data(), static_cast<size_t>(v.length()));
    out += v.length();
  }
  if (total == 0) return nullptr;
  return BuildHostString(scratch.data(), static_cast<int32_t>(total), kEncodingRawBytes);
}

}  // namespace
}  // namespace qxj

extern "C" {

REALstring ConcatBinaryStringsQXJ6(REALstring a, REALstring b, REALstring c, REALstring d,
                                   REALstring e, REALstring f) {
  return qxj::ConcatBinaryStringsQXJ(a, b, c, d, e, f);
}
REALstring ConcatBinaryStringsQXJ5(REALstring a, REALstring b, REALstring c, REALstring d,
                                   REALstring e) {
  // The shorter forms fill the unused places with nil, which adds no bytes to the result.
  return qxj::ConcatBinaryStringsQXJ(a, b, c, d, e, nullptr);
}
REALstring ConcatBinaryStringsQXJ4(REALstring a, REALstring b, REALstring c, REALstring d) {
  return qxj::ConcatBinaryStringsQXJ(a, b, c, d, nullptr, nullptr);
}
REALstring ConcatBinaryStringsQXJ3(REALstring a, REALstring b, REALstring c) {
  return qxj::ConcatBinaryStringsQXJ(a, b, c, nullptr, nullptr, nullptr);
}
REALstring ConcatBinaryStringsQXJ2(REALstring a, REALstring b) {
  return qxj::ConcatBinaryStringsQXJ(a, b, nullptr, nullptr, nullptr, nullptr);
}

}
