// Opening a plugin library from a private copy of its file. The system loads a library
// only once per process, however often it is opened, so a copy under a new name is what
// gives every load its own static state. The POSIX and Windows forms differ in how the
// copy is made and when it can be removed.
#ifndef QXJ_HOST_LIBRARY_COPY_H_
#define QXJ_HOST_LIBRARY_COPY_H_

#include <string>

namespace qxjhost {

struct LibraryCopy {
  void *handle = nullptr;  // the system's handle of the opened copy
  std::string path;        // the copy's file, where it still exists
};

// Copies the library at `path` and opens the copy; false with a message in *error when
// either step fails (nothing is left behind then).
bool OpenLibraryCopy(const std::string &path, LibraryCopy *copy, std::string *error);

// The address of an exported function, or nullptr.
void *LibrarySymbol(const LibraryCopy &copy, const char *name);

// Closes the copy and removes its file.
void CloseLibraryCopy(LibraryCopy *copy);

}  // namespace qxjhost

#endif  // QXJ_HOST_LIBRARY_COPY_H_
