// QXJ_FAST_PATHS, read once.
#include "frame/fast_paths.h"

#include <cstdlib>
#include <cstring>

namespace qxj {
namespace {

bool ReadSetting() {
  const char *setting = std::getenv("QXJ_FAST_PATHS");
  return setting == nullptr || std::strcmp(setting, "off") != 0;
}

}  // namespace

// A function-local static: set once, thread-safely, whoever asks first.
bool FastPathsEnabled() {
  static const bool enabled = ReadSetting();
  return enabled;
}

namespace {
// Asks at load, so that the setting is read then and not at some later first call.
[[maybe_unused]] const bool kAtLoad = FastPathsEnabled();
}  // namespace

}  // namespace qxj
