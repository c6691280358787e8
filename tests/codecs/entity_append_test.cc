// The HTML encoder's "&name;" append: the same growth and drop as a byte append of the
// name's length, run in this process against the reference host.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "codecs/entity_append.h"
#include "frame/growable_buffer.h"
#include "frame/host_api.h"
#include "host/host.h"
#include "tests/support/plugin_test.h"

namespace {

class EntityAppendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qxjhost::Reset();
    qxj::SetResolver(qxjhost::Resolve);
    qxj::SetHostVersion(2013.03);
    qxj::ResetHostCacheForTesting();
    before_ = qxjhost::Take();
  }
  void TearDown() override {
    EXPECT_EQ(qxjhost::Imbalance(before_, qxjhost::Take(), 0), "");
    qxjhost::Reset();
    qxj::ResetHostCacheForTesting();
  }
  qxjhost::Snapshot before_;
};

TEST_F(EntityAppendTest, GrowsWhereAByteAppendOfTheNameWould) {
  // Capacity 10 holds 3 + 3 + 4; one more byte of name needs a growth to need + 4096.
  for (const char *name : {"amp", "quot"}) {
    qxj::AsciiStringHandle b;
    ASSERT_TRUE(b.Create(10, kEncodingASCII));
    qxj::AddBinary(b, "abc", 3);
    qxj::AddEntityReference(b, name);
    const int32_t m = static_cast<int32_t>(std::strlen(name));
    EXPECT_EQ(b.capacity, m <= 3 ? 10 : 3 + m + 4 + 4096) << name;
    qxjtest::Result r(b.Finish());
    EXPECT_EQ(r.bytes(), std::string("abc&") + name + ";");
  }
}

TEST_F(EntityAppendTest, DroppedBufferTakesNothing) {
  qxj::AsciiStringHandle b;
  ASSERT_TRUE(b.Create(16, kEncodingASCII));
  qxj::AddBinary(b, nullptr, 0x7FFFFFEE);
  ASSERT_EQ(b.handle, nullptr);
  qxj::AddEntityReference(b, "lt");
  EXPECT_EQ(b.length, 0);
  EXPECT_EQ(b.Finish(), nullptr);
}

}  // namespace
