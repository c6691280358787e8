// SQL boolean rewriting on the bytes of UTF-8 (or ASCII) text: a word true or false in any letter case, at a
// word start outside single and double quotes and followed by a delimiter (a byte up
// to 0x20 or from 0x80, "(", ")", "," or ";"), becomes 1 or 0; a word that ends the
// text stays. A quote inside the other kind of quotes is text.
#ifndef QXJ_TESTS_MODELS_SQL_BOOLEAN_MODEL_H_
#define QXJ_TESTS_MODELS_SQL_BOOLEAN_MODEL_H_

#include <string>

namespace qxjmodel {

std::string RewriteSqlBooleans(const std::string &text);

}  // namespace qxjmodel

#endif  // QXJ_TESTS_MODELS_SQL_BOOLEAN_MODEL_H_
