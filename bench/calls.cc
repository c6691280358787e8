// Calls of registered methods through a table of exact C signatures, and the null
// functions of the same signatures.
#include "bench/calls.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <utility>

#include "host/host.h"

namespace qxjbench {
namespace {

using qxjtest::Type;
using qxjtest::Value;

// Maps one letter of a signature code to its C type and to the Value member that carries it. The
// primary template has no body, so a letter without a specialization fails to compile. Get reads
// its member without looking at the type tag, so the arguments must already match the signature;
// Put sets tag and member together.
template <char C> struct Slot;
template <> struct Slot<'s'> {
  using type = REALstring;
  static type Get(const Value &v) { return v.s; }
  static void Put(Value *v, type x) { v->type = Type::kString; v->s = x; }
};
template <> struct Slot<'m'> {
  using type = REALmemoryBlock;
  static type Get(const Value &v) { return v.m; }
  static void Put(Value *v, type x) { v->type = Type::kMemoryBlock; v->m = x; }
};
template <> struct Slot<'i'> {
  using type = int32_t;
  static type Get(const Value &v) { return v.i; }
  static void Put(Value *v, type x) { v->type = Type::kInteger; v->i = x; }
};
template <> struct Slot<'d'> {
  using type = double;
  static type Get(const Value &v) { return v.d; }
  static void Put(Value *v, type x) { v->type = Type::kDouble; v->d = x; }
};
template <> struct Slot<'b'> {
  using type = unsigned char;
  static type Get(const Value &v) { return v.b; }
  static void Put(Value *v, type x) { v->type = Type::kBoolean; v->b = x; }
};

template <char R, char... P, size_t... I>
void CallWith(void (*fn)(void), const Value *args, Value *result, std::index_sequence<I...>) {
  using F = typename Slot<R>::type (*)(typename Slot<P>::type...);
  Slot<R>::Put(result, reinterpret_cast<F>(fn)(Slot<P>::Get(args[I])...));
}

// Has the plain CallerFn type whatever the letters, so its address fits the table. `args` must
// hold at least as many values as there are parameter letters.
template <char R, char... P>
void Caller(void (*fn)(void), const Value *args, Value *result) {
  CallWith<R, P...>(fn, args, result, std::make_index_sequence<sizeof...(P)>());
}

// The host entry points the null functions call, found once as the plugin finds them.
struct Entries {
  PluginGetStringDataFn get = nullptr;
  PluginDisposeStringDataFn dispose = nullptr;
  REALBuildStringFn build = nullptr;
  REALSetStringEncodingFn set_encoding = nullptr;
  newMemoryBlockFn new_block = nullptr;
  memoryBlockGetPtrFn block_ptr = nullptr;
  memoryBlockGetSizeFn block_size = nullptr;
  REALLockStringFn lock = nullptr;
  REALConvertStringFn convert = nullptr;
  // FindEntries uses this both to see that the work is done and to accept a new set. The null
  // functions call these pointers unchecked.
  bool complete() const {
    return get && dispose && build && set_encoding && new_block && block_ptr && block_size &&
           lock && convert;
  }
};

// Assigned only as a whole from a complete set, so the pointers are either all null or all usable.
Entries g_entries;

// The result the null functions hand back, set by SetNullResult.
struct NullResult {
  Type type = Type::kInteger;  // of the model; anything else than a string or block: nil
  bool nil = true;
  std::string bytes;
  uint32_t encoding = 0;
  int alias = -1;  // the position of the argument the method handed back, if it did
  bool convert = false;  // the result is the host's conversion of the first argument
};

// Shared by all null functions and kept until the next SetNullResult, so that must run for the
// right method before its null calls are timed.
NullResult g_result;

// What reading an argument costs at the least: a view of a string's bytes, the size
// and address of a block. Numbers need nothing.
void Take(REALstring s, REALstringData *views, int *n) {
  // Only a view that was obtained advances the count. A null string or a failed get leaves its
  // slot for the next argument, so the views to dispose are exactly the first *n.
  if (s != nullptr && g_entries.get(s, kEncodingRawBytes, &views[*n])) {
    benchmark::DoNotOptimize(views[*n].data);
    ++*n;
  }
}
// A block yields no view, so the count stays as it is and nothing needs disposing afterwards.
void Take(REALmemoryBlock m, REALstringData *, int *) {
  if (m == nullptr) return;
  int32_t size = g_entries.block_size(m);
  void *p = g_entries.block_ptr(m);
  benchmark::DoNotOptimize(size);
  benchmark::DoNotOptimize(p);
}
void Take(int32_t, REALstringData *, int *) {}
void Take(double, REALstringData *, int *) {}
void Take(unsigned char, REALstringData *, int *) {}

template <class T> T Result();
template <> REALstring Result<REALstring>() {
  if (g_result.nil || g_result.type != Type::kString) return nullptr;
  REALstring s = g_entries.build(g_result.bytes.data(), static_cast<int32_t>(g_result.bytes.size()));
  // The build call takes only bytes and a length, so the encoding label has to be set separately.
  if (s != nullptr) g_entries.set_encoding(s, g_result.encoding);
  return s;
}
template <> REALmemoryBlock Result<REALmemoryBlock>() {
  if (g_result.nil || g_result.type != Type::kMemoryBlock) return nullptr;
  const int32_t size = static_cast<int32_t>(g_result.bytes.size());
  REALmemoryBlock m = g_entries.new_block(size);
  if (m != nullptr && size > 0) std::memcpy(g_entries.block_ptr(m), g_result.bytes.data(), g_result.bytes.size());
  return m;
}
template <> int32_t Result<int32_t>() { return 0; }
template <> double Result<double>() { return 0; }
template <> unsigned char Result<unsigned char>() { return 0; }

// These overloads let Null lay out all its arguments as one REALstring array. Other types give
// nullptr as a placeholder, which keeps array index and argument position equal.
REALstring AsString(REALstring s) { return s; }
REALstring AsString(REALmemoryBlock) { return nullptr; }
REALstring AsString(int32_t) { return nullptr; }
REALstring AsString(double) { return nullptr; }
REALstring AsString(unsigned char) { return nullptr; }

template <char R, char... P>
typename Slot<R>::type Null(typename Slot<P>::type... args) {
  if constexpr (R == 's') {
    // A method may hand back an argument it need not change: a new reference to it,
    // and no view or copy at all.
    if (g_result.alias >= 0) {
      // For "s:si" this holds the string and a nullptr, so alias 0 picks the string. The index is
      // not checked: it must come from a SetNullResult call for this same signature.
      REALstring by_position[] = {AsString(args)...};
      REALstring s = by_position[g_result.alias];
      // The caller releases the result like any other; without the extra reference that release
      // would use up the one held by the argument's owner.
      g_entries.lock(s);
      return s;
    }
    if (g_result.convert) {
      REALstring by_position[] = {AsString(args)...};
      return g_entries.convert(by_position[0], g_result.encoding);
    }
  }
  // The extra element keeps the array length above zero for a signature without parameters.
  REALstringData views[sizeof...(P) + 1];
  int n = 0;
  (Take(args, views, &n), ...);
  // The result is built while the views are still held; they are dropped just after.
  typename Slot<R>::type r = Result<typename Slot<R>::type>();
  for (int k = 0; k < n; ++k) g_entries.dispose(&views[k]);
  return r;
}

struct Entry {
  const char *code;
  CallerFn caller;
  void (*null_fn)(void);
};

// Prepare matches by text alone, so `code` must spell the same letters as the template arguments.
// The null function's type is erased here for storage, and CallWith casts it back to the same type
// before calling.
template <char R, char... P>
Entry Make(const char *code) {
  return Entry{code, &Caller<R, P...>, reinterpret_cast<void (*)(void)>(&Null<R, P...>)};
}

// Every signature among the registered declarations.
const Entry kEntries[] = {
    Make<'m', 'm'>("m:m"),
    Make<'s', 's'>("s:s"),
    Make<'i', 's'>("i:s"),
    Make<'b', 's'>("b:s"),
    Make<'d', 's'>("d:s"),
    Make<'m', 's'>("m:s"),
    Make<'s', 'm'>("s:m"),
    Make<'s', 'd'>("s:d"),
    Make<'s', 'i'>("s:i"),
    Make<'s', 'b'>("s:b"),
    Make<'s', 's', 's'>("s:ss"),
    Make<'i', 's', 's'>("i:ss"),
    Make<'d', 's', 's'>("d:ss"),
    Make<'b', 's', 's'>("b:ss"),
    Make<'s', 's', 'i'>("s:si"),
    Make<'i', 's', 'i'>("i:si"),
    Make<'b', 's', 'i'>("b:si"),
    Make<'s', 'd', 'i'>("s:di"),
    Make<'s', 'i', 'b'>("s:ib"),
    Make<'s', 's', 's', 's'>("s:sss"),
    Make<'s', 's', 's', 's', 's'>("s:ssss"),
    Make<'s', 's', 's', 's', 's', 's'>("s:sssss"),
    Make<'s', 's', 's', 's', 's', 's', 's'>("s:ssssss"),
    Make<'s', 's', 'i', 'i', 's', 's', 's', 's'>("s:siissss"),
};

// Resolves into a local set and commits it only when complete, so after a failure a later call
// starts over. After a success it returns at once.
bool FindEntries(std::string *error) {
  if (g_entries.complete()) return true;
  Entries e;
  e.get = reinterpret_cast<PluginGetStringDataFn>(qxjhost::Resolve("PluginGetStringData"));
  e.dispose =
      reinterpret_cast<PluginDisposeStringDataFn>(qxjhost::Resolve("PluginDisposeStringData"));
  e.build = reinterpret_cast<REALBuildStringFn>(qxjhost::Resolve("REALBuildString"));
  e.set_encoding =
      reinterpret_cast<REALSetStringEncodingFn>(qxjhost::Resolve("REALSetStringEncoding"));
  e.new_block = reinterpret_cast<newMemoryBlockFn>(qxjhost::Resolve("newMemoryBlock"));
  e.block_ptr = reinterpret_cast<memoryBlockGetPtrFn>(qxjhost::Resolve("memoryBlockGetPtr"));
  e.block_size = reinterpret_cast<memoryBlockGetSizeFn>(qxjhost::Resolve("memoryBlockGetSize"));
  e.lock = reinterpret_cast<REALLockStringFn>(qxjhost::Resolve("REALLockString"));
  e.convert = reinterpret_cast<REALConvertStringFn>(qxjhost::Resolve("REALConvertString"));
  if (!e.complete()) {
    *error = "the host lacks an entry point the null call needs";
    return false;
  }
  g_entries = e;
  return true;
}

}  // namespace

// Writes *out only on a match, so a failed call leaves it untouched.
bool Prepare(void (*fn)(void), const char *declaration, ReadyCall *out, std::string *error) {
  if (!FindEntries(error)) return false;
  qxjtest::Signature sig;
  if (!qxjtest::ParseDeclaration(declaration, &sig)) {
    *error = "declaration not understood";
    return false;
  }
  // Result letter, colon, parameter letters: two strings giving an integer make "i:ss".
  const std::string code = qxjtest::SignatureCode(sig);
  for (const Entry &e : kEntries) {
    if (code != e.code) continue;
    out->fn = fn;
    out->null_fn = e.null_fn;
    out->caller = e.caller;
    out->sig = std::move(sig);
    return true;
  }
  *error = "no caller for the signature " + code;
  return false;
}

// Starts from a fresh NullResult so that no alias or conversion survives from the previous method.
// The bytes are copied into g_result, so the caller may release the model right afterwards.
void SetNullResult(const Value &model, const Value *args, size_t n, bool host_converts) {
  g_result = NullResult{};
  g_result.type = model.type;
  g_result.convert = host_converts && model.type == Type::kString && n > 0 &&
                     args[0].type == Type::kString;
  // Compares handles, not contents: an equal but newly built string is no alias. If one string is
  // passed twice, the later position wins, which names the same string.
  for (size_t k = 0; k < n; ++k)
    if (model.type == Type::kString && model.s != nullptr && args[k].type == Type::kString &&
        args[k].s == model.s)
      g_result.alias = static_cast<int>(k);
  // Neither case builds from stored bytes, so none are copied. If both hold, Null tests the alias
  // first.
  if (g_result.alias >= 0 || g_result.convert) {
    g_result.nil = false;
    if (model.s != nullptr) g_result.encoding = qxjhost::Encoding(model.s);
  } else if (model.type == Type::kString && model.s != nullptr) {
    g_result.nil = false;
    g_result.bytes = qxjhost::Bytes(model.s);
    g_result.encoding = qxjhost::Encoding(model.s);
  } else if (model.type == Type::kMemoryBlock && model.m != nullptr) {
    g_result.nil = false;
    g_result.bytes = qxjhost::BlockBytes(model.m);
  }
}

// The entries must be found first because Null calls them unchecked. With a double result the
// alias and conversion branches are compiled out, so this function takes two views, drops them and
// returns 0 whatever SetNullResult last stored.
MetricFn *NullMetric(std::string *error) {
  return FindEntries(error) ? &Null<'d', 's', 's'> : nullptr;
}

}  // namespace qxjbench
