// The running executable's folder: GetModuleFileNameW on Windows,
// _NSGetExecutablePath on macOS, /proc/self/exe on Linux.
#include "tools/executable_path.h"

#include <string>
#include <vector>

#if defined(_WIN32)
#include "host/wide_text.h"
#include "host/windows_api.h"
#elif defined(__APPLE__)
#include <mach-o/dyld.h>
#include <stdint.h>
#else
#include <unistd.h>
#endif

namespace qxjtool {
namespace {

// Asks the system for the running program's path and keeps everything up to and including its last
// separator, so that a file name can be appended directly. A system call that fails, or a path
// without a separator, gives an empty string.
std::string FolderOf(const std::string &path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

std::string ExecutableFolder() {
#if defined(_WIN32)
  std::vector<wchar_t> buffer(1024);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return "";
    // A cut-off path returns n equal to the buffer size, so only a smaller n is a whole path.
    if (n < buffer.size()) return FolderOf(qxjhost::UTF8FromWide(std::wstring_view(buffer.data(), n)));
    if (buffer.size() >= 32768) return "";
    buffer.resize(buffer.size() * 2);
  }
#elif defined(__APPLE__)
  uint32_t size = 0;
  _NSGetExecutablePath(nullptr, &size);
  std::vector<char> buffer(size + 1);
  if (_NSGetExecutablePath(buffer.data(), &size) != 0) return "";
  return FolderOf(buffer.data());
#else
  std::vector<char> buffer(4096);
  const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
  // readlink neither adds a NUL nor reports truncation, so a full buffer counts as failure.
  if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) return "";
  return FolderOf(std::string(buffer.data(), static_cast<size_t>(n)));
#endif
}

}  // namespace qxjtool
