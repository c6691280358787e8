// Scratch folders for tests, made under the system's temp folder ($TMPDIR or /tmp on
// POSIX systems, the user's temp folder on Windows) rather than at a fixed path.
#ifndef QXJ_TESTS_SUPPORT_TEMP_FOLDER_H_
#define QXJ_TESTS_SUPPORT_TEMP_FOLDER_H_

#include <string>

namespace qxjtest {

// A new, empty folder whose name starts with `prefix`, as a UTF-8 path with forward
// slashes (which Windows accepts too); "" when none can be made.
std::string MakeTempFolder(const std::string &prefix);

// Removes a folder and everything in it; nothing happens for "".
void RemoveTree(const std::string &path);

// A scratch folder that goes, with everything in it, when the object does.
class TempFolder {
 public:
  explicit TempFolder(const std::string &prefix) : path_(MakeTempFolder(prefix)) {}
  ~TempFolder() { RemoveTree(path_); }
  TempFolder(const TempFolder &) = delete;
  TempFolder &operator=(const TempFolder &) = delete;
  const std::string &path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace qxjtest

#endif  // QXJ_TESTS_SUPPORT_TEMP_FOLDER_H_
