// Shared machinery of the fuzz targets: the plugin loaded once per host variant
// through the reference host, a reader that turns fuzzer bytes into arguments, and a
// call wrapper that checks the reference balance of every call. A broken property is
// reported with Fail(), which prints what broke and aborts so that libFuzzer keeps the
// input.
#ifndef QXJ_FUZZ_FUZZ_SUPPORT_H_
#define QXJ_FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "plugin/method_table.h"
#include "simd/level.h"
#include "tests/support/invoke.h"

namespace qxjfuzz {

// One loaded plugin instance, the host it was loaded under and the processor level it
// was capped to (QXJ_SIMD at its load).
struct Variant {
  const char *name;
  qxj::SimdLevel level;
  std::optional<double> version;  // nullopt: the host has no "REALGetRBVersion"
  bool no_string_data;            // the host hides "PluginGetStringData"
  std::unique_ptr<qxjhost::Plugin> plugin;
  std::vector<qxjtest::Signature> signatures;  // parsed, in registration order
  // The same host and level loaded with QXJ_FAST_PATHS=off, so that every text view and
  // UTF-8 result goes through the host: each call must give there what it gives here.
  std::unique_ptr<Variant> host_path;
};

// Newer (2013.03), 2012.5, older (2011.0), no version, and a newer host without the
// string-data service, each at every processor level this machine supports (or only
// at the level QXJ_FUZZ_SIMD names), host by host. Loaded on first use, one fresh
// instance per host and level and one more with the fast paths off; aborts when the
// plugin cannot be loaded.
std::vector<Variant> &Variants();

// The instance an input's flags byte chooses: the host by its low three bits, the
// level by its top two, so that every level is fuzzed.
const Variant &Choose(uint8_t flags);

// Makes the host look as `v` expects for the calls that follow; `tail` puts non-zero
// bytes after every string created from now on.
void Enter(const Variant &v, bool tail);

[[noreturn]] void Fail(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Consumes fuzzer bytes from the front; reads past the end give zeros.
class Reader {
 public:
  Reader(const uint8_t *data, size_t size) : p_(data), n_(size) {}
  size_t left() const { return n_; }
  uint8_t Byte();
  uint32_t U32();
  // An integer argument: small values, edge values or four raw bytes.
  int32_t Int();
  // A double argument: edge values or eight raw bytes.
  double Double();
  std::string Take(size_t count);
  std::string Rest() { return Take(n_); }
  // A byte string whose length is chosen by one byte (times 8 when `wide`); the last
  // string of an input takes the rest instead.
  std::string Chunk(bool last);

 private:
  const uint8_t *p_;
  size_t n_;
};

// The eight encoding labels a host string can carry.
extern const uint32_t kLabels[8];

// Owns the strings and blocks made for one input and releases them at the end.
class Arena {
 public:
  Arena() = default;
  Arena(const Arena &) = delete;
  Arena &operator=(const Arena &) = delete;
  ~Arena();
  // `bytes` stored as they are under `label`.
  REALstring Raw(std::string_view bytes, uint32_t label);
  // `utf8` converted into `label` by the host.
  REALstring Text(std::string_view utf8, uint32_t label);
  REALmemoryBlock Block(std::string_view bytes);
  // Takes ownership of a result.
  void Adopt(const qxjtest::Value &v);

 private:
  std::vector<REALstring> strings_;
  std::vector<REALmemoryBlock> blocks_;
};

// A string argument chosen by fuzzer bytes: nil, or bytes stored raw or converted
// from UTF-8, under one of the eight labels.
REALstring ReadString(Reader &in, Arena &arena, bool last);

// Calls method `index` of `v` with `args`, checks that the only new live value is the
// result and that no exception was raised (none can be, with the small inputs used
// here, unless `may_raise`), and hands the result to `arena`, which releases it with
// the arguments.
qxjtest::Value Call(const Variant &v, size_t index, const std::vector<qxjtest::Value> &args,
                    Arena &arena, bool may_raise = false);
// The same by declaration.
qxjtest::Value Call(const Variant &v, std::string_view declaration,
                    const std::vector<qxjtest::Value> &args, Arena &arena);

// The index of a declaration in registration order; aborts when it is missing.
size_t IndexOf(std::string_view declaration);

qxjtest::Value S(REALstring s);
qxjtest::Value I(int32_t i);

// Bytes of a string result ("" for nil) and hex for messages.
std::string BytesOf(const qxjtest::Value &v);
std::string Hex(std::string_view bytes);
// A printable summary of an argument list.
std::string DescribeArgs(const std::vector<qxjtest::Value> &args);

}  // namespace qxjfuzz

#endif  // QXJ_FUZZ_FUZZ_SUPPORT_H_
