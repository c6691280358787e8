// What the benchmark files share: the plugin loaded once through the reference host,
// the memcpy yardstick, thread CPU time, and the hooks each file registers its rows by.
// Rates are measured in CPU time of the calling thread, as Google Benchmark reports
// them, so that other work on a busy machine disturbs them as little as possible.
#ifndef QXJ_BENCH_BENCH_SUPPORT_H_
#define QXJ_BENCH_BENCH_SUPPORT_H_

#include <cstddef>

#include "host/host.h"

namespace qxjbench {

// The plugin every row calls; set by main before any row is registered.
const qxjhost::Plugin &LoadedPlugin();

// Source and destination of the memcpy yardstick: both aligned to 64 bytes and already
// touched. Glibc's string copy on this kind of processor is up to twenty times slower
// when source and destination differ by 16 bytes modulo 64 below about 1 MiB, so the
// yardstick fixes the fast case rather than whatever two heap blocks happen to give.
struct CopyBuffers {
  explicit CopyBuffers(size_t size);
  ~CopyBuffers();
  CopyBuffers(const CopyBuffers &) = delete;
  CopyBuffers &operator=(const CopyBuffers &) = delete;
  char *src = nullptr;
  char *dst = nullptr;
};

// Bytes per second of a memcpy of `size` bytes between CopyBuffers, the best of a few
// timed runs; measured once per size and then remembered.
double MemcpyRate(size_t size);

// CPU time of the calling thread, in seconds.
double ThreadSeconds();

// Each benchmark file registers its rows through one of these, called by main.
void RegisterHostFloorBenchmarks();
void RegisterMethodBenchmarks();
void RegisterSimilarityBenchmarks();

}  // namespace qxjbench

#endif  // QXJ_BENCH_BENCH_SUPPORT_H_
