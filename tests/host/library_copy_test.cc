// Private copies of the plugin library: each open copy is an instance of its own, and
// no copy's file outlives it, so that loading plugins again and again (every test does)
// fills no temp folder. On POSIX systems the file goes as soon as it is loaded; on
// Windows, where a loaded DLL's file cannot be deleted, when it is closed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "host/library_copy.h"
#include "tests/support/temp_folder.h"

namespace {

std::filesystem::path PathOf(const std::string &utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

bool Exists(const std::string &utf8) {
  std::error_code ec;
  return std::filesystem::exists(PathOf(utf8), ec);
}

int FilesIn(const std::filesystem::path &folder) {
  std::error_code ec;
  int n = 0;
  for (auto it = std::filesystem::directory_iterator(folder, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    ++n;
  return n;
}

TEST(LibraryCopyTest, OpenCopiesAreSeparateAndLeaveNoFileOnceClosed) {
  std::vector<qxjhost::LibraryCopy> copies(3);
  std::string error;
  for (qxjhost::LibraryCopy &c : copies)
    ASSERT_TRUE(qxjhost::OpenLibraryCopy(QXJ_PLUGIN_PATH, &c, &error)) << error;
  std::vector<std::string> paths;
  for (size_t i = 0; i < copies.size(); ++i) {
    void *main = qxjhost::LibrarySymbol(copies[i], "REALPluginMain");
    ASSERT_NE(main, nullptr);
    for (size_t j = 0; j < i; ++j)
      EXPECT_NE(qxjhost::LibrarySymbol(copies[j], "REALPluginMain"), main);
    EXPECT_EQ(qxjhost::LibrarySymbol(copies[i], "NoSuchExport"), nullptr);
    const std::string &path = copies[i].path;
    if (path.empty()) continue;  // already gone
    EXPECT_TRUE(Exists(path)) << path;
    // Without the suffix, LoadLibraryW would look for "NAME.dll" instead.
    EXPECT_EQ(path.substr(path.size() - 4), ".dll") << path;
    paths.push_back(path);
  }
  for (qxjhost::LibraryCopy &c : copies) qxjhost::CloseLibraryCopy(&c);
  for (const std::string &path : paths) EXPECT_FALSE(Exists(path)) << path;
}

TEST(LibraryCopyTest, AFileThatIsNoLibraryFailsAndLeavesNoCopy) {
  qxjhost::LibraryCopy missing;
  std::string error;
  EXPECT_FALSE(qxjhost::OpenLibraryCopy("/nonexistent/plugin.so", &missing, &error));
  EXPECT_NE(error.find("/nonexistent/plugin.so"), std::string::npos) << error;
  EXPECT_EQ(missing.handle, nullptr);

  const qxjtest::TempFolder folder("qxj-not-a-library-");
  ASSERT_NE(folder.path(), "");
  const std::string text = folder.path() + "/plugin.dll";
  std::ofstream(PathOf(text), std::ios::binary) << "not a library";
  // Where copies stay while loaded, the folder they are made in must not gain one.
  qxjhost::LibraryCopy good;
  ASSERT_TRUE(qxjhost::OpenLibraryCopy(QXJ_PLUGIN_PATH, &good, &error)) << error;
  const std::filesystem::path copies = good.path.empty() ? std::filesystem::path()
                                                         : PathOf(good.path).parent_path();
  const int before = copies.empty() ? 0 : FilesIn(copies);
  qxjhost::LibraryCopy bad;
  error.clear();
  EXPECT_FALSE(qxjhost::OpenLibraryCopy(text, &bad, &error));
  EXPECT_NE(error, "");
  EXPECT_EQ(bad.handle, nullptr);
  if (!copies.empty()) {
    EXPECT_EQ(FilesIn(copies), before);
  }
  qxjhost::CloseLibraryCopy(&good);
}

}  // namespace
