// Entry-point cache over the host's resolver.
#include "frame/host_api.h"

#include <atomic>

namespace qxj {
namespace {

// Turns entry-point names into typed function pointers, asking the resolver once per name that it
// finds. An accessor in `host` passes its index and name to Lookup, which reads g_cache first and
// falls back to ResolveUncached. Until SetResolver has run, uncached lookups give null.
std::atomic<REALResolver> g_resolver{nullptr};
std::atomic<double> g_host_version{0.0};

// The same list generates indices and accessors, so they cannot drift apart: its 21 names take 0
// to 20, kLenB is 21 and kEntryCount 22.
enum EntryIndex {
#define QXJ_ENTRY_INDEX(name) k##name,
  QXJ_HOST_ENTRY_POINTS(QXJ_ENTRY_INDEX)
#undef QXJ_ENTRY_INDEX
  kLenB,
  kEntryCount
};

std::atomic<void *> g_cache[kEntryCount];

void *Lookup(EntryIndex index, const char *name) {
  void *p = g_cache[index].load(std::memory_order_relaxed);
  if (p != nullptr) return p;
  p = ResolveUncached(name);
  if (p != nullptr) g_cache[index].store(p, std::memory_order_relaxed);
  return p;
}

}  // namespace

void SetResolver(REALResolver resolver) { g_resolver.store(resolver, std::memory_order_relaxed); }
void SetHostVersion(double version) { g_host_version.store(version, std::memory_order_relaxed); }
double HostVersion() { return g_host_version.load(std::memory_order_relaxed); }

void *ResolveUncached(const char *name) {
  REALResolver resolver = g_resolver.load(std::memory_order_relaxed);
  return resolver != nullptr ? resolver(name) : nullptr;
}

// SetResolver leaves the cache alone, so addresses from an earlier resolver keep being returned
// until this clears them.
void ResetHostCacheForTesting() {
  for (auto &slot : g_cache) slot.store(nullptr, std::memory_order_relaxed);
}

namespace host {

#define QXJ_DEFINE_ENTRY(name) \
  name##Fn name() { return reinterpret_cast<name##Fn>(Lookup(k##name, #name)); }
QXJ_HOST_ENTRY_POINTS(QXJ_DEFINE_ENTRY)
#undef QXJ_DEFINE_ENTRY

LenBFn LenB() {
  // Kept out of the list because its address comes from a declaration passed to the host's loader,
  // not from the resolver.
  void *p = g_cache[kLenB].load(std::memory_order_relaxed);
  if (p != nullptr) return reinterpret_cast<LenBFn>(p);
  REALLoadGlobalMethodFn load = REALLoadGlobalMethod();
  if (load == nullptr) return nullptr;
  p = load(nullptr, "LenB( s as string ) as integer");
  if (p != nullptr) g_cache[kLenB].store(p, std::memory_order_relaxed);
  return reinterpret_cast<LenBFn>(p);
}

void UnlockString(REALstring s) {
  if (REALUnlockStringFn f = REALUnlockString()) f(s);
}

void UnlockObject(REALobject o) {
  if (REALUnlockObjectFn f = REALUnlockObject()) f(o);
}

// The fallback covers only a missing entry point; otherwise the host's answer is returned
// unchanged.
uint32_t GetStringEncoding(REALstring s, uint32_t fallback) {
  REALGetStringEncodingFn f = REALGetStringEncoding();
  return f != nullptr ? f(s) : fallback;
}

}  // namespace host
}  // namespace qxj
