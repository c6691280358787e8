// Bitwise combination through the reference host: the byte rule on every word-wide
// path, key repetition, the position term of XOR2, labels and nil.
#include <cstdint>
#include <random>
#include <string>

#include "tests/models/bitwise_model.h"
#include "tests/support/plugin_test.h"

namespace {

using qxjtest::Call;
using qxjtest::FromHex;
using qxjtest::Str;
using qxjtest::ToHex;
using BinaryFn = REALstring(REALstring, REALstring);

constexpr const char *kAnd = "StringANDQXJ(a as string,b as string) as string";
constexpr const char *kOr = "StringORQXJ(a as string,b as string) as string";
constexpr const char *kXor = "StringXORQXJ(a as string,b as string) as string";
constexpr const char *kXor2 = "StringXOR2QXJ(a as string,b as string) as string";

using Op = qxjmodel::BitwiseOp;

// Keeps the low eight bits of one draw per byte. The generator is taken by reference, so
// successive calls continue its sequence instead of repeating the same bytes.
std::string RandomBytes(std::mt19937 &gen, size_t n) {
  std::string s(n, '\0');
  for (char &c : s) c = static_cast<char>(gen() & 0xFF);
  return s;
}

// The functions are looked up in a member initializer, so they are ready before a test body
// starts.
class BitwiseTest : public qxjtest::PluginTest {
 protected:
  struct Named {
    Op op;
    const char *name;
    BinaryFn *fn;
  };
  // The entries must stand in the order of the enum's values, because Fn uses the value as an
  // index. The name is there only for failure messages.
  Named all_[4] = {{Op::kAnd, "AND", Method<BinaryFn>(kAnd)},
                   {Op::kOr, "OR", Method<BinaryFn>(kOr)},
                   {Op::kXor, "XOR", Method<BinaryFn>(kXor)},
                   {Op::kXor2, "XOR2", Method<BinaryFn>(kXor2)}};
  BinaryFn *Fn(Op op) const { return all_[static_cast<int>(op)].fn; }
};

// In the last row plain XOR gives F0 00 FF, and XOR2 then also XORs in the positions 0, 1 and 2,
// which makes F0 01 FD. The all-zero row shows those positions alone.
TEST_F(BitwiseTest, CombinesWithASingleByteKey) {
  struct Case {
    Op op;
    const char *a_hex;
    const char *b_hex;
    const char *expected_hex;
  } cases[] = {
      {Op::kAnd, "FF0FF0", "0F", "0F0F00"},
      {Op::kOr, "FF0FF0", "0F", "FF0FFF"},
      {Op::kXor, "FF0FF0", "0F", "F000FF"},
      {Op::kXor2, "000000", "00", "000102"},
      {Op::kXor2, "FF0FF0", "0F", "F001FD"},
  };
  for (const Case &c : cases) {
    Str a = Str::Raw(FromHex(c.a_hex)), b = Str::Raw(FromHex(c.b_hex));
    qxjtest::Result r = Call(Fn(c.op), a, b);
    EXPECT_EQ(ToHex(r.bytes()), c.expected_hex) << c.a_hex << " " << c.b_hex;
    EXPECT_EQ(r.encoding(), kEncodingRawBytes);
  }
}

TEST_F(BitwiseTest, ResultHasTheFirstArgumentsLengthAndRepeatsTheKey) {
  // The key runs 01 02 03 01 and so on, so the tenth byte, at index 9, meets 01 again (9 % 3 is 0)
  // and A0 becomes A1.
  Str ten = Str::Raw("\x10\x20\x30\x40\x50\x60\x70\x80\x90\xA0");
  Str three = Str::Raw("\x01\x02\x03");
  EXPECT_EQ(ToHex(Call(Fn(Op::kXor), ten, three).bytes()), "112233415263718293A1");
  // Only the first three bytes of a longer key are used.
  EXPECT_EQ(ToHex(Call(Fn(Op::kXor), three, ten).bytes()), "112233");
}

TEST_F(BitwiseTest, Xor2PositionTermWrapsEvery256Bytes) {
  // With zero data and a zero key the result is the position term alone: index 255 gives FF, 256
  // wraps to 00, and 299 gives 299 - 256 = 43, which is 2B.
  Str zeros = Str::Raw(std::string(300, '\0'));
  // Built by count, because a "\0" literal would turn into an empty string, and an empty key gives
  // nil.
  Str key = Str::Raw(std::string(1, '\0'));
  const std::string r = Call(Fn(Op::kXor2), zeros, key).bytes();
  ASSERT_EQ(r.size(), 300u);
  EXPECT_EQ(r[255], '\xFF');
  EXPECT_EQ(r[256], '\x00');
  EXPECT_EQ(r[299], '\x2B');
}

// Keys of 1, 2 and 4 bytes take the mask path, keys at least as long as the data the
// word path, other keys the cycling path; data lengths straddle every word boundary.
TEST_F(BitwiseTest, EveryPathMatchesTheByteRule) {
  // The fixed seed makes a failing pair of la and lb come back with the same bytes on the next
  // run.
  std::mt19937 gen(20261222);
  const size_t key_lengths[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 63, 64, 65, 200};
  const size_t data_lengths[] = {1, 2, 3, 5, 6, 7, 8, 9, 13, 15, 17, 31, 63, 64, 65, 127, 129, 1001};
  for (size_t lb : key_lengths) {
    const std::string b = RandomBytes(gen, lb);
    Str key = Str::Raw(b);
    for (size_t la : data_lengths) {
      const std::string a = RandomBytes(gen, la);
      Str data = Str::Raw(a);
      for (const Named &m : all_) {
        qxjtest::Result r = Call(m.fn, data, key);
        // Both sides are turned into hex so that a mismatch prints as readable digits.
        EXPECT_EQ(ToHex(r.bytes()), ToHex(qxjmodel::CombineBytes(m.op, a, b)))
            << m.name << " la=" << la << " lb=" << lb;
      }
    }
  }
}

// XOR2 undoes itself as well, since the position term is the same in both passes and cancels along
// with the key byte.
TEST_F(BitwiseTest, XorTwiceGivesBackTheData) {
  std::mt19937 gen(7);
  const std::string a = RandomBytes(gen, 517);
  // 600 is longer than the 517 data bytes, so that key never repeats. Each of 3, 4 and 8 leaves a
  // remainder, so the last repetition is cut short.
  for (size_t lb : {1u, 3u, 4u, 8u, 600u}) {
    Str data = Str::Raw(a), key = Str::Raw(RandomBytes(gen, lb));
    for (Op op : {Op::kXor, Op::kXor2}) {
      qxjtest::Result once = Call(Fn(op), data, key);
      qxjtest::Result twice = Call(Fn(op), once.get(), key);
      EXPECT_EQ(twice.bytes(), a) << "lb=" << lb;
    }
  }
}

TEST_F(BitwiseTest, CombinesStoredBytesAndLabelsTheResultRawBytes) {
  // "é" in UTF-8 is C3 A9: combined as stored, not as text.
  Str a = Str::Text("\xC3\xA9"), b = Str::Text("\xC3\xA9");
  for (const Named &m : all_) {
    qxjtest::Result r = Call(m.fn, a, b);
    // Equal arguments make XOR give 0000 and XOR2 give 0001, so zero bytes must count as data and
    // not as an end or an empty result.
    EXPECT_EQ(ToHex(r.bytes()), ToHex(qxjmodel::CombineBytes(m.op, "\xC3\xA9", "\xC3\xA9")))
        << m.name;
    EXPECT_EQ(r.encoding(), kEncodingRawBytes) << m.name;
  }
}

TEST_F(BitwiseTest, NilOrEmptyArgumentsGiveNil) {
  // A default-constructed Str stands for nil, which is a separate case from a string of length
  // zero. With an empty key there is no byte to repeat, so the answer is nil and not the unchanged
  // data.
  Str nil, empty = Str::Raw(""), x = Str::Raw("x");
  const struct {
    const Str *a, *b;
  } cases[] = {{&nil, &x}, {&x, &nil}, {&nil, &nil}, {&empty, &x}, {&x, &empty}, {&empty, &empty}};
  for (const Named &m : all_) {
    for (const auto &c : cases) EXPECT_TRUE(Call(m.fn, c.a->get(), c.b->get()).nil()) << m.name;
  }
}

TEST_F(BitwiseTest, HostThatBuildsNoStringGivesNil) {
  Str a = Str::Raw("abcdef"), b = Str::Raw("k");
  // Set after the arguments are made, so it can only affect the calls below.
  qxjhost::config().fail_build_string = true;
  for (const Named &m : all_) EXPECT_TRUE(Call(m.fn, a, b).nil()) << m.name;
}

// Older hosts are read in place, where an empty string still has a data pointer.
TEST_F(BitwiseTest, OlderHostReadsInPlace) {
  // The fixture has already looked up its functions by now, so the version is changed first and
  // the plugin loaded again to run under it.
  qxjhost::config().version = 2012.0;
  std::unique_ptr<qxjhost::Plugin> old = qxjtest::LoadPlugin();
  ASSERT_NE(old, nullptr);
  BinaryFn *xor_fn = old->Get<BinaryFn>(kXor);
  ASSERT_NE(xor_fn, nullptr);
  Str a = Str::Raw("\x01\x02\x03\x04\x05"), b = Str::Raw("\x10\x20"), empty = Str::Raw("");
  // The two-byte key is used as 10 20 10 20 10, so the fifth byte is 05 ^ 10 = 15.
  EXPECT_EQ(ToHex(Call(xor_fn, a, b).bytes()), "1122132415");
  // The length has to decide here: a check for a null data pointer alone would not notice the
  // empty key.
  EXPECT_TRUE(Call(xor_fn, a, empty).nil());
  EXPECT_TRUE(Call(xor_fn, empty, b).nil());
}

}  // namespace
