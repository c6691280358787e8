// One call of a registered method with arguments given as command-line words: the
// words are parsed by their parameters' types, the method runs, and what came back
// (result, raised exception, reference imbalance) is kept for printing. The same path
// serves `qxj call` and every line of `qxj batch`.
#ifndef QXJ_TOOLS_METHOD_CALL_H_
#define QXJ_TOOLS_METHOD_CALL_H_

#include <optional>
#include <string>
#include <vector>

#include "host/declaration.h"
#include "host/host.h"
#include "host/invoke.h"
#include "tools/argument_syntax.h"

namespace qxjtool {

// The exit status of a call whose arguments or result qxj had no memory for.
constexpr int kOutOfMemoryStatus = 4;

struct CallOutcome {
  // Set when the call could not be made: unknown name, wrong count, bad argument.
  std::string error;
  bool out_of_memory = false;  // the error is that an argument could not be held
  qxjhost::Declaration declaration;  // the overload chosen, once one was
  qxjhost::Value result;             // owns the result's reference until Release
  std::optional<qxjhost::RaisedException> exception;
  std::string imbalance;  // empty when the call left the host as it found it
  // One line for each argument whose bytes do not say what it did ("argument s: ...").
  std::vector<std::string> losses;

  CallOutcome() = default;
  CallOutcome(const CallOutcome &) = delete;
  CallOutcome &operator=(const CallOutcome &) = delete;
  ~CallOutcome();
};

// Runs `name` with `words` as its arguments into *out (which must be fresh). Memory
// that cannot be had for an argument is an error, not an exception.
void CallMethod(const qxjhost::Plugin &plugin, const std::string &name,
                const std::vector<std::string> &words, InputState *input, CallOutcome *out);

}  // namespace qxjtool

#endif  // QXJ_TOOLS_METHOD_CALL_H_
