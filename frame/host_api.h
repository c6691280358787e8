// The plugin's only way into the host: entry points looked up by name through the
// resolver and cached on first success. A null answer is not cached, so a missing
// entry point is asked for again at the next use. Methods run on any host thread, so
// the cache is a table of relaxed atomics: a racing lookup stores the same address.
//
// Each accessor below returns the entry point, or nullptr when the host lacks it.
// The Unlock/Lock helpers skip the call when the entry point is missing.
#ifndef QXJ_FRAME_HOST_API_H_
#define QXJ_FRAME_HOST_API_H_

#include "abi/abi.h"

namespace qxj {

// Set once by REALPluginMain, before any method runs.
void SetResolver(REALResolver resolver);
void SetHostVersion(double version);
// The host version, 0.0 when the host could not tell.
double HostVersion();

// Asks the resolver directly, without the cache (for entry points used once).
void *ResolveUncached(const char *name);

// Forgets every cached entry point; for tests that swap the host under the plugin.
void ResetHostCacheForTesting();

namespace host {

#define QXJ_HOST_ENTRY_POINTS(X) \
  X(REALGetRBVersion)            \
  X(REALinRuntime)               \
  X(PluginRegisterMethod)        \
  X(REALBuildString)             \
  X(REALSetStringEncoding)       \
  X(REALGetStringEncoding)       \
  X(REALConvertString)           \
  X(REALLockString)              \
  X(REALUnlockString)            \
  X(REALLockObject)              \
  X(REALUnlockObject)            \
  X(PluginGetStringData)         \
  X(PluginDisposeStringData)     \
  X(StringGetCString)            \
  X(REALLoadGlobalMethod)        \
  X(PluginNewInstance)           \
  X(REALSetPropValueString)      \
  X(RuntimeRaiseException)       \
  X(newMemoryBlock)              \
  X(memoryBlockGetPtr)           \
  X(memoryBlockGetSize)

#define QXJ_DECLARE_ENTRY(name) name##Fn name();
QXJ_HOST_ENTRY_POINTS(QXJ_DECLARE_ENTRY)
#undef QXJ_DECLARE_ENTRY

// The host's "LenB( s as string ) as integer", from "REALLoadGlobalMethod", cached
// like an entry point.
LenBFn LenB();

// Reference helpers; each skips its call when the host lacks the entry point.
void UnlockString(REALstring s);
void UnlockObject(REALobject o);
// Encoding of s, or `fallback` when the host lacks "REALGetStringEncoding".
uint32_t GetStringEncoding(REALstring s, uint32_t fallback);

}  // namespace host
}  // namespace qxj

#endif  // QXJ_FRAME_HOST_API_H_
