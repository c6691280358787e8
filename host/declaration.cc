// Declaration parsing for the command-line host.
#include "host/declaration.h"

#include <cctype>

namespace qxjhost {
namespace {

// Parses the text of a method declaration into its name, typed parameters and result type, and
// builds from them a short key for the C signature. ParseDeclaration cuts the text at the
// parentheses, hands each comma-separated piece to ParseParameter, then reads what follows the
// closing parenthesis as the result. Both turn type words into letters through TypeCode, whose 0
// makes the parse fail. The output is filled as parsing goes, so it is meaningful only after a
// true answer.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// "x as integer=46" -> name x, type integer, default 46.
bool ParseParameter(std::string_view text, Parameter *out) {
  text = Trim(text);
  std::string_view type_part;
  const size_t eq = text.find('=');
  // The default is cut off before the search for " as ", so "s as string=x as y" keeps "x as y" as
  // its default and still has type string.
  if (eq != std::string_view::npos) {
    out->default_value = std::string(Trim(text.substr(eq + 1)));
    text = Trim(text.substr(0, eq));
  }
  // The last " as " separates the name from the type.
  size_t as = std::string_view::npos;
  // There is no break, so the last match wins: "as as string" gives the name "as". The bound keeps
  // text[i + 3] in range.
  for (size_t i = 0; i + 4 <= text.size(); ++i)
    if (std::isspace(static_cast<unsigned char>(text[i])) &&
        EqualsIgnoreCase(text.substr(i + 1, 2), "as") &&
        std::isspace(static_cast<unsigned char>(text[i + 3])))
      as = i;
  if (as == std::string_view::npos) return false;
  out->name = std::string(Trim(text.substr(0, as)));
  type_part = Trim(text.substr(as + 4));
  out->type = TypeCode(type_part);
  return out->type != 0 && !out->name.empty();
}

}  // namespace

char TypeCode(std::string_view type) {
  if (EqualsIgnoreCase(type, "string")) return 's';
  if (EqualsIgnoreCase(type, "integer")) return 'i';
  if (EqualsIgnoreCase(type, "double")) return 'd';
  if (EqualsIgnoreCase(type, "boolean")) return 'b';
  if (EqualsIgnoreCase(type, "memoryblock")) return 'm';
  return 0;
}

size_t Declaration::Required() const {
  size_t n = 0;
  while (n < parameters.size() && !parameters[n].default_value.has_value()) ++n;
  return n;
}

// Names and defaults do not enter the key: (a as string, n as integer=46) as string gives "s:si",
// and no parameters with no result gives "v:".
std::string Declaration::Signature() const {
  std::string key(1, result != 0 ? result : 'v');
  key += ':';
  for (const Parameter &p : parameters) key += p.type;
  return key;
}

bool ParseDeclaration(std::string_view text, Declaration *out) {
  *out = Declaration();
  const size_t open = text.find('(');
  // Searching from the right keeps a ")" inside a default value within the parameter list.
  const size_t close = text.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open)
    return false;
  out->name = std::string(Trim(text.substr(0, open)));
  if (out->name.empty()) return false;
  std::string_view params = Trim(text.substr(open + 1, close - open - 1));
  while (!params.empty()) {
    const size_t comma = params.find(',');
    Parameter p;
    if (!ParseParameter(params.substr(0, comma), &p)) return false;
    out->parameters.push_back(std::move(p));
    if (comma == std::string_view::npos) break;
    params = params.substr(comma + 1);
  }
  std::string_view rest = Trim(text.substr(close + 1));
  if (rest.empty()) return true;
  if (rest.size() < 3 || !EqualsIgnoreCase(rest.substr(0, 2), "as") ||
      !std::isspace(static_cast<unsigned char>(rest[2])))
    return false;
  out->result = TypeCode(Trim(rest.substr(3)));
  return out->result != 0;
}

}  // namespace qxjhost
