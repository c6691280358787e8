// Calling registered methods by their declarations.
#include "tests/support/invoke.h"

#include <cstdio>
#include <cstring>

#include "host/host.h"

namespace qxjtest {
namespace {

char Code(Type t) {
  switch (t) {
    case Type::kString: return 's';
    case Type::kInteger: return 'i';
    case Type::kDouble: return 'd';
    case Type::kBoolean: return 'b';
    case Type::kMemoryBlock: return 'm';
  }
  return '?';
}

bool TypeOf(std::string_view word, Type *t) {
  if (word == "string") *t = Type::kString;
  else if (word == "integer") *t = Type::kInteger;
  else if (word == "double") *t = Type::kDouble;
  else if (word == "boolean") *t = Type::kBoolean;
  else if (word == "memoryblock") *t = Type::kMemoryBlock;
  else return false;
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The type word after " as " in "name as type=default".
bool ParamType(std::string_view param, Type *t) {
  const size_t as = param.find(" as ");
  if (as == std::string_view::npos) return false;
  std::string_view rest = param.substr(as + 4);
  const size_t eq = rest.find('=');
  if (eq != std::string_view::npos) rest = rest.substr(0, eq);
  return TypeOf(Trim(rest), t);
}

}  // namespace

bool ParseDeclaration(std::string_view d, Signature *out) {
  const size_t open = d.find('('), close = d.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open)
    return false;
  Signature sig;
  sig.name = std::string(Trim(d.substr(0, open)));
  std::string_view params = d.substr(open + 1, close - open - 1);
  while (!Trim(params).empty()) {
    const size_t comma = params.find(',');
    Type t;
    if (!ParamType(params.substr(0, comma), &t)) return false;
    sig.params.push_back(t);
    if (comma == std::string_view::npos) break;
    params.remove_prefix(comma + 1);
  }
  std::string_view tail = Trim(d.substr(close + 1));
  if (tail.substr(0, 3) != "as ") return false;
  if (!TypeOf(Trim(tail.substr(3)), &sig.result)) return false;
  *out = std::move(sig);
  return true;
}

bool Invoke(void (*fn)(void), const Signature &sig, const std::vector<Value> &a,
            Value *result) {
  if (a.size() != sig.params.size()) return false;
  std::string shape(1, Code(sig.result));
  shape += ':';
  for (Type t : sig.params) shape += Code(t);
  Value r;
  r.type = sig.result;
  using S = REALstring;
  auto f = [fn](auto *typed) { return reinterpret_cast<decltype(typed)>(fn); };
  if (shape == "m:m") r.m = f((REALmemoryBlock(*)(REALmemoryBlock))nullptr)(a[0].m);
  else if (shape == "s:s") r.s = f((S(*)(S))nullptr)(a[0].s);
  else if (shape == "s:ss") r.s = f((S(*)(S, S))nullptr)(a[0].s, a[1].s);
  else if (shape == "s:sss") r.s = f((S(*)(S, S, S))nullptr)(a[0].s, a[1].s, a[2].s);
  else if (shape == "s:ssss")
    r.s = f((S(*)(S, S, S, S))nullptr)(a[0].s, a[1].s, a[2].s, a[3].s);
  else if (shape == "s:sssss")
    r.s = f((S(*)(S, S, S, S, S))nullptr)(a[0].s, a[1].s, a[2].s, a[3].s, a[4].s);
  else if (shape == "s:ssssss")
    r.s = f((S(*)(S, S, S, S, S, S))nullptr)(a[0].s, a[1].s, a[2].s, a[3].s, a[4].s, a[5].s);
  else if (shape == "s:si") r.s = f((S(*)(S, int32_t))nullptr)(a[0].s, a[1].i);
  else if (shape == "s:siissss")
    r.s = f((S(*)(S, int32_t, int32_t, S, S, S, S))nullptr)(a[0].s, a[1].i, a[2].i, a[3].s,
                                                            a[4].s, a[5].s, a[6].s);
  else if (shape == "s:di") r.s = f((S(*)(double, int32_t))nullptr)(a[0].d, a[1].i);
  else if (shape == "s:d") r.s = f((S(*)(double))nullptr)(a[0].d);
  else if (shape == "s:ib") r.s = f((S(*)(int32_t, unsigned char))nullptr)(a[0].i, a[1].b);
  else if (shape == "s:i") r.s = f((S(*)(int32_t))nullptr)(a[0].i);
  else if (shape == "d:ss") r.d = f((double (*)(S, S))nullptr)(a[0].s, a[1].s);
  else if (shape == "i:ss") r.i = f((int32_t(*)(S, S))nullptr)(a[0].s, a[1].s);
  else if (shape == "i:s") r.i = f((int32_t(*)(S))nullptr)(a[0].s);
  else if (shape == "b:s") r.b = f((unsigned char (*)(S))nullptr)(a[0].s);
  else if (shape == "b:si") r.b = f((unsigned char (*)(S, int32_t))nullptr)(a[0].s, a[1].i);
  else return false;
  *result = r;
  return true;
}

void ReleaseValue(const Value &v) {
  if (v.type == Type::kString) qxjhost::Release(v.s);
  if (v.type == Type::kMemoryBlock) qxjhost::ReleaseBlock(v.m);
}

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
      std::snprintf(buf, sizeof buf, "%.17g/%016llx", v.d, static_cast<unsigned long long>(bits));
      return buf;
    }
  }
  return "?";
}

}  // namespace qxjtest
