// Host objects: memory blocks and exception instances, their reference counts, and the
// pending exception of each thread.
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_set>

#include "host/guard_pages.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/reserved_pages.h"

namespace qxjhost {
namespace {

// The set is never deleted, so a PendingSlot destroyed at thread or process exit can still look
// its object up. Callers hold RegistryMutex() while they use it.
std::unordered_set<HostObject *> &Objects() {
  static auto *objects = new std::unordered_set<HostObject *>();
  return *objects;
}

// Runs once the object is out of Objects(), so no lookup can reach it. The data goes back the way
// it was obtained: guarded pages, a reserved mapping, or the heap, where a null pointer is
// harmless.
void FreeObject(HostObject *o) {
  if (o->message != nullptr) UnlockStringRef(Handle(o->message));
  if (o->guard != Guard::kNone) FreeGuarded(o->data, static_cast<size_t>(o->size), o->guard);
  else if (o->mapping != 0) ReleaseZeroPages(o->data, o->mapping);
  else std::free(o->data);
  delete o;
}

// Each thread sees the exceptions its own calls raise, so that calls running at once
// on several threads do not take each other's. A thread that ends with one pending
// releases it.
struct PendingSlot {
  HostObject *object = nullptr;
  ~PendingSlot() {
    if (object != nullptr) UnlockObjectRef(Handle(object));
  }
};
thread_local PendingSlot t_pending;

}  // namespace

// The new object counts as one reference, which the caller owns. On failure nothing stays
// registered, and data meant for the object still belongs to the caller.
HostObject *MakeObject(ObjectKind kind, std::string class_name) {
  HostObject *o = nullptr;
  try {
    o = new HostObject();
    o->kind = kind;
    o->class_name = std::move(class_name);
    std::lock_guard<std::mutex> lock(RegistryMutex());
    Objects().insert(o);
  } catch (...) {
    delete o;
    return nullptr;
  }
  Counters &c = ThreadCounters();
  ++c.objects;
  ++c.object_refs;
  return o;
}

// The handle is only compared as an address until it is found, so a stale one is not dereferenced.
// The lock is gone on return: the caller needs a reference of its own to keep the object alive.
HostObject *LiveObject(REALobject handle) {
  auto *o = reinterpret_cast<HostObject *>(handle);
  {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    if (Objects().count(o) != 0) return o;
  }
  ++ThreadCounters().bad_releases;
  return nullptr;
}

bool LockObjectRef(REALobject handle) {
  auto *o = reinterpret_cast<HostObject *>(handle);
  {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    if (Objects().count(o) != 0) {
      // Raised under the same lock as the lookup, so another thread cannot drop the last reference
      // in between.
      ++o->references;
      ++ThreadCounters().object_refs;
      return true;
    }
  }
  ++ThreadCounters().bad_releases;
  return false;
}

void UnlockObjectRef(REALobject handle) {
  auto *o = reinterpret_cast<HostObject *>(handle);
  Counters &c = ThreadCounters();
  bool free_it = false;
  {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    auto it = Objects().find(o);
    if (it == Objects().end()) {
      ++c.bad_releases;
      return;
    }
    --c.object_refs;
    if (--o->references == 0) {
      // Erased before the lock is released, so no thread can take a new reference to an object
      // about to be freed.
      Objects().erase(it);
      --c.objects;
      free_it = true;
    }
  }
  if (free_it) FreeObject(o);
}

// Takes over the caller's reference and releases that of the exception it replaces; nullptr just
// clears the slot.
void SetPendingException(HostObject *o) {
  HostObject *old = t_pending.object;
  t_pending.object = o;
  if (old != nullptr) UnlockObjectRef(Handle(old));
}

// The reference stays with the slot, so the pointer is borrowed.
HostObject *PendingException() { return t_pending.object; }

std::optional<RaisedException> TakeException() {
  HostObject *o = t_pending.object;
  if (o == nullptr) return std::nullopt;
  t_pending.object = nullptr;
  RaisedException e;
  // Name and message are copied out first, because the unlock below may free the object.
  e.class_name = o->class_name;
  if (o->message != nullptr) e.message = ToUTF8(Handle(o->message));
  UnlockObjectRef(Handle(o));
  return e;
}

// --- Memory blocks.

HostObject *MakeMemoryBlock(const void *bytes, int32_t size) {
  if (size < 0) return nullptr;
  // Read once and stored in the object, so that the block is freed in the mode it was allocated
  // in.
  const Guard guard = config().guard;
  const size_t n = static_cast<size_t>(size);
  unsigned char *data = nullptr;
  if (guard == Guard::kNone) {
    // At least one byte, so that even an empty block has an address.
    data = static_cast<unsigned char *>(std::calloc(size > 0 ? n : 1, 1));
  } else {
    // An empty guarded block has the address of the guard page itself (after) or of the
    // first byte past it (before).
    data = AllocateGuarded(n, guard);
    // With this, both branches give zeroed bytes, which is what a caller passing null `bytes`
    // gets.
    if (data != nullptr && n > 0) std::memset(data, 0, n);
  }
  if (data == nullptr) return nullptr;
  if (bytes != nullptr && size > 0) std::memcpy(data, bytes, n);
  HostObject *o = MakeObject(ObjectKind::kMemoryBlock, "MemoryBlock");
  if (o == nullptr) {
    if (guard != Guard::kNone) FreeGuarded(data, n, guard);
    else std::free(data);
    return nullptr;
  }
  o->data = data;
  o->size = size;
  o->guard = guard;
  return o;
}

REALmemoryBlock NewMemoryBlock(std::string_view bytes) {
  // 0x7FFFFFFF is the largest int32_t; one byte more would turn negative in the cast below.
  if (bytes.size() > 0x7FFFFFFFu) return nullptr;
  return reinterpret_cast<REALmemoryBlock>(
      MakeMemoryBlock(bytes.data(), static_cast<int32_t>(bytes.size())));
}

REALmemoryBlock NewReservedMemoryBlock(int32_t size, std::string_view head,
                                       std::string_view tail) {
  if (size <= 0 || head.size() > static_cast<size_t>(size) ||
      tail.size() > static_cast<size_t>(size))
    return nullptr;
  const size_t mapping = static_cast<size_t>(size);
  void *p = ReserveZeroPages(mapping);
  if (p == nullptr) return nullptr;
  // Head and tail may overlap, and the tail wins: with size 10 and 6 bytes each, the tail starts
  // at offset 4 and overwrites the head's last two bytes.
  if (!WriteIntoZeroPages(p, 0, head.data(), head.size()) ||
      !WriteIntoZeroPages(p, mapping - tail.size(), tail.data(), tail.size())) {
    ReleaseZeroPages(p, mapping);
    return nullptr;
  }
  HostObject *o = MakeObject(ObjectKind::kMemoryBlock, "MemoryBlock");
  if (o == nullptr) {
    ReleaseZeroPages(p, mapping);
    return nullptr;
  }
  o->data = static_cast<unsigned char *>(p);
  o->size = size;
  // A nonzero mapping is what sends FreeObject to ReleaseZeroPages instead of free().
  o->mapping = mapping;
  return reinterpret_cast<REALmemoryBlock>(o);
}

// Returns a copy that outlives the block. Null, unknown handles and objects of another kind all
// give an empty string, but an unknown one also counts as a bad release.
std::string BlockBytes(REALmemoryBlock m) {
  if (m == nullptr) return std::string();
  HostObject *o = LiveObject(reinterpret_cast<REALobject>(m));
  if (o == nullptr || o->kind != ObjectKind::kMemoryBlock) return std::string();
  return std::string(reinterpret_cast<const char *>(o->data), static_cast<size_t>(o->size));
}

int32_t BlockSize(REALmemoryBlock m) {
  if (m == nullptr) return 0;
  HostObject *o = LiveObject(reinterpret_cast<REALobject>(m));
  return o != nullptr && o->kind == ObjectKind::kMemoryBlock ? o->size : 0;
}

void ReleaseObject(REALobject o) {
  // Null is filtered here because UnlockObjectRef would count it as a bad release.
  if (o != nullptr) UnlockObjectRef(o);
}

}  // namespace qxjhost
