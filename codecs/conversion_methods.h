// "UnicodeStringQXJ" and "NativeStringQXJ": the host's conversion of s to UTF-16 and to
// UTF-8. The argument, nil included, goes to the host unchanged and the host's answer
// (a new string or nil) is returned as it is; nil when the host cannot convert.
#ifndef QXJ_CODECS_CONVERSION_METHODS_H_
#define QXJ_CODECS_CONVERSION_METHODS_H_

#include <cstdint>

#include "abi/abi.h"

extern "C" {
REALstring RBUnicodeString(REALstring s);
REALstring RBNativeString(REALstring s);
}

#endif  // QXJ_CODECS_CONVERSION_METHODS_H_
