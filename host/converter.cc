// The host's text converter. Conversions among UTF-8, UTF-16, UTF-32 and ASCII take the
// hand-written paths of utf_transcode.h, which nearly every string passes through;
// every other pair goes to the platform's converter (system_converter.h).
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "host/host.h"
#include "host/internal.h"
#include "host/system_converter.h"
#include "host/utf_transcode.h"

namespace qxjhost {

bool KnownEncoding(uint32_t encoding) {
  switch (encoding) {
    case kEncodingRawBytes:
    case kEncodingMacRoman:
    case kEncodingLatin1:
    case kEncodingWindowsLatin1:
    case kEncodingASCII:
    case kEncodingUTF16:
    case kEncodingUTF8:
    case kEncodingUTF32:
      return true;
    default:
      return false;
  }
}

bool Convert(std::string_view bytes, uint32_t from, uint32_t to, std::string *out) {
  // A result the process cannot hold (a 32-bit one has no room for 4 GiB of UTF-16)
  // is a failed conversion, never an exception through the plugin's frames.
  try {
    if (HandTranscodes(from, to)) return HandTranscode(bytes, from, to, out);
    return ConvertThroughSystem(bytes, from, to, out);
  } catch (const std::exception &) {
    out->clear();
    return false;
  }
}

}  // namespace qxjhost
