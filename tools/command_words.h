// Splitting one line of `qxj batch` input into words the way a POSIX shell would for
// a simple command: blanks separate words, 'single quotes' keep everything, "double
// quotes" keep everything but \" \\ \$ \` and a backslash outside quotes keeps the
// next character. Nothing is expanded.
#ifndef QXJ_TOOLS_COMMAND_WORDS_H_
#define QXJ_TOOLS_COMMAND_WORDS_H_

#include <string>
#include <string_view>
#include <vector>

namespace qxjtool {

// False with a reason in *error for an unclosed quote or a line ending in a backslash.
// A line that is blank or whose first word starts with # gives no words.
bool SplitCommandWords(std::string_view line, std::vector<std::string> *words,
                       std::string *error);

}  // namespace qxjtool

#endif  // QXJ_TOOLS_COMMAND_WORDS_H_
