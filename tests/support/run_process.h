// Runs a program as a child process for the tests that exercise command-line tools:
// standard input fed from a string, standard output and standard error captured, and
// the exit code. All process handling of the tests lives here.
#ifndef QXJ_TESTS_SUPPORT_RUN_PROCESS_H_
#define QXJ_TESTS_SUPPORT_RUN_PROCESS_H_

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

}  // namespace qxjtest

#endif  // QXJ_TESTS_SUPPORT_RUN_PROCESS_H_
