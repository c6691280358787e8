// Opening a plugin library from a private copy of its file. The system loads a library
// only once per process, however often it is opened, so a copy under a new name is what
// gives every load its own static state. The POSIX and Windows forms differ in how the
// copy is made and when it can be removed. A process that needs one instance only can
// open the library itself and leave no copy anywhere.
#ifndef QXJ_HOST_LIBRARY_COPY_H_
#define QXJ_HOST_LIBRARY_COPY_H_

#include <string>

namespace qxjhost {

struct LibraryCopy {
  void *handle = nullptr;  // the system's handle of the opened library
  std::string path;        // the copy's file while it still exists (Windows only)
};

// Copies the library at `path` and opens the copy; false with a message in *error when
// that fails (nothing is left behind then). On POSIX systems a library no copy can be
// made or mapped of (no writable temp folder, one that forbids execution) is opened
// itself instead, which serves the first instance in the process and no other.
bool OpenLibraryCopy(const std::string &path, LibraryCopy *copy, std::string *error);

// Opens the library at `path` itself, with no copy; false with a message in *error when
// it cannot be loaded, or when this process has it loaded already (a second instance
// would share the first one's state).
bool OpenLibraryItself(const std::string &path, LibraryCopy *copy, std::string *error);

// The address of an exported function, or nullptr.
void *LibrarySymbol(const LibraryCopy &copy, const char *name);

// Closes the library and removes its copy's file, if it has one.
void CloseLibraryCopy(LibraryCopy *copy);

}  // namespace qxjhost

#endif  // QXJ_HOST_LIBRARY_COPY_H_
