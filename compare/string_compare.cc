// Byte-wise and character-wise ordering of two strings.
#include "compare/string_compare.h"

#include <cstring>

#include "frame/byte_view.h"
#include "frame/text_view.h"
#include "frame/host_api.h"

namespace qxj {
namespace {

// Lexicographic order of two byte runs, the shorter first on a common prefix. Only
// the bytes inside each run are read: a view promises nothing past its length, so the
// "terminator" a shorter run ends with is implied by the length test, never read.
int32_t ByteOrder(const void *x, int32_t lx, const void *y, int32_t ly) {
  const int32_t common = lx < ly ? lx : ly;
  if (common > 0) {
    const int diff = std::memcmp(x, y, static_cast<size_t>(common));
    if (diff != 0) return diff < 0 ? -1 : 1;
  }
  if (lx == ly) return 0;
  return lx < ly ? -1 : 1;
}

}  // namespace
}  // namespace qxj

extern "C" {

int32_t StrCompBytesQXJ(REALstring a, REALstring b) {
  const qxj::rbData x(a);
  const qxj::rbData y(b);
  // Nil, and bytes the host did not deliver, sort before every string that has a
  // view, the empty string included.
  if (x.data() == nullptr || y.data() == nullptr) {
    if (x.data() == y.data()) return 0;
    return x.data() == nullptr ? -1 : 1;
  }
  return qxj::ByteOrder(x.data(), x.length(), y.data(), y.length());
}

int32_t StrCompCharsQXJ(REALstring a, REALstring b) {
  const uint32_t ea = qxj::host::GetStringEncoding(a, 0);
  const uint32_t eb = qxj::host::GetStringEncoding(b, 0);
  if (ea == eb) return StrCompBytesQXJ(a, b);
  qxj::rbText x(a);
  qxj::rbText y(b);
  qxj::MakeTogether<&qxj::rbText::UTF8Length>(x, y);
  const char *xd = x.UTF8();
  const int32_t xl = x.UTF8Length();
  const char *yd = y.UTF8();
  const int32_t yl = y.UTF8Length();
  return qxj::ByteOrder(xd, xl > 0 ? xl : 0, yd, yl > 0 ? yl : 0);
}

}  // extern "C"
