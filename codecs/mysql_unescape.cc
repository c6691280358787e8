// MySQL unescape: the loops are in the kernel; this file runs it on the argument.
#include "codecs/mysql_unescape.h"

#include "codecs/mysql_unescape_kernels.h"
#include "frame/byte_codec.h"

extern "C" {

REALstring DecodingFromMySQL(REALstring s) {
  return qxj::CodeBytes(s, qxj::UnescapeMySQLBound, kEncodingRawBytes, qxj::UnescapeMySQL);
}

}  // extern "C"
