// The reference host runtime: a stand-in for the real host that implements every entry
// point the plugin resolves, with real strings, encodings, memory blocks, exceptions and
// reference counts, plus controls and accounting for tests and the qxj command.
//
// All state is process-wide. Controls are meant to be set between calls; strings,
// objects and accounting are safe to use from several threads at once.
#ifndef QXJ_HOST_HOST_H_
#define QXJ_HOST_HOST_H_

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "abi/abi.h"

namespace qxjhost {

// Where the guard mode puts the inaccessible page next to every string, string-data
// copy and memory block the host hands the plugin: right after the last byte it may
// read (a string's 4 tail bytes included), or right before the first. kNone: the
// normal heap blocks.
enum class Guard { kNone, kAfter, kBefore };
// QXJ_HOST_GUARD, read once, at the first call: unset or "" is kNone, "after" and
// "before" the two sides. Any other value ends the process with a message, so that a misspelt
// setting never passes for a guarded run.
Guard GuardFromEnvironment();

// What the host looks like to the plugin. Read at every resolver call and entry-point
// call, so changing it takes effect at once (but a plugin caches the entry points it
// has already found, and reads the version only when it is loaded).
struct Config {
  std::optional<double> version = 2013.03;  // nullopt: no "REALGetRBVersion"
  bool in_runtime = true;                    // what "REALinRuntime" answers
  std::set<std::string> hidden;              // entry points the resolver denies
  bool fail_build_string = false;            // "REALBuildString" answers nil
  bool fail_new_memory_block = false;        // "newMemoryBlock" answers nil
  bool fail_get_string_data = false;         // "PluginGetStringData" answers false
  bool fail_convert_string = false;          // "REALConvertString" answers nil
  std::array<unsigned char, 4> tail = {0, 0, 0, 0};  // bytes after every new text
  // Applies to what is made from then on; each block is freed the way it was made.
  Guard guard = GuardFromEnvironment();
  // Lean: strings and string-data records are neither registered nor counted, and no
  // entry-point call is counted, so that a call costs what a real host's would; strings
  // stay real and their reference counts are still kept. A dead or foreign handle is
  // then followed instead of being caught, and Take(), Imbalance() and CallCount() say
  // nothing. For benchmarks and the qxj command; set it before the first string is
  // made and leave it for the process (tests keep the full accounting).
  bool lean = false;
};

// The current configuration. Reset() restores the defaults above. Inline, because every
// entry point reads it: an out-of-line call per read was a tenth of a short call's host
// time.
inline Config &config() {
  static Config *c = new Config();
  return *c;
}
void Reset();

// The resolver handed to REALPluginMain.
void *Resolve(const char *name);

// --- Strings. A string made here starts with one reference, owned by the caller.
REALstring NewString(std::string_view bytes, uint32_t encoding);
// UTF-8 text converted into `encoding` first (UTF-16/32 in host order, no mark added).
REALstring NewText(std::string_view utf8, uint32_t encoding = kEncodingUTF8);
// A string of `length` zero bytes backed by a reserved, read-only mapping that takes no
// memory until read: for the size limits without allocating gigabytes. Writing to it
// (the host never does) would fault. `head` and `tail`, when given, are the text's
// first and last bytes (only their pages take memory); nil when they do not fit or
// the space cannot be had.
REALstring NewReservedString(int32_t length, uint32_t encoding, std::string_view head = {},
                             std::string_view tail = {});
void Release(REALstring s);  // drops one reference; nil is ignored
std::string Bytes(REALstring s);  // the bytes as stored; "" for nil
int32_t Length(REALstring s);     // their number, without the copy; 0 for nil
uint32_t Encoding(REALstring s);  // 0xFFFF for nil
int32_t References(REALstring s);
// The text as UTF-8, through the converter (RawBytes read as Mac Roman).
std::string ToUTF8(REALstring s);

// --- Conversion between the encodings of the host interface. Unmappable characters
// become "?", malformed input U+FFFD (or "?"). Returns false for an unknown encoding,
// or when the result could not be held in memory.
bool Convert(std::string_view bytes, uint32_t from, uint32_t to, std::string *out);

// --- Memory blocks and objects. A new one has one reference, owned by the caller.
REALmemoryBlock NewMemoryBlock(std::string_view bytes);
// A block of `size` bytes in a reserved mapping, as NewReservedString's text.
REALmemoryBlock NewReservedMemoryBlock(int32_t size, std::string_view head = {},
                                       std::string_view tail = {});
std::string BlockBytes(REALmemoryBlock m);
int32_t BlockSize(REALmemoryBlock m);  // 0 for nil
void ReleaseObject(REALobject o);
inline void ReleaseBlock(REALmemoryBlock m) { ReleaseObject(reinterpret_cast<REALobject>(m)); }

// --- Exceptions raised through "RuntimeRaiseException".
struct RaisedException {
  std::string class_name;
  std::optional<std::string> message;  // nullopt: "Message" was nil or never set
};
// The exception raised on this thread since the last call, if any, and forgets it
// (releasing it).
std::optional<RaisedException> TakeException();

// --- Accounting. Counts exclude a pending exception and what it holds. They are kept
// per thread (what the calling thread's calls created, took and dropped), so that on
// one thread they are the live state, and calls running at once on several threads
// can each check their own balance.
struct Snapshot {
  int64_t strings = 0;         // live strings
  int64_t string_refs = 0;     // sum of their references
  int64_t objects = 0;         // live objects and memory blocks
  int64_t object_refs = 0;
  int64_t string_data = 0;     // "PluginGetStringData" records not yet disposed
  int64_t bad_releases = 0;    // unlocks of dead or unknown handles, bad disposals
};
Snapshot Take();
// Empty when `after` differs from `before` by exactly `new_strings` strings and
// `new_objects` objects with one reference each and nothing else; otherwise a
// description of the imbalance.
std::string Imbalance(const Snapshot &before, const Snapshot &after, int new_strings,
                      int new_objects = 0);

// Entry-point calls made so far, by name; for tests of which calls a path makes.
int64_t CallCount(std::string_view entry_point);

// --- A loaded plugin. Each Load gives a fresh instance with its own state (a private
// copy of the library is opened, or the library itself where no copy can be made and no
// other instance is loaded), and runs REALPluginMain under the current config.
struct Method {
  std::string declaration;
  void (*function)(void);
  uint32_t flags;
};

// How Load opens the library: a private copy for each instance, or the file itself,
// which a process that loads one instance only can use, leaving no copy anywhere.
enum class LibraryUse { kPrivateCopy, kFileItself };

class Plugin {
 public:
  // nullptr and a message in *error when the library cannot be loaded.
  static std::unique_ptr<Plugin> Load(const std::string &path, std::string *error,
                                      LibraryUse use = LibraryUse::kPrivateCopy);
  ~Plugin();
  const std::vector<Method> &methods() const { return methods_; }
  int32_t registered_version() const { return registered_version_; }
  // The function of the method with this exact declaration, or nullptr.
  void (*Find(std::string_view declaration) const)(void);
  template <class F>
  F *Get(std::string_view declaration) const {
    return reinterpret_cast<F *>(Find(declaration));
  }

 private:
  Plugin() = default;
  void *handle_ = nullptr;
  std::string copy_path_;
  std::vector<Method> methods_;
  int32_t registered_version_ = -1;
  friend struct PluginAccess;
};

}  // namespace qxjhost

#endif  // QXJ_HOST_HOST_H_
