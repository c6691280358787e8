// Calling registered methods by their declarations, through the host's own invoker.
#include "tests/support/invoke.h"

#include <cstdio>
#include <cstring>

#include "host/declaration.h"
#include "host/host.h"
#include "host/invoke.h"

namespace qxjtest {
namespace {

// Leaves *t unset for a letter outside the five, so a caller must check the result before reading
// it. TypeCode is the inverse; a new type needs a case in both.
bool TypeOf(char code, Type *t) {
  switch (code) {
    case 's': *t = Type::kString; return true;
    case 'i': *t = Type::kInteger; return true;
    case 'd': *t = Type::kDouble; return true;
    case 'b': *t = Type::kBoolean; return true;
    case 'm': *t = Type::kMemoryBlock; return true;
  }
  return false;
}

}  // namespace

// The signature is built in a local and moved out at the end, so *out is untouched when the text
// does not parse or a result or parameter has a type letter TypeOf does not know.
bool ParseDeclaration(std::string_view d, Signature *out) {
  qxjhost::Declaration decl;
  if (!qxjhost::ParseDeclaration(d, &decl)) return false;
  Signature sig;
  sig.name = decl.name;
  if (!TypeOf(decl.result, &sig.result)) return false;
  for (const qxjhost::Parameter &p : decl.parameters) {
    Type t;
    if (!TypeOf(p.type, &t)) return false;
    sig.params.push_back(t);
  }
  *out = std::move(sig);
  return true;
}

char TypeCode(Type t) {
  switch (t) {
    case Type::kString: return 's';
    case Type::kInteger: return 'i';
    case Type::kDouble: return 'd';
    case Type::kBoolean: return 'b';
    case Type::kMemoryBlock: return 'm';
  }
  return '?';
}

// Result letter, colon, then the parameter letters in order: a string result from a string and an
// integer gives "s:si", and no parameters gives "s:".
std::string SignatureCode(const Signature &sig) {
  std::string code(1, TypeCode(sig.result));
  code += ':';
  for (Type t : sig.params) code += TypeCode(t);
  return code;
}

bool Invoke(void (*fn)(void), const Signature &sig, const std::vector<Value> &a,
            Value *result) {
  if (a.size() != sig.params.size()) return false;
  const std::string signature = SignatureCode(sig);
  std::vector<qxjhost::Value> args;
  for (size_t k = 0; k < a.size(); ++k) {
    qxjhost::Value v;
    // The type comes from the signature, not from a[k].type, so the argument always agrees with
    // the string passed to the host's invoker; the caller must have filled the matching field.
    v.type = TypeCode(sig.params[k]);
    v.s = a[k].s;
    v.m = a[k].m;
    v.i = a[k].i;
    v.d = a[k].d;
    v.b = a[k].b;
    args.push_back(v);
  }
  qxjhost::Value r;
  if (!qxjhost::Invoke(signature, fn, args, &r)) return false;
  *result = Value{sig.result, r.s, r.m, r.i, r.d, r.b};
  return true;
}

void ReleaseValue(const Value &v) {
  if (v.type == Type::kString) qxjhost::Release(v.s);
  if (v.type == Type::kMemoryBlock) qxjhost::ReleaseBlock(v.m);
}

// A null handle gives "nil", while an empty block gives "block:", so the two stay distinct in
// comparisons.
std::string Describe(const Value &v) {
  char buf[64];
  switch (v.type) {
    case Type::kString: {
      if (v.s == nullptr) return "nil";
      std::snprintf(buf, sizeof buf, "0x%X:", qxjhost::Encoding(v.s));
      std::string out = buf;
      for (unsigned char c : qxjhost::Bytes(v.s)) {
        std::snprintf(buf, sizeof buf, "%02X", c);
        out += buf;
      }
      return out;
    }
    case Type::kMemoryBlock: {
      if (v.m == nullptr) return "nil";
      std::string out = "block:";
      for (unsigned char c : qxjhost::BlockBytes(v.m)) {
        std::snprintf(buf, sizeof buf, "%02X", c);
        out += buf;
      }
      return out;
    }
    case Type::kInteger: return std::to_string(v.i);
    case Type::kBoolean: return v.b ? "true" : "false";
    case Type::kDouble: {
      uint64_t bits;
      std::memcpy(&bits, &v.d, 8);
      // The bit pattern separates values that print alike, such as NaNs with different payloads;
      // 1.0 gives "1/3ff0000000000000".
      std::snprintf(buf, sizeof buf, "%.17g/%016llx", v.d, static_cast<unsigned long long>(bits));
      return buf;
    }
  }
  return "?";
}

}  // namespace qxjtest
