// POSIX console: argv is already UTF-8 and the streams are binary.
#include "tools/console.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>

namespace qxjtool {

#if !defined(_WIN32)  // Windows: console_windows.cc
std::vector<std::string> CommandLineWords(int argc, char **argv) {
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
  return words;
}

std::string EnvironmentVariable(const char *name) {
  const char *value = std::getenv(name);
  return value != nullptr ? value : "";
}
#endif

void WriteOut(std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), stdout); }

void WriteErr(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stderr);
  std::fflush(stderr);
}

void FlushOut() { std::fflush(stdout); }

bool ReadInputLine(std::string *line, bool *too_long) {
  // Byte by byte, so that a NUL inside a line is kept like any other byte.
  line->clear();
  *too_long = false;
  int c;
  try {
    while ((c = std::getc(stdin)) != EOF) {
      if (c == '\n') return true;
      line->push_back(static_cast<char>(c));
    }
    return !line->empty();
  } catch (const std::bad_alloc &) {
  } catch (const std::length_error &) {  // past a string's max_size, on 32 bits
  }
  *line = std::string();
  *too_long = true;
  while ((c = std::getc(stdin)) != EOF && c != '\n') {
  }
  return true;
}

}  // namespace qxjtool
