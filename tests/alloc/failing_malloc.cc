// Interposed malloc, calloc and realloc that can fail the plugin's n-th allocation.
#include "tests/alloc/failing_malloc.h"

#include <dlfcn.h>

#include <atomic>
#include <cstddef>

extern "C" {
// glibc's own allocator entry points. The replacements below forward to them, since calling malloc
// from malloc would recurse without end.
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void __libc_free(void *);
}

namespace qxjalloc {
namespace {

std::atomic<const void *> g_base{nullptr};
std::atomic<bool> g_armed{false};
std::atomic<int64_t> g_count{0};
std::atomic<int64_t> g_fail_at{0};
thread_local bool t_inside = false;  // dladdr must not recurse into the check

// Compares load bases, so a call that another library makes on the plugin's behalf does not match.
bool FromPlugin(const void *caller) {
  if (t_inside) return false;
  t_inside = true;
  Dl_info info;
  const bool mine = dladdr(caller, &info) != 0 && info.dli_fbase == g_base.load();
  t_inside = false;
  return mine;
}

// True when this allocation is to fail.
bool Fail(const void *caller) {
  // The flag is tested first, so dladdr runs only while armed.
  if (!g_armed.load(std::memory_order_relaxed) || !FromPlugin(caller)) return false;
  // Numbers start at 1, so Arm(0) counts without failing anything.
  const int64_t n = g_count.fetch_add(1) + 1;
  return n == g_fail_at.load();
}

}  // namespace

void WatchLibraryOf(const void *address) {
  Dl_info info;
  if (dladdr(address, &info) != 0) g_base.store(info.dli_fbase);
}

void Arm(int64_t fail_at) {
  g_count.store(0);
  g_fail_at.store(fail_at);
  g_armed.store(true);
}

int64_t Disarm() {
  g_armed.store(false);
  return g_count.load();
}

}  // namespace qxjalloc

extern "C" {

void *malloc(size_t n) {
  // Taken here because inside Fail it would no longer name the allocator's caller.
  if (qxjalloc::Fail(__builtin_return_address(0))) return nullptr;
  return __libc_malloc(n);
}

void *calloc(size_t n, size_t size) {
  if (qxjalloc::Fail(__builtin_return_address(0))) return nullptr;
  return __libc_calloc(n, size);
}

void *realloc(void *p, size_t n) {
  // As in C, a failed realloc leaves p allocated and still owned by the caller.
  if (qxjalloc::Fail(__builtin_return_address(0))) return nullptr;
  return __libc_realloc(p, n);
}

void free(void *p) { __libc_free(p); }

}
