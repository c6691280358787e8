// Throughput of every method, called through the reference host on the dlopened
// plugin as a host calls it, at about 64 bytes, 64 KiB and 16 MiB, with each row's
// ratio to a memcpy of the same size.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/inputs.h"
#include "host/host.h"
#include "tests/support/invoke.h"

namespace {

using qxjbench::Kind;
using qxjtest::Signature;
using qxjtest::Type;
using qxjtest::Value;

const size_t kSizes[] = {64, 64 << 10, 16 << 20};

qxjhost::Plugin *g_plugin = nullptr;
std::map<size_t, double> g_memcpy_rate;  // bytes per second

// memcpy at a size, measured once before the rows run.
double MemcpyRate(size_t size) {
  std::string src(size, 'x'), dst(size, 'y');
  size_t reps = std::max<size_t>(1, (256u << 20) / size);
  double best = 0;
  for (int trial = 0; trial < 5; ++trial) {
    auto t0 = std::chrono::steady_clock::now();
    for (size_t i = 0; i < reps; ++i) {
      std::memcpy(dst.data(), src.data(), size);
      benchmark::DoNotOptimize(dst.data());
      benchmark::ClobberMemory();
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    best = std::max(best, static_cast<double>(size) * reps / s);
  }
  return best;
}

void BM_Memcpy(benchmark::State &state) {
  const size_t size = state.range(0);
  std::string src(size, 'x'), dst(size, 'y');
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), size);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}

struct Row {
  const char *label;        // row name
  const char *declaration;  // the method
  Kind kind;                // first string argument
  uint32_t encoding;        // its label
  std::vector<int32_t> ints;         // integer arguments, in order
  std::vector<std::string> strings;  // further string arguments, in order
};

const uint32_t U8 = kEncodingUTF8, U16 = kEncodingUTF16, RAW = kEncodingRawBytes,
               ASC = kEncodingASCII;

