// Finding a registered method by the name a user typed: case does not matter, the
// overload is chosen by the number of arguments, and a name that matches nothing
// comes back with the nearest registered names.
#ifndef QXJ_TOOLS_METHOD_LOOKUP_H_
#define QXJ_TOOLS_METHOD_LOOKUP_H_

#include <string>
#include <string_view>
#include <vector>

#include "host/declaration.h"
#include "host/host.h"

namespace qxjtool {

bool SameName(std::string_view a, std::string_view b);

// The registered methods whose name is `name` in any case, in registration order.
std::vector<const qxjhost::Method *> Overloads(const qxjhost::Plugin &plugin,
                                               std::string_view name);

// The overload of `name` for `count` arguments: an exact parameter count first, then
// one whose trailing defaults make up the difference. nullptr and a one-line reason
// in *error when there is none; decl->name is then the registered spelling, if any.
const qxjhost::Method *Pick(const qxjhost::Plugin &plugin, std::string_view name,
                            size_t count, qxjhost::Declaration *decl, std::string *error);

// Each registered name once, in registration order.
std::vector<std::string> MethodNames(const qxjhost::Plugin &plugin);

// "unknown method X; did you mean A or B? (see qxj list)", choosing among `names`
// (which may repeat a name; none is suggested twice).
std::string UnknownMethod(const std::vector<std::string> &names, std::string_view name);

}  // namespace qxjtool

#endif  // QXJ_TOOLS_METHOD_LOOKUP_H_
