// The one character reader and writer, against this test's own spelling of UTF-8 and
// UTF-16, for every code point; and the strict reader on every kind of bad or cut
// sequence, each placed against a guard page, which it must not read past.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "host/guard_pages.h"
#include "simd/utf_character.h"

namespace {

// The UTF-8 bytes of cp, spelt out as the standard's table has them.
std::string Oracle8(uint32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 + cp / 64);
    s += static_cast<char>(0x80 + cp % 64);
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 + cp / 4096);
    s += static_cast<char>(0x80 + cp / 64 % 64);
    s += static_cast<char>(0x80 + cp % 64);
  } else {
    s += static_cast<char>(0xF0 + cp / 262144);
    s += static_cast<char>(0x80 + cp / 4096 % 64);
    s += static_cast<char>(0x80 + cp / 64 % 64);
    s += static_cast<char>(0x80 + cp % 64);
  }
  return s;
}

TEST(UtfCharacterTest, EveryCodePointBothWaysInBothForms) {
  for (uint32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const std::string want8 = Oracle8(cp);
    unsigned char bytes[4] = {};
    const int length = qxj::EncodeUtf8(cp, bytes);
    ASSERT_EQ(std::string(reinterpret_cast<char *>(bytes), static_cast<size_t>(length)), want8)
        << std::hex << cp;
    uint32_t back = ~0u;
    ASSERT_EQ(qxj::DecodeUtf8(bytes, length, &back), length) << std::hex << cp;
    ASSERT_EQ(back, cp);

    uint16_t units[2] = {};
    const int count = qxj::EncodeUtf16(cp, units);
    ASSERT_EQ(count, cp < 0x10000 ? 1 : 2);
    if (count == 2) {
      ASSERT_EQ(units[0], 0xD800 + ((cp - 0x10000) >> 10));
      ASSERT_EQ(units[1], 0xDC00 + (cp & 0x3FF));
    } else {
      ASSERT_EQ(units[0], cp);
    }
    back = ~0u;
    ASSERT_EQ(qxj::DecodeUtf16(units, count, &back), count);
    ASSERT_EQ(back, cp);

    const qxj::Utf8Character c = qxj::ReadUtf8Character(bytes);
    ASSERT_EQ(c.length, length);
    ASSERT_EQ(c.count, count);
    ASSERT_EQ(c.units[0], units[0]);
    if (count == 2) {
      ASSERT_EQ(c.units[1], units[1]);
    }
  }
}

// `bytes` at the very end of a block guarded after its last byte.
struct GuardedBytes {
  explicit GuardedBytes(const std::string &s)
      : size(s.size()), block(qxjhost::AllocateGuarded(size, qxjhost::Guard::kAfter)) {
    if (block != nullptr) std::memcpy(block, s.data(), size);
  }
  ~GuardedBytes() {
    if (block != nullptr) qxjhost::FreeGuarded(block, size, qxjhost::Guard::kAfter);
  }
  GuardedBytes(const GuardedBytes &) = delete;
  GuardedBytes &operator=(const GuardedBytes &) = delete;
  size_t size;
  unsigned char *block;
};

TEST(UtfCharacterTest, StrictReaderRefusesBadAndCutSequencesReadingNoFurther) {
  struct Case {
    const char *bytes;
    const char *what;
  };
  const Case cases[] = {
      {"\xC0\x80", "overlong two"},   {"\xC1\xBF", "overlong two"},
      {"\xE0\x9F\xBF", "overlong three"}, {"\xF0\x8F\xBF\xBF", "overlong four"},
      {"\xED\xA0\x80", "surrogate"},  {"\xED\xBF\xBF", "surrogate"},
      {"\xF4\x90\x80\x80", "above U+10FFFF"}, {"\xF5\x80\x80\x80", "lead F5"},
      {"\xFF", "lead FF"},            {"\x80", "stray continuation"},
      {"\xC3\x41", "no continuation"}, {"\xE2\x82\x41", "no second continuation"},
      {"\xF0\x9F\x98\x41", "no third continuation"},
      {"\xC3", "cut"}, {"\xE2\x82", "cut"}, {"\xF0\x9F\x98", "cut"}, {"\xF4", "cut"},
  };
  for (const Case &c : cases) {
    GuardedBytes in(c.bytes);
    ASSERT_NE(in.block, nullptr);
    uint32_t cp = 0;
    EXPECT_EQ(qxj::DecodeUtf8(in.block, static_cast<int64_t>(in.size), &cp), 0) << c.what;
  }
  // A high surrogate as the last unit reads no unit after it; a low one, or a high one
  // not followed by a low one, is unpaired.
  const uint16_t lone[][2] = {{0xD800, 0}, {0xDBFF, 0}, {0xDC00, 0x41}, {0xD800, 0x41},
                              {0xD800, 0xD800}};
  for (const auto &u : lone) {
    const int left = u[1] == 0 ? 1 : 2;
    GuardedBytes in(std::string(reinterpret_cast<const char *>(u), 2 * static_cast<size_t>(left)));
    ASSERT_NE(in.block, nullptr);
    uint32_t cp = 0;
    EXPECT_EQ(qxj::DecodeUtf16(reinterpret_cast<const uint16_t *>(in.block), left, &cp), 0)
        << std::hex << u[0] << " " << u[1];
  }
}

}  // namespace
