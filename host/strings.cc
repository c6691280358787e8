// Host strings: creation, the registry of live handles, reference counts, and the
// records that "PluginGetStringData" fills.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>
#include <unordered_set>

#include "host/guard_pages.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/reserved_pages.h"

namespace qxjhost {
namespace {

// Strings are made with one reference, handed out as opaque handles, and freed when the last
// reference goes. In the normal mode a set of live handles and a map of filled records, both under
// one mutex, decide whether a handle or record is valid; bad ones are counted, not followed. In
// the lean mode handles are taken at their word, counts are atomic, and a record carries its own
// undo information. Each successful FillStringData takes a reference or allocates a copy, which
// DisposeStringData must give back.
std::unordered_set<HostString *> &Strings() {
  static auto *strings = new std::unordered_set<HostString *>();
  return *strings;
}

// The mapping test comes first because reserved strings are recorded by their mapping size alone,
// even when they have a guard page. A guarded block's size is worked out again from record.length,
// so that field must still hold the length used at allocation. The string must already be out of
// the registry.
void FreeString(HostString *h) {
  if (h->mapping != 0) {
    ReleaseZeroPages(h->allocation, h->mapping);
  } else if (h->guard != Guard::kNone) {
    FreeGuarded(static_cast<unsigned char *>(h->allocation),
                GuardedSize(static_cast<size_t>(h->record.length), h->guard), h->guard);
  } else {
    std::free(h->allocation);
  }
  delete h;
}

// Filled string-data records, by data address. A record either points into a string's
// own storage (and holds a reference on that string, so the bytes outlive the caller's
// hold) or owns a copy: malloc'ed, or a guarded block of the copy's length + 4 bytes.
struct RecordEntry {
  HostString *string;  // non-null: in place
  void *copy;          // non-null: owned block
  Guard guard;         // how copy was allocated
  size_t length;       // of the copy's text
};

void FreeCopy(void *copy, size_t length, Guard guard) {
  if (guard != Guard::kNone) FreeGuarded(static_cast<unsigned char *>(copy), length + 4, guard);
  else std::free(copy);
}

// In the lean mode a record's reserved words say what to undo: the string it points
// into, or for an owned copy one of these (never a string's address).
constexpr uintptr_t kLeanMallocCopy = 0;
constexpr uintptr_t kLeanGuardedAfter = 1;
constexpr uintptr_t kLeanGuardedBefore = 2;

// A multimap, because filling the same string twice in place gives the same data address twice,
// and each fill holds its own reference.
std::unordered_multimap<const void *, RecordEntry> &Records() {
  static auto *records = new std::unordered_multimap<const void *, RecordEntry>();
  return *records;
}

}  // namespace

// Allocated once and never destroyed, so strings can still be released while other static objects
// are being torn down at exit.
std::mutex &RegistryMutex() {
  static auto *mutex = new std::mutex();
  return *mutex;
}

// Registers a string whose fields are filled in; false (and nothing registered) when
// the registry cannot take it.
static bool Register(HostString *h) {
  if (config().lean) return true;
  try {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    Strings().insert(h);
  } catch (...) {
    return false;
  }
  h->registered = true;
  Counters &c = ThreadCounters();
  ++c.strings;
  ++c.string_refs;
  return true;
}

// The layout is one leading byte at buffer[0], the text from buffer + 1, then four tail bytes that
// the length does not count. The length limit keeps the value within the record's int32_t.
HostString *MakeString(const void *bytes, size_t length, uint32_t encoding) {
  if (length > 0x7FFFFFFEu) return nullptr;
  auto *h = new (std::nothrow) HostString();
  if (h == nullptr) return nullptr;
  const Guard guard = config().guard;
  if (guard == Guard::kNone) {
    // The text starts on a 64-byte boundary, as a real host's heap would place it: a
    // text at an odd address (malloc + 1) makes every bulk copy into or out of it take
    // the processor's slow misaligned path, which would be measured as the plugin's.
    h->allocation = std::malloc(length + 5 + 64);
    if (h->allocation == nullptr) {
      delete h;
      return nullptr;
    }
    const uintptr_t raw = reinterpret_cast<uintptr_t>(h->allocation);
    // Rounds so that buffer + 1, not buffer, is the aligned address. With raw 0x1010, adding 64
    // gives 0x1050, masking gives 0x1040, and buffer is 0x103F. An already aligned raw moves
    // buffer furthest, by 63 bytes, which the extra 64 in the allocation covers.
    h->buffer = reinterpret_cast<unsigned char *>(((raw + 1 + 63) & ~uintptr_t{63}) - 1);
    h->buffer[0] = 0;
  } else {
    auto *block = AllocateGuarded(GuardedSize(length, guard), guard);
    if (block == nullptr) {
      delete h;
      return nullptr;
    }
    h->allocation = block;
    h->guard = guard;
    // With the guard in front, the text starts at the block's first byte, so buffer[0] lies
    // outside the block and must not be written.
    h->buffer = guard == Guard::kAfter ? block : block - 1;
    if (guard == Guard::kAfter) h->buffer[0] = 0;
  }
  if (length > 0) std::memcpy(h->buffer + 1, bytes, length);
  std::memcpy(h->buffer + 1 + length, config().tail.data(), 4);
  h->record.references = 1;
  h->record.storage = h->buffer;
  h->record.reserved = 0;
  h->record.length = static_cast<int32_t>(length);
  h->encoding.store(encoding, std::memory_order_relaxed);
  if (!Register(h)) {
    FreeString(h);
    return nullptr;
  }
  return h;
}

// In the normal mode the handle is only looked up as an address, so a dead one can be tested
// without reading its memory. The lock is gone on return: the result stays valid only while
// someone holds a reference.
HostString *LiveString(REALstring s) {
  auto *h = reinterpret_cast<HostString *>(s);
  if (config().lean) return h;
  {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    if (Strings().count(h) != 0) return h;
  }
  ++ThreadCounters().bad_releases;
  return nullptr;
}

bool LockStringRef(REALstring s) {
  auto *h = reinterpret_cast<HostString *>(s);
  if (config().lean) {
    std::atomic_ref<int32_t>(h->record.references).fetch_add(1, std::memory_order_relaxed);
    return true;
  }
  {
    // The lookup and the increment share one lock, so another thread cannot drop the last
    // reference between them.
    std::lock_guard<std::mutex> lock(RegistryMutex());
    if (Strings().count(h) != 0) {
      ++h->record.references;
      ++ThreadCounters().string_refs;
      return true;
    }
  }
  ++ThreadCounters().bad_releases;
  return false;
}

void UnlockStringRef(REALstring s) {
  auto *h = reinterpret_cast<HostString *>(s);
  if (config().lean) {
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    // The acquire-release order makes other threads' earlier use of the string visible before it
    // is freed.
    if (std::atomic_ref<int32_t>(h->record.references).fetch_sub(1, std::memory_order_acq_rel) != 1)
      return;
    // One made before the switch is still in the registry.
    if (h->registered) {
      std::lock_guard<std::mutex> lock(RegistryMutex());
      Strings().erase(h);
    }
    FreeString(h);
    return;
  }
  Counters &c = ThreadCounters();
  bool free_it = false;
  {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    auto it = Strings().find(h);
    if (it == Strings().end()) {
      ++c.bad_releases;
      return;
    }
    --c.string_refs;
    if (--h->record.references == 0) {
      Strings().erase(it);
      --c.strings;
      free_it = true;
    }
  }
  // Freed outside the lock; the handle has already left the registry, so no other thread can find
  // it any more.
  if (free_it) FreeString(h);
}

// --- String-data records.

bool FillStringData(REALstring s, uint32_t encoding, REALstringData *out) {
  // A false return leaves *out untouched, since the record is written only after the last step
  // that can fail.
  if (s == nullptr || out == nullptr) return false;
  if (config().fail_get_string_data) return false;
  HostString *h = LiveString(s);
  if (h == nullptr) return false;
  const uint32_t own = h->encoding.load(std::memory_order_relaxed);
  RecordEntry entry{nullptr, nullptr, Guard::kNone, 0};
  const void *data = nullptr;
  size_t length = 0;
  if (encoding == kEncodingRawBytes || encoding == own) {
    // Checked again because LiveString has let go of the lock; this reference keeps the bytes in
    // place until the record is disposed of.
    if (!LockStringRef(s)) return false;
    entry.string = h;
    data = h->buffer + 1;
    length = static_cast<size_t>(h->record.length);
  } else {
    std::string converted;
    if (!Convert(Text(h), own, encoding, &converted) || converted.size() > 0x7FFFFFFEu)
      return false;
    // Remembered with the copy, so that it is freed the way it was allocated even if the
    // configuration changes in between.
    entry.guard = config().guard;
    void *block = entry.guard == Guard::kNone ? std::malloc(converted.size() + 4)
                                              : AllocateGuarded(converted.size() + 4, entry.guard);
    if (block == nullptr) return false;
    std::memcpy(block, converted.data(), converted.size());
    std::memset(static_cast<char *>(block) + converted.size(), 0, 4);
    entry.copy = block;
    entry.length = converted.size();
    data = block;
    length = converted.size();
  }
  if (config().lean) {
    out->data = data;
    out->length = static_cast<int32_t>(length);
    out->encoding = encoding;
    static_assert(sizeof(uintptr_t) <= sizeof(out->reserved));
    uintptr_t undo = reinterpret_cast<uintptr_t>(entry.string);
    if (entry.string == nullptr) {
      undo = entry.guard == Guard::kAfter    ? kLeanGuardedAfter
             : entry.guard == Guard::kBefore ? kLeanGuardedBefore
                                             : kLeanMallocCopy;
    }
    // Both words are cleared first because undo may fill only part of them where pointers are
    // narrower.
    out->reserved[0] = 0;
    out->reserved[1] = 0;
    std::memcpy(out->reserved, &undo, sizeof undo);
    return true;
  }
  try {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    // If the insertion throws, the lock is released before the handler runs, so UnlockStringRef
    // can take the same mutex there.
    Records().emplace(data, entry);
  } catch (...) {
    if (entry.string != nullptr) UnlockStringRef(s);
    if (entry.copy != nullptr) FreeCopy(entry.copy, entry.length, entry.guard);
    return false;
  }
  ++ThreadCounters().string_data;
  out->data = data;
  out->length = static_cast<int32_t>(length);
  out->encoding = encoding;
  out->reserved[0] = 0;
  out->reserved[1] = 0;
  return true;
}

void DisposeStringData(REALstringData *rec) {
  Counters &c = ThreadCounters();
  // A successful disposal clears data, so disposing of the same record twice ends here and is
  // counted.
  if (rec == nullptr || rec->data == nullptr) {
    ++c.bad_releases;
    return;
  }
  RecordEntry entry{nullptr, nullptr, Guard::kNone, 0};
  if (config().lean) {
    uintptr_t undo = 0;
    std::memcpy(&undo, rec->reserved, sizeof undo);
    void *copy = const_cast<void *>(rec->data);
    // The guarded block's size comes from this field, so the caller must not change the record's
    // length before disposing of it.
    const size_t length = static_cast<size_t>(rec->length);
    if (undo == kLeanMallocCopy) std::free(copy);
    else if (undo == kLeanGuardedAfter) FreeCopy(copy, length, Guard::kAfter);
    else if (undo == kLeanGuardedBefore) FreeCopy(copy, length, Guard::kBefore);
    else UnlockStringRef(Handle(reinterpret_cast<HostString *>(undo)));
    rec->data = nullptr;
    rec->length = 0;
    return;
  }
  {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    // When several entries share an address, any one will do: they all hold a reference on the
    // same string.
    auto it = Records().find(rec->data);
    if (it == Records().end()) {
      ++c.bad_releases;
      return;
    }
    entry = it->second;
    Records().erase(it);
  }
  --c.string_data;
  // Done after the lock is dropped, because UnlockStringRef takes the same non-recursive mutex and
  // would deadlock.
  if (entry.string != nullptr) UnlockStringRef(Handle(entry.string));
  if (entry.copy != nullptr) FreeCopy(entry.copy, entry.length, entry.guard);
  rec->data = nullptr;
  rec->length = 0;
}

// --- The test-facing API.

REALstring NewString(std::string_view bytes, uint32_t encoding) {
  return Handle(MakeString(bytes.data(), bytes.size(), encoding));
}

// Builds a string of any length while writing just its two ends. The tail is written last and wins
// where they overlap: length 4 with head "abc" and tail "xyz" gives "axyz".
REALstring NewReservedString(int32_t length, uint32_t encoding, std::string_view head,
                             std::string_view tail) {
  if (length < 0 || head.size() > static_cast<size_t>(length) ||
      tail.size() > static_cast<size_t>(length))
    return nullptr;
  auto *h = new (std::nothrow) HostString();
  if (h == nullptr) return nullptr;
  const Guard guard = config().guard;
  size_t size = static_cast<size_t>(length) + 1 + 4;
  // Guarded, the mapping takes whole pages and one more, made inaccessible, and the
  // text is placed against it.
  const size_t page = PageSize();
  const size_t used = guard == Guard::kNone ? size : GuardedSize(static_cast<size_t>(length), guard);
  // Rounds up to whole pages: with 4096-byte pages, 4096 bytes need one page and 4097 need two.
  const size_t pages = (used + page - 1) / page;
  if (guard != Guard::kNone) size = (pages + 1) * page;
  auto *p = static_cast<unsigned char *>(ReserveZeroPages(size));
  if (p == nullptr) {
    delete h;
    return nullptr;
  }
  unsigned char *guard_page = guard == Guard::kAfter ? p + pages * page : p;
  // For a guard after the text, the used bytes end exactly at the guard page: with used 5005 and
  // 4096-byte pages, buffer is p + 8192 - 5005 = p + 3187. For a guard before it, buffer is the
  // guard page's last byte, so the text begins on the first accessible one.
  unsigned char *buffer = guard == Guard::kNone    ? p
                          : guard == Guard::kAfter ? guard_page - used
                                                   : p + page - 1;
  const size_t text = static_cast<size_t>(buffer - p) + 1;
  if ((guard != Guard::kNone && !ForbidPages(guard_page, page)) ||
      !WriteIntoZeroPages(p, text, head.data(), head.size()) ||
      !WriteIntoZeroPages(p, text + static_cast<size_t>(length) - tail.size(), tail.data(),
                          tail.size())) {
    ReleaseZeroPages(p, size);
    delete h;
    return nullptr;
  }
  h->allocation = p;
  // Never zero here, which is what makes FreeString release the pages instead of calling free.
  h->mapping = size;
  h->buffer = buffer;
  h->record.references = 1;
  h->record.storage = h->buffer;
  h->record.reserved = 0;
  h->record.length = length;
  h->encoding.store(encoding, std::memory_order_relaxed);
  if (!Register(h)) {
    FreeString(h);
    return nullptr;
  }
  return Handle(h);
}

REALstring NewText(std::string_view utf8, uint32_t encoding) {
  std::string converted;
  if (!Convert(utf8, kEncodingUTF8, encoding, &converted)) return nullptr;
  return NewString(converted, encoding);
}

// Null is ignored and, unlike a dead handle, not counted as a bad release.
void Release(REALstring s) {
  if (s != nullptr) UnlockStringRef(s);
}

std::string Bytes(REALstring s) {
  if (s == nullptr) return std::string();
  HostString *h = LiveString(s);
  return h != nullptr ? std::string(Text(h)) : std::string();
}

int32_t Length(REALstring s) {
  if (s == nullptr) return 0;
  HostString *h = LiveString(s);
  return h != nullptr ? h->record.length : 0;
}

uint32_t Encoding(REALstring s) {
  if (s == nullptr) return kEncodingRawBytes;
  HostString *h = LiveString(s);
  return h != nullptr ? h->encoding.load(std::memory_order_relaxed) : kEncodingRawBytes;
}

// Looks in the registry directly instead of through LiveString, so asking about a dead handle
// gives 0 without counting a bad release. The count is read under the lock that guards its plain
// increments.
int32_t References(REALstring s) {
  if (s == nullptr) return 0;
  auto *h = reinterpret_cast<HostString *>(s);
  if (config().lean) return std::atomic_ref<int32_t>(h->record.references).load();
  std::lock_guard<std::mutex> lock(RegistryMutex());
  return Strings().count(h) != 0 ? h->record.references : 0;
}

std::string ToUTF8(REALstring s) {
  if (s == nullptr) return std::string();
  HostString *h = LiveString(s);
  if (h == nullptr) return std::string();
  std::string out;
  const uint32_t enc = h->encoding.load(std::memory_order_relaxed);
  // If the conversion fails, the stored bytes are returned unchanged, so the result is not certain
  // to be valid UTF-8.
  if (!Convert(Text(h), enc, kEncodingUTF8, &out)) out.assign(Text(h));
  return out;
}

}  // namespace qxjhost
