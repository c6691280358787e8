// Section lookup in the embedded manual text (generated from docs/METHODS.md).
#include "tools/manual.h"

#include "tools/manual_text.h"

namespace qxjtool {

// Cuts sections out of the embedded text by searching for their heading lines, with no index kept
// between calls. ManualDeclarations yields the exact strings that ManualSection and ManualPurpose
// take, and ManualPurpose works on the section that ManualSection returns, so an unknown
// declaration ends as an empty string in both.
std::string ManualSection(std::string_view declaration) {
  const std::string_view text(kManualText, kManualTextSize);
  const std::string heading = "## `" + std::string(declaration) + "`\n";
  size_t start = text.find(heading);
  // A match inside a line, such as the tail of a ### heading, is passed over.
  while (start != std::string_view::npos && start > 0 && text[start - 1] != '\n')
    start = text.find(heading, start + 1);
  if (start == std::string_view::npos) return std::string();
  size_t end = text.find("\n## ", start);
  end = end == std::string_view::npos ? text.size() : end + 1;
  std::string section(text.substr(start, end - start));
  while (section.size() >= 2 && section[section.size() - 1] == '\n' &&
         section[section.size() - 2] == '\n')
    section.pop_back();
  return section;
}

std::vector<std::string> ManualDeclarations() {
  const std::string_view text(kManualText, kManualTextSize);
  std::vector<std::string> found;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    // For the line ## `F()` of 8 characters, substr(4, 3) leaves F().
    if (line.size() > 5 && line.substr(0, 4) == "## `" && line.back() == '`')
      found.emplace_back(line.substr(4, line.size() - 5));
    at = end + 1;
  }
  return found;
}

std::string ManualPurpose(std::string_view declaration) {
  const std::string section = ManualSection(declaration);
  // The heading, a blank line, then the purpose paragraph.
  size_t start = section.find("\n\n");
  if (start == std::string::npos) return std::string();
  start += 2;
  size_t end = section.find("\n\n", start);
  // A purpose that closes the section runs to its end; the final newline becomes a space and is
  // dropped below.
  if (end == std::string::npos) end = section.size();
  std::string purpose = section.substr(start, end - start);
  for (char &c : purpose)
    if (c == '\n') c = ' ';
  while (!purpose.empty() && purpose.back() == ' ') purpose.pop_back();
  return purpose;
}

}  // namespace qxjtool
