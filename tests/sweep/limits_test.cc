// Inputs past the 32-bit size limits, stood in for by reserved mappings that take no
// memory: each call must refuse with nil before allocating or reading.
#include <gtest/gtest.h>

#include "host/host.h"
#include "tests/support/plugin_test.h"

// Linux and macOS only: a Windows mapping that reads as zeros is committed memory,
// counted against the system's commit limit, and 32-bit Windows has no free gigabyte of
// address space to place one in.
#if !defined(_WIN32)

namespace {

using qxjtest::Call;

struct Reserved {
  explicit Reserved(int32_t length) : s(qxjhost::NewReservedString(length, kEncodingRawBytes)) {}
  ~Reserved() { qxjhost::Release(s); }
  REALstring s;
};

TEST(LimitsTest, OversizedResultsAreRefusedUpFront) {
  for (double version : {2013.03, 2011.0}) {
    SCOPED_TRACE(version);
    qxjhost::Reset();
    qxjhost::config().version = version;
    auto p = qxjtest::LoadPlugin();
    ASSERT_NE(p, nullptr);
    using S1 = REALstring(REALstring);
    using S2 = REALstring(REALstring, REALstring);

    // Two hex digits per byte: 1,073,741,824 bytes would need 2 GiB.
    Reserved gig(1 << 30);
    ASSERT_NE(gig.s, nullptr);
    EXPECT_TRUE(Call(p->Get<S1>("EncodingToHexQXJ(s as string) as string"), gig.s).nil());
    // Three bytes per escape: anything above 715,827,879 bytes is refused.
    Reserved url(715827880);
    EXPECT_TRUE(Call(p->Get<S1>("EncodingToURLQXJ(s as string) as string"), url.s).nil());
    // The joined total passes 0x7FFFFFF5 bytes.
    EXPECT_TRUE(Call(p->Get<S2>("ConcatBinaryStringsQXJ(a as string, b as string) as string"),
                     gig.s, gig.s)
                    .nil());
  }
  qxjhost::Reset();
}

}  // namespace

#endif  // !_WIN32
