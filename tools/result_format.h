// How a call's outcome is written: as `qxj call` prints it (the result on standard
// output, an exception on standard error), or as one JSON object for `qxj batch --json`.
#ifndef QXJ_TOOLS_RESULT_FORMAT_H_
#define QXJ_TOOLS_RESULT_FORMAT_H_

#include <string>

#include "tools/method_call.h"

namespace qxjtool {

struct OutputOptions {
  bool hex = false;    // string and memory-block results as hex digits of their bytes
  bool label = false;  // an "encoding: ..." line before a string result
  bool raw = false;    // stored bytes exactly: no newline, no conversion
};

// The result as standard output shows it; empty after an exception or an error.
std::string PlainResult(const CallOutcome &c, const OutputOptions &o);
// "exception: CLASS: MESSAGE\n", or empty when nothing was raised.
std::string PlainException(const CallOutcome &c);
// One line of JSON, newline included. `line` numbers the batch line it answers.
std::string JsonResult(const CallOutcome &c, size_t line);

}  // namespace qxjtool

#endif  // QXJ_TOOLS_RESULT_FORMAT_H_
