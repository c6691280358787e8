// Calls on short texts make no allocation of the plugin's own: their results and
// working memory live in the call's frame and in the views, and only the host's own
// strings are made on the heap. Counted by the interposed allocator, which sees only
// the allocations whose caller lies in the plugin.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "host/host.h"
#include "tests/alloc/failing_malloc.h"
#include "tests/support/invoke.h"
#include "tests/support/plugin_test.h"
#include "tests/support/samples.h"

namespace {

using qxjtest::Signature;
using qxjtest::Type;
using qxjtest::Value;

// Methods whose short calls still take heap memory, each with its reason. A method
// leaves this list when its own working memory moves into the call.
const std::set<std::string> &StillAllocating() {
  static const std::set<std::string> names = {
      // The metrics' pattern masks and flags are scratch blocks of their own.
      "JaroWinklerDistanceQXJ",
      "LevenshteinDistanceQXJ",
  };
  return names;
}

// A call on short texts is a short call unless its integers ask for a long result (a
// random string of 5000 bytes, a hex dump padded to lines of 72 x 255 digits): such a
// result needs its room on the heap like that of a long text.
constexpr size_t kShortResult = 2048;
bool AsksForShortResult(const std::vector<Value> &args) {
  for (const Value &v : args)
    if (v.type == Type::kInteger && v.i > 64) return false;
  return true;
}
size_t ResultBytes(const Value &r) {
  if (r.type == Type::kString) return qxjhost::Bytes(r.s).size();
  if (r.type == Type::kMemoryBlock) return qxjhost::BlockBytes(r.m).size();
  return 0;
}

// The host paths on which the argument is read where the host keeps it. Without the
// string-data service the plugin copies each argument's text itself, by design.
bool ReadsInPlace(const qxjtest::HostPath &path) {
  return std::string(path.name).find("without string-data") == std::string::npos;
}

TEST(SmallCallAllocationTest, ShortCallsAllocateNothingInThePlugin) {
  int64_t calls = 0;
  for (const qxjtest::HostPath &path : qxjtest::HostPaths()) {
    if (!ReadsInPlace(path)) continue;
    SCOPED_TRACE(path.name);
    qxjhost::Reset();
    path.configure(qxjhost::config());
    std::unique_ptr<qxjhost::Plugin> plugin = qxjtest::LoadPlugin();
    ASSERT_NE(plugin, nullptr);
    qxjalloc::WatchLibraryOf(reinterpret_cast<const void *>(plugin->methods()[0].function));
    // Every text at least 64 bytes long, as in the benchmarks' short rows, and the
    // originals, some shorter still.
    for (size_t min_bytes : {size_t{0}, size_t{64}}) {
      qxjtest::SamplePool pool(min_bytes);
      for (const qxjhost::Method &m : plugin->methods()) {
        Signature sig;
        ASSERT_TRUE(qxjtest::ParseDeclaration(m.declaration, &sig));
        if (StillAllocating().count(sig.name) != 0) continue;
        const std::vector<std::vector<Value>> lists = pool.ArgumentsFor(sig);
        for (size_t k = 0; k < lists.size(); ++k) {
          if (!AsksForShortResult(lists[k])) continue;
          Value r;
          qxjalloc::Arm(0);
          qxjtest::Invoke(m.function, sig, lists[k], &r);
          const int64_t allocations = qxjalloc::Disarm();
          const size_t result_bytes = ResultBytes(r);
          qxjtest::ReleaseValue(r);
          qxjhost::TakeException();
          if (result_bytes > kShortResult) continue;
          ++calls;
          EXPECT_EQ(allocations, 0)
              << m.declaration << ", argument list " << k << ", texts of " << min_bytes << "+ bytes";
        }
      }
    }
  }
  qxjhost::Reset();
  RecordProperty("calls", static_cast<int>(calls));
}

}  // namespace
