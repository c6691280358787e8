// What the host's pieces share: the string and object records, the registry of live
// handles, the per-thread accounting and the call counters. Not for the plugin or tests.
//
// Every live string and object is in the registry; a handle that is not there is dead or
// was never the host's, and any use of it is counted as a bad release instead of being
// followed. In the lean mode (Config::lean) strings skip the registry and their
// reference counts are atomic instead. The registry mutex guards membership and reference counts; the bytes of a
// string never change after creation, so they are read without it.
#ifndef QXJ_HOST_INTERNAL_H_
#define QXJ_HOST_INTERNAL_H_

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "host/host.h"
#include "abi/abi.h"

namespace qxjhost {

// A REALstring points at one of these. The record comes first, so that a plugin can
// read the string in place the way older hosts allow.
struct HostString {
  REALstringRecord record;  // references, storage, reserved, length
  std::atomic<uint32_t> encoding;
  unsigned char *buffer;    // == record.storage; text at buffer + 1, 4 tail bytes after it
  void *allocation;         // what buffer lies in (normally with the text on a 64-byte line)
  size_t mapping = 0;       // non-zero: allocation is a reserved mapping of this size
  // Not kNone: allocation is a guarded block (guard_pages.h) of GuardedSize() bytes.
  Guard guard = Guard::kNone;
  bool registered = false;  // made with the full accounting, so in the registry
};

enum class ObjectKind { kMemoryBlock, kException };

// A REALobject or REALmemoryBlock points at one of these.
struct HostObject {
  int32_t references = 1;  // guarded by the registry mutex
  ObjectKind kind = ObjectKind::kException;
  std::string class_name;
  HostString *message = nullptr;  // the "Message" property, one reference held
  unsigned char *data = nullptr;  // memory blocks: size bytes (at least one allocated)
  int32_t size = 0;
  Guard guard = Guard::kNone;     // not kNone: data is a guarded block of size bytes
  size_t mapping = 0;  // non-zero: data is a reserved mapping of this size
};

std::mutex &RegistryMutex();

// Accounting of the calling thread (see Take()).
struct Counters {
  int64_t strings = 0;
  int64_t string_refs = 0;
  int64_t objects = 0;
  int64_t object_refs = 0;
  int64_t string_data = 0;
  int64_t bad_releases = 0;
};
Counters &ThreadCounters();

// Strings. Make* return nullptr only when memory runs out.
HostString *MakeString(const void *bytes, size_t length, uint32_t encoding);
// The record behind a handle when it is live; otherwise counts a bad release and
// answers nullptr.
HostString *LiveString(REALstring s);
bool LockStringRef(REALstring s);   // false (and a bad release) when not live
void UnlockStringRef(REALstring s);  // frees on the last drop; bad release when not live
inline std::string_view Text(const HostString *h) {
  return std::string_view(reinterpret_cast<const char *>(h->buffer) + 1,
                          static_cast<size_t>(h->record.length));
}
inline REALstring Handle(HostString *h) { return reinterpret_cast<REALstring>(h); }
// The bytes of a guarded string's block: the text and its tail, and with the guard after
// them also the byte before the text (with the guard before it, storage points into the
// guard page and is never read).
inline size_t GuardedSize(size_t length, Guard guard) {
  return length + 4 + (guard == Guard::kAfter ? 1 : 0);
}

// "PluginGetStringData" and "PluginDisposeStringData".
bool FillStringData(REALstring s, uint32_t encoding, REALstringData *out);
void DisposeStringData(REALstringData *rec);

// Objects.
HostObject *MakeObject(ObjectKind kind, std::string class_name);
HostObject *LiveObject(REALobject o);
bool LockObjectRef(REALobject o);
void UnlockObjectRef(REALobject o);
inline REALobject Handle(HostObject *o) { return reinterpret_cast<REALobject>(o); }
// A zero-filled block of `size` bytes (the first `size` bytes of `bytes` when given);
// nullptr for a negative size or when memory runs out.
HostObject *MakeMemoryBlock(const void *bytes, int32_t size);

// Exceptions: the calling thread's pending one.
void SetPendingException(HostObject *o);  // takes over one reference
HostObject *PendingException();

bool KnownEncoding(uint32_t encoding);

// Call counters, by entry-point index.
enum EntryId : int {
  kCallREALGetRBVersion,
  kCallRegisterPluginVersion,
  kCallREALinRuntime,
  kCallPluginRegisterMethod,
  kCallREALBuildString,
  kCallREALSetStringEncoding,
  kCallREALGetStringEncoding,
  kCallREALConvertString,
  kCallREALLockString,
  kCallREALUnlockString,
  kCallREALLockObject,
  kCallREALUnlockObject,
  kCallPluginGetStringData,
  kCallPluginDisposeStringData,
  kCallStringGetCString,
  kCallREALLoadGlobalMethod,
  kCallPluginNewInstance,
  kCallREALSetPropValueString,
  kCallRuntimeRaiseException,
  kCallnewMemoryBlock,
  kCallmemoryBlockGetPtr,
  kCallmemoryBlockGetSize,
  kCallLenB,
  kCallCount
};
void CountCallAlways(EntryId id);
// Counts a call unless the host is lean; inline, so a lean host pays one test for it.
inline void CountCall(EntryId id) {
  if (!config().lean) CountCallAlways(id);
}

// Plugin loading: where "PluginRegisterMethod" and "RegisterPluginVersion" deliver.
void RegisterMethodWithLoadingPlugin(const REALmethodDefinition *def);
void RegisterVersionWithLoadingPlugin(int32_t version);

}  // namespace qxjhost

#endif  // QXJ_HOST_INTERNAL_H_
