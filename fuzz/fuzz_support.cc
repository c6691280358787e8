// Plugin instances, argument decoding and balance-checked calls for the fuzz targets.
#include "fuzz/fuzz_support.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "tests/models/hex_model.h"

namespace qxjfuzz {

// ReadString picks a label with the low three bits of a header byte, so there must be exactly
// eight entries. Reordering them changes what a saved input means.
const uint32_t kLabels[8] = {kEncodingRawBytes, kEncodingASCII,     kEncodingUTF8,
                             kEncodingUTF16,    kEncodingUTF32,     kEncodingMacRoman,
                             kEncodingWindowsLatin1, kEncodingLatin1};

namespace {

// A path in the environment wins over the one built in; an empty variable counts as unset.
const char *PluginPath() {
  const char *env = std::getenv("QXJ_FUZZ_PLUGIN");
  if (env != nullptr && *env != '\0') return env;
  return QXJ_FUZZ_PLUGIN_PATH;
}

// Clears the hidden set first, so that an entry point hidden for the previous variant does not
// stay hidden for this one. The version is not touched here; LoadAll sets it before each load.
void Configure(const Variant &v) {
  qxjhost::Config &c = qxjhost::config();
  c.hidden.clear();
  if (v.no_string_data) c.hidden.insert("PluginGetStringData");
}

// Every level this machine runs, or only the one QXJ_FUZZ_SIMD names.
std::vector<qxj::SimdLevel> FuzzLevels() {
  const char *only = std::getenv("QXJ_FUZZ_SIMD");
  std::vector<qxj::SimdLevel> levels;
  for (qxj::SimdLevel level : qxj::kAllSimdLevels) {
    if (!qxj::SimdLevelSupported(level)) continue;
    if (only != nullptr && *only != '\0' && std::strcmp(only, qxj::SimdLevelName(level)) != 0)
      continue;
    levels.push_back(level);
  }
  // An empty list must not get through, because Choose takes a remainder by LevelCount().
  if (levels.empty()) Fail("QXJ_FUZZ_SIMD=%s is no level this machine supports", only);
  return levels;
}

// Computed once and kept, since Choose needs it for every input. It has to match the number of
// levels LoadAll used per host, and both take it from FuzzLevels.
size_t LevelCount() {
  static const size_t count = FuzzLevels().size();
  return count;
}

constexpr size_t kHosts = 5;

std::vector<Variant> LoadAll() {
  const struct {
    const char *name;
    std::optional<double> version;
    bool no_string_data;
  } hosts[kHosts] = {
      {"2013.03 host", 2013.03, false},
      {"2012.5 host", 2012.5, false},
      {"2011.0 host", 2011.0, false},
      {"host without a version", std::nullopt, false},
      {"2013.03 host without PluginGetStringData", 2013.03, true},
  };
  std::vector<Variant> out;
  // Hosts run in the outer loop and levels in the inner one, so the variants of one host lie side
  // by side. Choose computes its index from this order.
  for (const auto &host : hosts) {
    for (qxj::SimdLevel level : FuzzLevels())
      out.push_back({host.name, level, host.version, host.no_string_data, nullptr, {}, nullptr});
  }
  // The plugin reads QXJ_SIMD and QXJ_FAST_PATHS once, when it is loaded; each load is
  // a fresh instance.
  const char *saved = std::getenv("QXJ_SIMD");
  // Copied into a string because the pointer from getenv may no longer be valid after the setenv
  // calls below.
  const std::string outer = saved != nullptr ? saved : "";
  const char *saved_fast = std::getenv("QXJ_FAST_PATHS");
  const std::string outer_fast = saved_fast != nullptr ? saved_fast : "";
  // A value inherited from the caller's environment would otherwise switch the fast paths off in
  // the instances meant to have them on.
  unsetenv("QXJ_FAST_PATHS");
  for (Variant &v : out) {
    // The host has to look like this variant before the load, so that whatever the plugin asks
    // while loading is answered with the right version and entry points.
    qxjhost::Reset();
    qxjhost::config().version = v.version;
    Configure(v);
    std::string error;
    setenv("QXJ_SIMD", qxj::SimdLevelName(v.level), 1);
    v.plugin = qxjhost::Plugin::Load(PluginPath(), &error);
    if (v.plugin == nullptr)
      Fail("cannot load the plugin for the %s at %s: %s", v.name, qxj::SimdLevelName(v.level),
           error.c_str());
    setenv("QXJ_FAST_PATHS", "off", 1);
    // The twin shares level, version and hidden entry points, so a differing result can be put
    // down to the fast paths alone. Its own host_path stays null: there is no twin of a twin.
    v.host_path.reset(new Variant{v.name, v.level, v.version, v.no_string_data, nullptr, {}, nullptr});
    v.host_path->plugin = qxjhost::Plugin::Load(PluginPath(), &error);
    // Unset at once, or the next variant's main instance would load with the fast paths off too.
    unsetenv("QXJ_FAST_PATHS");
    if (v.host_path->plugin == nullptr)
      Fail("cannot load the plugin for the %s at %s with the fast paths off: %s", v.name,
           qxj::SimdLevelName(v.level), error.c_str());
    // Callers index methods() with any number below kGlobalMethodCount, so a shorter table would
    // be read past its end.
    if (v.plugin->methods().size() != static_cast<size_t>(qxj::kGlobalMethodCount))
      Fail("the %s registered %zu methods, not %d", v.name, v.plugin->methods().size(),
           qxj::kGlobalMethodCount);
    for (const qxjhost::Method &m : v.plugin->methods()) {
      qxjtest::Signature sig;
      if (!qxjtest::ParseDeclaration(m.declaration, &sig))
        Fail("cannot parse the declaration \"%s\"", m.declaration.c_str());
      v.signatures.push_back(std::move(sig));
    }
    // Copying instead of parsing again is right only because the loop below insists that both
    // instances register the same declarations in the same order.
    v.host_path->signatures = v.signatures;
    for (size_t i = 0; i < v.plugin->methods().size(); ++i)
      if (v.host_path->plugin->methods()[i].declaration != v.plugin->methods()[i].declaration)
        Fail("method %zu differs with the fast paths off", i);
    // IndexOf searches the first variant only and its answer is used with all of them, so an index
    // has to mean the same method everywhere.
    if (&v != &out[0]) {
      for (size_t i = 0; i < static_cast<size_t>(qxj::kGlobalMethodCount); ++i)
        if (v.plugin->methods()[i].declaration != out[0].plugin->methods()[i].declaration)
          Fail("method %zu differs between plugin instances", i);
    }
  }
  // Puts the environment back as it was: a variable that was unset is removed, not left empty.
  // QXJ_FAST_PATHS is already unset at this point, so it only needs setting again.
  if (saved != nullptr) {
    setenv("QXJ_SIMD", outer.c_str(), 1);
  } else {
    unsetenv("QXJ_SIMD");
  }
  if (saved_fast != nullptr) setenv("QXJ_FAST_PATHS", outer_fast.c_str(), 1);
  qxjhost::Reset();
  return out;
}

// The level of the input being run, for failure messages.
const char *current_level = "";

}  // namespace

// Loaded on the first call and deliberately kept on the heap without being freed, so the plugins
// are not torn down at exit. The vector must not grow afterwards: callers hold references to its
// elements and use their addresses as map keys.
std::vector<Variant> &Variants() {
  static std::vector<Variant> *variants = new std::vector<Variant>(LoadAll());
  return *variants;
}

// Bits 0 to 2 choose the host and bits 6 and 7 the level; the bits between are left to the caller.
// With three levels, flags 0x46 give host 6 % 5 = 1 and level 1 % 3 = 1, so index 1 * 3 + 1 = 4.
const Variant &Choose(uint8_t flags) {
  std::vector<Variant> &variants = Variants();
  const size_t host = (flags & 7) % kHosts;
  const size_t level = static_cast<size_t>(flags >> 6) % LevelCount();
  return variants[host * LevelCount() + level];
}

// Must run before calls on a variant, since the host's configuration is shared by all instances.
// Calls on its host_path twin need no second Enter, as the twin has the same settings.
void Enter(const Variant &v, bool tail) {
  current_level = qxj::SimdLevelName(v.level);
  Configure(v);
  qxjhost::config().tail = tail ? std::array<unsigned char, 4>{0x5A, 0xA5, 0xFF, 0x01}
                                : std::array<unsigned char, 4>{0, 0, 0, 0};
}

// Ends the process, so that the fuzzer records the input as a crash. Callers count on it not
// returning: IndexOf has no value to give after it.
void Fail(const char *format, ...) {
  std::fprintf(stderr, "\n==== property broken: ");
  va_list ap;
  va_start(ap, format);
  std::vfprintf(stderr, format, ap);
  va_end(ap);
  std::fprintf(stderr, " (plugin at level %s)\n", current_level);
  std::fflush(stderr);
  std::abort();
}

// Past the end every byte reads as 0, so decoding cannot fail and any input, even an empty one,
// describes a complete call.
uint8_t Reader::Byte() {
  if (n_ == 0) return 0;
  --n_;
  return *p_++;
}

// Little-endian whatever the machine: bytes 01 02 00 00 give 513.
uint32_t Reader::U32() {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(Byte()) << (8 * i);
  return v;
}

int32_t Reader::Int() {
  static const int32_t kEdges[] = {
      std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min() + 1,
      -65536, -46, -2, -1, 0, 1, 2, 3, 4, 5, 8, 16, 46, 63, 72, 76, 127, 128, 255, 256, 319,
      1000, 4096, 65535, 65536, 0x3FFFFFFF, 0x40000000, 715827879, 715827880, 1073741823,
      1073741824, 0x7FFFFFF0, 0x7FFFFFFE, std::numeric_limits<int32_t>::max()};
  const uint8_t s = Byte();
  // One byte covers -16 to 79, so small counts and lengths come up often: 0x10 gives 0 and 0x50
  // gives 64.
  if (s < 0x60) return static_cast<int32_t>(s) - 16;
  if (s < 0x80) return kEdges[(s - 0x60) % std::size(kEdges)];
  // From 0x80 up the next four bytes are the value itself, which puts the whole int32_t range
  // within reach.
  return static_cast<int32_t>(U32());
}

// A first byte below 0x80 picks from the table, wrapping round at its end (0x03 gives -1.0).
// Otherwise the next eight bytes become the bit pattern, so NaNs, infinities and denormals can
// turn up there as well.
double Reader::Double() {
  static const double kEdges[] = {
      0.0, -0.0, 1.0, -1.0, 0.1, 0.3, 1.0 / 3, -1.0 / 3, 4.0 / 3, 2.0, 1.5, 0.25, 99.99, 5.55,
      123.456, -123.456, 3.141592653589793, 1.0 / 7, 1e-5, 1e-7, 1e-100, 1e20, 1e300, -1e300,
      std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
      std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min(),
      -std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::quiet_NaN(),
      -std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
      -std::numeric_limits<double>::infinity(), 11111111111111.0, 111111111111111.0,
      1234567890123456.0, 123456789012.34567, 1000000000000000.5, 12345.678, -0.5,
      9007199254740993.0, 0.5, 0.95, 0.05, 1e15, 1e16, 999999999999999.9};
  const uint8_t s = Byte();
  if (s < 0x80) return kEdges[s % std::size(kEdges)];
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(Byte()) << (8 * i);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// A count beyond what is left is cut down to it, so a length byte may promise more than the input
// holds.
std::string Reader::Take(size_t count) {
  if (count > n_) count = n_;
  std::string out(reinterpret_cast<const char *>(p_), count);
  p_ += count;
  n_ -= count;
  return out;
}

// Only an argument that is not the last spends a length byte, which limits it to 255 bytes; longer
// data can arrive only through the last one.
std::string Reader::Chunk(bool last) {
  if (last) return Rest();
  return Take(Byte());
}

// Arguments and adopted results live until here, so the same arguments can go into several calls
// and earlier results can still be compared.
Arena::~Arena() {
  for (REALstring s : strings_) qxjhost::Release(s);
  for (REALmemoryBlock m : blocks_) qxjhost::ReleaseBlock(m);
}

// The bytes need not be valid under the label; malformed text reaches the plugin this way. The
// arena owns the reference, so the caller must not release it.
REALstring Arena::Raw(std::string_view bytes, uint32_t label) {
  REALstring s = qxjhost::NewString(bytes, label);
  strings_.push_back(s);
  return s;
}

REALstring Arena::Text(std::string_view utf8, uint32_t label) {
  REALstring s = qxjhost::NewText(utf8, label);
  strings_.push_back(s);
  return s;
}

REALmemoryBlock Arena::Block(std::string_view bytes) {
  REALmemoryBlock m = qxjhost::NewMemoryBlock(bytes);
  blocks_.push_back(m);
  return m;
}

// Takes over the reference the call returned without adding one. Nil results are left out, as
// there is nothing to release.
void Arena::Adopt(const qxjtest::Value &v) {
  if (v.type == qxjtest::Type::kString && v.s != nullptr) strings_.push_back(v.s);
  if (v.type == qxjtest::Type::kMemoryBlock && v.m != nullptr) blocks_.push_back(v.m);
}

REALstring ReadString(Reader &in, Arena &arena, bool last) {
  const uint8_t h = in.Byte();
  // Nil is decided before any length byte is read, so it uses up the header alone. It also takes
  // the pattern for converted text with the last label, so kLabels[7] occurs only with raw bytes.
  if ((h & 0x0F) == 0x0F) return nullptr;
  const uint32_t label = kLabels[h & 7];
  std::string bytes = in.Chunk(last);
  // Bit 3 separates converted text from raw bytes: header 0x0A gives text labelled UTF-8, 0x02 the
  // bytes as they are under that label.
  if (h & 0x08) return arena.Text(bytes, label);
  return arena.Raw(bytes, label);
}

std::string Hex(std::string_view bytes) { return qxjmodel::EncodeHex(std::string(bytes)); }

std::string DescribeArgs(const std::vector<qxjtest::Value> &args) {
  std::string out;
  for (const qxjtest::Value &a : args) {
    if (!out.empty()) out += ", ";
    out += qxjtest::Describe(a);
  }
  return out;
}

qxjtest::Value Call(const Variant &v, size_t index, const std::vector<qxjtest::Value> &args,
                    Arena &arena, bool may_raise) {
  const qxjhost::Method &m = v.plugin->methods()[index];
  const qxjtest::Signature &sig = v.signatures[index];
  // Discards an exception left over from earlier, which would otherwise be blamed on this method.
  qxjhost::TakeException();
  // Only the method's own work may fall between the two snapshots: a string made or released there
  // by this function would count as the method's imbalance. That is why the result is adopted
  // after the second one.
  const qxjhost::Snapshot before = qxjhost::Take();
  qxjtest::Value r;
  if (!qxjtest::Invoke(m.function, sig, args, &r))
    Fail("cannot call \"%s\" with these arguments", m.declaration.c_str());
  std::optional<qxjhost::RaisedException> raised = qxjhost::TakeException();
  const qxjhost::Snapshot after = qxjhost::Take();
  arena.Adopt(r);
  // A string or memory block that is not nil should leave exactly one new reference, the caller's;
  // any other result should leave none.
  const int new_strings = r.type == qxjtest::Type::kString && r.s != nullptr ? 1 : 0;
  const int new_objects = r.type == qxjtest::Type::kMemoryBlock && r.m != nullptr ? 1 : 0;
  const std::string imbalance = qxjhost::Imbalance(before, after, new_strings, new_objects);
  if (!imbalance.empty())
    Fail("reference balance after \"%s\" on the %s (tail %s): %s\n  arguments: %s\n  result: %s",
         m.declaration.c_str(), v.name, qxjhost::config().tail[0] ? "on" : "off",
         imbalance.c_str(), DescribeArgs(args).c_str(), qxjtest::Describe(r).c_str());
  // Checked after the balance, so a call that raises must still have released what it took.
  // may_raise is for calls made while a host service is set to fail.
  if (raised.has_value() && !may_raise)
    Fail("\"%s\" on the %s raised %s (\"%s\")\n  arguments: %s", m.declaration.c_str(), v.name,
         raised->class_name.c_str(), raised->message.value_or("<nil>").c_str(),
         DescribeArgs(args).c_str());
  return r;
}

qxjtest::Value Call(const Variant &v, std::string_view declaration,
                    const std::vector<qxjtest::Value> &args, Arena &arena) {
  return Call(v, IndexOf(declaration), args, arena);
}

// Needs the full declaration, since a name alone can stand for several overloads. It goes through
// Variants(), so it must not be called while LoadAll is still running.
size_t IndexOf(std::string_view declaration) {
  const std::vector<qxjhost::Method> &methods = Variants()[0].plugin->methods();
  for (size_t i = 0; i < methods.size(); ++i)
    if (methods[i].declaration == declaration) return i;
  Fail("not registered: \"%.*s\"", static_cast<int>(declaration.size()), declaration.data());
}

// Takes no reference: the string has to outlive the value, as one made by the arena does.
qxjtest::Value S(REALstring s) {
  qxjtest::Value v;
  v.type = qxjtest::Type::kString;
  v.s = s;
  return v;
}

qxjtest::Value I(int32_t i) {
  qxjtest::Value v;
  v.type = qxjtest::Type::kInteger;
  v.i = i;
  return v;
}

// For string values only, as v.s is read without a look at the type.
std::string BytesOf(const qxjtest::Value &v) { return qxjhost::Bytes(v.s); }

}  // namespace qxjfuzz
