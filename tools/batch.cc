// Each line is answered before the next is read, with standard output flushed, so a
// program can drive one batch process a call at a time through a pair of pipes.
#include "tools/batch.h"

#include <algorithm>
#include <string>
#include <vector>

#include "tools/command_words.h"
#include "tools/console.h"
#include "tools/method_call.h"

namespace qxjtool {

int RunBatch(const qxjhost::Plugin &plugin, const BatchOptions &options) {
  // Many calls in a row: without --check the host's per-call accounting is only cost.
  if (!options.check) qxjhost::config().lean = true;
  int status = 0;
  std::string line;
  std::vector<std::string> words;
  for (size_t number = 1; ReadInputLine(&line); ++number) {
    CallOutcome outcome;
    OutputOptions output = options.output;
    std::string error;
    if (!SplitCommandWords(line, &words, &error)) {
      outcome.error = error;
    } else if (words.empty()) {
      continue;
    } else {
      // The output options call takes between "call" and the name.
      size_t first = 0;
      for (; first < words.size(); ++first) {
        if (words[first] == "--hex") output.hex = true;
        else if (words[first] == "--label") output.label = true;
        else break;
      }
      if (first == words.size()) {
        outcome.error = "no method name";
      } else {
        // Standard input carries the calls, so no argument may read it.
        InputState input;
        input.stdin_owner = "standard input holds the batch's calls (use @file: instead)";
        const std::vector<std::string> args(words.begin() + first + 1, words.end());
        CallMethod(plugin, words[first], args, &input, &outcome);
      }
    }
    int line_status = 0;
    if (!outcome.error.empty()) line_status = 2;
    else if (outcome.exception.has_value()) line_status = 1;
    if (options.json) {
      WriteOut(JsonResult(outcome, number));
    } else if (!outcome.error.empty()) {
      WriteOut("error: line " + std::to_string(number) + ": " + outcome.error + "\n");
    } else if (outcome.exception.has_value()) {
      WriteOut(PlainException(outcome));
    } else {
      WriteOut(PlainResult(outcome, output));
    }
    if (options.check && !outcome.imbalance.empty()) {
      WriteErr("imbalance (line " + std::to_string(number) + "): " + outcome.imbalance + "\n");
      line_status = 3;
    }
    status = std::max(status, line_status);
    FlushOut();
  }
  return status;
}

}  // namespace qxjtool
