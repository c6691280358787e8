// POSIX console: argv is already UTF-8 and the streams are binary.
#include "tools/console.h"

#include <cstdio>

namespace qxjtool {

#if !defined(_WIN32)  // Windows: console_windows.cc
std::vector<std::string> CommandLineWords(int argc, char **argv) {
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
  return words;
}
#endif

void WriteOut(std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), stdout); }

void WriteErr(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stderr);
  std::fflush(stderr);
}

void FlushOut() { std::fflush(stdout); }

bool ReadInputLine(std::string *line) {
  line->clear();
  char buffer[4096];
  bool any = false;
  while (std::fgets(buffer, sizeof buffer, stdin) != nullptr) {
    any = true;
    line->append(buffer);
    if (!line->empty() && line->back() == '\n') {
      line->pop_back();
      return true;
    }
  }
  return any;
}

}  // namespace qxjtool
