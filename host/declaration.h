// A registered declaration taken apart: "Name(a as string, n as integer=46) as string"
// gives the name, the parameters with their types and defaults, and the result type.
// Types are one letter each: s string, i integer, d double, b boolean, m memoryblock.
// Parse answers false for text that is not a declaration or names another type.
#ifndef QXJ_HOST_DECLARATION_H_
#define QXJ_HOST_DECLARATION_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qxjhost {

struct Parameter {
  std::string name;
  char type;                           // s i d b m
  std::optional<std::string> default_value;
};

struct Declaration {
  std::string name;
  std::vector<Parameter> parameters;
  char result = 0;  // s i d b m, or 0 for none
  // The parameters without a default value, counted from the front up to the first
  // one that has one.
  size_t Required() const;
  // "s:ss" style key of the C signature.
  std::string Signature() const;
};

bool ParseDeclaration(std::string_view text, Declaration *out);
// The type letter of a host type name ("string" -> 's'), 0 when unknown.
char TypeCode(std::string_view type);

}  // namespace qxjhost

#endif  // QXJ_HOST_DECLARATION_H_
