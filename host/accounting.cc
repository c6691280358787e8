// Controls, accounting and call counters.
//
// Accounting is kept per thread: a snapshot counts what the calling thread's calls have
// created, locked, unlocked and freed. On one thread that is exactly the live state;
// with calls running at once on several threads, each thread's before/after check sees
// only its own calls.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/host.h"
#include "host/internal.h"

namespace qxjhost {
namespace {

thread_local Counters t_counters;

const char *const kEntryNames[kCallCount] = {
    "REALGetRBVersion",     "RegisterPluginVersion",   "REALinRuntime",
    "PluginRegisterMethod", "REALBuildString",         "REALSetStringEncoding",
    "REALGetStringEncoding", "REALConvertString",      "REALLockString",
    "REALUnlockString",     "REALLockObject",          "REALUnlockObject",
    "PluginGetStringData",  "PluginDisposeStringData", "StringGetCString",
    "REALLoadGlobalMethod", "PluginNewInstance",       "REALSetPropValueString",
    "RuntimeRaiseException", "newMemoryBlock",         "memoryBlockGetPtr",
    "memoryBlockGetSize",   "LenB",
};

std::atomic<int64_t> g_calls[kCallCount];

void Describe(std::string *out, const char *what, int64_t got, int64_t want) {
  if (got == want) return;
  char line[160];
  std::snprintf(line, sizeof line, "%s%s changed by %lld, expected %lld", out->empty() ? "" : "; ",
                what, static_cast<long long>(got), static_cast<long long>(want));
  *out += line;
}

}  // namespace

Guard GuardFromEnvironment() {
  static const Guard guard = [] {
    const char *setting = std::getenv("QXJ_HOST_GUARD");
    if (setting == nullptr || *setting == '\0') return Guard::kNone;
    if (std::strcmp(setting, "after") == 0) return Guard::kAfter;
    if (std::strcmp(setting, "before") == 0) return Guard::kBefore;
    std::fprintf(stderr, "QXJ_HOST_GUARD must be \"after\" or \"before\", not \"%s\"\n", setting);
    std::fflush(stderr);
    // Not exit(): this runs inside the first config(), which a static destructor may
    // call again.
    std::_Exit(2);
  }();
  return guard;
}

void Reset() { config() = Config(); }

Counters &ThreadCounters() { return t_counters; }

void CountCallAlways(EntryId id) { g_calls[id].fetch_add(1, std::memory_order_relaxed); }

int64_t CallCount(std::string_view entry_point) {
  for (int i = 0; i < kCallCount; ++i)
    if (entry_point == kEntryNames[i]) return g_calls[i].load(std::memory_order_relaxed);
  return 0;
}

Snapshot Take() {
  const Counters &c = t_counters;
  Snapshot s;
  s.strings = c.strings;
  s.string_refs = c.string_refs;
  s.objects = c.objects;
  s.object_refs = c.object_refs;
  s.string_data = c.string_data;
  s.bad_releases = c.bad_releases;
  // The pending exception holds one reference on its object, and the object one on
  // its message; both belong to the host until the exception is taken.
  if (HostObject *e = PendingException()) {
    --s.objects;
    --s.object_refs;
    if (e->message != nullptr) {
      --s.strings;
      --s.string_refs;
    }
  }
  return s;
}

std::string Imbalance(const Snapshot &before, const Snapshot &after, int new_strings,
                      int new_objects) {
  std::string out;
  Describe(&out, "live strings", after.strings - before.strings, new_strings);
  Describe(&out, "string references", after.string_refs - before.string_refs, new_strings);
  Describe(&out, "live objects", after.objects - before.objects, new_objects);
  Describe(&out, "object references", after.object_refs - before.object_refs, new_objects);
  Describe(&out, "undisposed string data records", after.string_data - before.string_data, 0);
  Describe(&out, "bad releases", after.bad_releases - before.bad_releases, 0);
  return out;
}

}  // namespace qxjhost
