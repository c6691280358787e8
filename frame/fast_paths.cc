// QXJ_FAST_PATHS, read once.
#include "frame/fast_paths.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace qxj {
namespace {

bool ReadSetting() {
  const char *setting = std::getenv("QXJ_FAST_PATHS");
  return setting == nullptr || std::strcmp(setting, "off") != 0;
}

// -1 until the setting is read. Constant-initialised rather than a function-local
// static, whose guard would pull the C++ runtime's exception machinery into the library
// (and with it newer C-library symbols than the library may need).
constinit std::atomic<int> g_enabled{-1};

}  // namespace

// Whoever asks first reads the setting; a second thread racing it reads the same value.
bool FastPathsEnabled() {
  int enabled = g_enabled.load(std::memory_order_relaxed);
  if (enabled < 0) {
    enabled = ReadSetting() ? 1 : 0;
    g_enabled.store(enabled, std::memory_order_relaxed);
  }
  return enabled != 0;
}

namespace {
// Asks at load, so that the setting is read then and not at some later first call.
[[maybe_unused]] const bool kAtLoad = FastPathsEnabled();
}  // namespace

}  // namespace qxj
