// The HTML encoder's loop at every level against its plain loop, on UTF-16 units and on
// UTF-8 text made of characters of every length and kind, and every level of both
// against the unit-by-unit model on every character of the basic plane and characters
// beyond it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "codecs/html_encode_kernels.h"
#include "codecs/html_encode_steps.h"
#include "codecs/html_entity_table.h"
#include "tests/models/html_model.h"
#include "tests/simd/kernel_equivalence.h"

namespace {

using qxj::SimdLevel;
using qxjtest::GuardedOutput;
using qxjtest::KernelRow;

void AppendUtf8(uint32_t c, std::string *out) {
  if (c < 0x80) {
    *out += static_cast<char>(c);
  } else if (c < 0x800) {
    *out += static_cast<char>(0xC0 | c >> 6);
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out += static_cast<char>(0xE0 | c >> 12);
    *out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | c >> 18);
    *out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    *out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// What each byte from 0x80 up stands for in the generated text, the first few given,
// the rest table rows.
std::vector<uint32_t> StandIns(std::vector<uint32_t> c) {
  for (int k = 0; c.size() < 128; k += 2)
    c.push_back(qxj::escapecodes[k % qxj::kEscapeCodeCount].code);
  return c;
}

// For UTF-8: the edges of every sequence length and of the piece table, names of one
// to eight letters, numbers of three to five digits, marks and the ends of the planes.
const std::vector<uint32_t> kCharacterStandIns = StandIns(
    {0x80,   0x9F,   0xA0,   0xFF,   0x100,  0x3A2,  0x3D1,  0x7FF,   0x800,   0x3E7,
     0x3E8,  0x2122, 0x2665, 0x2666, 0x2667, 0x270F, 0x2710, 0xD7FF,  0xE000,  0xFEFF,
     0xFFFE, 0xFFFF, 0x10000, 0x1F600, 0x10FFFF, 0x10400});
// For units, also what narrowing them to bytes could mistake: units whose low byte is
// a markup character or plain ASCII, with the high bit set or not, and surrogates.
const std::vector<uint32_t> kUnitStandIns = StandIns(
    {0x80,   0xFF,   0x100,  0x122,  0x126,  0x127,  0x13C,  0x13E,  0x141,  0x8041,
     0x8026, 0xFF41, 0xFF3E, 0x7F7F, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xFFFF, 0xFFFE,
     0xFEFF, 0x3D1,  0x3E7,  0x3E8,  0x2666, 0x2667, 0x270F, 0x2710});

uint32_t StandIn(const std::vector<uint32_t> &stand_ins, unsigned char b) {
  return b < 0x80 ? b : stand_ins[b - 0x80];
}

// The text as UTF-8 or as units, in a block that ends right after it, at `offset`.
std::string Encode(SimdLevel level, const std::string &text, size_t offset) {
  qxjtest::ExactBytes in(text, offset);
  const int32_t n = static_cast<int32_t>(text.size());
  GuardedOutput out(qxj::kHtmlLongestPerByte * n + qxj::kHtmlStoreReach);
  return out.Take(qxj::EncodeHtmlWith(level, in.data(), n, out.data()) - out.data());
}
std::string Encode(SimdLevel level, const std::u16string &units, size_t offset) {
  std::unique_ptr<uint16_t[]> block(new uint16_t[offset + units.size() + 1]);
  std::copy(units.begin(), units.end(), block.get() + offset);
  const int32_t n = static_cast<int32_t>(units.size());
  GuardedOutput out(qxj::kHtmlLongestPiece * n + qxj::kHtmlStoreReach);
  return out.Take(qxj::EncodeHtmlWith(level, block.get() + offset, n, out.data()) - out.data());
}

TEST(HtmlEncodeKernelTest, EveryLevelMatchesThePlainLoop) {
  const std::string plain("az09 ;#\x01\x7F\x00", 10);
  std::string special = "\"&'<>";
  for (int b = 0x80; b < 0x100; ++b) special += static_cast<char>(b);
  KernelRow utf8{"HTML encode UTF-8", plain, special, 1997,
                 [](SimdLevel level, const unsigned char *in, int32_t n) {
                   std::string text;
                   for (int32_t i = 0; i < n; ++i) AppendUtf8(StandIn(kCharacterStandIns, in[i]), &text);
                   return Encode(level, text, reinterpret_cast<uintptr_t>(in) % 16);
                 }};
  KernelRow units{"HTML encode UTF-16", plain, special, 1998,
                  [](SimdLevel level, const unsigned char *in, int32_t n) {
                    std::u16string text;
                    for (int32_t i = 0; i < n; ++i)
                      text += static_cast<char16_t>(StandIn(kUnitStandIns, in[i]));
                    return Encode(level, text, reinterpret_cast<uintptr_t>(in) % 8);
                  }};
  utf8.extra_sizes = units.extra_sizes = {70001};
  qxjtest::ExpectEveryLevelMatchesPlain({utf8, units});
}

// Every unit of the basic plane but the surrogates, and every 61st character above it
// with both ends, in one text as UTF-8 and as units, against the model of the unit
// encoder.
TEST(HtmlEncodeKernelTest, EveryLevelWritesWhatTheUnitEncoderWrites) {
  std::string text;
  std::u16string units;
  auto add = [&](uint32_t c) {
    AppendUtf8(c, &text);
    if (c < 0x10000) {
      units += static_cast<char16_t>(c);
    } else {
      units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  };
  for (uint32_t c = 0; c < 0x10000; ++c)
    if (c < 0xD800 || c > 0xDFFF) add(c);
  for (uint32_t c = 0x10000; c < 0x110000; c += 61) add(c);
  add(0x10FFFF);
  qxjmodel::EntityNames names;
  for (int i = 0; i < qxj::kEscapeCodeCount; ++i) {
    const char *name = qxj::escapecodes[i].name;
    names[std::u16string(name, name + std::strlen(name))] =
        static_cast<uint16_t>(qxj::escapecodes[i].code);
  }
  const std::string want = qxjmodel::EncodeHtml(units, names);
  for (SimdLevel level : qxjtest::SupportedLevels()) {
    for (const std::string &got : {Encode(level, text, 3), Encode(level, units, 3)}) {
      EXPECT_TRUE(got == want) << qxj::SimdLevelName(level) << ": "
                               << qxjtest::FirstDifference(got, want);
    }
  }
}

// Written piece by piece into rooms of every size from the least that holds one
// character, the text comes out as it does in one piece, no store leaves the room, and
// every piece takes at least one character.
template <class Unit>
void ExpectRoomsKept(SimdLevel level, const std::vector<Unit> &text) {
  const int64_t n = static_cast<int64_t>(text.size());
  GuardedOutput whole(qxj::kHtmlLongestPiece * n + qxj::kHtmlStoreReach);
  const std::string want = whole.Take(qxj::EncodeHtmlWith(level, text.data(), n, whole.data()) - whole.data());
  for (int64_t room : {qxj::kHtmlCharacterRoom, qxj::kHtmlCharacterRoom + 1, int64_t{61}, int64_t{226},
                       int64_t{227}, int64_t{337}, int64_t{1000}}) {
    std::string got;
    for (int64_t i = 0; i < n;) {
      GuardedOutput out(room);
      unsigned char *p = out.data();
      const int64_t taken = qxj::EncodeHtmlInRoomWith(level, text.data() + i, n - i, &p, room);
      ASSERT_GT(taken, 0) << qxj::SimdLevelName(level) << " room " << room << " at " << i;
      got += out.Take(p - out.data());
      i += taken;
    }
    EXPECT_TRUE(got == want) << qxj::SimdLevelName(level) << " room " << room << ": "
                             << qxjtest::FirstDifference(got, want);
  }
}

TEST(HtmlEncodeKernelTest, EveryLevelKeepsToTheRoomItIsGiven) {
  std::mt19937 rng(2027);
  std::string text;
  std::u16string units;
  for (int k = 0; k < 3000; ++k) {
    const unsigned char b = static_cast<unsigned char>(rng() % 3 == 0 ? rng() : 'a' + rng() % 26);
    AppendUtf8(StandIn(kCharacterStandIns, b), &text);
    units += static_cast<char16_t>(StandIn(kUnitStandIns, b));
  }
  for (SimdLevel level : qxjtest::SupportedLevels()) {
    ExpectRoomsKept(level, std::vector<unsigned char>(text.begin(), text.end()));
    ExpectRoomsKept(level, std::vector<uint16_t>(units.begin(), units.end()));
  }
}

// The decimal writer, for every unit it is used for.
TEST(HtmlEncodeKernelTest, DecimalReferencesOfEveryUnitAbove127) {
  for (uint32_t unit = 128; unit < 0x10000; ++unit) {
    unsigned char text[8];
    const int length = qxj::html_steps::DecimalReference(unit, text);
    ASSERT_EQ(std::string(reinterpret_cast<char *>(text), static_cast<size_t>(length)),
              "&#" + std::to_string(unit) + ";");
  }
}

}  // namespace
