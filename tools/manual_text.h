// The bytes of docs/METHODS.md, defined by a source the build generates from it.
#ifndef QXJ_TOOLS_MANUAL_TEXT_H_
#define QXJ_TOOLS_MANUAL_TEXT_H_

#include <cstddef>

namespace qxjtool {

extern const char kManualText[];
extern const size_t kManualTextSize;

}  // namespace qxjtool

#endif  // QXJ_TOOLS_MANUAL_TEXT_H_
