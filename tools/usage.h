// The text of `qxj --help`.
#ifndef QXJ_TOOLS_USAGE_H_
#define QXJ_TOOLS_USAGE_H_

namespace qxjtool {

extern const char kUsage[];

}  // namespace qxjtool

#endif  // QXJ_TOOLS_USAGE_H_
