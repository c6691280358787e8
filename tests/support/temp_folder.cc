// Scratch folders through std::filesystem. The names are not drawn from rand(), which
// the tests of the random-bytes method seed and replay: a clock reading and a counter
// make them, and a name that is taken is simply skipped.
#include "tests/support/temp_folder.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <system_error>

namespace qxjtest {

std::string MakeTempFolder(const std::string &prefix) {
  namespace fs = std::filesystem;
  static std::atomic<unsigned> counter{0};
  std::error_code ec;
  const fs::path root = fs::temp_directory_path(ec);
  if (ec) return std::string();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto tick = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    const unsigned long long mix = tick * 0x9E3779B97F4A7C15ull + counter.fetch_add(1);
    char name[17];
    for (int i = 0; i < 16; ++i) name[i] = "0123456789abcdef"[(mix >> (60 - 4 * i)) & 15];
    name[16] = '\0';
    const fs::path folder = root / (prefix + name);
    if (fs::create_directory(folder, ec)) {
      const std::u8string utf8 = folder.generic_u8string();
      return std::string(utf8.begin(), utf8.end());
    }
  }
  return std::string();
}

void RemoveTree(const std::string &path) {
  if (path.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(
      std::filesystem::path(std::u8string(path.begin(), path.end())), ec);
}

}  // namespace qxjtest
