// Private copies of the plugin library: each open copy is an instance of its own, and
// no copy's file outlives it, so that loading plugins again and again (every test does)
// fills no temp folder. On Linux no file is made at all, and a temp folder that cannot
// be written does not matter; where no copy can be made, the library itself serves one
// instance and a second is refused. On other POSIX systems the file goes as soon as it
// is loaded; on Windows, where a loaded DLL's file cannot be deleted, when it is closed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#if defined(__linux__)
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstddef>
#endif

#if !defined(_WIN32)
#include <sys/statvfs.h>
#endif

#include "host/library_copy.h"
#include "tests/support/run_process.h"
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

// Whether the copies' REALPluginMain are all distinct, which they are only when each is
// a library of its own.
bool AllSeparate(const std::vector<qxjhost::LibraryCopy> &copies) {
  for (size_t i = 0; i < copies.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (qxjhost::LibrarySymbol(copies[i], "REALPluginMain") ==
          qxjhost::LibrarySymbol(copies[j], "REALPluginMain"))
        return false;
  return true;
}

void CloseAll(std::vector<qxjhost::LibraryCopy> *copies) {
  for (qxjhost::LibraryCopy &c : *copies) qxjhost::CloseLibraryCopy(&c);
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

// The file itself serves one instance: a second open would share the first one's state.
TEST(LibraryCopyTest, TheFileItselfOpensOnceAtATime) {
  std::string error;
  qxjhost::LibraryCopy first;
  ASSERT_TRUE(qxjhost::OpenLibraryItself(QXJ_PLUGIN_PATH, &first, &error)) << error;
  EXPECT_EQ(first.path, "");
  EXPECT_NE(qxjhost::LibrarySymbol(first, "REALPluginMain"), nullptr);
  qxjhost::LibraryCopy second;
  EXPECT_FALSE(qxjhost::OpenLibraryItself(QXJ_PLUGIN_PATH, &second, &error));
  EXPECT_NE(error.find(QXJ_PLUGIN_PATH), std::string::npos) << error;
  EXPECT_NE(error.find("loaded already"), std::string::npos) << error;
  EXPECT_EQ(second.handle, nullptr);
  // A private copy is still an instance of its own beside it.
  std::vector<qxjhost::LibraryCopy> both(2);
  both[0] = first;
  ASSERT_TRUE(qxjhost::OpenLibraryCopy(QXJ_PLUGIN_PATH, &both[1], &error)) << error;
  EXPECT_TRUE(AllSeparate(both));
  CloseAll(&both);
  qxjhost::LibraryCopy again;
  EXPECT_TRUE(qxjhost::OpenLibraryItself(QXJ_PLUGIN_PATH, &again, &error)) << error;
  qxjhost::CloseLibraryCopy(&again);
  EXPECT_FALSE(qxjhost::OpenLibraryItself("/nonexistent/plugin.so", &again, &error));
  EXPECT_NE(error.find("/nonexistent/plugin.so"), std::string::npos) << error;
}

#if !defined(_WIN32)

// TMPDIR set for the life of the object, then put back.
class TempDirSetting {
 public:
  explicit TempDirSetting(const std::string &value) {
    const char *old = getenv("TMPDIR");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("TMPDIR", value.c_str(), 1);
  }
  ~TempDirSetting() {
    if (had_) setenv("TMPDIR", old_.c_str(), 1);
    else unsetenv("TMPDIR");
  }

 private:
  bool had_ = false;
  std::string old_;
};

// Whether a library in `folder` could be mapped for execution.
bool Executable(const std::string &folder) {
#if defined(ST_NOEXEC)
  struct statvfs info;
  return statvfs(folder.c_str(), &info) != 0 || (info.f_flag & ST_NOEXEC) == 0;
#else
  (void)folder;
  return true;
#endif
}

struct TempDirCase {
  const char *what;
  std::string tmpdir;
  bool usable;  // a copy can be made and mapped there
};

// `empty_folder` is made for the test and watched: it must stay empty.
std::vector<TempDirCase> TempDirCases(const std::string &empty_folder) {
  return {{"an empty folder", empty_folder, Executable(empty_folder)},
          {"a folder that does not exist", empty_folder + "/missing", false},
          {"a file", QXJ_PLUGIN_PATH, false}};
}

// Three copies open at once under each TMPDIR, which gains no file either way.
// `copies_everywhere`: whether every open is a copy of its own, or only the first one
// is served (by the file itself) where no copy can be made.
void ExpectCopiesUnder(const TempDirCase &c, bool copies_everywhere,
                       const std::string &empty_folder) {
  SCOPED_TRACE(std::string("TMPDIR is ") + c.what);
  const TempDirSetting setting(c.tmpdir);
  std::vector<qxjhost::LibraryCopy> copies(3);
  std::string error;
  ASSERT_TRUE(qxjhost::OpenLibraryCopy(QXJ_PLUGIN_PATH, &copies[0], &error)) << error;
  if (copies_everywhere || c.usable) {
    for (size_t i = 1; i < copies.size(); ++i)
      ASSERT_TRUE(qxjhost::OpenLibraryCopy(QXJ_PLUGIN_PATH, &copies[i], &error)) << error;
    EXPECT_TRUE(AllSeparate(copies));
  } else {
    qxjhost::LibraryCopy refused;
    EXPECT_FALSE(qxjhost::OpenLibraryCopy(QXJ_PLUGIN_PATH, &refused, &error));
    EXPECT_NE(error.find("another instance of " QXJ_PLUGIN_PATH), std::string::npos) << error;
    EXPECT_EQ(refused.handle, nullptr);
    copies.resize(1);
  }
  for (const qxjhost::LibraryCopy &copy : copies) EXPECT_EQ(copy.path, "");
  EXPECT_EQ(FilesIn(PathOf(empty_folder)), 0);
  CloseAll(&copies);
  // Once the file itself is closed it can serve again.
  qxjhost::LibraryCopy next;
  EXPECT_TRUE(qxjhost::OpenLibraryCopy(QXJ_PLUGIN_PATH, &next, &error)) << error;
  qxjhost::CloseLibraryCopy(&next);
}

#if defined(__linux__)
constexpr bool kMemoryFiles = true;  // copies need no folder
#else
constexpr bool kMemoryFiles = false;
#endif

TEST(LibraryCopyTest, CopiesLeaveNothingInTheTempFolderWhateverItIs) {
  const qxjtest::TempFolder folder("qxj-copies-");
  ASSERT_NE(folder.path(), "");
  for (const TempDirCase &c : TempDirCases(folder.path()))
    ExpectCopiesUnder(c, kMemoryFiles, folder.path());
}

#endif  // !_WIN32

#if defined(__linux__) && (defined(__x86_64__) || defined(__i386__) || defined(__aarch64__))

// The tests below change what their process may do, so they run in a forked child.
// gtest's checks there do not reach the parent: the child counts its own failures and
// sends the first case that failed as text. A child that cannot change what it must
// (qemu-user refuses seccomp filters) ends with kSkip.
constexpr int kSkip = 77;

int Failures() {
  const testing::TestResult &result =
      *testing::UnitTest::GetInstance()->current_test_info()->result();
  int n = 0;
  for (int i = 0; i < result.total_part_count(); ++i) n += result.GetTestPartResult(i).failed();
  return n;
}

// ExpectCopiesUnder for each case, in the child; 0, or 1 with the failed case in *failure.
int ExpectCopiesInChild(const std::vector<TempDirCase> &cases, bool copies_everywhere,
                        const std::string &empty_folder, std::string *failure) {
  const int before = Failures();
  for (const TempDirCase &c : cases) {
    ExpectCopiesUnder(c, copies_everywhere, empty_folder);
    if (Failures() != before) {
      *failure = std::string("failed with TMPDIR ") + c.what;
      return 1;
    }
  }
  return 0;
}

void ExpectChildPassed(const qxjtest::ProcessResult &r, const std::string &what) {
  if (r.exit_code == kSkip) GTEST_SKIP() << what << ": cannot be set up here";
  EXPECT_EQ(r.exit_code, 0) << what << ": " << r.out;
}

// What this process's kernel is made to refuse, as older kernels do: memory files at
// all (before 3.17), or the flag asking for an executable one (before 6.3).
enum class Refused { kMemoryFiles, kExecutableFlag };

bool Refuse(Refused refused) {
#if defined(__x86_64__)
  constexpr unsigned kArch = AUDIT_ARCH_X86_64;
#elif defined(__i386__)
  constexpr unsigned kArch = AUDIT_ARCH_I386;
#else
  constexpr unsigned kArch = AUDIT_ARCH_AARCH64;
#endif
  constexpr unsigned kExecutableFlag = 0x10;  // MFD_EXEC
  // The low half of the flags argument (every target here is little-endian).
  constexpr unsigned kFlags = offsetof(seccomp_data, args) + sizeof(__u64);
  const bool all = refused == Refused::kMemoryFiles;
  const __u8 to_refusal = all ? 3 : 0;
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 0, 4),                          // else allow
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_memfd_create, to_refusal, 2),       // refuse?
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kFlags),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, kExecutableFlag, 1, 0),               // refuse?
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (all ? ENOSYS : EINVAL)),
  };
  sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0 &&
         syscall(SYS_memfd_create, "probe", kExecutableFlag) < 0 &&
         errno == (all ? ENOSYS : EINVAL);
}

