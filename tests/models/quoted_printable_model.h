// Quoted-printable. The encoder writes "!"-"~" but "=" as themselves and every other
// byte as "=XY"; a TAB or SPACE waits for the next byte and is escaped before a line
// break; every line break (CR LF, LF CR, CR or LF) becomes CR LF; a soft break "="
// CR LF comes before a character that would reach column line length - 1, and after
// the last line when it is not empty. The decoder reads line breaks of every form as
// LF, drops soft breaks (with the padding after a "=" TAB or "=" SPACE up to the line
// break), turns "=XY" into one byte and drops an escape with a bad digit or cut short.
#ifndef QXJ_TESTS_MODELS_QUOTED_PRINTABLE_MODEL_H_
#define QXJ_TESTS_MODELS_QUOTED_PRINTABLE_MODEL_H_

#include <cstdint>
#include <string>

namespace qxjmodel {

std::string EncodeQuotedPrintable(const std::string &bytes, int64_t line_length);
std::string DecodeQuotedPrintable(const std::string &text);

// What decoding an encoding gives back: every line break (CR LF, LF CR, a lone CR or
// LF, paired from the left) as one LF.
std::string LineBreaksAsLf(const std::string &bytes);

}  // namespace qxjmodel

#endif  // QXJ_TESTS_MODELS_QUOTED_PRINTABLE_MODEL_H_