const std::vector<Row> &Rows() {
  static const std::vector<Row> rows = {
      {"yDecodeMemory", "_yDecodeMemoryQXJ(data as memoryblock) as memoryblock", Kind::kYEnc, RAW, {}, {}},
      {"yDecodeString", "_yDecodeStringQXJ(data as string) as string", Kind::kYEnc, RAW, {}, {}},
      {"RandomBytes", "RandomBytesStringQXJ(Length as integer, ASCII as boolean=false) as string", Kind::kRandom, RAW, {}, {}},
      {"StrCompBytes", "StrCompBytesQXJ(a as string, b as string) as integer", Kind::kRandom, RAW, {}, {"=same"}},
      {"StrCompCharacters/same", "StrCompCharactersQXJ(a as string, b as string) as integer", Kind::kMixed, U8, {}, {"=same"}},
      {"StrCompCharacters/UTF16vsUTF8", "StrCompCharactersQXJ(a as string, b as string) as integer", Kind::kMixed, U16, {}, {"=same-utf8"}},
      {"CountOccurances", "CountOccurancesQXJ(s as string, find as string) as integer", Kind::kProse, U8, {}, {"the"}},
      {"StringIsHTMLready", "StringIsHTMLreadyQXJ(s as string) as boolean", Kind::kProse, U8, {}, {}},
      {"StringAND", "StringANDQXJ(a as string,b as string) as string", Kind::kRandom, RAW, {}, {"0123456789abcdef"}},
      {"StringOR", "StringORQXJ(a as string,b as string) as string", Kind::kRandom, RAW, {}, {"0123456789abcdef"}},
      {"StringXOR", "StringXORQXJ(a as string,b as string) as string", Kind::kRandom, RAW, {}, {"0123456789abcdef"}},
      {"StringXOR2", "StringXOR2QXJ(a as string,b as string) as string", Kind::kRandom, RAW, {}, {"0123456789abcdef"}},
      {"UnicodeString", "UnicodeStringQXJ(s as string) as string", Kind::kMixed, U8, {}, {}},
      {"NativeString", "NativeStringQXJ(s as string) as string", Kind::kMixed, U16, {}, {}},
      {"DecodingFromMySQL", "DecodingFromMySQLQXJ(s as string) as string", Kind::kMySQL, RAW, {}, {}},
      {"EncodingToHTML", "EncodingToHTMLQXJ(s as string) as string", Kind::kMixed, U16, {}, {}},
      {"EncodingToHTML/UTF8", "EncodingToHTMLQXJ(s as string) as string", Kind::kMixed, U8, {}, {}},
      {"DecodingFromHTML", "DecodingFromHTMLQXJ(s as string) as string", Kind::kEntities, U16, {}, {}},
      {"DecodingFromHTML/UTF8", "DecodingFromHTMLQXJ(s as string) as string", Kind::kEntities, U8, {}, {}},
      {"EncodingToURL", "EncodingToURLQXJ(s as string) as string", Kind::kMixed, U8, {}, {}},
      {"EncodingToURL/options1", "EncodingToURLQXJ(s as string, options as integer) as string", Kind::kProse, U8, {1}, {}},
      {"DecodingFromURL", "DecodingFromURLQXJ(s as string) as string", Kind::kPercent, ASC, {}, {}},
      {"DecodingFromURL/options1", "DecodingFromURLQXJ(s as string, options as integer) as string", Kind::kPercent, ASC, {1}, {}},
      {"EncodingToQuotedPrintable", "EncodingToQuotedPrintableQXJ(s as string) as string", Kind::kMixed, U8, {}, {}},
      {"EncodingToQuotedPrintable/76", "EncodingToQuotedPrintableQXJ(s as string, LineLen as integer) as string", Kind::kMixed, U8, {76}, {}},
      {"DecodingFromQuotedPrintable", "DecodingFromQuotedPrintableQXJ(s as string) as string", Kind::kQuoted, ASC, {}, {}},
      {"Hexstring", "HexstringQXJ(input as string, hexlen as integer, linelen as integer, linestart as string, lineend as string, spacer as string,filler as string) as string", Kind::kRandom, RAW, {2, 16}, {"> ", "\n", " ", ".."}},
      {"EncodingToISO8859", "EncodingToISO8859QXJ(s as string) as string", Kind::kLatin1Text, U16, {}, {}},
      {"EncodingToISO8859/UTF8", "EncodingToISO8859QXJ(s as string) as string", Kind::kLatin1Text, U8, {}, {}},
      {"DecodingFromISO8859", "DecodingFromISO8859QXJ(s as string) as string", Kind::kRandom, RAW, {}, {}},
      {"EncodingToCP1252", "EncodingToCP1252QXJ(s as string) as string", Kind::kLatin1Text, U16, {}, {}},
      {"EncodingToCP1252/UTF8", "EncodingToCP1252QXJ(s as string) as string", Kind::kLatin1Text, U8, {}, {}},
      {"DecodingFromCP1252", "DecodingFromCP1252QXJ(s as string) as string", Kind::kRandom, RAW, {}, {}},
      {"EncodingToHex", "EncodingToHexQXJ(s as string) as string", Kind::kRandom, RAW, {}, {}},
      {"DecodingFromHex", "DecodingFromHexQXJ(s as string) as string", Kind::kHex, ASC, {}, {}},
      {"DecodingFromHex/UTF8", "DecodingFromHexQXJ(s as string) as string", Kind::kHex, U8, {}, {}},
      {"ReplaceNonPrintableCharacters", "ReplaceNonPrintableCharactersQXJ(s as string, replacevalue as integer=46) as string", Kind::kRandom, RAW, {46}, {}},
      {"IsASCIIString", "IsASCIIStringQXJ(s as string) as boolean", Kind::kProse, U8, {}, {}},
      {"IsASCIIString/mode2", "IsASCIIStringQXJ(s as string, mode as integer) as boolean", Kind::kProse, U8, {2}, {}},
      {"RemoveHTMLTags", "RemoveHTMLTagsQXJ(AsciiTextWithTags as string) as string", Kind::kMarkup, U8, {}, {}},
      {"RemoveHTMLTags/UTF16", "RemoveHTMLTagsQXJ(AsciiTextWithTags as string) as string", Kind::kMarkup, U16, {}, {}},
      {"RemoveHTMLTagsWith", "RemoveHTMLTagsWithQXJ(AsciiTextWithTags as string, Replacement as string) as string", Kind::kMarkup, U8, {}, {"_"}},
      {"ConcatBinaryStrings6", "ConcatBinaryStringsQXJ(a as string, b as string, c as string, d as string, e as string, f as string) as string", Kind::kRandom, RAW, {}, {"=same", "=same", "=same", "=same", "=same"}},
      {"ConcatBinaryStrings2", "ConcatBinaryStringsQXJ(a as string, b as string) as string", Kind::kRandom, RAW, {}, {"=same"}},
      {"SQLReplaceBoolean", "SQLReplaceBooleanQXJ(SQL as string) as string", Kind::kSQL, ASC, {}, {}},
      {"SQLReplaceBoolean/UTF8", "SQLReplaceBooleanQXJ(SQL as string) as string", Kind::kSQL, U8, {}, {}},
  };
  return rows;
}

