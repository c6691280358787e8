// POSIX library copies (Linux and macOS): the copy is a temporary file that is opened
// with dlopen and unlinked at once, since the open library keeps its mapping.
#if !defined(_WIN32)

#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/library_copy.h"

namespace qxjhost {
namespace {

// Gives each load its own library image by copying the file to a fresh temporary name and opening
// that. OpenLibraryCopy has CopyFile make the copy, opens it and drops its name; the handle it
// stores then serves LibrarySymbol until CloseLibraryCopy clears it. A step that fails leaves a
// message in *error and no temporary file.
bool CopyFile(const std::string &from, std::string *to, std::string *error) {
  const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    *error = "cannot open " + from + ": " + std::strerror(errno);
    return false;
  }
  const char *dir = getenv("TMPDIR");
  std::string pattern = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") +
                        "/qxj-plugin-XXXXXX";
  // mkstemp writes the chosen name over the X's in place, so from here on pattern is the copy's
  // real path.
  const int out = mkstemp(pattern.data());
  if (out < 0) {
    *error = "cannot create a copy of " + from + ": " + std::strerror(errno);
    close(in);
    return false;
  }
  bool ok = true;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = read(in, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    // write may accept less than it was given: if 65536 bytes were read and 40000 written, the
    // next pass sends the other 25536 from buffer + 40000.
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        ok = false;
        break;
      }
      done += w;
    }
    if (!ok) break;
  }
  // Built before the closes below, which may change errno.
  if (!ok) *error = "cannot copy " + from + ": " + std::strerror(errno);
  close(in);
  // A delayed write error may show up only at close, so a failure here spoils the copy too.
  // Testing ok keeps an earlier message from being replaced.
  if (close(out) != 0 && ok) {
    *error = "cannot copy " + from + ": " + std::strerror(errno);
    ok = false;
  }
  if (!ok) {
    unlink(pattern.c_str());
    return false;
  }
  *to = pattern;
  return true;
}

}  // namespace

bool OpenLibraryCopy(const std::string &path, LibraryCopy *copy, std::string *error) {
  std::string copy_path;
  if (!CopyFile(path, &copy_path, error)) return false;
  // RTLD_NOW makes an unresolved function fail the load and not a later call; RTLD_LOCAL keeps
  // this copy's symbols from serving libraries loaded afterwards.
  void *handle = dlopen(copy_path.c_str(), RTLD_NOW | RTLD_LOCAL);
  // The open library keeps its mapping; the file itself is no longer needed.
  unlink(copy_path.c_str());
  if (handle == nullptr) {
    const char *why = dlerror();
    *error = "cannot load " + path + ": " + (why != nullptr ? why : "unknown error");
    return false;
  }
  copy->handle = handle;
  copy->path.clear();
  return true;
}

void *LibrarySymbol(const LibraryCopy &copy, const char *name) {
  return copy.handle != nullptr ? dlsym(copy.handle, name) : nullptr;
}

void CloseLibraryCopy(LibraryCopy *copy) {
  if (copy->handle != nullptr) dlclose(copy->handle);
  copy->handle = nullptr;
}

}  // namespace qxjhost

#endif  // !_WIN32
