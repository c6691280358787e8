// The host's guard mode: everything it hands the plugin (strings read in place, string
// data in place and copied, memory blocks, reserved strings) holds exactly its bytes,
// readable, and the byte just outside them on the guarded side faults. A guard placed
// even one byte too far would let the guarded runs of the suite pass without proving
// anything, so the boundary byte itself is probed.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/host.h"
#include "tests/support/run_process.h"

#if defined(_WIN32)
#include "host/windows_api.h"
#else
#include <unistd.h>
#endif

namespace {

// Whether the byte at p can be read, asked of the system so that the answer "no" does
// not crash the test: a write from it into a pipe fails with EFAULT.
bool Readable(const void *p) {
#if defined(_WIN32)
  MEMORY_BASIC_INFORMATION info;
  if (VirtualQuery(p, &info, sizeof info) == 0 || info.State != MEM_COMMIT) return false;
  return (info.Protect & (PAGE_NOACCESS | PAGE_GUARD)) == 0;
#else
  int fds[2];
  if (pipe(fds) != 0) {
    ADD_FAILURE() << "no pipe";
    return true;
  }
  const bool ok = write(fds[1], p, 1) == 1;
  close(fds[0]);
  close(fds[1]);
  return ok;
#endif
}

template <class F>
F Entry(const char *name) {
  return reinterpret_cast<F>(qxjhost::Resolve(name));
}

const REALstringRecord &Record(REALstring s) {
  return *reinterpret_cast<const REALstringRecord *>(s);
}

// What the plugin is handed: `readable` bytes from `data`, which must equal `want`.
struct Handed {
  const unsigned char *data;
  std::string want;
};

// Sizes at and around 4 KiB and 64 KiB pages, as the text plus its tail, with or
// without the byte before the text, fills the last page exactly or by one byte more.
const int32_t kLengths[] = {0, 1, 4090, 4091, 4092, 4096, 65531, 65532, 70001};

void ExpectGuarded(const Handed &h, qxjhost::Guard side) {
  ASSERT_NE(h.data, nullptr);
  EXPECT_EQ(std::memcmp(h.data, h.want.data(), h.want.size()), 0);
  if (side == qxjhost::Guard::kAfter) {
    EXPECT_FALSE(Readable(h.data + h.want.size())) << "the byte after the last is readable";
    if (!h.want.empty()) {
      EXPECT_TRUE(Readable(h.data + h.want.size() - 1));
    }
  } else {
    EXPECT_FALSE(Readable(h.data - 1)) << "the byte before the first is readable";
    if (!h.want.empty()) {
      EXPECT_TRUE(Readable(h.data));
    }
  }
}

class GuardPagesTest : public ::testing::Test {
 protected:
  void SetUp() override { qxjhost::Reset(); }
  void TearDown() override { qxjhost::Reset(); }
};

TEST_F(GuardPagesTest, EverythingHandedOverTouchesTheGuard) {
  auto get_data = Entry<PluginGetStringDataFn>("PluginGetStringData");
  auto dispose = Entry<PluginDisposeStringDataFn>("PluginDisposeStringData");
  auto new_block = Entry<newMemoryBlockFn>("newMemoryBlock");
  auto block_ptr = Entry<memoryBlockGetPtrFn>("memoryBlockGetPtr");
  const std::string tail = "\x5A\xA5\xFF\x01";

  // Each row makes one kind of thing of n bytes, checks it with `check` and frees it.
  struct Row {
    const char *what;
    std::function<void(int32_t n, const std::function<void(const Handed &)> &check)> run;
  };
  const std::vector<Row> rows = {
      {"string read in place",
       [&](int32_t n, const auto &check) {
         const std::string text(static_cast<size_t>(n), 'x');
         REALstring s = qxjhost::NewString(text, kEncodingUTF8);
         check({Record(s).storage + 1, text + tail});
         qxjhost::Release(s);
       }},
      {"string data in place",
       [&](int32_t n, const auto &check) {
         const std::string text(static_cast<size_t>(n), 'y');
         REALstring s = qxjhost::NewString(text, kEncodingUTF8);
         REALstringData rec{};
         ASSERT_TRUE(get_data(s, kEncodingRawBytes, &rec));
         check({static_cast<const unsigned char *>(rec.data), text + tail});
         dispose(&rec);
         qxjhost::Release(s);
       }},
      {"converted string data",
       [&](int32_t n, const auto &check) {
         // ASCII reads the same in Mac Roman and Windows Latin 1, so the copy holds the
         // same bytes, and then four zeros of the host's own.
         const std::string text(static_cast<size_t>(n), 'z');
         REALstring s = qxjhost::NewString(text, kEncodingMacRoman);
         REALstringData rec{};
         ASSERT_TRUE(get_data(s, kEncodingWindowsLatin1, &rec));
         check({static_cast<const unsigned char *>(rec.data), text + std::string(4, '\0')});
         dispose(&rec);
         qxjhost::Release(s);
       }},
      {"new memory block",
       [&](int32_t n, const auto &check) {
         REALmemoryBlock m = new_block(n);
         check({static_cast<const unsigned char *>(block_ptr(m)), std::string(static_cast<size_t>(n), '\0')});
         qxjhost::ReleaseBlock(m);
       }},
      {"memory block of bytes",
       [&](int32_t n, const auto &check) {
         const std::string bytes(static_cast<size_t>(n), '\x80');
         REALmemoryBlock m = qxjhost::NewMemoryBlock(bytes);
         check({static_cast<const unsigned char *>(block_ptr(m)), bytes});
         qxjhost::ReleaseBlock(m);
       }},
      {"reserved string",
       [&](int32_t n, const auto &check) {
         REALstring s = qxjhost::NewReservedString(n, kEncodingRawBytes);
         check({Record(s).storage + 1, std::string(static_cast<size_t>(n) + 4, '\0')});
         qxjhost::Release(s);
       }},
  };
  for (qxjhost::Guard side : {qxjhost::Guard::kAfter, qxjhost::Guard::kBefore}) {
    // The lean host keeps what to free in the record itself.
    for (bool lean : {false, true}) {
      for (const Row &row : rows) {
        for (int32_t n : kLengths) {
          SCOPED_TRACE(std::string(row.what) + (side == qxjhost::Guard::kAfter ? ", after" : ", before") +
                       (lean ? ", lean" : "") + ", n=" + std::to_string(n));
          qxjhost::Reset();
          qxjhost::config().guard = side;
          qxjhost::config().lean = lean;
          qxjhost::config().tail = {0x5A, 0xA5, 0xFF, 0x01};
          // Twice, so that the second round runs on blocks the first one freed.
          for (int round = 0; round < 2; ++round)
            row.run(n, [&](const Handed &h) { ExpectGuarded(h, side); });
        }
      }
    }
  }
}

// A misspelt setting must not give an unguarded run that passes for a guarded one.
TEST_F(GuardPagesTest, UnknownSettingStopsTheHost) {
  qxjtest::ProcessOptions options;
  options.env = {{"QXJ_HOST_GUARD", "aftr"}};
  std::vector<std::string> argv = qxjtest::TargetCommand(QXJ_QXJ_PATH);
  argv.push_back("--version");
  const qxjtest::ProcessResult r = qxjtest::RunProcess(argv, options);
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("QXJ_HOST_GUARD"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

}  // namespace
