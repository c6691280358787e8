// MySQL unescaping: a backslash and the byte after it become one byte ("\0" NUL, "\b",
// "\t", "\n", "\r", "\Z" 0x1A; "\"", "\%", "\'", "\\" and "\_" the byte itself); any
// other escape keeps both bytes, and a final lone backslash stays.
#ifndef QXJ_TESTS_MODELS_MYSQL_UNESCAPE_MODEL_H_
#define QXJ_TESTS_MODELS_MYSQL_UNESCAPE_MODEL_H_

#include <string>

namespace qxjmodel {

std::string UnescapeMySql(const std::string &bytes);

}  // namespace qxjmodel

#endif  // QXJ_TESTS_MODELS_MYSQL_UNESCAPE_MODEL_H_