// Owns the arguments of one row at one size.
struct Arguments {
  std::vector<Value> values;
  std::vector<REALstring> strings;
  REALmemoryBlock block = nullptr;
  size_t bytes = 0;  // what the row reads, for the throughput
  ~Arguments() {
    for (REALstring s : strings) qxjhost::Release(s);
    qxjhost::ReleaseBlock(block);
  }
};

std::unique_ptr<Arguments> Prepare(const Row &row, const Signature &sig, size_t size) {
  auto a = std::make_unique<Arguments>();
  const std::string text = qxjbench::Make(row.kind, size);
  a->bytes = text.size();
  size_t next_int = 0, next_string = 0;
  bool first_string = true;
  for (Type t : sig.params) {
    Value v;
    v.type = t;
    if (t == Type::kMemoryBlock) {
      a->block = qxjhost::NewMemoryBlock(text);
      v.m = a->block;
    } else if (t == Type::kString) {
      REALstring s;
      if (first_string) {
        s = row.encoding == RAW || row.encoding == ASC ? qxjhost::NewString(text, row.encoding)
                                                       : qxjhost::NewText(text, row.encoding);
        first_string = false;
      } else {
        const std::string &spec = row.strings.at(next_string++);
        // "=same": a second copy of the first argument, so comparisons run to the end.
        if (spec == "=same") s = qxjhost::NewString(qxjhost::Bytes(a->strings[0]), row.encoding);
        else if (spec == "=same-utf8") s = qxjhost::NewText(text, U8);
        else s = qxjhost::NewText(spec, U8);
      }
      a->strings.push_back(s);
      v.s = s;
    } else if (t == Type::kInteger) {
      // RandomBytesStringQXJ takes its size as the integer.
      v.i = row.ints.empty() ? static_cast<int32_t>(size) : row.ints.at(next_int++);
    } else if (t == Type::kBoolean) {
      v.b = 0;
    }
    a->values.push_back(v);
  }
  return a;
}

void RunRow(benchmark::State &state, const Row *row) {
  const size_t size = kSizes[state.range(0)];
  Signature sig;
  void (*fn)(void) = g_plugin->Find(row->declaration);
  if (fn == nullptr || !qxjtest::ParseDeclaration(row->declaration, &sig)) {
    state.SkipWithError("method not registered");
    return;
  }
  std::unique_ptr<Arguments> args = Prepare(*row, sig, size);
  for (auto _ : state) {
    Value r;
    qxjtest::Invoke(fn, sig, args->values, &r);
    benchmark::DoNotOptimize(r);
    qxjtest::ReleaseValue(r);
  }
  const double bytes = static_cast<double>(args->bytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["vs_memcpy"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * bytes / g_memcpy_rate[size],
      benchmark::Counter::kIsRate);
}

void RunNumbers(benchmark::State &state, const char *declaration) {
  Signature sig;
  void (*fn)(void) = g_plugin->Find(declaration);
  qxjtest::ParseDeclaration(declaration, &sig);
  const double values[] = {3.14159, -2.5e-7, 123456789.125, 1e300, 0.1, 42.0};
  size_t i = 0;
  for (auto _ : state) {
    std::vector<Value> a;
    for (Type t : sig.params) {
      Value v;
      v.type = t;
      v.d = values[i % std::size(values)];
      v.i = 6;
      a.push_back(v);
    }
    ++i;
    Value r;
    qxjtest::Invoke(fn, sig, a, &r);
    qxjtest::ReleaseValue(r);
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

int main(int argc, char **argv) {
  std::string error;
  const char *path = std::getenv("QXJ_PLUGIN");
  std::unique_ptr<qxjhost::Plugin> plugin =
      qxjhost::Plugin::Load(path != nullptr ? path : QXJ_PLUGIN_PATH, &error);
  if (plugin == nullptr) {
    std::fprintf(stderr, "cannot load the plugin: %s\n", error.c_str());
    return 1;
  }
  g_plugin = plugin.get();
  for (size_t size : kSizes) g_memcpy_rate[size] = MemcpyRate(size);

  for (size_t k = 0; k < std::size(kSizes); ++k)
    benchmark::RegisterBenchmark("memcpy", BM_Memcpy)->Arg(static_cast<int64_t>(kSizes[k]));
  for (const Row &row : Rows()) {
    auto *b = benchmark::RegisterBenchmark(row.label, RunRow, &row);
    for (int k = 0; k < 3; ++k) b->Arg(k);
  }
  benchmark::RegisterBenchmark("ScientificStr", RunNumbers,
                               "ScientificStrQXJ(d as double, digits as integer) as string");
  benchmark::RegisterBenchmark("Str", RunNumbers, "StrQXJ(d as double) as string");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
