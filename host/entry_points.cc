// The entry points the resolver hands to the plugin, and the resolver itself. Each entry
// point counts its calls, checks its handles against the registry, and never throws.
#include <cstring>
#include <type_traits>

#include "host/host.h"
#include "host/internal.h"

namespace qxjhost {
namespace {

// Gives a plugin its host functions by name and lets the current configuration shape their
// answers. The plugin asks Resolve for a name and casts the untyped address it gets to the agreed
// signature; LenB is instead reached through REALLoadGlobalMethod. Strings and objects travel as
// opaque handles, which the live lookups turn back into host records. A string or object created
// here comes back with one reference that the caller must drop. The failure switches are read
// inside the calls, so they also affect addresses the plugin already holds.
double EpGetRBVersion() {
  CountCall(kCallREALGetRBVersion);
  return config().version.value_or(0.0);
}

void EpRegisterPluginVersion(int32_t version) {
  CountCall(kCallRegisterPluginVersion);
  RegisterVersionWithLoadingPlugin(version);
}

unsigned char EpInRuntime() {
  CountCall(kCallREALinRuntime);
  return config().in_runtime ? 1 : 0;
}

void EpRegisterMethod(REALmethodDefinition *def) {
  CountCall(kCallPluginRegisterMethod);
  if (def != nullptr) RegisterMethodWithLoadingPlugin(def);
}

REALstring EpBuildString(const void *bytes, int32_t length) {
  CountCall(kCallREALBuildString);
  // A null pointer with length 0 is valid and gives an empty string. A negative length has to be
  // refused before the cast to size_t, which would turn -1 into an enormous size.
  if (config().fail_build_string || length < 0 || (bytes == nullptr && length > 0))
    return nullptr;
  // A built string holds bytes, not text, until the caller tags it.
  return Handle(MakeString(bytes, static_cast<size_t>(length), kEncodingRawBytes));
}

void EpSetStringEncoding(REALstring s, uint32_t encoding) {
  CountCall(kCallREALSetStringEncoding);
  if (s == nullptr) return;
  // Only the tag changes; the bytes stay as they are. It is atomic because another thread may read
  // it without the registry mutex.
  if (HostString *h = LiveString(s)) h->encoding.store(encoding, std::memory_order_relaxed);
}

uint32_t EpGetStringEncoding(REALstring s) {
  CountCall(kCallREALGetStringEncoding);
  if (s == nullptr) return kEncodingRawBytes;
  HostString *h = LiveString(s);
  return h != nullptr ? h->encoding.load(std::memory_order_relaxed) : kEncodingRawBytes;
}

REALstring EpConvertString(REALstring s, uint32_t encoding) {
  CountCall(kCallREALConvertString);
  if (s == nullptr || config().fail_convert_string) return nullptr;
  HostString *h = LiveString(s);
  if (h == nullptr) return nullptr;
  std::string out;
  // The source encoding is the string's current tag, so a string from EpBuildString is converted
  // as raw bytes unless the caller has tagged it first. The input keeps its references, and the
  // result is a separate string.
  if (!Convert(Text(h), h->encoding.load(std::memory_order_relaxed), encoding, &out))
    return nullptr;
  return Handle(MakeString(out.data(), out.size(), encoding));
}

void EpLockString(REALstring s) {
  CountCall(kCallREALLockString);
  // The result is dropped because the signature has no way to report it; a dead handle shows up
  // only in the bad-release count.
  if (s != nullptr) LockStringRef(s);
}

void EpUnlockString(REALstring s) {
  CountCall(kCallREALUnlockString);
  if (s != nullptr) UnlockStringRef(s);
}

void EpLockObject(REALobject o) {
  CountCall(kCallREALLockObject);
  if (o != nullptr) LockObjectRef(o);
}

void EpUnlockObject(REALobject o) {
  CountCall(kCallREALUnlockObject);
  if (o != nullptr) UnlockObjectRef(o);
}

unsigned char EpGetStringData(REALstring s, uint32_t encoding, REALstringData *out) {
  CountCall(kCallPluginGetStringData);
  return FillStringData(s, encoding, out) ? 1 : 0;
}

void EpDisposeStringData(REALstringData *rec) {
  CountCall(kCallPluginDisposeStringData);
  DisposeStringData(rec);
}

const char *EpStringGetCString(REALstring s) {
  CountCall(kCallStringGetCString);
  if (s == nullptr) return nullptr;
  HostString *h = LiveString(s);
  // The pointer is borrowed and lasts only as long as the string. What follows the text comes from
  // Config::tail, so it ends in a zero byte under the default but not under every configuration.
  // Text may also contain zero bytes, in which case only EpLenB gives the true length.
  return h != nullptr ? reinterpret_cast<const char *>(h->buffer + 1) : nullptr;
}

int32_t EpLenB(REALstring s) {
  CountCall(kCallLenB);
  if (s == nullptr) return 0;
  HostString *h = LiveString(s);
  return h != nullptr ? h->record.length : 0;
}

void *EpLoadGlobalMethod(const char *module, const char *declaration) {
  CountCall(kCallREALLoadGlobalMethod);
  // The declaration must match to the character, spaces included, and the module must be null;
  // anything else answers null.
  if (module == nullptr && declaration != nullptr &&
      std::strcmp(declaration, "LenB( s as string ) as integer") == 0)
    return reinterpret_cast<void *>(&EpLenB);
  return nullptr;
}

REALobject EpNewInstance(const char *class_name) {
  CountCall(kCallPluginNewInstance);
  if (class_name == nullptr) return nullptr;
  // The comparison is case-sensitive, and any other class name answers nil without creating an
  // object.
  if (std::strcmp(class_name, "RuntimeException") != 0 &&
      std::strcmp(class_name, "OutOfMemoryException") != 0)
    return nullptr;
  return Handle(MakeObject(ObjectKind::kException, class_name));
}

void EpSetPropValueString(REALobject o, const char *property, REALstring value) {
  CountCall(kCallREALSetPropValueString);
  if (o == nullptr || property == nullptr) return;
  HostObject *obj = LiveObject(o);
  if (obj == nullptr || obj->kind != ObjectKind::kException ||
      std::strcmp(property, "Message") != 0)
    return;
  HostString *h = nullptr;
  if (value != nullptr) {
    // The new message is locked before the old one is released. If both are the same string and
    // the object holds its last reference, releasing first would free it while it is still needed.
    // A dead value returns here and leaves the old message in place; a nil value clears it.
    if (!LockStringRef(value)) return;
    h = reinterpret_cast<HostString *>(value);
  }
  HostString *old = obj->message;
  obj->message = h;
  if (old != nullptr) UnlockStringRef(Handle(old));
}

void EpRaiseException(REALobject o) {
  CountCall(kCallRuntimeRaiseException);
  // The reference taken here passes to the pending slot. The caller's own reference, such as the
  // one from EpNewInstance, is untouched and still has to be dropped by the caller.
  if (o == nullptr || !LockObjectRef(o)) return;
  SetPendingException(reinterpret_cast<HostObject *>(o));
}

REALmemoryBlock EpNewMemoryBlock(int32_t size) {
  CountCall(kCallnewMemoryBlock);
  // Size 0 is accepted and makes a real, empty block. With no source bytes given, the contents
  // start as zeros.
  if (size < 0 || config().fail_new_memory_block) return nullptr;
  return reinterpret_cast<REALmemoryBlock>(MakeMemoryBlock(nullptr, size));
}

// Memory blocks and exceptions share one record type, so a live handle is not enough: the kind
// check stops an exception from being read as a block. Nil returns before the lookup and so is not
// counted as a bad release.
HostObject *LiveBlock(REALmemoryBlock m) {
  if (m == nullptr) return nullptr;
  HostObject *o = LiveObject(reinterpret_cast<REALobject>(m));
  return o != nullptr && o->kind == ObjectKind::kMemoryBlock ? o : nullptr;
}

void *EpMemoryBlockGetPtr(REALmemoryBlock m) {
  CountCall(kCallmemoryBlockGetPtr);
  HostObject *o = LiveBlock(m);
  return o != nullptr ? o->data : nullptr;
}

int32_t EpMemoryBlockGetSize(REALmemoryBlock m) {
  CountCall(kCallmemoryBlockGetSize);
  HostObject *o = LiveBlock(m);
  // 0 means either an empty block or an unusable handle; EpMemoryBlockGetPtr tells them apart, as
  // it answers null only for the latter.
  return o != nullptr ? o->size : 0;
}

struct Entry {
  const char *name;
  void *address;
};

// The cast erases the function's type, so a wrong signature in the table would still compile; the
// assertions below are what catch it. A new entry point needs a row here and an assertion there.
#define QXJ_ENTRY(name, fn) {name, reinterpret_cast<void *>(&fn)}
const Entry kEntries[] = {
    QXJ_ENTRY("REALGetRBVersion", EpGetRBVersion),
    QXJ_ENTRY("RegisterPluginVersion", EpRegisterPluginVersion),
    QXJ_ENTRY("REALinRuntime", EpInRuntime),
    QXJ_ENTRY("PluginRegisterMethod", EpRegisterMethod),
    QXJ_ENTRY("REALBuildString", EpBuildString),
    QXJ_ENTRY("REALSetStringEncoding", EpSetStringEncoding),
    QXJ_ENTRY("REALGetStringEncoding", EpGetStringEncoding),
    QXJ_ENTRY("REALConvertString", EpConvertString),
    QXJ_ENTRY("REALLockString", EpLockString),
    QXJ_ENTRY("REALUnlockString", EpUnlockString),
    QXJ_ENTRY("REALLockObject", EpLockObject),
    QXJ_ENTRY("REALUnlockObject", EpUnlockObject),
    QXJ_ENTRY("PluginGetStringData", EpGetStringData),
    QXJ_ENTRY("PluginDisposeStringData", EpDisposeStringData),
    QXJ_ENTRY("StringGetCString", EpStringGetCString),
    QXJ_ENTRY("REALLoadGlobalMethod", EpLoadGlobalMethod),
    QXJ_ENTRY("PluginNewInstance", EpNewInstance),
    QXJ_ENTRY("REALSetPropValueString", EpSetPropValueString),
    QXJ_ENTRY("RuntimeRaiseException", EpRaiseException),
    QXJ_ENTRY("newMemoryBlock", EpNewMemoryBlock),
    QXJ_ENTRY("memoryBlockGetPtr", EpMemoryBlockGetPtr),
    QXJ_ENTRY("memoryBlockGetSize", EpMemoryBlockGetSize),
};
#undef QXJ_ENTRY

// Type checks: each entry point has exactly the signature the plugin casts it to.
static_assert(std::is_same_v<decltype(&EpGetRBVersion), REALGetRBVersionFn>);
static_assert(std::is_same_v<decltype(&EpRegisterPluginVersion), RegisterPluginVersionFn>);
static_assert(std::is_same_v<decltype(&EpInRuntime), REALinRuntimeFn>);
static_assert(std::is_same_v<decltype(&EpRegisterMethod), PluginRegisterMethodFn>);
static_assert(std::is_same_v<decltype(&EpBuildString), REALBuildStringFn>);
static_assert(std::is_same_v<decltype(&EpSetStringEncoding), REALSetStringEncodingFn>);
static_assert(std::is_same_v<decltype(&EpGetStringEncoding), REALGetStringEncodingFn>);
static_assert(std::is_same_v<decltype(&EpConvertString), REALConvertStringFn>);
static_assert(std::is_same_v<decltype(&EpLockString), REALLockStringFn>);
static_assert(std::is_same_v<decltype(&EpUnlockString), REALUnlockStringFn>);
static_assert(std::is_same_v<decltype(&EpLockObject), REALLockObjectFn>);
static_assert(std::is_same_v<decltype(&EpUnlockObject), REALUnlockObjectFn>);
static_assert(std::is_same_v<decltype(&EpGetStringData), PluginGetStringDataFn>);
static_assert(std::is_same_v<decltype(&EpDisposeStringData), PluginDisposeStringDataFn>);
static_assert(std::is_same_v<decltype(&EpStringGetCString), StringGetCStringFn>);
static_assert(std::is_same_v<decltype(&EpLoadGlobalMethod), REALLoadGlobalMethodFn>);
// EpLenB has no row in the table, but EpLoadGlobalMethod also returns it as an untyped address, so
// it needs the same check.
static_assert(std::is_same_v<decltype(&EpLenB), LenBFn>);
static_assert(std::is_same_v<decltype(&EpNewInstance), PluginNewInstanceFn>);
static_assert(std::is_same_v<decltype(&EpSetPropValueString), REALSetPropValueStringFn>);
static_assert(std::is_same_v<decltype(&EpRaiseException), RuntimeRaiseExceptionFn>);
static_assert(std::is_same_v<decltype(&EpNewMemoryBlock), newMemoryBlockFn>);
static_assert(std::is_same_v<decltype(&EpMemoryBlockGetPtr), memoryBlockGetPtrFn>);
static_assert(std::is_same_v<decltype(&EpMemoryBlockGetSize), memoryBlockGetSizeFn>);

}  // namespace

void *Resolve(const char *name) {
  if (name == nullptr) return nullptr;
  const Config &c = config();
  try {
    // The lookup builds a std::string from the name, which can throw when memory runs out. The
    // exception must not cross into the plugin, so the name is then reported as not found.
    if (c.hidden.count(name) != 0) return nullptr;
  } catch (...) {
    return nullptr;
  }
  // Without a version the entry point itself is absent, which a plugin can tell apart from a host
  // that answers 0.
  if (!c.version.has_value() && std::strcmp(name, "REALGetRBVersion") == 0) return nullptr;
  for (const Entry &e : kEntries)
    if (std::strcmp(e.name, name) == 0) return e.address;
  return nullptr;
}

}  // namespace qxjhost
