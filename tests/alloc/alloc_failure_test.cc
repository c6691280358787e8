// Every allocation that a call makes, failed one at a time, for every method: no
// crash, no leak, and an exception only of the two out-of-memory kinds.
#include <gtest/gtest.h>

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

// Accepts two message shapes, each tested by prefix and suffix only; the text between them is not
// checked. The size test in the first keeps m.size() - 17 from wrapping on a short string. The
// second needs none, as its prefix is already longer than the 15 characters compared at the end.
bool IsOutOfMemoryMessage(const std::string &m) {
  return (m.rfind("Failed to allocate ", 0) == 0 && m.size() > 26 &&
          m.compare(m.size() - 17, 17, " bytes of memory.") == 0) ||
         (m.rfind("Failed to allocate a memoryblock with ", 0) == 0 &&
          m.compare(m.size() - 15, 15, " bytes in size.") == 0);
}

// Short texts are worked on in the call's own frame; texts of 4.5 KiB and more take
// every working buffer to the heap, and make the output buffers that start inside
// their object grow out of it.
TEST(AllocationFailureTest, EachAllocationFailedInTurn) {
  int64_t injected = 0;
  for (size_t min_bytes : {size_t{0}, size_t{4608}}) {
  for (double version : {2013.03, 2011.0}) {
    for (bool copy_path : {false, true}) {
      SCOPED_TRACE(std::to_string(version) + (copy_path ? " copy path" : "") + ", texts of " +
                   std::to_string(min_bytes) + "+ bytes");
      qxjhost::Reset();
      qxjhost::config().version = version;
      if (copy_path) qxjhost::config().hidden.insert("PluginGetStringData");
      qxjhost::config().tail = {1, 2, 3, 4};  // makes the text views copy
      std::unique_ptr<qxjhost::Plugin> plugin = qxjtest::LoadPlugin();
      ASSERT_NE(plugin, nullptr);
      qxjalloc::WatchLibraryOf(reinterpret_cast<const void *>(plugin->methods()[0].function));
      qxjtest::SamplePool pool(min_bytes);
      for (const qxjhost::Method &m : plugin->methods()) {
        Signature sig;
        ASSERT_TRUE(qxjtest::ParseDeclaration(m.declaration, &sig));
        for (const std::vector<Value> &args : pool.ArgumentsFor(sig)) {
          Value r;
          qxjalloc::Arm(0);
          qxjtest::Invoke(m.function, sig, args, &r);
          const int64_t allocations = qxjalloc::Disarm();
          qxjtest::ReleaseValue(r);
          qxjhost::TakeException();
          for (int64_t k = 1; k <= allocations; ++k) {
            const qxjhost::Snapshot before = qxjhost::Take();
            qxjalloc::Arm(k);
            qxjtest::Invoke(m.function, sig, args, &r);
            qxjalloc::Disarm();
            ++injected;
            auto e = qxjhost::TakeException();
            if (e.has_value()) {
              EXPECT_EQ(e->class_name, "OutOfMemoryException") << m.declaration;
              EXPECT_TRUE(e->message && IsOutOfMemoryMessage(*e->message)) << m.declaration;
            }
            const bool has = (r.type == Type::kString && r.s) || (r.type == Type::kMemoryBlock && r.m);
            EXPECT_EQ(qxjhost::Imbalance(before, qxjhost::Take(), r.type == Type::kString && has,
                                         r.type == Type::kMemoryBlock && has),
                      "")
                << m.declaration << " failing allocation " << k;
            qxjtest::ReleaseValue(r);
          }
        }
      }
    }
  }
  }
  qxjhost::Reset();
  RecordProperty("injected", static_cast<int>(injected));
  std::printf("allocation failures injected: %lld\n", static_cast<long long>(injected));
}

}  // namespace
