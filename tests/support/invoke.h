// Calls any registered method from its declaration: the declaration's types pick the
// C signature, and arguments travel as tagged values. Used by the tests that sweep
// every method (faults, failed allocations, threads) and by the fuzz targets.
#ifndef QXJ_TESTS_SUPPORT_INVOKE_H_
#define QXJ_TESTS_SUPPORT_INVOKE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "abi/abi.h"

namespace qxjtest {

enum class Type { kString, kInteger, kDouble, kBoolean, kMemoryBlock };

struct Signature {
  std::string name;  // "StrQXJ"
  Type result = Type::kString;
  std::vector<Type> params;
};

// Parses "Name(a as string, n as integer=4) as double". False for a form it does not know.
bool ParseDeclaration(std::string_view declaration, Signature *out);

struct Value {
  Type type = Type::kString;
  REALstring s = nullptr;
  REALmemoryBlock m = nullptr;
  int32_t i = 0;
  double d = 0;
  unsigned char b = 0;
};

// The one-letter code of a type (s, i, d, b, m), and a signature's codes as
// "result:params" ("s:si" for a string of a string and an integer).
char TypeCode(Type t);
std::string SignatureCode(const Signature &sig);

// Calls `fn` with `args` (which must match the signature's parameters). The result
// is returned as it came back: the caller owns a string or memory-block result.
// False, with nothing called, for a signature it cannot call.
bool Invoke(void (*fn)(void), const Signature &sig, const std::vector<Value> &args,
            Value *result);

// Releases a string or memory-block result; other values need nothing.
void ReleaseValue(const Value &v);

// A printable form of a result, for comparing results: strings and blocks as
// encoding + hex bytes, numbers exactly.
std::string Describe(const Value &v);

}  // namespace qxjtest

#endif  // QXJ_TESTS_SUPPORT_INVOKE_H_
