// Inputs the fuzz targets found to break a method, replayed through the reference host
// with the exact arguments. Each case names what went wrong; the shortest input that
// still showed the fault is kept.
#include <string>
#include <vector>

#include "tests/support/plugin_test.h"

namespace {

using qxjtest::Call;
using qxjtest::FromHex;
using qxjtest::Str;
using OptionsFn = REALstring(REALstring, int32_t);
using StringFn = REALstring(REALstring);

class FuzzRegressionTest : public qxjtest::PluginTest {};

// The block-wise encoder once let ":" through unescaped inside whole sixteen-byte
// blocks (it is escaped when it goes byte by byte, below 32 bytes).
TEST_F(FuzzRegressionTest, UrlEncoderEscapesColonsInWholeBlocks) {
  auto *encode = Method<OptionsFn>("EncodingToURLQXJ(s as string, options as integer) as string");
  auto *decode = Method<OptionsFn>("DecodingFromURLQXJ(s as string, options as integer) as string");
  struct Case {
    std::string bytes;
    int32_t options;
  } cases[] = {
      {std::string(40, ':'), 0},
      {std::string(32, ':'), 1},
      {std::string(14, '@') + ":" + std::string(40, '@'), 1},
      {std::string(43, ':') + "EALUnlockStrin\x02\x02\x03", 41},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(qxjtest::ToHex(c.bytes));
    Str s = Str::Raw(c.bytes);
    auto e = Call(encode, s.get(), c.options);
    ASSERT_FALSE(e.nil());
    EXPECT_EQ(e.bytes().find(':'), std::string::npos) << e.bytes();
    auto d = Call(decode, e.get(), c.options);
    EXPECT_EQ(d.bytes(), c.bytes);
  }
}

}  // namespace