// A kernel that does not know MFD_EXEC still gives memory files. One without memory
// files has copies go through the temp folder (and gone from it once loaded); where that
// cannot be written either, the library itself serves one instance and a second is
// refused with a message saying why.
TEST(LibraryCopyTest, OnOlderKernelsCopiesStillWork) {
  const qxjtest::TempFolder folder("qxj-copies-");
  ASSERT_NE(folder.path(), "");
  for (const Refused refused : {Refused::kMemoryFiles, Refused::kExecutableFlag}) {
    // Memory files without the flag are as good as with it.
    const bool copies_everywhere = refused == Refused::kExecutableFlag;
    ExpectChildPassed(qxjtest::RunForked([&](std::string *failure) {
                        if (!Refuse(refused)) return kSkip;
                        return ExpectCopiesInChild(TempDirCases(folder.path()),
                                                   copies_everywhere, folder.path(), failure);
                      }),
                      copies_everywhere ? "no MFD_EXEC" : "no memfd_create");
  }
}

// Makes `folder` a file system of this process's own that forbids execution, in a new
// mount namespace (and, for a user other than root, a user namespace).
bool MountNoexec(const std::string &folder) {
  const int flags = geteuid() == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS;
  return unshare(flags) == 0 && mount("none", "/", "none", MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount("tmpfs", folder.c_str(), "tmpfs", MS_NOEXEC | MS_NOSUID | MS_NODEV,
               "size=16m") == 0 &&
         !Executable(folder);
}

// A temp folder that forbids execution is no obstacle to memory files; without them, the
// copy made there cannot be mapped, and the library itself serves one instance.
TEST(LibraryCopyTest, ATempFolderThatForbidsExecutionStopsNoLoad) {
  const qxjtest::TempFolder folder("qxj-noexec-");
  ASSERT_NE(folder.path(), "");
  ExpectChildPassed(qxjtest::RunForked([&](std::string *failure) {
                      if (!MountNoexec(folder.path())) return kSkip;
                      const std::vector<TempDirCase> noexec = {
                          {"a folder that forbids execution", folder.path(), false}};
                      if (ExpectCopiesInChild(noexec, true, folder.path(), failure) != 0)
                        return 1;
                      if (!Refuse(Refused::kMemoryFiles)) return 0;
                      return ExpectCopiesInChild(noexec, false, folder.path(), failure);
                    }),
                    "a noexec temp folder");
}

#endif

}  // namespace
