// Test support: loads the built plugin through the reference host exactly as a host
// does, owns the strings a test makes, and checks after every call that the plugin
// left nothing behind but its result.
#ifndef QXJ_TESTS_SUPPORT_PLUGIN_TEST_H_
#define QXJ_TESTS_SUPPORT_PLUGIN_TEST_H_

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/host.h"

namespace qxjtest {

// A fresh instance of the built plugin, loaded under the current host config. Fails
// the test (and returns nullptr) if it cannot be loaded.
std::unique_ptr<qxjhost::Plugin> LoadPlugin();
// The same with QXJ_FAST_PATHS=off while it loads: every view and result then goes
// through the host, the reference the plugin's own conversions are held to.
std::unique_ptr<qxjhost::Plugin> LoadPluginWithFastPathsOff();

// The ways a host can hand strings to the plugin: newer and older hosts, a host
// without the string-data service, and hosts whose texts are not followed by zeros.
struct HostPath {
  const char *name;
  void (*configure)(qxjhost::Config &config);
};
const std::vector<HostPath> &HostPaths();

// Runs `body` once per host path with a plugin freshly loaded under it; the host is
// reset afterwards.
template <class Body>
void ForEachHostPath(Body body) {
  for (const HostPath &path : HostPaths()) {
    SCOPED_TRACE(path.name);
    qxjhost::Reset();
    path.configure(qxjhost::config());
    std::unique_ptr<qxjhost::Plugin> plugin = LoadPlugin();
    if (plugin == nullptr) return;
    body(*plugin);
  }
  qxjhost::Reset();
}

// "414243" -> "ABC"; "" for odd or bad input is a test bug, so it asserts.
std::string FromHex(std::string_view hex);
std::string ToHex(std::string_view bytes);
// The UTF-8 bytes of one code point; values of surrogates take three bytes, as any
// other below U+10000.
std::string Utf8Of(char32_t c);

// A string argument owned by the test.
class Str {
 public:
  Str() = default;  // nil
  Str(std::string_view bytes, uint32_t encoding) : s_(qxjhost::NewString(bytes, encoding)) {}
  // UTF-8 text, converted into `encoding` and tagged with it.
  static Str Text(std::string_view utf8, uint32_t encoding = kEncodingUTF8) {
    Str r;
    r.s_ = qxjhost::NewText(utf8, encoding);
    return r;
  }
  static Str Raw(std::string_view bytes) { return Str(bytes, kEncodingRawBytes); }
  Str(Str &&o) noexcept : s_(std::exchange(o.s_, nullptr)) {}
  Str &operator=(Str &&o) noexcept { std::swap(s_, o.s_); return *this; }
  ~Str() { qxjhost::Release(s_); }
  REALstring get() const { return s_; }
  operator REALstring() const { return s_; }

 private:
  REALstring s_ = nullptr;
};

// A string result, owned (and released) by the test.
class Result {
 public:
  explicit Result(REALstring s = nullptr) : s_(s) {}
  Result(Result &&o) noexcept : s_(std::exchange(o.s_, nullptr)) {}
  Result &operator=(Result &&o) noexcept { std::swap(s_, o.s_); return *this; }
  ~Result() { qxjhost::Release(s_); }
  bool nil() const { return s_ == nullptr; }
  std::string bytes() const { return qxjhost::Bytes(s_); }
  uint32_t encoding() const { return qxjhost::Encoding(s_); }
  std::string utf8() const { return qxjhost::ToUTF8(s_); }
  REALstring get() const { return s_; }

 private:
  REALstring s_ = nullptr;
};

// A memory-block argument or result, owned by the test.
class Block {
 public:
  Block() = default;
  explicit Block(std::string_view bytes) : m_(qxjhost::NewMemoryBlock(bytes)) {}
  static Block Adopt(REALmemoryBlock m) { Block b; b.m_ = m; return b; }
  Block(Block &&o) noexcept : m_(std::exchange(o.m_, nullptr)) {}
  Block &operator=(Block &&o) noexcept { std::swap(m_, o.m_); return *this; }
  ~Block() { qxjhost::ReleaseBlock(m_); }
  bool nil() const { return m_ == nullptr; }
  std::string bytes() const { return qxjhost::BlockBytes(m_); }
  REALmemoryBlock get() const { return m_; }
  operator REALmemoryBlock() const { return m_; }

 private:
  REALmemoryBlock m_ = nullptr;
};

// Calls a method and checks the reference balance: afterwards the only new live
// value is the result. String and memory-block results are wrapped so they are
// released; other results are returned as they are.
template <class R, class... P, class... A>
auto Call(R (*fn)(P...), A &&...args) {
  const qxjhost::Snapshot before = qxjhost::Take();
  R r = fn(static_cast<P>(args)...);
  const qxjhost::Snapshot after = qxjhost::Take();
  if constexpr (std::is_same_v<R, REALstring>) {
    const std::string imbalance = qxjhost::Imbalance(before, after, r != nullptr ? 1 : 0);
    EXPECT_EQ(imbalance, "");
    return Result(r);
  } else if constexpr (std::is_same_v<R, REALmemoryBlock>) {
    const std::string imbalance = qxjhost::Imbalance(before, after, 0, r != nullptr ? 1 : 0);
    EXPECT_EQ(imbalance, "");
    return Block::Adopt(r);
  } else {
    const std::string imbalance = qxjhost::Imbalance(before, after, 0);
    EXPECT_EQ(imbalance, "");
    return r;
  }
}

// Fixture: the host reset to its defaults and one plugin loaded per test suite under
// them. Tests that change the host's version or hide entry points load their own
// instance with LoadPlugin() after changing qxjhost::config().
class PluginTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  static const qxjhost::Plugin &plugin() { return *plugin_; }
  // The function of a declaration, typed; fails the test when it is not registered.
  template <class F>
  static F *Method(std::string_view declaration) {
    F *f = plugin_->Get<F>(declaration);
    EXPECT_NE(f, nullptr) << "not registered: " << declaration;
    return f;
  }

 private:
  static std::unique_ptr<qxjhost::Plugin> plugin_;
};

}  // namespace qxjtest

#endif  // QXJ_TESTS_SUPPORT_PLUGIN_TEST_H_
