// Working buffers of several MiB lie on a huge-page boundary inside a larger block;
// failing that block must still be seen and give nil with nothing leaked, and the
// result must not depend on where in the block the buffer landed.
#include <gtest/gtest.h>

#include <string>

#include "host/host.h"
#include "tests/alloc/failing_malloc.h"
#include "tests/support/plugin_test.h"

namespace {

using Unary = REALstring(REALstring);
using Binary = REALstring(REALstring, REALstring);

TEST(AllocationFailureTest, HugeScratchBuffersAreSeenAndFailed) {
  qxjhost::Reset();
  std::unique_ptr<qxjhost::Plugin> plugin = qxjtest::LoadPlugin();
  ASSERT_NE(plugin, nullptr);
  qxjalloc::WatchLibraryOf(reinterpret_cast<const void *>(plugin->methods()[0].function));
  Unary *hex = plugin->Get<Unary>("EncodingToHexQXJ(s as string) as string");
  Binary *xor_ = plugin->Get<Binary>("StringXORQXJ(a as string,b as string) as string");
  ASSERT_NE(hex, nullptr);
  ASSERT_NE(xor_, nullptr);
  std::string bytes(5 << 20, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + (i >> 12));
  REALstring s = qxjhost::NewString(bytes, kEncodingRawBytes);
  REALstring key = qxjhost::NewString("k3y", kEncodingRawBytes);

  qxjalloc::Arm(0);
  REALstring full = hex(s);
  ASSERT_GE(qxjalloc::Disarm(), 1);
  ASSERT_NE(full, nullptr);
  const std::string h = qxjhost::Bytes(full);
  EXPECT_TRUE(h == qxjtest::ToHex(bytes));
  qxjhost::Release(full);

  for (int which = 0; which < 2; ++which) {
    SCOPED_TRACE(which == 0 ? "hex" : "xor");
    const qxjhost::Snapshot before = qxjhost::Take();
    qxjalloc::Arm(1);
    REALstring r = which == 0 ? hex(s) : xor_(s, key);
    qxjalloc::Disarm();
    qxjhost::TakeException();
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(qxjhost::Imbalance(before, qxjhost::Take(), 0), "");
    qxjhost::Release(r);
  }
  qxjhost::Release(key);
  qxjhost::Release(s);
  qxjhost::Reset();
}

}  // namespace
