// The two similarity metrics on pairs of similar texts of 8 to 10,000 units: the
// registered methods through the reference host (UTF-16 input, the form their UTF-32
// view is made from, and UTF-8 input), the plugin's textbook and bit-parallel forms
// called directly, and as the baseline a plain rolling-row dynamic programme of the
// same edit-distance recurrence. Each row reports pairs per second (items) and
// matrix cells, la x lb, per second. The names rows take turns over eight short pairs of
// 8 or 16 units, names and words with one to three edits, as users' fuzzy matching
// meets them: the prose pair of 8 units is equal, so the edit distance's shared ends
// leave nothing of it. Every form's result is checked against the textbook one before
// it is timed, so a fast row is never a wrong row. The short pairs of the registered
// methods also get a null row: a do-nothing function of the same C signature, called the
// same way, that takes the byte views any metric needs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "bench/bench_support.h"
#include "bench/calls.h"
#include "bench/inputs.h"
#include "compare/similarity_fast.h"
#include "compare/similarity_reference.h"
#include "host/host.h"

namespace qxjbench {
namespace {

const int kUnits[] = {8, 16, 64, 1000, 4096, 10000};
// The short pairs of the registered methods get a null row each, for the plugin's own share.
const int kShortUnits[] = {8, 16};


struct Pair {
  std::string a, b;
  std::vector<uint16_t> ua, ub;  // the units, as the methods read them (UTF-16)
  int32_t la() const { return static_cast<int32_t>(ua.size()); }
  int32_t lb() const { return static_cast<int32_t>(ub.size()); }
};

Pair MakeUnits(int units) {
  Pair p;
  std::tie(p.a, p.b) = MakePair(static_cast<size_t>(units));
  for (unsigned char c : p.a) p.ua.push_back(c);
  for (unsigned char c : p.b) p.ub.push_back(c);
  return p;
}

// The plain dynamic programme of the optimal-string-alignment recurrence, keeping only
// the rows it reads: the previous one and, for the swap of two neighbours, the one
// before that. The baseline that the methods are measured against.
int32_t RollingRowDistance(const std::vector<uint16_t> &a, const std::vector<uint16_t> &b) {
  const size_t la = a.size(), lb = b.size();
  std::vector<int32_t> before(lb + 1), previous(lb + 1), current(lb + 1);
  for (size_t j = 0; j <= lb; ++j) previous[j] = static_cast<int32_t>(j);
  for (size_t i = 1; i <= la; ++i) {
    current[0] = static_cast<int32_t>(i);
    for (size_t j = 1; j <= lb; ++j) {
      const int32_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      int32_t d = std::min(std::min(previous[j] + 1, current[j - 1] + 1), previous[j - 1] + cost);
      if (i >= 2 && j >= 2 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d = std::min(d, before[j - 2] + cost);
      current[j] = d;
    }
    before.swap(previous);
    previous.swap(current);
  }
  return previous[lb];
}

void Finish(benchmark::State &state, const Pair &p) {
  state.SetItemsProcessed(state.iterations());
  state.counters["cells_per_second"] = benchmark::Counter(
      static_cast<double>(p.la()) * static_cast<double>(p.lb()) *
          static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
}

double ExpectedJaroWinkler(const Pair &p) {
  qxj::JaroCounts counts;
  int64_t failed = 0;
  if (!qxj::JaroCountsReference(p.ua.data(), p.la(), p.ub.data(), p.lb(), &counts, &failed))
    return -1;
  return qxj::JaroWinklerDistanceFromCounts(p.ua.data(), p.la(), p.ub.data(), p.lb(), counts);
}

int32_t ExpectedDistance(const Pair &p) {
  int32_t d = -1;
  int64_t failed = 0;
  if (!qxj::OsaDistanceReference(p.ua.data(), p.la(), p.ub.data(), p.lb(), &d, &failed)) return -1;
  return d;
}

// The textbook results, made once per pair length: the full matrix at 10,000 units
// takes longer than all the timed calls of a row.
double CheckedJaroWinkler(const Pair &p) {
  static std::map<int32_t, double> known;
  auto found = known.find(p.la());
  if (found == known.end()) found = known.emplace(p.la(), ExpectedJaroWinkler(p)).first;
  return found->second;
}

int32_t CheckedDistance(const Pair &p) {
  static std::map<int32_t, int32_t> known;
  auto found = known.find(p.la());
  if (found == known.end()) found = known.emplace(p.la(), ExpectedDistance(p)).first;
  return found->second;
}

// A registered metric, called as a host calls it; or, with `null`, the do-nothing
// function of its C signature called the same way on the same strings.
void RunMethod(benchmark::State &state, const char *declaration, uint32_t encoding,
               bool jaro, bool null) {
  const Pair p = MakeUnits(static_cast<int>(state.range(0)));
  MetricFn *fn = LoadedPlugin().Get<MetricFn>(declaration);
  if (fn == nullptr) {
    state.SkipWithError("method not registered");
    return;
  }
  std::string error;
  MetricFn *null_fn = NullMetric(&error);
  if (null_fn == nullptr) {
    state.SkipWithError(error.c_str());
    return;
  }
  REALstring a = qxjhost::NewText(p.a, encoding), b = qxjhost::NewText(p.b, encoding);
  const double expected = jaro ? CheckedJaroWinkler(p)
                               : qxj::EditDistanceRatio(p.la(), p.lb(), CheckedDistance(p));
  if (fn(a, b) != expected) {
    state.SkipWithError("result differs from the textbook form");
  } else {
    if (null) fn = null_fn;
    for (auto _ : state) benchmark::DoNotOptimize(fn(a, b));
    Finish(state, p);
    const char *label = encoding == kEncodingUTF8 ? "UTF-8" : "UTF-16";
    state.SetLabel(null ? std::string("null of ") + label : label);
  }
  qxjhost::Release(a);
  qxjhost::Release(b);
}

void JaroReference(benchmark::State &state) {
  const Pair p = MakeUnits(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ExpectedJaroWinkler(p));
  Finish(state, p);
}

void JaroFast(benchmark::State &state) {
  const Pair p = MakeUnits(static_cast<int>(state.range(0)));
  const double expected = CheckedJaroWinkler(p);
  auto once = [&p] {
    qxj::JaroCounts counts;
    if (!qxj::JaroCountsFast(p.ua.data(), p.la(), p.ub.data(), p.lb(), &counts)) return -1.0;
    return qxj::JaroWinklerDistanceFromCounts(p.ua.data(), p.la(), p.ub.data(), p.lb(), counts);
  };
  if (once() != expected) {
    state.SkipWithError("result differs from the textbook form");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(once());
  Finish(state, p);
}

void OsaReference(benchmark::State &state) {
  const Pair p = MakeUnits(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ExpectedDistance(p));
  Finish(state, p);
}

void OsaFast(benchmark::State &state) {
  const Pair p = MakeUnits(static_cast<int>(state.range(0)));
  auto once = [&p] {
    int32_t d = -1;
    return qxj::OsaDistanceFast(p.ua.data(), p.la(), p.ub.data(), p.lb(), &d) ? d : -1;
  };
  if (once() != CheckedDistance(p)) {
    state.SkipWithError("result differs from the textbook form");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(once());
  Finish(state, p);
}

void OsaRollingRows(benchmark::State &state) {
  const Pair p = MakeUnits(static_cast<int>(state.range(0)));
  if (RollingRowDistance(p.ua, p.ub) != CheckedDistance(p)) {
    state.SkipWithError("result differs from the textbook form");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(RollingRowDistance(p.ua, p.ub));
  Finish(state, p);
}

// Names and words with a swap, a substitution, an insertion or a deletion or two: a
// shared prefix in some, none in others, so that both the boost and the affix strip
// take either way.
const char *const kNames8[][2] = {
    {"JONATHAN", "JONATAHN"}, {"KATHLEEN", "CATHLEEN"}, {"MARGARET", "MARGRET"},
    {"FREDRICK", "FREDERIC"}, {"received", "recieved"}, {"separate", "seperate"},
    {"MARTHA'S", "MARHTA'S"}, {"DWAYNE J", "DUANE J."},
};
const char *const kNames16[][2] = {
    {"ALEXANDRA MARTIN", "ALEKSANDRA MARTN"}, {"JONATHAN SMITHER", "JONATAHN SMYTHER"},
    {"christopher lane", "kristopher laine"}, {"MARGARET O'NEILL", "MARGRET O'NEIL"},
    {"accommodation rt", "acommodation rd"},  {"Philadelphia, PA", "Philadelpia, PA."},
    {"independence day", "independance dya"}, {"KATHLEEN DWAYNES", "CATHLEEN DUANES"},
};
constexpr size_t kNamePairs = 8;

std::vector<Pair> NamePairs(int units) {
  std::vector<Pair> pairs;
  for (size_t k = 0; k < kNamePairs; ++k) {
    Pair p;
    p.a = units == 8 ? kNames8[k][0] : kNames16[k][0];
    p.b = units == 8 ? kNames8[k][1] : kNames16[k][1];
    for (unsigned char c : p.a) p.ua.push_back(c);
    for (unsigned char c : p.b) p.ub.push_back(c);
    pairs.push_back(p);
  }
  return pairs;
}

void FinishNames(benchmark::State &state, const std::vector<Pair> &pairs) {
  double cells = 0;
  for (const Pair &p : pairs) cells += static_cast<double>(p.la()) * static_cast<double>(p.lb());
  state.SetItemsProcessed(state.iterations());
  state.counters["cells_per_second"] = benchmark::Counter(
      cells / kNamePairs * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// One of the two metrics of a short pair, in one of three forms: through the host, the
// textbook form or the bit-parallel form.
enum class Form { kMethod, kTextbook, kFast };

double JaroWinklerOf(const Pair &p, Form form) {
  qxj::JaroCounts counts;
  int64_t failed = 0;
  const bool ok =
      form == Form::kFast
          ? qxj::JaroCountsFast(p.ua.data(), p.la(), p.ub.data(), p.lb(), &counts)
          : qxj::JaroCountsReference(p.ua.data(), p.la(), p.ub.data(), p.lb(), &counts, &failed);
  if (!ok) return -1;
  return qxj::JaroWinklerDistanceFromCounts(p.ua.data(), p.la(), p.ub.data(), p.lb(), counts);
}

int32_t DistanceOf(const Pair &p, Form form) {
  int32_t d = -1;
  int64_t failed = 0;
  const bool ok =
      form == Form::kFast
          ? qxj::OsaDistanceFast(p.ua.data(), p.la(), p.ub.data(), p.lb(), &d)
          : qxj::OsaDistanceReference(p.ua.data(), p.la(), p.ub.data(), p.lb(), &d, &failed);
  return ok ? d : -1;
}

void RunNames(benchmark::State &state, bool jaro, Form form) {
  const std::vector<Pair> pairs = NamePairs(static_cast<int>(state.range(0)));
  auto expected = [jaro](const Pair &p) {
    return jaro ? JaroWinklerOf(p, Form::kTextbook)
                : qxj::EditDistanceRatio(p.la(), p.lb(), DistanceOf(p, Form::kTextbook));
  };
  if (form != Form::kMethod) {
    for (const Pair &p : pairs) {
      const double got = jaro ? JaroWinklerOf(p, form)
                              : qxj::EditDistanceRatio(p.la(), p.lb(), DistanceOf(p, form));
      if (got != expected(p)) {
        state.SkipWithError("result differs from the textbook form");
        return;
      }
    }
    size_t k = 0;
    for (auto _ : state) {
      const Pair &p = pairs[k];
      k = (k + 1) % kNamePairs;
      if (jaro) {
        benchmark::DoNotOptimize(JaroWinklerOf(p, form));
      } else {
        benchmark::DoNotOptimize(DistanceOf(p, form));
      }
    }
    FinishNames(state, pairs);
    return;
  }

  MetricFn *fn = LoadedPlugin().Get<MetricFn>(
      jaro ? "JaroWinklerDistanceQXJ(a as string, b as string) as double"
           : "LevenshteinDistanceQXJ(a as string, b as string) as double");
  if (fn == nullptr) {
    state.SkipWithError("method not registered");
    return;
  }
  std::vector<REALstring> a, b;
  bool same = true;
  for (const Pair &p : pairs) {
    a.push_back(qxjhost::NewText(p.a, kEncodingUTF16));
    b.push_back(qxjhost::NewText(p.b, kEncodingUTF16));
    same = same && fn(a.back(), b.back()) == expected(p);
  }
  if (!same) {
    state.SkipWithError("result differs from the textbook form");
  } else {
    size_t k = 0;
    for (auto _ : state) {
      benchmark::DoNotOptimize(fn(a[k], b[k]));
      k = (k + 1) % kNamePairs;
    }
    FinishNames(state, pairs);
    state.SetLabel("UTF-16");
  }
  for (REALstring s : a) qxjhost::Release(s);
  for (REALstring s : b) qxjhost::Release(s);
}

void Sizes(benchmark::internal::Benchmark *b) {
  for (int units : kUnits) b->Arg(units);
}

}  // namespace

void RegisterSimilarityBenchmarks() {
  const char *jw = "JaroWinklerDistanceQXJ(a as string, b as string) as double";
  const char *lev = "LevenshteinDistanceQXJ(a as string, b as string) as double";
  // A method's short pairs each followed by their null row, then its long pairs.
  auto method = [](const char *name, const char *declaration, uint32_t encoding, bool jaro) {
    const std::string null_name = std::string(name) + "/null";
    for (int units : kShortUnits) {
      benchmark::RegisterBenchmark(name, RunMethod, declaration, encoding, jaro, false)
          ->Arg(units);
      benchmark::RegisterBenchmark(null_name.c_str(), RunMethod, declaration, encoding, jaro,
                                   true)
          ->Arg(units);
    }
    auto *b = benchmark::RegisterBenchmark(name, RunMethod, declaration, encoding, jaro, false);
    for (int units : kUnits)
      if (std::find(std::begin(kShortUnits), std::end(kShortUnits), units) == std::end(kShortUnits))
        b->Arg(units);
  };
  method("JaroWinklerDistance", jw, kEncodingUTF16, true);
  method("JaroWinklerDistance/UTF8", jw, kEncodingUTF8, true);
  Sizes(benchmark::RegisterBenchmark("JaroWinkler/textbook", JaroReference));
  Sizes(benchmark::RegisterBenchmark("JaroWinkler/bit-parallel", JaroFast));
  method("LevenshteinDistance", lev, kEncodingUTF16, false);
  method("LevenshteinDistance/UTF8", lev, kEncodingUTF8, false);
  Sizes(benchmark::RegisterBenchmark("EditDistance/textbook-matrix", OsaReference));
  Sizes(benchmark::RegisterBenchmark("EditDistance/bit-parallel", OsaFast));
  Sizes(benchmark::RegisterBenchmark("EditDistance/rolling-rows", OsaRollingRows));
  const struct {
    const char *name;
    bool jaro;
    Form form;
  } names[] = {
      {"JaroWinklerDistance/names", true, Form::kMethod},
      {"JaroWinkler/textbook/names", true, Form::kTextbook},
      {"JaroWinkler/bit-parallel/names", true, Form::kFast},
      {"LevenshteinDistance/names", false, Form::kMethod},
      {"EditDistance/textbook-matrix/names", false, Form::kTextbook},
      {"EditDistance/bit-parallel/names", false, Form::kFast},
  };
  for (const auto &row : names) {
    benchmark::RegisterBenchmark(row.name, RunNames, row.jaro, row.form)->Arg(8)->Arg(16);
  }
}

}  // namespace qxjbench
