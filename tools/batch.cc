// Each line is answered before the next is read, with standard output flushed, so a
// program can drive one batch process a call at a time through a pair of pipes. A line
// that qxj has no memory for (its text, an argument or its result) is answered with an
// error in its place, like a bad line, and the batch goes on.
#include "tools/batch.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/command_words.h"
#include "tools/console.h"
#include "tools/method_call.h"

namespace qxjtool {
namespace {

// Writes the answer to one line; gives the line's status.
int AnswerLine(const qxjhost::Plugin &plugin, const BatchOptions &options,
               const std::string &line, size_t number) {
  CallOutcome outcome;
  OutputOptions output = options.output;
  std::vector<std::string> words;
  std::string error;
  if (!SplitCommandWords(line, &words, &error)) {
    outcome.error = error;
  } else if (words.empty()) {
    return 0;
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
  if (!outcome.error.empty()) line_status = outcome.out_of_memory ? kOutOfMemoryStatus : 2;
  else if (outcome.exception.has_value()) line_status = 1;
  const std::string where = "line " + std::to_string(number) + ": ";
  if (!options.quiet)
    for (const std::string &loss : outcome.losses) WriteErr("qxj: note: " + where + loss + "\n");
  if (options.json) {
    WriteOut(JsonResult(outcome, number, output));
    if (!outcome.error.empty()) WriteErr("qxj: " + where + OneLine(outcome.error) + "\n");
  } else if (!outcome.error.empty()) {
    WriteOut("error: " + where + OneLine(outcome.error) + "\n");
  } else if (outcome.exception.has_value()) {
    std::string text = PlainException(outcome);
    text.pop_back();
    WriteOut("exception: " + OneLine(text.substr(11)) + "\n");
  } else {
    WriteOut(BatchResult(outcome, output));
  }
  if (options.check && !outcome.imbalance.empty()) {
    WriteErr("imbalance (line " + std::to_string(number) + "): " + outcome.imbalance + "\n");
    line_status = 3;
  }
  return line_status;
}

int AnswerOutOfMemory(const BatchOptions &options, const std::string &what, size_t number) {
  CallOutcome outcome;
  outcome.error = "out of memory for " + what;
  outcome.out_of_memory = true;
  if (options.json) {
    WriteOut(JsonResult(outcome, number, options.output));
    WriteErr("qxj: line " + std::to_string(number) + ": " + outcome.error + "\n");
  } else {
    WriteOut("error: line " + std::to_string(number) + ": " + outcome.error + "\n");
  }
  return kOutOfMemoryStatus;
}

}  // namespace

int RunBatch(const qxjhost::Plugin &plugin, const BatchOptions &options) {
  // Many calls in a row: without --check the host's per-call accounting is only cost.
  if (!options.check) qxjhost::config().lean = true;
  int status = 0;
  std::string line;
  bool too_long = false;
  for (size_t number = 1; ReadInputLine(&line, &too_long); ++number) {
    int line_status;
    if (too_long) {
      line_status = AnswerOutOfMemory(options, "the line", number);
    } else {
      try {
        line_status = AnswerLine(plugin, options, line, number);
      } catch (const std::bad_alloc &) {
        line_status = AnswerOutOfMemory(options, "the call", number);
      } catch (const std::length_error &) {  // a string past its max_size, on 32 bits
        line_status = AnswerOutOfMemory(options, "the call", number);
      }
    }
    status = std::max(status, line_status);
    FlushOut();
    if (OutputFailed()) break;  // the answers would be lost: Finish says why
  }
  return status;
}

}  // namespace qxjtool
