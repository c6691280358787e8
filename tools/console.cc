// POSIX console: argv is already UTF-8 and the streams are binary.
#include "tools/console.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

namespace {

// The reason of the first failed write to standard output (0 while none failed), and
// whether one to standard error failed. The streams are the process's, and so is this.
int &OutError() {
  static int error = 0;
  return error;
}
bool &ErrFailed() {
  static bool failed = false;
  return failed;
}

void NoteOutError() {
  if (OutError() == 0) OutError() = errno != 0 ? errno : EIO;
}

}  // namespace

void WriteOut(std::string_view bytes) {
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) NoteOutError();
}

void WriteErr(std::string_view bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), stderr) != bytes.size() ||
      std::fflush(stderr) != 0)
    ErrFailed() = true;
}

void FlushOut() {
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) NoteOutError();
}

bool OutputFailed() { return OutError() != 0; }

void Finish(int status) {
  FlushOut();
  if (OutError() != 0) {
    WriteErr(std::string("qxj: cannot write standard output: ") + std::strerror(OutError()) +
             "\n");
    status = 1;
  }
  if (ErrFailed()) status = 1;
  std::exit(status);
}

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
