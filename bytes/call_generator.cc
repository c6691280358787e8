// The generator's seed; its state lives on the calling thread's stack, nothing is
// shared between threads, so no lock and no race.
#include "bytes/call_generator.h"

#include "bytes/random_kernels.h"

#include <cstdlib>

#if defined(_WIN32)
#include <process.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <time.h>
#include <unistd.h>
#endif

namespace qxj {
namespace {

uint64_t ProcessId() {
#if defined(_WIN32)
  return static_cast<uint64_t>(_getpid());
#else
  return static_cast<uint64_t>(getpid());
#endif
}

// A clock of nanosecond-scale resolution, read from the system directly: the C++
// runtime's clocks would tie the library to a newer C++ runtime than it otherwise needs.
uint64_t ClockTicks() {
#if defined(_WIN32)
  LARGE_INTEGER ticks;
  QueryPerformanceCounter(&ticks);
  return static_cast<uint64_t>(ticks.QuadPart);
#else
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
#endif
}

}  // namespace

CallGenerator::CallGenerator() {
  // RAND_MAX may be as small as 32767: three draws give at least 45 bits.
  uint64_t from_rand = 0;
  for (int i = 0; i < 3; ++i)
    from_rand = (from_rand << 21) ^ static_cast<uint64_t>(static_cast<unsigned>(std::rand()));
  const uint64_t clock = ClockTicks();
  // Each input goes through the mixer before the next joins, so inputs that differ in
  // a single low bit (neighbouring process ids, say) still give unrelated seeds.
  uint64_t h = SplitMixFinish(from_rand + kSplitMixGolden);
  h = SplitMixFinish(h ^ static_cast<uint64_t>(reinterpret_cast<uintptr_t>(this)));
  h = SplitMixFinish(h ^ ProcessId());
  h = SplitMixFinish(h ^ clock);
  state_ = h;
}

}  // namespace qxj
