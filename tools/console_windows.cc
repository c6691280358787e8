// The Windows side of the console. The C runtime opens the standard streams in text
// mode, which would write every LF as CR LF and stop reading input at a ^Z byte, and
// hands main() its arguments (and getenv its values) in the ANSI code page, which cannot
// hold most text; so the streams are switched to binary, and the words and variables
// are taken in UTF-16.
#if defined(_WIN32)

#include "host/windows_api.h"

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>

#include "host/wide_text.h"
#include "tools/console.h"

namespace qxjtool {

std::vector<std::string> CommandLineWords(int argc, char **argv) {
  // The first call qxj makes, before any byte is read or written.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  std::vector<std::string> words;
  int count = 0;
  wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) {
    for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
    return words;
  }
  for (int i = 1; i < count; ++i) words.push_back(qxjhost::UTF8FromWide(wide[i]));
  LocalFree(wide);
  return words;
}

std::string EnvironmentVariable(const char *name) {
  // getenv would give the value in the ANSI code page.
  const std::wstring wide_name = qxjhost::WideFromUTF8(name);
  std::wstring value(256, L'\0');
  for (;;) {
    const DWORD n = GetEnvironmentVariableW(wide_name.c_str(), value.data(),
                                            static_cast<DWORD>(value.size()));
    if (n == 0) return std::string();
    if (n < value.size()) {
      value.resize(n);
      return qxjhost::UTF8FromWide(value);
    }
    value.resize(n);  // n counts the terminating NUL when the buffer was too small
  }
}

}  // namespace qxjtool

#endif  // _WIN32
