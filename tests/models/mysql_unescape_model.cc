// MySQL unescaping, one escape at a time.
#include "tests/models/mysql_unescape_model.h"

namespace qxjmodel {

std::string UnescapeMySql(const std::string &bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Passing this test means a byte follows the backslash, which keeps the ++i below in range.
    if (bytes[i] != '\\' || i + 1 == bytes.size()) {
      out += bytes[i];
      continue;
    }
    // The escape is consumed as a pair, so its second byte never starts another: two backslashes
    // and an "n" give one backslash and "n", not a line feed.
    const char x = bytes[++i];
    switch (x) {
      case '0': out += '\0'; break;
      case 'b': out += '\b'; break;
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 'Z': out += '\x1A'; break;
      case '"': case '%': case '\'': case '\\': case '_': out += x; break;
      default: out += '\\'; out += x; break;
    }
  }
  return out;
}

}  // namespace qxjmodel
