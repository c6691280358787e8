// MySQL unescape: the loops are in the kernel; this file takes the view and builds the
// result.
#include "codecs/mysql_unescape.h"

#include "codecs/mysql_unescape_kernels.h"
#include "frame/scratch_buffer.h"
#include "frame/byte_view.h"
#include "frame/string_builder.h"

extern "C" {

REALstring DecodingFromMySQL(REALstring s) {
  if (s == nullptr) return nullptr;
  qxj::rbData view(s);
  const int32_t n = view.length();
  if (view.data() == nullptr || n <= 0) return nullptr;
  qxj::ScratchBuffer out(n, qxj::ScratchBuffer::kUninitialized);
  if (!out.ok()) return nullptr;
  const int32_t m = qxj::UnescapeMySQL(view.data(), n, out.data());
  return qxj::BuildHostString(out.data(), m, kEncodingRawBytes);
}

}  // extern "C"
