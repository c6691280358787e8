// Runs a program as a child process for the tests that exercise command-line tools:
// standard input fed from a string, standard output and standard error captured, and
// the exit code. All process handling of the tests lives here.
#ifndef QXJ_TESTS_SUPPORT_RUN_PROCESS_H_
#define QXJ_TESTS_SUPPORT_RUN_PROCESS_H_

#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace qxjtest {

struct ProcessResult {
  bool started = false;  // false when the program could not be run at all
  int exit_code = -1;    // -1 when it did not exit normally (a signal, a timeout)
  std::string out, err;
};

struct ProcessOptions {
  std::string input;                                      // fed on standard input
  std::string directory;                                  // working directory, if set
  std::vector<std::pair<std::string, std::string>> env;   // set (or, empty, removed)
  int timeout_seconds = 60;                               // then the child is killed
};

// argv[0] is the program's path.
ProcessResult RunProcess(const std::vector<std::string> &argv, const ProcessOptions &options = {});

#if !defined(_WIN32)
// Runs `body` in a forked copy of this process, for a test that changes what the
// process itself may do: exit_code is what body returned, out the text it put in its
// argument. Only the calling thread goes on in the child.
ProcessResult RunForked(const std::function<int(std::string *)> &body);
#endif

// The words that start `program` built for the test target: the emulator's words first
// when the tests run under one (QXJ_CHILD_EMULATOR), then the program's path.
inline std::vector<std::string> TargetCommand(const std::string &program) {
  std::vector<std::string> argv;
#ifdef QXJ_CHILD_EMULATOR
  std::istringstream words(QXJ_CHILD_EMULATOR);
  for (std::string w; words >> w;) argv.push_back(w);
#endif
  argv.push_back(program);
  return argv;
}

}  // namespace qxjtest

#endif  // QXJ_TESTS_SUPPORT_RUN_PROCESS_H_
