// Every method under every host fault: each entry point hidden in turn and each host
// builder failing in turn. No call may crash, leak or over-release; where a fault
// leaves a method nothing to build its result with, the result is its fallback.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host.h"
#include "tests/support/invoke.h"
#include "tests/support/plugin_test.h"
#include "tests/support/samples.h"

namespace {

using qxjtest::Signature;
using qxjtest::Type;
using qxjtest::Value;

// Runs the sampled calls of each plugin method while one host fault at a time is switched on, and
// checks the reference accounts around each call. Faults() builds the list; for each host version
// and fault, the test resets the host, applies the fault, loads a new plugin and sends it the
// SamplePool lists through Invoke. Two predicates on the fault's name decide which checks apply,
// so the names are both labels and keys and must stay in step with them.
struct Fault {
  std::string name;
  // Receives the fault's own name: a lambda without captures can become this pointer, and the
  // hiding one recovers its entry point from the text, "hide REALLockString" losing 5 characters
  // to give "REALLockString".
  void (*apply)(qxjhost::Config &, const std::string &);
};

const char *const kEntryPoints[] = {
    "REALBuildString",       "REALSetStringEncoding", "REALGetStringEncoding",
    "REALConvertString",     "REALLockString",        "REALUnlockString",
    "REALLockObject",        "REALUnlockObject",      "PluginGetStringData",
    "PluginDisposeStringData", "StringGetCString",    "REALLoadGlobalMethod",
    "PluginNewInstance",     "REALSetPropValueString", "RuntimeRaiseException",
    "newMemoryBlock",        "memoryBlockGetPtr",     "memoryBlockGetSize",
    "REALinRuntime",         "REALGetRBVersion",
};

std::vector<Fault> Faults() {
  std::vector<Fault> faults;
  for (const char *e : kEntryPoints)
    faults.push_back({std::string("hide ") + e,
                      [](qxjhost::Config &c, const std::string &n) { c.hidden.insert(n.substr(5)); }});
  faults.push_back({"fail REALBuildString", [](qxjhost::Config &c, const std::string &) { c.fail_build_string = true; }});
  faults.push_back({"fail newMemoryBlock", [](qxjhost::Config &c, const std::string &) { c.fail_new_memory_block = true; }});
  faults.push_back({"fail PluginGetStringData", [](qxjhost::Config &c, const std::string &) { c.fail_get_string_data = true; }});
  faults.push_back({"fail REALConvertString", [](qxjhost::Config &c, const std::string &) { c.fail_convert_string = true; }});
  return faults;
}

// Without a way to drop references the plugin cannot give back what the host handed
// it; those faults are checked for crashes and over-releases only.
bool LeaksByDesign(const std::string &fault) {
  return fault == "hide REALUnlockString" || fault == "hide REALUnlockObject" ||
         fault == "hide PluginDisposeStringData";
}

bool NoStringCanBeBuilt(const std::string &fault) {
  return fault == "hide REALBuildString" || fault == "fail REALBuildString";
}

TEST(FaultMatrixTest, EveryMethodSurvivesEveryFault) {
  const std::vector<Fault> faults = Faults();
  // Counts for the report: 24 faults on 2 versions, 47 methods and 15 lists each make 33,840 calls
  // in a full run.
  int calls = 0;
  for (double version : {2013.03, 2011.0}) {
    for (const Fault &fault : faults) {
      SCOPED_TRACE(fault.name + " on " + std::to_string(version));
      // The faults add to one shared config, so without this the entry points hidden in earlier
      // turns would stay hidden.
      qxjhost::Reset();
      qxjhost::config().version = version;
      // Applied before the load, so that loading the plugin has to survive the fault too.
      fault.apply(qxjhost::config(), fault.name);
      std::unique_ptr<qxjhost::Plugin> plugin = qxjtest::LoadPlugin();
      ASSERT_NE(plugin, nullptr);
      ASSERT_EQ(plugin->methods().size(), 47u);
      qxjtest::SamplePool pool;
      for (const qxjhost::Method &m : plugin->methods()) {
        Signature sig;
        ASSERT_TRUE(qxjtest::ParseDeclaration(m.declaration, &sig)) << m.declaration;
        for (const std::vector<Value> &args : pool.ArgumentsFor(sig)) {
          const qxjhost::Snapshot before = qxjhost::Take();
          Value r;
          ASSERT_TRUE(qxjtest::Invoke(m.function, sig, args, &r)) << m.declaration;
          // The result is still held when the second snapshot is taken, so the string or block it
          // owns is announced to Imbalance as expected; ReleaseValue drops it after the checks.
          const bool has_result = (r.type == Type::kString && r.s != nullptr) ||
                                  (r.type == Type::kMemoryBlock && r.m != nullptr);
          qxjhost::TakeException();
          const qxjhost::Snapshot after = qxjhost::Take();
          ++calls;
          if (LeaksByDesign(fault.name)) {
            EXPECT_EQ(after.bad_releases, before.bad_releases) << m.declaration;
          } else {
            EXPECT_EQ(qxjhost::Imbalance(before, after,
                                         r.type == Type::kString && has_result,
                                         r.type == Type::kMemoryBlock && has_result),
                      "")
                << m.declaration;
          }
          // UnicodeStringQXJ and NativeStringQXJ may still return a string here; their references
          // were compared above all the same.
          if (NoStringCanBeBuilt(fault.name) && r.type == Type::kString &&
              sig.name != "UnicodeStringQXJ" && sig.name != "NativeStringQXJ") {
            EXPECT_EQ(r.s, nullptr) << m.declaration;
          }
          if (fault.name == "fail newMemoryBlock" && r.type == Type::kMemoryBlock) {
            EXPECT_EQ(r.m, nullptr);
          }
          qxjtest::ReleaseValue(r);
        }
      }
    }
  }
  qxjhost::Reset();
  RecordProperty("calls", calls);
}

}  // namespace
