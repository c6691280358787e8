// How a call's outcome is written: as `qxj call` prints it (the result on standard
// output, an exception on standard error), or as one JSON object for `qxj batch --json`.
#ifndef QXJ_TOOLS_RESULT_FORMAT_H_
#define QXJ_TOOLS_RESULT_FORMAT_H_

#include <string>
#include <string_view>

#include "tools/method_call.h"

namespace qxjtool {

struct OutputOptions {
  bool hex = false;    // string and memory-block results as hex digits of their bytes
  bool label = false;  // an "encoding: ..." line before a string result
  bool raw = false;    // stored bytes exactly: no newline, no conversion
  bool full_digits = false;  // doubles with 17 significant digits, not the shortest form
};

// The result as standard output shows it; empty after an exception or an error.
std::string PlainResult(const CallOutcome &c, const OutputOptions &o);
// "exception: CLASS: MESSAGE\n", or empty when nothing was raised.
std::string PlainException(const CallOutcome &c);
// One line of JSON, newline included. `line` numbers the batch line it answers.
std::string JsonResult(const CallOutcome &c, size_t line, const OutputOptions &o);
// What a plain batch writes for a result: one line, newline included. The label, when
// asked for, comes first and a tab after it; the result is escaped as OneLine does.
std::string BatchResult(const CallOutcome &c, const OutputOptions &o);
// `text` itself when it holds no control byte (00-1F, 7F) and does not start with $',
// else the shell's $'...' form of it: \n \r \t \\ \' and \xHH for the other
// control bytes, every other byte as it is. No newline is added.
std::string OneLine(std::string_view text);
// `text` as a JSON string, quotes included.
std::string JsonText(std::string_view text);
// A double in the shortest form that reads back to the same value ("0.1", "1e+20",
// "inf"), or with full_digits as %.17g writes it.
std::string DoubleText(double d, bool full_digits);

}  // namespace qxjtool

#endif  // QXJ_TOOLS_RESULT_FORMAT_H_
