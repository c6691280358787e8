// Test support: plugin loading, hex helpers and the shared fixture.
#include "tests/support/plugin_test.h"

#include <cstdlib>

namespace qxjtest {

// Loads the built plugin through the host, holds the table of host setups and the hex and UTF-8
// helpers, and runs the fixture's life cycle. A suite's plugin sits in this static pointer from
// SetUpTestSuite to TearDownTestSuite, while the host is reset before and after each test.
// LoadPlugin is the common way in: the fixture and the fast-paths-off variant both go through it.
std::unique_ptr<qxjhost::Plugin> PluginTest::plugin_;

std::unique_ptr<qxjhost::Plugin> LoadPlugin() {
  std::string error;
  std::unique_ptr<qxjhost::Plugin> p = qxjhost::Plugin::Load(QXJ_PLUGIN_PATH, &error);
  // A non-fatal check: a failed load still returns its null pointer, so callers have to test for
  // it.
  EXPECT_NE(p, nullptr) << error;
  return p;
}

std::unique_ptr<qxjhost::Plugin> LoadPluginWithFastPathsOff() {
#if defined(_WIN32)
  _putenv_s("QXJ_FAST_PATHS", "off");
#else
  setenv("QXJ_FAST_PATHS", "off", 1);
#endif
  std::unique_ptr<qxjhost::Plugin> p = LoadPlugin();
#if defined(_WIN32)
  // An empty value removes the variable on Windows, as unsetenv does below, so later loads do not
  // see "off".
  _putenv_s("QXJ_FAST_PATHS", "");
#else
  unsetenv("QXJ_FAST_PATHS");
#endif
  return p;
}

const std::vector<HostPath> &HostPaths() {
  static const std::vector<HostPath> paths = {
      {"newer host", [](qxjhost::Config &) {}},
      {"newer host, non-zero tails", [](qxjhost::Config &c) { c.tail = {0x5A, 0xA5, 0xFF, 0x01}; }},
      {"host without string-data service",
       [](qxjhost::Config &c) { c.hidden.insert("PluginGetStringData"); }},
      {"host without string-data service, non-zero tails",
       [](qxjhost::Config &c) {
         c.hidden.insert("PluginGetStringData");
         c.tail = {0x5A, 0xA5, 0xFF, 0x01};
       }},
      {"2012 host", [](qxjhost::Config &c) { c.version = 2012.5; }},
      {"older host, non-zero tails",
       [](qxjhost::Config &c) {
         c.version = 2011.0;
         c.tail = {0x5A, 0xA5, 0xFF, 0x01};
       }},
      {"host without a version", [](qxjhost::Config &c) { c.version = std::nullopt; }},
  };
  return paths;
}

std::string FromHex(std::string_view hex) {
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  std::string digits;
  for (char c : hex) if (c != ' ') digits += c;
  EXPECT_EQ(digits.size() % 2, 0u) << hex;
  // "41 4a" becomes the digits 414a, then 0x41 and 0x4A. The bound keeps an odd last digit from
  // being paired with one past the end.
  for (size_t i = 0; i + 1 < digits.size(); i += 2) {
    int hi = nibble(digits[i]), lo = nibble(digits[i + 1]);
    EXPECT_TRUE(hi >= 0 && lo >= 0) << hex;
    out += static_cast<char>(hi * 16 + lo);
  }
  return out;
}

std::string ToHex(std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned, so that 0xFF gives the indexes 15 and 15; a negative char would index before the
  // table.
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// U+20AC takes the three-byte branch: 0xE0|0x2, 0x80|0x02 and 0x80|0x2C give E2 82 AC.
std::string Utf8Of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

void PluginTest::SetUpTestSuite() {
  qxjhost::Reset();
  plugin_ = LoadPlugin();
  ASSERT_NE(plugin_, nullptr);
}

void PluginTest::TearDownTestSuite() { plugin_.reset(); }

void PluginTest::SetUp() {
  qxjhost::Reset();
  // A fatal failure here skips the test body, which would otherwise dereference the null pointer
  // through plugin().
  ASSERT_NE(plugin_, nullptr);
}

void PluginTest::TearDown() {
  // An exception a test did not look at must not leak into the next test.
  qxjhost::TakeException();
  qxjhost::Reset();
}

}  // namespace qxjtest
