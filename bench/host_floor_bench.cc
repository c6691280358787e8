// The host's own share of a call, through the same entry points the plugin resolves:
// what any method that reads a string and returns one of the same size cannot avoid
// (take a byte view of the argument, build a string from it, label it, drop the view),
// the same with a result twice the size (what the hex and escaping encoders return:
// beyond 32 MiB glibc maps every block afresh, so the host's result then page-faults on
// every call), the same with a UTF-16 view of UTF-8 text (what the text methods ask
// for), and the two 8-unit text views a similarity call on short words takes. A method's row is its
// own work plus about this much.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "abi/abi.h"
#include "bench/bench_support.h"
#include "bench/inputs.h"
#include "host/host.h"

namespace qxjbench {
namespace {

const size_t kSizes[] = {64, 64 << 10, 16 << 20};

struct EntryPoints {
  PluginGetStringDataFn get = nullptr;
  PluginDisposeStringDataFn dispose = nullptr;
  REALBuildStringFn build = nullptr;
  REALSetStringEncodingFn set_encoding = nullptr;
  REALUnlockStringFn unlock = nullptr;
};

const EntryPoints &Entries() {
  static const EntryPoints e = [] {
    EntryPoints r;
    r.get = reinterpret_cast<PluginGetStringDataFn>(qxjhost::Resolve("PluginGetStringData"));
    r.dispose =
        reinterpret_cast<PluginDisposeStringDataFn>(qxjhost::Resolve("PluginDisposeStringData"));
    r.build = reinterpret_cast<REALBuildStringFn>(qxjhost::Resolve("REALBuildString"));
    r.set_encoding =
        reinterpret_cast<REALSetStringEncodingFn>(qxjhost::Resolve("REALSetStringEncoding"));
    r.unlock = reinterpret_cast<REALUnlockStringFn>(qxjhost::Resolve("REALUnlockString"));
    return r;
  }();
  return e;
}

// A view of `s` as `encoding`, a string built from the view's bytes, labelled and then
// dropped by the caller, as a call's result is.
void ViewAndBuild(benchmark::State &state, Kind kind, uint32_t stored, uint32_t view,
                  int32_t growth = 1) {
  const size_t size = static_cast<size_t>(state.range(0));
  const EntryPoints &e = Entries();
  const std::string text = Make(kind, size);
  REALstring s = stored == kEncodingRawBytes ? qxjhost::NewString(text, stored)
                                             : qxjhost::NewText(text, stored);
  // The result's bytes for a growing result: the view's, then as much again.
  const std::string doubled = growth > 1 ? text + text : std::string();
  const double t0 = ThreadSeconds();
  for (auto _ : state) {
    REALstringData d;
    if (!e.get(s, view, &d)) {
      state.SkipWithError("no string data");
      break;
    }
    REALstring r = growth > 1 ? e.build(doubled.data(), static_cast<int32_t>(doubled.size()))
                              : e.build(d.data, d.length);
    e.set_encoding(r, kEncodingRawBytes);
    e.dispose(&d);
    benchmark::DoNotOptimize(r);
    e.unlock(r);
  }
  const double seconds = ThreadSeconds() - t0;
  const double bytes = static_cast<double>(text.size()) * static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["input_bytes"] = static_cast<double>(text.size());
  if (seconds > 0) state.counters["vs_memcpy"] = bytes / seconds / MemcpyRate(size);
  qxjhost::Release(s);
}

void BM_BytesFloor(benchmark::State &state) {
  ViewAndBuild(state, Kind::kRandom, kEncodingRawBytes, kEncodingRawBytes);
  state.SetLabel("random raw: byte view, same-size result");
}

void BM_BytesDoubledFloor(benchmark::State &state) {
  ViewAndBuild(state, Kind::kRandom, kEncodingRawBytes, kEncodingRawBytes, 2);
  state.SetLabel("random raw: byte view, result of twice the size");
}

void BM_Utf16ViewFloor(benchmark::State &state) {
  ViewAndBuild(state, Kind::kMixed, kEncodingUTF8, kEncodingUTF16);
  state.SetLabel("mixed UTF-8: UTF-16 view, result of the view's size");
}

// Two 8-unit UTF-16 views of UTF-8 words, per call.
void BM_TwoTextViews(benchmark::State &state) {
  const EntryPoints &e = Entries();
  REALstring a = qxjhost::NewText("martha's", kEncodingUTF8);
  REALstring b = qxjhost::NewText("marhta's", kEncodingUTF8);
  for (auto _ : state) {
    REALstringData da, db;
    if (!e.get(a, kEncodingUTF16, &da) || !e.get(b, kEncodingUTF16, &db)) {
      state.SkipWithError("no string data");
      break;
    }
    benchmark::DoNotOptimize(da.data);
    benchmark::DoNotOptimize(db.data);
    e.dispose(&db);
    e.dispose(&da);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("two UTF-8 words of 8 units as UTF-16");
  qxjhost::Release(b);
  qxjhost::Release(a);
}

}  // namespace

void RegisterHostFloorBenchmarks() {
  auto *bytes = benchmark::RegisterBenchmark("HostFloor/bytes", BM_BytesFloor);
  auto *doubled = benchmark::RegisterBenchmark("HostFloor/bytes2x", BM_BytesDoubledFloor);
  auto *utf16 = benchmark::RegisterBenchmark("HostFloor/UTF16view", BM_Utf16ViewFloor);
  for (size_t size : kSizes) {
    bytes->Arg(static_cast<int64_t>(size));
    doubled->Arg(static_cast<int64_t>(size));
    utf16->Arg(static_cast<int64_t>(size));
  }
  benchmark::RegisterBenchmark("HostFloor/textviews8", BM_TwoTextViews);
}

}  // namespace qxjbench
