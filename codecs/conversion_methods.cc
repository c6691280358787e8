// The two methods that hand a string straight to the host's converter.
#include "codecs/conversion_methods.h"

#include "frame/host_api.h"

namespace {

REALstring ConvertTo(REALstring s, uint32_t encoding) {
  REALConvertStringFn convert = qxj::host::REALConvertString();
  return convert != nullptr ? convert(s, encoding) : nullptr;
}

}  // namespace

extern "C" {

REALstring RBUnicodeString(REALstring s) { return ConvertTo(s, kEncodingUTF16); }
REALstring RBNativeString(REALstring s) { return ConvertTo(s, kEncodingUTF8); }

}
