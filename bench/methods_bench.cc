// Throughput of every registered method, called through the reference host on the
// dlopened plugin as a host calls it, at about 16 and 64 bytes, 64 KiB and 16 MiB, the
// call made ready (its C signature picked, its arguments made) before the timed loop.
// The two small sizes each have a null row (calls.h) for the plugin's own share. Inputs
// carry the encoding the method reads, so that the host converts nothing; each text
// method has one more row with UTF-8 input, which adds the host's conversion. Bytes
// processed are all the stored bytes the call reads (every argument), or for the
// random generator the bytes it makes. vs_memcpy is the row's rate divided by the
// rate of a memcpy of the same size. The similarity metrics have their own file.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_support.h"
#include "bench/calls.h"
#include "bench/inputs.h"
#include "host/host.h"
#include "tests/support/invoke.h"

namespace qxjbench {
namespace {

using qxjtest::Signature;
using qxjtest::Type;
using qxjtest::Value;

// The small sizes get a null row each, next to the method's, for the plugin's own share.
const size_t kSmallSizes[] = {16, 64};
const size_t kLargeSizes[] = {64 << 10, 16 << 20};
const size_t kSizes[] = {16, 64, 64 << 10, 16 << 20};

const uint32_t U8 = kEncodingUTF8, U16 = kEncodingUTF16, RAW = kEncodingRawBytes,
               ASC = kEncodingASCII;

// An integer argument that takes the row's size (the random generator's length).
const int32_t kSizeArgument = INT32_MIN;

// How the string arguments after the first are made.
const char kSame[] = "=same";      // a copy of the first argument, same encoding
const char kSameUTF8[] = "=utf8";  // the first argument's text, as UTF-8
const char kOther[] = "=other";    // other bytes of the same kind and length
const char kPart[] = "=part";      // the input is split evenly over all such arguments

struct Row {
  const char *label;          // row name
  const char *declaration;    // the method
  Kind kind;                  // what the first string (or block) holds
  uint32_t encoding;          // and its encoding id
  std::vector<int32_t> ints;  // integer arguments, in order
  std::vector<std::string> strings;  // further string arguments, in order (or literal UTF-8)
  bool flag = false;       // the boolean argument, if any
  bool per_call = false;   // work does not grow with the input: report calls per second
  bool host_converts = false;  // the method is the host's converter and nothing more
};

// In the order of the method table, each method's own row first.
const std::vector<Row> &Rows() {
  static const std::vector<Row> rows = {
      {"_yDecodeMemory", "_yDecodeMemoryQXJ(data as memoryblock) as memoryblock", Kind::kYEnc, RAW, {}, {}},
      {"_yDecodeString", "_yDecodeStringQXJ(data as string) as string", Kind::kYEnc, RAW, {}, {}},
      {"ScientificStr", "ScientificStrQXJ(d as double, digits as integer) as string", Kind::kRandom, RAW, {6}, {}, false, true},
      {"Str", "StrQXJ(d as double) as string", Kind::kRandom, RAW, {}, {}, false, true},
      {"RandomBytesString", "RandomBytesStringQXJ(Length as integer, ASCII as boolean=false) as string", Kind::kRandom, RAW, {kSizeArgument}, {}},
      {"RandomBytesString/ASCII", "RandomBytesStringQXJ(Length as integer, ASCII as boolean=false) as string", Kind::kRandom, RAW, {kSizeArgument}, {}, true},
      {"StrCompBytes", "StrCompBytesQXJ(a as string, b as string) as integer", Kind::kRandom, RAW, {}, {kSame}},
      {"StrCompCharacters", "StrCompCharactersQXJ(a as string, b as string) as integer", Kind::kMixed, U8, {}, {kSame}},
      {"StrCompCharacters/UTF16-UTF8", "StrCompCharactersQXJ(a as string, b as string) as integer", Kind::kMixed, U16, {}, {kSameUTF8}},
      {"CountOccurances", "CountOccurancesQXJ(s as string, find as string) as integer", Kind::kProse, RAW, {}, {"the"}},
      {"DetectUnicodeMarkers", "DetectUnicodeMarkersQXJ(s as string) as integer", Kind::kMixed, RAW, {}, {}, false, true},
      {"GetUnicodeMarkers", "GetUnicodeMarkersQXJ(kind as integer) as string", Kind::kRandom, RAW, {}, {}, false, true},
      {"StringIsHTMLready", "StringIsHTMLreadyQXJ(s as string) as boolean", Kind::kProse, U8, {}, {}},
      {"StringAND", "StringANDQXJ(a as string,b as string) as string", Kind::kRandom, RAW, {}, {kOther}},
      {"StringAND/key16", "StringANDQXJ(a as string,b as string) as string", Kind::kRandom, RAW, {}, {"0123456789abcdef"}},
      {"StringOR", "StringORQXJ(a as string,b as string) as string", Kind::kRandom, RAW, {}, {kOther}},
      {"StringOR/key16", "StringORQXJ(a as string,b as string) as string", Kind::kRandom, RAW, {}, {"0123456789abcdef"}},
      {"StringXOR", "StringXORQXJ(a as string,b as string) as string", Kind::kRandom, RAW, {}, {kOther}},
      {"StringXOR/key16", "StringXORQXJ(a as string,b as string) as string", Kind::kRandom, RAW, {}, {"0123456789abcdef"}},
      {"StringXOR2", "StringXOR2QXJ(a as string,b as string) as string", Kind::kRandom, RAW, {}, {kOther}},
      {"StringXOR2/key16", "StringXOR2QXJ(a as string,b as string) as string", Kind::kRandom, RAW, {}, {"0123456789abcdef"}},
      {"UnicodeString", "UnicodeStringQXJ(s as string) as string", Kind::kMixed, U8, {}, {}, false, false, true},
      {"NativeString", "NativeStringQXJ(s as string) as string", Kind::kMixed, U16, {}, {}, false, false, true},
      {"NativeString/UTF8", "NativeStringQXJ(s as string) as string", Kind::kMixed, U8, {}, {}, false, false, true},
      {"DecodingFromMySQL", "DecodingFromMySQLQXJ(s as string) as string", Kind::kMySQL, RAW, {}, {}},
      {"EncodingToHTML", "EncodingToHTMLQXJ(s as string) as string", Kind::kMixed, U16, {}, {}},
      {"EncodingToHTML/UTF8", "EncodingToHTMLQXJ(s as string) as string", Kind::kMixed, U8, {}, {}},
      {"DecodingFromHTML", "DecodingFromHTMLQXJ(s as string) as string", Kind::kEntities, U16, {}, {}},
      {"DecodingFromHTML/UTF8", "DecodingFromHTMLQXJ(s as string) as string", Kind::kEntities, U8, {}, {}},
      {"EncodingToURL", "EncodingToURLQXJ(s as string) as string", Kind::kMixed, RAW, {}, {}},
      {"EncodingToURL/options1", "EncodingToURLQXJ(s as string, options as integer) as string", Kind::kProse, RAW, {1}, {}},
      {"DecodingFromURL", "DecodingFromURLQXJ(s as string) as string", Kind::kPercent, RAW, {}, {}},
      {"DecodingFromURL/options1", "DecodingFromURLQXJ(s as string, options as integer) as string", Kind::kPercent, RAW, {1}, {}},
      {"EncodingToQuotedPrintable", "EncodingToQuotedPrintableQXJ(s as string) as string", Kind::kMixed, RAW, {}, {}},
      {"EncodingToQuotedPrintable/76", "EncodingToQuotedPrintableQXJ(s as string, LineLen as integer) as string", Kind::kMixed, RAW, {76}, {}},
      {"DecodingFromQuotedPrintable", "DecodingFromQuotedPrintableQXJ(s as string) as string", Kind::kQuoted, RAW, {}, {}},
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
      {"IsASCIIString", "IsASCIIStringQXJ(s as string) as boolean", Kind::kProse, RAW, {}, {}},
      {"IsASCIIString/mode2", "IsASCIIStringQXJ(s as string, mode as integer) as boolean", Kind::kProse, RAW, {2}, {}},
      {"RemoveHTMLTags", "RemoveHTMLTagsQXJ(AsciiTextWithTags as string) as string", Kind::kMarkup, U8, {}, {}},
      {"RemoveHTMLTags/UTF16", "RemoveHTMLTagsQXJ(AsciiTextWithTags as string) as string", Kind::kMarkup, U16, {}, {}},
      {"RemoveHTMLTagsWith", "RemoveHTMLTagsWithQXJ(AsciiTextWithTags as string, Replacement as string) as string", Kind::kMarkup, U8, {}, {"_"}},
      {"ConcatBinaryStrings6", "ConcatBinaryStringsQXJ(a as string, b as string, c as string, d as string, e as string, f as string) as string", Kind::kRandom, RAW, {}, {kPart, kPart, kPart, kPart, kPart}},
      {"ConcatBinaryStrings5", "ConcatBinaryStringsQXJ(a as string, b as string, c as string, d as string, e as string) as string", Kind::kRandom, RAW, {}, {kPart, kPart, kPart, kPart}},
      {"ConcatBinaryStrings4", "ConcatBinaryStringsQXJ(a as string, b as string, c as string, d as string) as string", Kind::kRandom, RAW, {}, {kPart, kPart, kPart}},
      {"ConcatBinaryStrings3", "ConcatBinaryStringsQXJ(a as string, b as string, c as string) as string", Kind::kRandom, RAW, {}, {kPart, kPart}},
      {"ConcatBinaryStrings2", "ConcatBinaryStringsQXJ(a as string, b as string) as string", Kind::kRandom, RAW, {}, {kPart}},
      {"SQLReplaceBoolean", "SQLReplaceBooleanQXJ(SQL as string) as string", Kind::kSQL, ASC, {}, {}},
      {"SQLReplaceBoolean/UTF8", "SQLReplaceBooleanQXJ(SQL as string) as string", Kind::kSQL, U8, {}, {}},
  };
  return rows;
}

// "mixed UTF-16": what the first argument holds, and how it is stored.
std::string Describe(const Row &row) {
  if (!row.ints.empty() && row.ints[0] == kSizeArgument) return "none (bytes made)";
  const char *encoding = row.encoding == U8    ? "UTF-8"
                         : row.encoding == U16 ? "UTF-16"
                         : row.encoding == ASC ? "ASCII"
                                               : "raw";
  std::string d = std::string(KindName(row.kind)) + " " + encoding;
  if (std::find(row.strings.begin(), row.strings.end(), kSameUTF8) != row.strings.end())
    d += " vs UTF-8";
  return d;
}

REALstring MakeString(const std::string &text, uint32_t encoding) {
  return encoding == RAW || encoding == ASC ? qxjhost::NewString(text, encoding)
                                            : qxjhost::NewText(text, encoding);
}

// The arguments of one row at one size, owned for the row's run.
struct Arguments {
  std::vector<Value> values;
  std::vector<REALstring> strings;
  REALmemoryBlock block = nullptr;
  int64_t bytes = 0;  // stored bytes the call reads
  Arguments() = default;
  Arguments(const Arguments &) = delete;
  Arguments &operator=(const Arguments &) = delete;
  ~Arguments() {
    for (REALstring s : strings) qxjhost::Release(s);
    if (block != nullptr) qxjhost::ReleaseBlock(block);
  }
};

// Inputs are made once per kind and size: making 16 MiB of text takes longer than
// most calls on it, and Google Benchmark runs each row several times over.
const std::string &Input(Kind kind, size_t size) {
  static std::map<std::pair<Kind, size_t>, std::string> made;
  auto found = made.find({kind, size});
  if (found == made.end()) found = made.emplace(std::make_pair(kind, size), Make(kind, size)).first;
  return found->second;
}

std::unique_ptr<Arguments> MakeArguments(const Row &row, const Signature &sig, size_t size) {
  auto a = std::make_unique<Arguments>();
  const std::string &text = Input(row.kind, size);
  // Concatenation reads all its arguments: the input is shared out over them, so a row
  // reads about `size` bytes whatever the number of arguments.
  const size_t parts =
      1 + static_cast<size_t>(std::count(row.strings.begin(), row.strings.end(), kPart));
  std::vector<std::string> pieces;
  for (size_t p = 0; p < parts; ++p) {
    const size_t from = text.size() * p / parts, to = text.size() * (p + 1) / parts;
    pieces.push_back(text.substr(from, to - from));
  }
  size_t next_int = 0, next_string = 0, next_piece = 0;
  bool first_string = true;
  for (Type t : sig.params) {
    Value v;
    v.type = t;
    if (t == Type::kMemoryBlock) {
      a->block = qxjhost::NewMemoryBlock(text);
      a->bytes += static_cast<int64_t>(text.size());
      v.m = a->block;
    } else if (t == Type::kString) {
      REALstring s;
      if (first_string) {
        s = MakeString(pieces[next_piece++], row.encoding);
        first_string = false;
      } else {
        const std::string &how = row.strings.at(next_string++);
        if (how == kSame) s = qxjhost::NewString(qxjhost::Bytes(a->strings[0]), row.encoding);
        else if (how == kSameUTF8) s = qxjhost::NewText(text, U8);
        else if (how == kPart) s = MakeString(pieces[next_piece++], row.encoding);
        else if (how == kOther) {
          std::string other = text;
          std::reverse(other.begin(), other.end());
          s = MakeString(other, row.encoding);
        } else {
          s = qxjhost::NewText(how, U8);
        }
      }
      a->bytes += static_cast<int64_t>(qxjhost::Bytes(s).size());
      a->strings.push_back(s);
      v.s = s;
    } else if (t == Type::kInteger) {
      const int32_t i = row.ints.at(next_int++);
      v.i = i == kSizeArgument ? static_cast<int32_t>(size) : i;
      if (i == kSizeArgument) a->bytes += static_cast<int64_t>(size);  // bytes made
    } else if (t == Type::kBoolean) {
      v.b = row.flag ? 1 : 0;
    }
    a->values.push_back(v);
  }
  return a;
}

// The method of the row, ready to call; false, with the row skipped, when it cannot be.
bool Ready(benchmark::State &state, const Row &row, ReadyCall *call) {
  std::string error;
  void (*fn)(void) = LoadedPlugin().Find(row.declaration);
  if (fn == nullptr) error = "method not registered";
  if (fn == nullptr || !Prepare(fn, row.declaration, call, &error)) {
    state.SkipWithError(error.c_str());
    return false;
  }
  return true;
}

// The arguments of the row being run, kept across the runs Google Benchmark makes of
// it (and of its null row at the same size) and dropped when another row starts.
Arguments *ArgumentsFor(const Row &row, const Signature &sig, size_t size) {
  static const Row *row_of = nullptr;
  static size_t size_of = 0;
  static std::unique_ptr<Arguments> kept;
  if (row_of != &row || size_of != size) {
    kept.reset();
    kept = MakeArguments(row, sig, size);
    row_of = &row;
    size_of = size;
  }
  return kept.get();
}

// The null functions answer with a result like the method's own for these arguments.
void ModelNullResult(const ReadyCall &call, const Row &row, const Value *args) {
  Value r;
  call.Call(args, &r);
  SetNullResult(r, args, call.sig.params.size(), row.host_converts);
  qxjtest::ReleaseValue(r);
}

void RunRow(benchmark::State &state, const Row *row, bool null) {
  const size_t size = static_cast<size_t>(state.range(0));
  ReadyCall call;
  if (!Ready(state, *row, &call)) return;
  Arguments *args = ArgumentsFor(*row, call.sig, size);
  const Value *values = args->values.data();
  if (null) ModelNullResult(call, *row, values);
  const double t0 = ThreadSeconds();
  if (null) {
    for (auto _ : state) {
      Value r;
      call.CallNull(values, &r);
      benchmark::DoNotOptimize(r);
      qxjtest::ReleaseValue(r);
    }
  } else {
    for (auto _ : state) {
      Value r;
      call.Call(values, &r);
      benchmark::DoNotOptimize(r);
      qxjtest::ReleaseValue(r);
    }
  }
  const double seconds = ThreadSeconds() - t0;
  const double bytes = static_cast<double>(args->bytes) * static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.SetLabel(null ? "null of " + Describe(*row) : Describe(*row));
  state.counters["input_bytes"] = static_cast<double>(args->bytes);
  if (seconds > 0) state.counters["vs_memcpy"] = bytes / seconds / MemcpyRate(size);
}

// Rows whose work does not depend on the size of an input: calls per second. The
// marker detection still gets inputs of each size, to show that it stays constant; the
// number formatters take a round of eight doubles, made before the loop.
void RunPerCall(benchmark::State &state, const Row *row, bool null) {
  ReadyCall call;
  if (!Ready(state, *row, &call)) return;
  const size_t n = call.sig.params.size();
  const double doubles[] = {3.14159, -2.5e-7, 123456789.125, 1e300, 0.1, 42.0, -0.0, 5e-324};
  constexpr size_t kRound = std::size(doubles);
  std::vector<Value> values(kRound * std::max<size_t>(n, 1));
  std::string label;
  if (!call.sig.params.empty() && call.sig.params[0] == Type::kString) {
    Arguments *input = ArgumentsFor(*row, call.sig, static_cast<size_t>(state.range(0)));
    for (size_t k = 0; k < kRound; ++k)
      std::copy(input->values.begin(), input->values.end(), values.begin() + k * n);
    label = Describe(*row);
  } else {
    for (size_t k = 0; k < kRound; ++k) {
      for (size_t p = 0; p < n; ++p) {
        Value &v = values[k * n + p];
        v.type = call.sig.params[p];
        v.d = doubles[k];
        v.i = row->ints.empty() ? static_cast<int32_t>(k) : row->ints[0];
      }
    }
  }
  if (null) {
    ModelNullResult(call, *row, values.data());
    label = label.empty() ? "null" : "null of " + label;
  }
  if (!label.empty()) state.SetLabel(label);
  size_t i = 0;
  if (null) {
    for (auto _ : state) {
      Value r;
      call.CallNull(values.data() + i * n, &r);
      i = (i + 1) % kRound;
      benchmark::DoNotOptimize(r);
      qxjtest::ReleaseValue(r);
    }
  } else {
    for (auto _ : state) {
      Value r;
      call.Call(values.data() + i * n, &r);
      i = (i + 1) % kRound;
      benchmark::DoNotOptimize(r);
      qxjtest::ReleaseValue(r);
    }
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Memcpy(benchmark::State &state) {
  const size_t size = static_cast<size_t>(state.range(0));
  CopyBuffers buffers(size);
  const double t0 = ThreadSeconds();
  for (auto _ : state) {
    std::memcpy(buffers.dst, buffers.src, size);
    benchmark::DoNotOptimize(buffers.dst);
    benchmark::ClobberMemory();
  }
  const double seconds = ThreadSeconds() - t0;
  const double bytes = static_cast<double>(size) * static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["input_bytes"] = static_cast<double>(size);
  if (seconds > 0) state.counters["vs_memcpy"] = bytes / seconds / MemcpyRate(size);
}

}  // namespace

void RegisterMethodBenchmarks() {
  for (size_t size : kSizes) MemcpyRate(size);
  auto *m = benchmark::RegisterBenchmark("memcpy", BM_Memcpy);
  for (size_t size : kSizes) m->Arg(static_cast<int64_t>(size));
  // Each small size's method row is followed by its null row, so that the two run
  // under the same conditions of the machine.
  for (const Row &row : Rows()) {
    auto *run = row.per_call ? RunPerCall : RunRow;
    const std::string null_label = std::string(row.label) + "/null";
    // Number formatting and marker production take no input that could grow.
    const bool sized = !row.per_call || std::strstr(row.declaration, "(s as string") != nullptr;
    if (!sized) {
      benchmark::RegisterBenchmark(row.label, run, &row, false);
      benchmark::RegisterBenchmark(null_label.c_str(), run, &row, true);
      continue;
    }
    for (size_t size : kSmallSizes) {
      benchmark::RegisterBenchmark(row.label, run, &row, false)->Arg(static_cast<int64_t>(size));
      benchmark::RegisterBenchmark(null_label.c_str(), run, &row, true)
          ->Arg(static_cast<int64_t>(size));
    }
    auto *b = benchmark::RegisterBenchmark(row.label, run, &row, false);
    for (size_t size : kLargeSizes) b->Arg(static_cast<int64_t>(size));
  }
}

}  // namespace qxjbench
