// URL codec: the loops are in the kernels; this file takes the views and builds the
// results.
#include "codecs/url.h"

#include "codecs/url_kernels.h"
#include "frame/scratch_buffer.h"
#include "frame/byte_view.h"
#include "frame/string_builder.h"

extern "C" {

REALstring EncodingToURL1(REALstring s) { return EncodingToURL2(s, 0); }

REALstring EncodingToURL2(REALstring s, int32_t options) {
  if (s == nullptr) return nullptr;
  qxj::rbData view(s);
  const int32_t n = view.length();
  if (view.data() == nullptr || n <= 0) return nullptr;
  qxj::ScratchBuffer out(3 * static_cast<int64_t>(n) + qxj::kURLEncodeSlack,
                         qxj::ScratchBuffer::kUninitialized);
  if (!out.ok()) return nullptr;
  const int32_t m = qxj::EncodeURL(view.data(), n, options, out.data());
  return qxj::BuildHostString(out.data(), m, kEncodingASCII);
}

REALstring DecodingToURL1(REALstring s) { return DecodingToURL2(s, 0); }

REALstring DecodingToURL2(REALstring s, int32_t options) {
  if (s == nullptr) return nullptr;
  const bool plus_as_space = (options & 1) != 0;
  qxj::rbData view(s);
  const int32_t n = view.length();
  if (view.data() == nullptr || n <= 0) return nullptr;
  qxj::ScratchBuffer out(n, qxj::ScratchBuffer::kUninitialized);
  if (!out.ok()) return nullptr;
  const int32_t m = qxj::DecodeURL(view.data(), n, plus_as_space, out.data());
  return qxj::BuildHostString(out.data(), m, kEncodingRawBytes);
}

}  // extern "C"
