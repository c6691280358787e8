// The benchmark binary: loads the plugin through the reference host as a host does and
// runs every registered row. With --write-inputs=DIR it instead writes the inputs the
// rows use to files, so that other programs can be timed on exactly the same bytes:
// DIR/KIND_SIZE.txt for each input kind and size, DIR/pair_UNITS_a.txt and _b.txt for
// the similarity pairs. The host runs in its lean mode; --full-host gives it the
// accounting the tests run under.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "bench/inputs.h"

namespace qxjbench {
namespace {

const qxjhost::Plugin *g_plugin = nullptr;

bool WriteFile(const std::string &path, const std::string &bytes) {
  FILE *f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

int WriteInputs(const std::string &dir) {
  for (Kind kind : kAllKinds) {
    for (size_t size : {size_t{64}, size_t{64} << 10, size_t{16} << 20}) {
      const std::string path = dir + "/" + KindName(kind) + "_" + std::to_string(size) + ".txt";
      if (!WriteFile(path, Make(kind, size))) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
      }
    }
  }
  for (size_t units : {8, 16, 64, 1000, 4096, 10000}) {
    const auto [a, b] = MakePair(units);
    const std::string stem = dir + "/pair_" + std::to_string(units);
    if (!WriteFile(stem + "_a.txt", a) || !WriteFile(stem + "_b.txt", b)) {
      std::fprintf(stderr, "cannot write %s_*.txt\n", stem.c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace

const qxjhost::Plugin &LoadedPlugin() { return *g_plugin; }

CopyBuffers::CopyBuffers(size_t size) {
  const size_t rounded = (size + 63) / 64 * 64;
  src = static_cast<char *>(std::aligned_alloc(64, rounded));
  dst = static_cast<char *>(std::aligned_alloc(64, rounded));
  if (src == nullptr || dst == nullptr) std::abort();
  std::memset(src, 'x', rounded);
  std::memset(dst, 'y', rounded);
}

CopyBuffers::~CopyBuffers() {
  std::free(src);
  std::free(dst);
}

double ThreadSeconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double MemcpyRate(size_t size) {
  static std::map<size_t, double> rates;
  auto found = rates.find(size);
  if (found != rates.end()) return found->second;
  CopyBuffers buffers(size);
  const size_t reps = std::max<size_t>(2, (32u << 20) / size);
  double best = 0;
  for (int trial = 0; trial < 7; ++trial) {
    const double t0 = ThreadSeconds();
    for (size_t i = 0; i < reps; ++i) {
      std::memcpy(buffers.dst, buffers.src, size);
      benchmark::DoNotOptimize(buffers.dst);
      benchmark::ClobberMemory();
    }
    const double s = ThreadSeconds() - t0;
    if (s > 0) best = std::max(best, static_cast<double>(size) * static_cast<double>(reps) / s);
  }
  rates[size] = best;
  return best;
}

}  // namespace qxjbench

int main(int argc, char **argv) {
  // A real host keeps no test accounting; --full-host shows what it costs.
  bool full_host = false;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--write-inputs=", 15) == 0) return qxjbench::WriteInputs(argv[i] + 15);
    if (std::strcmp(argv[i], "--full-host") == 0) full_host = true;
    else argv[kept++] = argv[i];
  }
  argc = kept;
  qxjhost::config().lean = !full_host;
  std::string error;
  const char *path = std::getenv("QXJ_PLUGIN");
  std::unique_ptr<qxjhost::Plugin> plugin =
      qxjhost::Plugin::Load(path != nullptr ? path : QXJ_PLUGIN_PATH, &error);
  if (plugin == nullptr) {
    std::fprintf(stderr, "cannot load the plugin: %s\n", error.c_str());
    return 1;
  }
  qxjbench::g_plugin = plugin.get();
  qxjbench::RegisterHostFloorBenchmarks();
  qxjbench::RegisterMethodBenchmarks();
  qxjbench::RegisterSimilarityBenchmarks();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
