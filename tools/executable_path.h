// Where the running qxj is, so that an installed or unpacked qxj finds the library
// installed or unpacked with it. The only platform-specific part of finding a plugin.
#ifndef QXJ_TOOLS_EXECUTABLE_PATH_H_
#define QXJ_TOOLS_EXECUTABLE_PATH_H_

#include <string>

namespace qxjtool {

// The folder holding the running executable, in UTF-8 with a trailing separator; ""
// when the system cannot tell.
std::string ExecutableFolder();

}  // namespace qxjtool

#endif  // QXJ_TOOLS_EXECUTABLE_PATH_H_
