// The registered global methods: one record per declaration, in the order the host
// registers them. The records are constant and live as long as the plugin.
#ifndef QXJ_PLUGIN_METHOD_TABLE_H_
#define QXJ_PLUGIN_METHOD_TABLE_H_

#include "abi/abi.h"

namespace qxj {

constexpr int kGlobalMethodCount = 47;
extern const REALmethodDefinition globalMethods[kGlobalMethodCount];

}  // namespace qxj

#endif  // QXJ_PLUGIN_METHOD_TABLE_H_
