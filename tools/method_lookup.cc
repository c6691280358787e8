// Name matching and overload choice for the command line.
#include "tools/method_lookup.h"

#include <algorithm>
#include <set>

namespace qxjtool {
namespace {

// Resolves a typed name and an argument count to one registered method, or builds the message that
// says why there is none. Names are parsed out of the declaration text on each lookup, and only
// ASCII letters are folded when they are compared. Pick goes through the result of Overloads in
// registration order; if no overload fits, it reports the accepted counts, or hands over to
// UnknownMethod, which ranks names by edit distance.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A declaration that does not parse yields an empty name.
std::string NameOf(const qxjhost::Method &m) {
  qxjhost::Declaration d;
  return qxjhost::ParseDeclaration(m.declaration, &d) ? d.name : std::string();
}

// Edit distance between the lower-case forms; names are short, so the plain table does.
size_t Distance(std::string_view a, std::string_view b) {
  // One row stands in for the whole table: after round i, row[j] is the distance from the first i
  // characters of a to the first j of b.
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      // The old value is saved before it is overwritten, because the next column needs it as its
      // diagonal.
      const size_t up = row[j];
      const size_t cost = Lower(a[i - 1]) == Lower(b[j - 1]) ? 0 : 1;
      // The three choices are dropping a character of a, inserting one of b, or matching or
      // replacing. For "trm" and "trim" the last cell takes diagonal 1 plus cost 0, giving 1.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + cost});
      diagonal = up;
    }
  }
  return row[b.size()];
}

// "1", "1 or 2", "2 to 6": the argument counts a set of overloads accepts.
std::string Counts(const std::set<size_t> &counts) {
  // The set must not be empty, since both ends are dereferenced.
  const size_t lo = *counts.begin(), hi = *counts.rbegin();
  // A sorted set without gaps spans exactly its size: 2 to 6 gives 6 - 2 + 1 = 5 entries. The set
  // 1, 3, 4 has a gap and becomes "1, 3 or 4".
  if (counts.size() > 2 && hi - lo + 1 == counts.size())
    return std::to_string(lo) + " to " + std::to_string(hi);
  std::string text;
  size_t k = 0;
  for (size_t c : counts) {
    if (k > 0) text += k + 1 == counts.size() ? " or " : ", ";
    text += std::to_string(c);
    ++k;
  }
  return text;
}

}  // namespace

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

std::vector<const qxjhost::Method *> Overloads(const qxjhost::Plugin &plugin,
                                               std::string_view name) {
  std::vector<const qxjhost::Method *> found;
  // The addresses are of elements of plugin.methods(), so they are good only while that list stays
  // in place.
  for (const qxjhost::Method &m : plugin.methods())
    if (SameName(NameOf(m), name)) found.push_back(&m);
  return found;
}

const qxjhost::Method *Pick(const qxjhost::Plugin &plugin, std::string_view name,
                            size_t count, qxjhost::Declaration *decl, std::string *error) {
  const qxjhost::Method *fallback = nullptr;
  qxjhost::Declaration fallback_decl;
  std::set<size_t> counts;
  std::string spelling;
  for (const qxjhost::Method *m : Overloads(plugin, name)) {
    qxjhost::Declaration d;
    if (!qxjhost::ParseDeclaration(m->declaration, &d)) continue;
    spelling = d.name;
    // An exact count wins at once, even over a fallback registered earlier.
    if (d.parameters.size() == count) {
      *decl = d;
      return m;
    }
    // Only the first overload that fits through its defaults is kept, so registration order
    // decides between several.
    if (fallback == nullptr && d.Required() <= count && count <= d.parameters.size()) {
      fallback = m;
      fallback_decl = d;
    }
    // Two required parameters out of four add 2, 3 and 4.
    for (size_t c = d.Required(); c <= d.parameters.size(); ++c) counts.insert(c);
  }
  if (fallback != nullptr) {
    *decl = fallback_decl;
    return fallback;
  }
  // An empty spelling means that no overload of this name was parsed.
  if (spelling.empty()) {
    *error = UnknownMethod(MethodNames(plugin), name);
  } else {
    decl->name = spelling;  // the method is known, only its argument count is wrong
    const bool one = counts.size() == 1 && *counts.begin() == 1;
    *error = spelling + " takes " + Counts(counts) + (one ? " argument" : " arguments") +
             ", not " + std::to_string(count);
  }
  return nullptr;
}

std::vector<std::string> MethodNames(const qxjhost::Plugin &plugin) {
  std::vector<std::string> names;
  for (const qxjhost::Method &m : plugin.methods()) {
    const std::string n = NameOf(m);
    // This comparison is exact, so spellings that differ only in case are both listed.
    if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
  }
  return names;
}

std::string UnknownMethod(const std::vector<std::string> &names, std::string_view name) {
  // The closest names within a third of the typed length (at least 2 edits); failing
  // those, every name that contains the typed word.
  const size_t limit = std::max<size_t>(2, name.size() / 3);
  size_t best = limit + 1;
  std::vector<std::string> nearest;
  // Overloads repeat a name; each is suggested once.
  std::vector<std::string> unique;
  for (const std::string &n : names)
    if (std::find(unique.begin(), unique.end(), n) == unique.end()) unique.push_back(n);
  for (const std::string &n : unique) {
    const size_t d = Distance(name, n);
    // A closer name discards the earlier ones and ties are kept: distances 3, 2, 2 leave the
    // second and third names.
    if (d < best) {
      best = d;
      nearest.clear();
    }
    if (d == best) nearest.push_back(n);
  }
  // One or two letters would be contained in too many names to be a useful hint.
  if (nearest.empty() && name.size() >= 3) {
    std::string lower_name;
    for (char c : name) lower_name += Lower(c);
    for (const std::string &n : unique) {
      std::string lower;
      for (char c : n) lower += Lower(c);
      if (lower.find(lower_name) != std::string::npos) nearest.push_back(n);
    }
  }
  std::string text = "unknown method " + std::string(name);
  // More than five candidates are left out altogether, not cut to five.
  if (!nearest.empty() && nearest.size() <= 5) {
    text += "; did you mean ";
    for (size_t k = 0; k < nearest.size(); ++k) {
      if (k > 0) text += k + 1 == nearest.size() ? " or " : ", ";
      text += nearest[k];
    }
    text += "?";
  }
  return text + " (see qxj list)";
}

}  // namespace qxjtool
