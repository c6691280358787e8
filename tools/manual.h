// The method manual, docs/METHODS.md, compiled into qxj: one section per registered
// declaration, headed "## `DECLARATION`", its first paragraph the method's purpose.
#ifndef QXJ_TOOLS_MANUAL_H_
#define QXJ_TOOLS_MANUAL_H_

#include <string>
#include <string_view>
#include <vector>

namespace qxjtool {

// The section of this exact declaration, heading to the last line before the next
// heading (trailing blank lines dropped); empty when the manual has none.
std::string ManualSection(std::string_view declaration);
// Every declaration the manual has a section for, in its order.
std::vector<std::string> ManualDeclarations();
// The section's first paragraph after the declaration line, joined into one line.
std::string ManualPurpose(std::string_view declaration);

}  // namespace qxjtool

#endif  // QXJ_TOOLS_MANUAL_H_
