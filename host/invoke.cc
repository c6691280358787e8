// Type-correct calls through a table of signatures: each entry casts the function to
// one exact C type and unpacks the arguments into it.
#include "host/invoke.h"

#include <cstring>
#include <utility>

namespace qxjhost {
namespace {

// Turns a signature string such as "s:ss" into a real C call. Invoke looks the string up in
// kEntries and goes through the entry's pointer to Call, which makes the argument indexes, and on
// to CallWith, which casts the function and stores the result. Slot ties a type letter to its C
// type and to the Value field that carries it, so an entry's template letters decide both the cast
// and the fields used.
template <char C> struct Slot;
template <> struct Slot<'s'> {
  using type = REALstring;
  static type Get(const Value &v) { return v.s; }
  static void Put(Value *v, type x) { v->s = x; }
};
template <> struct Slot<'m'> {
  using type = REALmemoryBlock;
  static type Get(const Value &v) { return v.m; }
  static void Put(Value *v, type x) { v->m = x; }
};
template <> struct Slot<'i'> {
  using type = int32_t;
  static type Get(const Value &v) { return v.i; }
  static void Put(Value *v, type x) { v->i = x; }
};
template <> struct Slot<'d'> {
  using type = double;
  static type Get(const Value &v) { return v.d; }
  static void Put(Value *v, type x) { v->d = x; }
};
template <> struct Slot<'b'> {
  using type = unsigned char;
  static type Get(const Value &v) { return v.b; }
  static void Put(Value *v, type x) { v->b = x; }
};

template <char R, char... P, size_t... I>
void CallWith(void (*fn)(void), const std::vector<Value> &args, Value *result,
              std::index_sequence<I...>) {
  using F = typename Slot<R>::type (*)(typename Slot<P>::type...);
  // Calling through a pointer type that differs from the function's own is undefined, so the
  // letters must describe fn exactly; void (*)(void) is just a carrier.
  F f = reinterpret_cast<F>(fn);
  result->type = R;
  Slot<R>::Put(result, f(Slot<P>::Get(args[I])...));
}

template <char R, char... P>
void Call(void (*fn)(void), const std::vector<Value> &args, Value *result) {
  CallWith<R, P...>(fn, args, result, std::make_index_sequence<sizeof...(P)>());
}

struct Entry {
  // Must spell the same letters as the template arguments of call; nothing else ties the two
  // together.
  const char *signature;
  void (*call)(void (*)(void), const std::vector<Value> &, Value *);
};

// Every signature among the registered declarations, plus the one-argument forms of
// each result type.
const Entry kEntries[] = {
    {"m:m", &Call<'m', 'm'>},
    {"s:s", &Call<'s', 's'>},
    {"i:s", &Call<'i', 's'>},
    {"b:s", &Call<'b', 's'>},
    {"d:s", &Call<'d', 's'>},
    {"m:s", &Call<'m', 's'>},
    {"s:m", &Call<'s', 'm'>},
    {"s:d", &Call<'s', 'd'>},
    {"s:i", &Call<'s', 'i'>},
    {"s:b", &Call<'s', 'b'>},
    {"s:ss", &Call<'s', 's', 's'>},
    {"i:ss", &Call<'i', 's', 's'>},
    {"d:ss", &Call<'d', 's', 's'>},
    {"b:ss", &Call<'b', 's', 's'>},
    {"s:si", &Call<'s', 's', 'i'>},
    {"i:si", &Call<'i', 's', 'i'>},
    {"b:si", &Call<'b', 's', 'i'>},
    {"s:di", &Call<'s', 'd', 'i'>},
    {"s:ib", &Call<'s', 'i', 'b'>},
    {"s:sss", &Call<'s', 's', 's', 's'>},
    {"s:ssss", &Call<'s', 's', 's', 's', 's'>},
    {"s:sssss", &Call<'s', 's', 's', 's', 's', 's'>},
    {"s:ssssss", &Call<'s', 's', 's', 's', 's', 's', 's'>},
    {"s:siissss", &Call<'s', 's', 'i', 'i', 's', 's', 's', 's'>},
};

}  // namespace

bool Invoke(const std::string &signature, void (*fn)(void), const std::vector<Value> &args,
            Value *result) {
  for (const Entry &e : kEntries) {
    if (signature != e.signature) continue;
    const char *colon = std::strchr(e.signature, ':');
    // The letters after the colon are the parameters, so "s:si" needs two arguments. CallWith
    // indexes args without a check and relies on this one; on a mismatch fn is not called.
    if (std::strlen(colon + 1) != args.size()) return false;
    e.call(fn, args, result);
    return true;
  }
  return false;
}

}  // namespace qxjhost
