// All methods from many threads at once, on shared and on private arguments: the
// results equal the single-threaded ones, and (under ThreadSanitizer) nothing races.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "host/host.h"
#include "tests/support/invoke.h"
#include "tests/support/plugin_test.h"
#include "tests/support/samples.h"

namespace {

using qxjtest::Signature;
using qxjtest::Value;

constexpr int kThreads = 8;
constexpr int kRounds = 3;

struct Call {
  const qxjhost::Method *method;
  Signature sig;
};

// Results that legitimately differ between calls: the random bytes, and the
// quoted-printable encoder when it falls back to the shared line-length setting.
bool Deterministic(const Signature &sig, const std::vector<Value> &args) {
  if (sig.name == "RandomBytesStringQXJ") return false;
  if (sig.name == "EncodingToQuotedPrintableQXJ" && args.size() == 2 && args[1].i < 2)
    return false;
  return true;
}

// One pass over every method and sample list; the descriptions of the results.
std::vector<std::string> RunAll(const std::vector<Call> &calls, const qxjtest::SamplePool &pool) {
  std::vector<std::string> out;
  for (const Call &c : calls) {
    for (const std::vector<Value> &args : pool.ArgumentsFor(c.sig)) {
      Value r;
      if (!qxjtest::Invoke(c.method->function, c.sig, args, &r)) {
        out.push_back("uncallable");
        continue;
      }
      out.push_back(Deterministic(c.sig, args) ? qxjtest::Describe(r) : "-");
      qxjtest::ReleaseValue(r);
    }
  }
  return out;
}

TEST(ConcurrencyTest, ThreadsGetTheSingleThreadedResults) {
  qxjhost::Reset();
  std::unique_ptr<qxjhost::Plugin> plugin = qxjtest::LoadPlugin();
  ASSERT_NE(plugin, nullptr);
  std::vector<Call> calls;
  for (const qxjhost::Method &m : plugin->methods()) {
    Call c{&m, {}};
    ASSERT_TRUE(qxjtest::ParseDeclaration(m.declaration, &c.sig));
    calls.push_back(std::move(c));
  }
  const qxjtest::SamplePool shared;
  const std::vector<std::string> expected = RunAll(calls, shared);
  const qxjhost::Snapshot before = qxjhost::Take();

  std::atomic<int> mismatches{0};
  std::atomic<int> imbalances{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const qxjtest::SamplePool own;
      // The host keeps its accounts per thread, so each thread checks its own calls.
      const qxjhost::Snapshot mine = qxjhost::Take();
      for (int round = 0; round < kRounds; ++round) {
        // Even threads share the arguments, odd ones use their own copies.
        if (RunAll(calls, t % 2 == 0 ? shared : own) != expected) ++mismatches;
      }
      qxjhost::TakeException();
      if (!qxjhost::Imbalance(mine, qxjhost::Take(), 0).empty()) ++imbalances;
    });
  }
  for (std::thread &th : threads) th.join();
  qxjhost::TakeException();
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_EQ(imbalances.load(), 0);
  EXPECT_EQ(qxjhost::Imbalance(before, qxjhost::Take(), 0), "");
}

}  // namespace
