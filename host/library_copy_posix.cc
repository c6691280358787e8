// POSIX library copies (Linux and macOS). On Linux the copy is a memory file opened
// through its /proc/self/fd path, so it never touches a folder and a temp folder that
// forbids execution does not matter. Elsewhere, or where that fails, it is a temporary
// file opened with dlopen and unlinked at once, since the open library keeps its
// mapping. Where no copy can be made or mapped, the library itself is opened, as long as
// this process does not have it open already.
#if !defined(_WIN32)

#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#if defined(__linux__)
#include <sys/syscall.h>
#endif

#include <cerrno>
#include <cstring>
#include <mutex>

#include "host/library_copy.h"

namespace qxjhost {
namespace {

std::string ErrnoText() { return std::strerror(errno); }

std::string DlErrorText() {
  const char *why = dlerror();
  return why != nullptr ? why : "unknown error";
}

// Everything from `in`, read from its start, written to `out`; false with errno set.
bool CopyBytes(int in, int out) {
  if (lseek(in, 0, SEEK_SET) != 0) return false;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = read(in, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      done += w;
    }
  }
}

// A path without a slash would make dlopen search the library path instead of taking
// the file the caller named.
std::string PathForDlopen(const std::string &path) {
  return path.find('/') == std::string::npos ? "./" + path : path;
}

#if defined(__linux__)

// The system call rather than glibc's wrapper, which only glibc 2.27 has; the kernel
// has had it since 3.17. Headers too old to number it leave it to the fallback.
#if !defined(SYS_memfd_create) && defined(__NR_memfd_create)
#define SYS_memfd_create __NR_memfd_create
#endif

int MemoryFile() {
#if defined(SYS_memfd_create)
  constexpr unsigned kCloseOnExec = 0x1;  // MFD_CLOEXEC
  // Kernels from 6.3 may make memory files unexecutable unless they are asked for an
  // executable one (MFD_EXEC); older kernels refuse that flag as unknown.
  constexpr unsigned kExecutable = 0x10;
  long fd = syscall(SYS_memfd_create, "qxj-plugin", kCloseOnExec | kExecutable);
  if (fd < 0 && errno == EINVAL) fd = syscall(SYS_memfd_create, "qxj-plugin", kCloseOnExec);
  return static_cast<int>(fd);
#else
  errno = ENOSYS;
  return -1;
#endif
}

// The copy in a memory file; nullptr with the reason in *why.
void *OpenInMemory(int library, std::string *why) {
  int fd = MemoryFile();
  if (fd < 0) {
    *why = "no memory file: " + ErrnoText();
    return nullptr;
  }
  if (!CopyBytes(library, fd)) {
    *why = "cannot fill a memory file: " + ErrnoText();
    close(fd);
    return nullptr;
  }
  // dlopen looks a library up by its name first, and a copy opened earlier is known by
  // the number its memory file had then, which has been closed and may be reused now:
  // that name would give back the earlier copy. Move to a number no open library uses.
  std::string path;
  for (;;) {
    path = "/proc/self/fd/" + std::to_string(fd);
    void *already = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (already == nullptr) break;
    dlclose(already);
    const int next = fcntl(fd, F_DUPFD_CLOEXEC, fd + 1);
    close(fd);
    if (next < 0) {
      *why = "no free descriptor for a memory file: " + ErrnoText();
      return nullptr;
    }
    fd = next;
  }
  void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) *why = DlErrorText();
  // The library's mappings keep the memory file alive.
  close(fd);
  return handle;
}

#endif  // __linux__

// The copy in a temporary file, gone again once opened; nullptr with the reason in *why.
void *OpenFromTempFile(int library, std::string *why) {
  const char *dir = getenv("TMPDIR");
  std::string pattern = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") +
                        "/qxj-plugin-XXXXXX";
  const int out = mkstemp(pattern.data());
  if (out < 0) {
    *why = "cannot create " + pattern + ": " + ErrnoText();
    return nullptr;
  }
  bool ok = CopyBytes(library, out);
  if (!ok) *why = "cannot write " + pattern + ": " + ErrnoText();
  if (close(out) != 0 && ok) {
    *why = "cannot write " + pattern + ": " + ErrnoText();
    ok = false;
  }
  void *handle = nullptr;
  if (ok) {
    handle = dlopen(pattern.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) *why = DlErrorText();
  }
  // The open library keeps its mapping; the file itself is no longer needed.
  unlink(pattern.c_str());
  return handle;
}

// Whether this process has the library at `file` loaded, under any name that leads to
// that file: opening it again would give that library back, with the state its first
// instance left in it.
bool IsLoaded(const std::string &file) {
  void *open = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  if (open == nullptr) return false;
  dlclose(open);
  return true;
}

// Opens the file itself unless this process has it loaded already; `no_copy` says why
// no private copy could be made, for the message, or is nullptr. One open at a time, so
// that two threads cannot both find the library not yet loaded.
bool OpenOnce(const std::string &path, const std::string *no_copy, LibraryCopy *copy,
              std::string *error) {
  static auto *mutex = new std::mutex();
  std::lock_guard<std::mutex> lock(*mutex);
  const std::string file = PathForDlopen(path);
  if (IsLoaded(file)) {
    *error = no_copy != nullptr ? "cannot load another instance of " + path +
                                      ": no private copy (" + *no_copy + ")"
                                : "cannot load " + path +
                                      " again: this process has it loaded already";
    return false;
  }
  void *handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    *error = "cannot load " + path + ": " + DlErrorText();
    return false;
  }
  copy->handle = handle;
  copy->path.clear();
  return true;
}

}  // namespace

bool OpenLibraryItself(const std::string &path, LibraryCopy *copy, std::string *error) {
  return OpenOnce(path, nullptr, copy, error);
}

bool OpenLibraryCopy(const std::string &path, LibraryCopy *copy, std::string *error) {
  const int library = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (library < 0) {
    *error = "cannot open " + path + ": " + ErrnoText();
    return false;
  }
  std::string why;
  void *handle = nullptr;
#if defined(__linux__)
  handle = OpenInMemory(library, &why);
  if (handle == nullptr) why += "; ";
#endif
  if (handle == nullptr) {
    std::string temp_why;
    handle = OpenFromTempFile(library, &temp_why);
    why += temp_why;
  }
  close(library);
  if (handle == nullptr) return OpenOnce(path, &why, copy, error);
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
