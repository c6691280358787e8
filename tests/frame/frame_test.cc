// Unit tests of the frame pieces that a method call cannot reach on its own: views on
// every host path, the builders at their boundaries, buffer growth. They run the
// frame in this process against the reference host.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "frame/byte_view.h"
#include "frame/exceptions.h"
#include "frame/growable_buffer.h"
#include "frame/string_builder.h"
#include "frame/text_view.h"
#include "host/host.h"
#include "frame/host_api.h"
#include "tests/support/plugin_test.h"

namespace {

using qxjtest::FromHex;
using qxjtest::Result;
using qxjtest::Str;

// Fixture that runs the frame against the reference host and counts what each test leaves behind.
// Strings and views local to a test body are destroyed before TearDown runs, so a reference, lock
// or buffer still held there is a leak by the frame, and it fails the test even when every check
// in the body passed.
class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qxjhost::Reset();
    // Tests start as on a 2013.03 host and call UseHost again for an older one. The snapshot comes
    // last, so it counts nothing the setup itself did.
    UseHost(2013.03);
    before_ = qxjhost::Take();
  }
  void TearDown() override {
    qxjhost::TakeException();
    EXPECT_EQ(qxjhost::Imbalance(before_, qxjhost::Take(), 0), "");
    qxjhost::Reset();
    // Entry points looked up while some names were hidden would otherwise stay cached for the next
    // test.
    qxj::ResetHostCacheForTesting();
  }
  // The frame as it runs in a plugin loaded by a host of this version.
  static void UseHost(double version) {
    // The cache is dropped last, so the next lookup sees the new resolver and version. Hidden
    // names stay hidden across this call, which is why loops over several hosts clear them
    // themselves.
    qxj::SetResolver(qxjhost::Resolve);
    qxj::SetHostVersion(version);
    qxj::ResetHostCacheForTesting();
  }
  // Hides one more entry point; names add up until the set is cleared or the host is reset.
  // Without the cache reset the frame could go on using a pointer it had already found.
  static void Hide(const char *name) {
    qxjhost::config().hidden.insert(name);
    qxj::ResetHostCacheForTesting();
  }
  // Copies by the view's own length rather than up to a zero, so embedded zeros and a wrong length
  // both show in a comparison.
  static std::u16string Units(qxj::rbText &t) {
    return std::u16string(reinterpret_cast<const char16_t *>(t.UTF16()), t.UTF16Length());
  }

  qxjhost::Snapshot before_;
};

// --- Byte view -------------------------------------------------------------------

TEST_F(FrameTest, ByteViewOfNilIsEmptyAndCallsNothing) {
  // The two versions reach string bytes by different host services, so the calls to both are
  // counted together.
  for (double version : {2013.03, 2011.0}) {
    UseHost(version);
    const int64_t calls = qxjhost::CallCount("PluginGetStringData") +
                          qxjhost::CallCount("REALLockString");
    // The cast picks the string constructor, since a byte view can also be made from a memory
    // block.
    qxj::rbData view(static_cast<REALstring>(nullptr));
    EXPECT_EQ(view.data(), nullptr);
    EXPECT_EQ(view.length(), 0);
    EXPECT_EQ(qxjhost::CallCount("PluginGetStringData") + qxjhost::CallCount("REALLockString"),
              calls);
  }
}

TEST_F(FrameTest, ByteViewOnEveryHostPath) {
  struct Case {
    const char *name;
    double version;
    const char *hidden;
  } cases[] = {
      {"newer host", 2013.03, nullptr},
      {"older host, in place", 2012.5, nullptr},
      {"no string-data service", 2013.03, "PluginGetStringData"},
      {"older host without lock", 2011.0, "REALLockString"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    UseHost(c.version);
    if (c.hidden) Hide(c.hidden);
    // The zero in the middle and the byte above 0x7F make sure the length is the host's count of
    // 4; a length found by searching for a zero would be 1.
    Str s(std::string("a\0\xE9z", 4), kEncodingLatin1);
    const int32_t refs = qxjhost::References(s);
    {
      qxj::rbData view(s.get());
      ASSERT_NE(view.data(), nullptr);
      EXPECT_EQ(std::string(reinterpret_cast<const char *>(view.data()), view.length()),
                std::string("a\0\xE9z", 4));
    }
    // The inner block has ended the view by now, so any reference it took must have been given
    // back.
    EXPECT_EQ(qxjhost::References(s), refs);
    // UseHost does not bring hidden names back, so the next host would lack this entry point too.
    qxjhost::config().hidden.clear();
    qxj::ResetHostCacheForTesting();
  }
}

// An empty string differs from nil here: nil gives a null pointer, an empty string a real one,
// both with length 0. Code that uses a view must go by the length, not by the pointer.
TEST_F(FrameTest, OlderHostGivesDataForEmptyString) {
  UseHost(2012.0);
  Str empty("", kEncodingUTF8);
  qxj::rbData view(empty.get());
  EXPECT_NE(view.data(), nullptr);
  EXPECT_EQ(view.length(), 0);
}

TEST_F(FrameTest, PluginCopyIsZeroTerminatedAndFreedByThePlugin) {
  // Without "PluginGetStringData" the plugin copies the bytes itself; that copy must
  // never reach "PluginDisposeStringData", which the host still offers.
  Hide("PluginGetStringData");
  // The host's own text is now followed by non-zero bytes, so the four zeros checked below can
  // only come from the plugin's copy.
  qxjhost::config().tail = {0xAA, 0xBB, 0xCC, 0xDD};
  Str s("xyz", kEncodingUTF8);
  const int64_t disposals = qxjhost::CallCount("PluginDisposeStringData");
  {
    qxj::rbData view(s.get());
    ASSERT_EQ(view.length(), 3);
    EXPECT_EQ(std::memcmp(view.data() + 3, "\0\0\0\0", 4), 0);
  }
  EXPECT_EQ(qxjhost::CallCount("PluginDisposeStringData"), disposals);
}

// The one Latin-1 byte of the text becomes C3 A9, so the view has to go through a converted
// string. Dropping that string is checked by the balance in TearDown, and the non-zero tail shows
// that the terminator is the view's own.
TEST_F(FrameTest, CopyPathConvertsAndDropsTheConvertedString) {
  Hide("PluginGetStringData");
  qxjhost::config().tail = {1, 2, 3, 4};
  Str s = Str::Text("é", kEncodingLatin1);
  qxj::rbText text(s.get());
  EXPECT_EQ(std::string(text.UTF8(), text.UTF8Length()), "\xC3\xA9");
  EXPECT_EQ(text.UTF8()[text.UTF8Length()], 0);
}

// With the lock service hidden, a byte view and a text view are open on the same string at once.
// Afterwards the count must be exactly 1, the reference held by the test's own string: more would
// be a leak, less a release of something never taken.
TEST_F(FrameTest, ViewDropsOnlyAReferenceItTook) {
  for (double version : {2011.0, 2013.03}) {
    UseHost(version);
    Hide("REALLockString");
    Str s("abc", kEncodingUTF8);
    {
      qxj::rbData bytes(s.get());
      qxj::rbText text(s.get());
      EXPECT_EQ(text.UTF8Length(), 3);
    }
    EXPECT_EQ(qxjhost::References(s), 1);
    // No cache reset is needed here, because UseHost at the top of the loop or TearDown does it.
    qxjhost::config().hidden.clear();
  }
}

TEST_F(FrameTest, MemoryBlockView) {
  qxjtest::Block block(std::string("\x01\x00\x02", 3));
  {
    qxj::rbData view(block.get());
    ASSERT_EQ(view.length(), 3);
    EXPECT_EQ(view.data()[2], 2);
  }
  // Without the entry point that gives a block's address the view is empty, the same as for nil,
  // though the block still holds three bytes.
  Hide("memoryBlockGetPtr");
  qxj::rbData view(block.get());
  EXPECT_EQ(view.data(), nullptr);
  EXPECT_EQ(view.length(), 0);
}

// --- Text view -------------------------------------------------------------------

TEST_F(FrameTest, TextViewOfNilIsEmptyAtOnceAndCallsNothing) {
  // Unlocking is counted as well, so a destructor that releases something for a nil string would
  // show up in the second count.
  auto calls = [] {
    int64_t n = 0;
    for (const char *name : {"REALGetStringEncoding", "REALLockString", "REALUnlockString",
                             "PluginGetStringData", "REALConvertString"})
      n += qxjhost::CallCount(name);
    return n;
  };
  const int64_t before = calls();
  {
    qxj::rbText text(nullptr);
    EXPECT_EQ(text.LengthWChar(), 0);
    // Compared by address: the wide form of nil is a shared constant buffer, so nothing is
    // allocated for it and callers still get a pointer they can read.
    EXPECT_EQ(text.GetWChar(), qxj::EmptyBufferUInt32);
    EXPECT_EQ(text.UTF8Length(), 0);
    EXPECT_EQ(text.UTF8()[0], 0);
    EXPECT_EQ(text.ASCIILength() + text.UTF16Length(), 0);
  }
  EXPECT_EQ(calls(), before);  // the way out included
}

TEST_F(FrameTest, RawBytesAreReadAsMacRoman) {
  // 0xE9 is U+00C8 in Mac Roman (and 0x8E is U+00E9).
  for (double version : {2013.03, 2012.5, 2011.0}) {
    SCOPED_TRACE(version);
    UseHost(version);
    Str raw = Str::Raw("\xE9\x8E");
    qxj::rbText text(raw.get());
    EXPECT_EQ(Units(text), std::u16string(u"\u00C8\u00E9"));
    // Each raw byte goes through its Mac Roman character: E9 is U+00C8, which is C3 88 in UTF-8,
    // and 8E is U+00E9, which is C3 A9.
    EXPECT_EQ(std::string(text.UTF8(), text.UTF8Length()), "\xC3\x88\xC3\xA9");
    Str empty = Str::Raw("");
    qxj::rbText none(empty.get());
    EXPECT_EQ(none.UTF16Length(), 0);
    EXPECT_EQ(none.UTF8Length(), 0);
  }
}

// At most one U+FEFF is taken off the front, then at most one U+FFFE, in that order. So FEFF FFFE
// A leaves A, but FFFE FEFF A leaves FEFF A, because the first step has passed by the time the
// FEFF comes to the front.
TEST_F(FrameTest, ByteOrderMarksLeaveTheUTF16View) {
  struct Case {
    std::u16string in, out;
  } cases[] = {
      {u"\uFEFFA", u"A"},
      {u"\uFEFF\uFFFEA", u"A"},
      {u"\uFFFEA", u"A"},
      {u"\uFFFE\uFEFFA", u"\uFEFFA"},
      {u"\uFEFF", u""},
      {u"\uFEFF\uFEFFA", u"\uFEFFA"},
  };
  for (double version : {2013.03, 2011.0}) {
    UseHost(version);
    for (const Case &c : cases) {
      Str s(std::string(reinterpret_cast<const char *>(c.in.data()), 2 * c.in.size()),
            kEncodingUTF16);
      qxj::rbText text(s.get());
      EXPECT_EQ(Units(text), c.out);
      EXPECT_EQ(text.LengthWChar(), static_cast<int32_t>(c.out.size()));
      // The UTF-8 form keeps what the converter gives, marks included.
      std::string utf8;
      ASSERT_TRUE(qxjhost::Convert(qxjhost::Bytes(s), kEncodingUTF16, kEncodingUTF8, &utf8));
      EXPECT_EQ(std::string(text.UTF8(), text.UTF8Length()), utf8);
    }
  }
}

// The 32-bit view holds widened UTF-16 units, not code points. U+1F600 less 0x10000 is 0xF600; its
// top ten bits, 0x3D, give D83D and its low ten, 0x200, give DE00. Code that wants whole
// characters from this view must join the pairs itself.
TEST_F(FrameTest, AstralCharacterIsTwoUnitsInBothWideViews) {
  Str s = Str::Text("\xF0\x9F\x98\x80");  // U+1F600
  qxj::rbText text(s.get());
  ASSERT_EQ(text.UTF16Length(), 2);
  ASSERT_EQ(text.LengthWChar(), 2);
  EXPECT_EQ(text.GetWChar()[0], 0xD83Du);
  EXPECT_EQ(text.GetWChar()[1], 0xDE00u);
  // The wide form ends in four zero elements, not one.
  for (int i = 2; i < 6; ++i) EXPECT_EQ(text.GetWChar()[i], 0u);
}

TEST_F(FrameTest, ViewsAreTerminatedOnEveryPath) {
  // Non-zero tail bytes force the copies.
  qxjhost::config().tail = {0x41, 0x42, 0x43, 0x44};
  for (double version : {2013.03, 2012.5, 2011.0}) {
    SCOPED_TRACE(version);
    UseHost(version);
    Str s = Str::Text("h\xC3\xA9llo", kEncodingUTF16);
    qxj::rbText text(s.get());
    EXPECT_EQ(std::string(text.UTF8(), text.UTF8Length() + 1),
              std::string("h\xC3\xA9llo\0", 7));
    EXPECT_EQ(text.UTF16()[text.UTF16Length()], 0);
    // The é counts as one character in the ASCII form, so its two UTF-8 bytes become a single
    // question mark and the length is 5.
    EXPECT_EQ(std::string(text.ASCII(), text.ASCIILength() + 1), std::string("h?llo\0", 6));
  }
}

// A form asked for again is the one already made: no second request to the host, and
// nothing of the first left behind (the fixture checks the host's balance).
TEST_F(FrameTest, ConvertingTwiceCostsNothing) {
  struct Path {
    const char *name;
    double version;
    const char *hidden;
  } paths[] = {
      {"newer host", 2013.03, nullptr},
      {"2012 host", 2012.5, nullptr},
      {"older host", 2011.0, nullptr},
      {"no string-data service", 2013.03, "PluginGetStringData"},
  };
  struct Text {
    const char *what;
    std::string utf8;
    uint32_t encoding;
  } texts[] = {
      {"latin-1", "caf\xC3\xA9", kEncodingLatin1},  // always the host's to convert
      {"utf-8", "caf\xC3\xA9", kEncodingUTF8},      // made here where the bytes decide
      {"ascii utf-16", "cafe", kEncodingUTF16},
      {"marked utf-16", "\xEF\xBB\xBF" "cafe", kEncodingUTF16},
  };
  using Convert = void (qxj::rbText::*)();
  // The three forms return different pointer types, so small lambdas bring them all to const void
  // * and one loop can compare addresses.
  const struct {
    const char *name;
    Convert convert;
    const void *(*data)(qxj::rbText &);
    int32_t (qxj::rbText::*length)();
  } forms[] = {
      {"ASCII", &qxj::rbText::ConvertASCII, [](qxj::rbText &t) -> const void * { return t.ASCII(); },
       &qxj::rbText::ASCIILength},
      {"UTF-8", &qxj::rbText::ConvertUTF8, [](qxj::rbText &t) -> const void * { return t.UTF8(); },
       &qxj::rbText::UTF8Length},
      {"UTF-16", &qxj::rbText::ConvertUTF16,
       [](qxj::rbText &t) -> const void * { return t.UTF16(); }, &qxj::rbText::UTF16Length},
  };
  auto requests = [] {
    return qxjhost::CallCount("PluginGetStringData") + qxjhost::CallCount("REALConvertString") +
           qxjhost::CallCount("StringGetCString");
  };
  for (const Path &path : paths) {
    UseHost(path.version);
    if (path.hidden) Hide(path.hidden);
    // With zeros after the host's text a form points into it; without, it copies.
    for (const auto tail : {std::array<unsigned char, 4>{0, 0, 0, 0}, {1, 2, 3, 4}}) {
      qxjhost::config().tail = tail;
      for (const Text &t : texts) {
        for (const auto &form : forms) {
          SCOPED_TRACE(std::string(path.name) + ", " + t.what + ", " + form.name +
                       (tail[0] ? ", copied" : ", in place"));
          Str s = Str::Text(t.utf8, t.encoding);
          qxj::rbText text(s.get());
          (text.*form.convert)();
          const void *data = form.data(text);
          const int32_t length = (text.*form.length)();
          // Taken after the form, its pointer and its length have all been asked for once, so the
          // difference below belongs to the second conversion alone.
          const int64_t before = requests();
          (text.*form.convert)();
          EXPECT_EQ(requests(), before);
          // The address must not change either: a caller may still hold the pointer from the first
          // conversion.
          EXPECT_EQ(form.data(text), data);
          EXPECT_EQ((text.*form.length)(), length);
        }
      }
    }
    qxjhost::config().hidden.clear();
    qxjhost::config().tail = {0, 0, 0, 0};
    qxj::ResetHostCacheForTesting();
  }
}

// The bytes are handed out only where they are what the UTF-16 view is made from.
TEST_F(FrameTest, StoredUTF8OnlyWhereItDecidesTheUTF16View) {
  struct Case {
    const char *what;
    std::string bytes;
    uint32_t encoding;
    bool decides;
  } cases[] = {
      {"ascii", "plain text", kEncodingUTF8, true},
      {"mixed", "caf\xC3\xA9 \xE6\xBC\xA2 \xF0\x9F\x98\x80", kEncodingUTF8, true},
      {"nul inside", std::string("a\0b", 3), kEncodingUTF8, true},
      {"overlong", "a\xC0\xAF", kEncodingUTF8, false},
      {"encoded surrogate", "\xED\xA0\x80", kEncodingUTF8, false},
      {"cut", "ab\xE2\x82", kEncodingUTF8, false},
      {"mark", "\xEF\xBB\xBF" "ab", kEncodingUTF8, false},
      {"swapped mark", "\xEF\xBF\xBE" "ab", kEncodingUTF8, false},
      {"mark later", "a\xEF\xBB\xBF", kEncodingUTF8, true},
      {"empty", "", kEncodingUTF8, false},
      {"utf-16", std::string("a\0", 2), kEncodingUTF16, false},
      {"latin-1", "caf\xE9", kEncodingLatin1, false},
      {"raw", "abc", kEncodingRawBytes, false},
  };
  for (double version : {2013.03, 2012.5, 2011.0}) {
    UseHost(version);
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(version));
      Str s(c.bytes, c.encoding);
      qxj::rbText text(s.get());
      // Started at -1 so that the zeros expected on a refusal must have been written by the call.
      int32_t length = -1, units = -1;
      const unsigned char *bytes = text.StoredUTF8(&length, &units);
      ASSERT_EQ(bytes != nullptr, c.decides);
      // A refusal is a null pointer with both counts 0. Empty text is refused as well, so null
      // does not mean bad text, only that the caller must use the UTF-16 view.
      if (!c.decides) {
        EXPECT_EQ(length, 0);
        EXPECT_EQ(units, 0);
        continue;
      }
      EXPECT_EQ(std::string(reinterpret_cast<const char *>(bytes), length), c.bytes);
      // The second count is in UTF-16 units, not bytes or characters. The mixed case has 14 bytes
      // and 9 units: seven characters of one unit each and a last one that takes two.
      EXPECT_EQ(units, text.UTF16Length());
      EXPECT_EQ(text.StoredUTF8(&length, &units), bytes);  // asked again: the same
    }
  }
  // Without a converter to reach, the host's view is not the conversion of the bytes.
  UseHost(2011.0);
  Hide("REALConvertString");
  Str s = Str::Text("abc");
  qxj::rbText text(s.get());
  int32_t length, units;
  EXPECT_EQ(text.StoredUTF8(&length, &units), nullptr);
}

// Short forms live inside the view, longer ones in blocks of their own: the same
// units and terminators on both sides of the edge.
TEST_F(FrameTest, WideFormsAcrossTheInlineRoom) {
  for (size_t n = 30; n <= 150; ++n) {
    for (const std::string piece : {"a", "\xC3\xA9", "\xF0\x9F\x98\x80"}) {
      // Stops at the last whole character that fits, so the text stays valid UTF-8. At n = 30 the
      // four-byte piece gives 28 bytes and 14 units, while the one-byte piece gives 30 of each.
      std::string text;
      while (text.size() + piece.size() <= n) text += piece;
      Str s = Str::Text(text);
      qxj::rbText view(s.get());
      std::string want;
      ASSERT_TRUE(qxjhost::Convert(text, kEncodingUTF8, kEncodingUTF16, &want));
      ASSERT_EQ(std::string(reinterpret_cast<const char *>(view.UTF16()), 2 * view.UTF16Length()),
                want) << text.size();
      EXPECT_EQ(view.UTF16()[view.UTF16Length()], 0);
      ASSERT_EQ(view.LengthWChar(), view.UTF16Length());
      for (int32_t i = 0; i < view.LengthWChar(); ++i)
        ASSERT_EQ(view.GetWChar()[i], view.UTF16()[i]);
      for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(view.GetWChar()[view.LengthWChar() + i], 0u);
    }
  }
}

// The byte forms a view makes of UTF-16 text, and the terminated copies of host texts
// not followed by zeros, share one inline room: whichever form comes second, or is
// too long for it, gets a block of its own, with the same bytes and terminator.
TEST_F(FrameTest, ByteFormsAcrossTheInlineRoom) {
  for (bool zero_tails : {true, false}) {
    if (!zero_tails) qxjhost::config().tail = {0x5A, 0xA5, 0xFF, 0x01};
    for (size_t n = 100; n <= 160; n += 3) {
      for (const std::string piece : {"a", "\xC3\xA9", "\xE2\x82\xAC"}) {
        std::string text;
        while (text.size() + piece.size() <= n) text += piece;
        for (uint32_t encoding : {kEncodingUTF16, kEncodingUTF8}) {
          Str s = Str::Text(text, encoding);
          // Both orders are tried, since the form made first can take the inline room. ASCII is
          // read again after the UTF-8 form exists, so a second form written over the first would
          // show.
          for (bool ascii_first : {true, false}) {
            SCOPED_TRACE(std::to_string(text.size()) + " bytes, encoding " +
                         std::to_string(encoding) + (ascii_first ? ", ASCII first" : ""));
            qxj::rbText view(s.get());
            if (ascii_first) view.ConvertASCII();
            ASSERT_EQ(std::string(view.UTF8(), view.UTF8Length()), text);
            EXPECT_EQ(view.UTF8()[view.UTF8Length()], 0);
            std::string ascii;
            ASSERT_TRUE(qxjhost::Convert(text, kEncodingUTF8, kEncodingASCII, &ascii));
            ASSERT_EQ(std::string(view.ASCII(), view.ASCIILength()), ascii);
            EXPECT_EQ(view.ASCII()[view.ASCIILength()], 0);
          }
        }
      }
    }
  }
}

// Here an empty view does not mean an empty string: the text has three characters, but no form of
// it can be made, and the view reports length 0 instead of failing.
TEST_F(FrameTest, MissingConverterLeavesViewsEmpty) {
  UseHost(2011.0);
  Hide("REALConvertString");
  Str s = Str::Text("abc");
  qxj::rbText text(s.get());
  EXPECT_EQ(text.UTF8Length(), 0);
  EXPECT_EQ(text.UTF16Length(), 0);
  EXPECT_EQ(text.LengthWChar(), 0);
}

// --- Builders --------------------------------------------------------------------

TEST_F(FrameTest, BuildHostStringChecksLengthBeforeCallingHost) {
  const char byte = 'q';
  const int64_t calls = qxjhost::CallCount("REALBuildString");
  // Zero, negative and oversized lengths give nil before the host is called, as the unchanged call
  // count shows. The last would otherwise read far past the single byte passed in.
  EXPECT_EQ(qxj::BuildHostString(&byte, 0, kEncodingASCII), nullptr);
  EXPECT_EQ(qxj::BuildHostString(&byte, -5, kEncodingASCII), nullptr);
  EXPECT_EQ(qxj::BuildHostString(&byte, 0x7FFFFFFF, kEncodingASCII), nullptr);
  EXPECT_EQ(qxjhost::CallCount("REALBuildString"), calls);
  Result one(qxj::BuildHostString(&byte, 1, kEncodingASCII));
  EXPECT_EQ(one.bytes(), "q");
  EXPECT_EQ(one.encoding(), kEncodingASCII);
  EXPECT_EQ(qxjhost::CallCount("REALBuildString"), calls + 1);
  // Without the entry point that labels strings the build still succeeds, so only the bytes are
  // checked.
  Hide("REALSetStringEncoding");
  Result untagged(qxj::BuildHostString(&byte, 1, kEncodingASCII));
  EXPECT_EQ(untagged.bytes(), "q");
}

TEST_F(FrameTest, UnicodeBuilderNarrowsUTF32) {
  // Lays the units out as four bytes each in the machine's order. The extra bytes make a length
  // that is no multiple of four, whose remainder the builder must ignore: 6 bytes give 6 / 4 = 1
  // unit.
  auto wide = [](std::vector<uint32_t> v, size_t extra = 0) {
    std::string s(reinterpret_cast<const char *>(v.data()), 4 * v.size());
    return s + std::string(extra, 'x');
  };
  struct Case {
    std::string bytes;
    std::string utf8;
  } cases[] = {
      {wide({0x41}, 2), "A"},                      // 6 bytes: one unit
      {std::string(3, 'x'), ""},                   // 3 bytes: no unit
      {wide({0x1F600}), "\xEF\x98\x80"},           // only the low 16 bits: U+F600
      {wide({0xD83D, 0xDE00}), "\xF0\x9F\x98\x80"},  // surrogates pair up again
      {wide(std::vector<uint32_t>(199, 'a')), std::string(199, 'a')},  // 796: local
      {wide(std::vector<uint32_t>(200, 'b')), std::string(200, 'b')},  // 800: heap
  };
  for (const Case &c : cases) {
    Result r(qxj::REALBuildUnicodeString(c.bytes.data(), c.bytes.size(), kEncodingUTF32));
    // Three bytes hold no whole unit, yet the result is an empty string and not nil. Nil is the
    // answer to null data, a zero length or a length too large, as the checks after the loop show.
    ASSERT_FALSE(r.nil()) << c.bytes.size();
    EXPECT_EQ(r.bytes(), c.utf8);
    EXPECT_EQ(r.encoding(), kEncodingUTF8);
  }
  EXPECT_EQ(qxj::REALBuildUnicodeString(nullptr, 8, kEncodingUTF32), nullptr);
  EXPECT_EQ(qxj::REALBuildUnicodeString(nullptr, 8, kEncodingUTF16), nullptr);
  EXPECT_EQ(qxj::REALBuildUnicodeString("ab", 0, kEncodingUTF16), nullptr);
  EXPECT_EQ(qxj::REALBuildUnicodeString("ab", 0x7FFFFFFF, kEncodingUTF8), nullptr);
}

TEST_F(FrameTest, UnicodeBuilderGivesUTF8ForUTF16) {
  const char16_t units[] = u"h\u00E9";
  // The length is in bytes: 4 covers the two units and leaves out the array's terminator.
  Result r(qxj::REALBuildUnicodeString(units, 4, kEncodingUTF16));
  EXPECT_EQ(r.bytes(), "h\xC3\xA9");
  EXPECT_EQ(r.encoding(), kEncodingUTF8);
  Result ascii(qxj::REALBuildUnicodeString("hi", 2, kEncodingASCII));
  EXPECT_EQ(ascii.encoding(), kEncodingASCII);
}

// Either step can fail, building the string or converting it, and both must give nil. TearDown
// then checks that nothing made before the failure is left over.
TEST_F(FrameTest, UnicodeBuilderWhenTheHostFails) {
  const uint32_t unit = 'A';
  qxjhost::config().fail_build_string = true;
  EXPECT_EQ(qxj::REALBuildUnicodeString(&unit, 4, kEncodingUTF32), nullptr);
  EXPECT_EQ(qxj::REALBuildUnicodeString(&unit, 2, kEncodingUTF16), nullptr);
  qxjhost::config().fail_build_string = false;
  Hide("REALConvertString");
  EXPECT_EQ(qxj::REALBuildUnicodeString(&unit, 4, kEncodingUTF32), nullptr);
  EXPECT_EQ(qxj::REALBuildUnicodeString(&unit, 2, kEncodingUTF16), nullptr);
}

// --- Growable buffers ------------------------------------------------------------

TEST_F(FrameTest, AsciiBufferGrowsByNeedPlusSlack) {
  // Room needed is the length, the new bytes and 4 spare. The first append needs 0 + 6 + 4 = 10
  // and just fits; the next needs 6 + 1 + 4 = 11, so the capacity becomes 11 + 4096 = 4107. Zero
  // and negative lengths add nothing, which leaves 6 + 1 + 5 = 12 bytes.
  qxj::AsciiStringHandle b;
  ASSERT_TRUE(b.Create(10, kEncodingASCII));
  qxj::AddBinary(b, "abcdef", 6);  // needs 10
  EXPECT_EQ(b.capacity, 10);
  qxj::AddBinary(b, "g", 1);  // needs 11
  EXPECT_EQ(b.capacity, 4107);
  qxj::AddBinary(b, "&amp;", 5);
  qxj::AddBinary(b, "zz", 0);
  qxj::AddBinary(b, "zz", -3);
  EXPECT_EQ(b.length, 12);
  Result r(b.Finish());
  EXPECT_EQ(r.bytes(), "abcdefg&amp;");
  EXPECT_EQ(r.encoding(), kEncodingASCII);
  // Finish gives up the storage, so the buffer is empty afterwards.
  EXPECT_EQ(b.handle, nullptr);
}

TEST_F(FrameTest, UnicodeBufferGrowsAtTheSecondUnit) {
  qxj::UnicodeStringHandle b;
  // The capacities match a need of the bytes held, 2 for the unit and 8 spare: 0 + 2 + 8 = 10
  // fits, then 2 + 2 + 8 = 12 does not and grows to 12 + 4096 = 4108.
  ASSERT_TRUE(b.Create(10));
  qxj::Add(b, uint16_t{0x00E9});
  EXPECT_EQ(b.capacity, 10);
  qxj::Add(b, uint16_t{'x'});
  EXPECT_EQ(b.capacity, 4108);
  Result r(b.Finish());
  EXPECT_EQ(r.bytes(), "\xC3\xA9x");
  EXPECT_EQ(r.encoding(), kEncodingUTF8);
}

// A buffer starts inside its object; growing out of it keeps every byte written, and
// later growth on the heap too, for both kinds of buffer.
TEST_F(FrameTest, BufferGrowsOutOfItsInlineRoom) {
  std::string want;
  qxj::AsciiStringHandle b;
  ASSERT_TRUE(b.Create(100, kEncodingRawBytes));
  for (int i = 0; i < 30000; ++i) {
    // The bytes vary with the position, so a block lost, repeated or moved while growing would
    // change the result.
    const char piece[3] = {static_cast<char>(i), static_cast<char>(i >> 8), static_cast<char>(i * 7)};
    qxj::AddBinary(b, piece, 3);
    want.append(piece, 3);
  }
  Result r(b.Finish());
  EXPECT_EQ(r.bytes(), want);

  std::u16string units;
  qxj::UnicodeStringHandle u;
  ASSERT_TRUE(u.Create(0));
  for (int i = 0; i < 10000; ++i) {
    // Every third unit is raised by 0x100, so the output mixes one-byte and two-byte UTF-8. The
    // highest value is 0x17A, far below the surrogates.
    const uint16_t unit = static_cast<uint16_t>('a' + i % 26 + (i % 3 == 0 ? 0x100 : 0));
    qxj::Add(u, unit);
    units.push_back(static_cast<char16_t>(unit));
  }
  std::string utf8;
  ASSERT_TRUE(qxjhost::Convert(std::string(reinterpret_cast<const char *>(units.data()), 2 * units.size()),
                               kEncodingUTF16, kEncodingUTF8, &utf8));
  Result ru(u.Finish());
  EXPECT_EQ(ru.bytes(), utf8);

  // A first capacity beyond the inline room starts on the heap.
  qxj::AsciiStringHandle big;
  ASSERT_TRUE(big.Create(qxj::kBufferInlineBytes + 1, kEncodingASCII));
  qxj::AddBinary(big, "xyz", 3);
  EXPECT_EQ(big.capacity, qxj::kBufferInlineBytes + 1);
  Result rb(big.Finish());
  EXPECT_EQ(rb.bytes(), "xyz");
}

TEST_F(FrameTest, BufferDroppedAtTheLimitStaysDropped) {
  qxj::AsciiStringHandle b;
  ASSERT_TRUE(b.Create(16, kEncodingASCII));
  qxj::AddBinary(b, "abc", 3);
  // Needs 3 + 0x7FFFFFEE + 4 bytes: the growth would pass the limit, so nothing is
  // read from the (absent) source and the buffer is dropped.
  qxj::AddBinary(b, nullptr, 0x7FFFFFEE);
  // The need is 0x7FFFFFF5, which still fits in 32 signed bits, but the 4096 bytes of slack would
  // take it past 0x7FFFFFFF.
  EXPECT_EQ(b.handle, nullptr);
  EXPECT_EQ(b.length, 0);
  // Appending to a dropped buffer does nothing, so a caller can go on without checking each append
  // and learn of the failure from the nil that Finish returns.
  qxj::AddBinary(b, "d", 1);
  qxj::AddBinary(b, "&lt;", 4);
  EXPECT_EQ(b.length, 0);
  EXPECT_EQ(b.Finish(), nullptr);

  qxj::AsciiStringHandle empty;
  ASSERT_TRUE(empty.Create(0, kEncodingASCII));
  // A buffer that was never written to also finishes as nil, so nil alone does not tell an empty
  // result from a dropped one.
  EXPECT_EQ(empty.Finish(), nullptr);
  qxj::AsciiStringHandle negative;
  EXPECT_FALSE(negative.Create(-1, kEncodingASCII));
}

TEST_F(FrameTest, LargeOutputGrowsLinearly) {
  // One byte at a time up to 8 MiB: each growth only adds the slack, but the memory
  // underneath is reserved geometrically, so this stays fast.
  qxj::AsciiStringHandle b;
  ASSERT_TRUE(b.Create(0, kEncodingRawBytes));
  // Growing by about 4 KiB at a time takes some 2,000 growths to reach 8 MiB. If each one copied
  // the whole text, that would add up to about 8 GiB.
  for (int i = 0; i < (8 << 20); ++i) qxj::AddBinary(b, "x", 1);
  EXPECT_EQ(b.length, 8 << 20);
  EXPECT_GE(b.capacity, b.length + 4);
  EXPECT_LE(b.capacity, b.length + 4 + 4096);
}

// --- Exceptions ------------------------------------------------------------------

TEST_F(FrameTest, RaiseExceptionPaths) {
  // More than 32 bits can hold, so the message shows that the size is neither cut nor turned
  // negative.
  qxj::RaiseOutOfMemory(4000000000LL);
  auto e = qxjhost::TakeException();
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->class_name, "OutOfMemoryException");
  EXPECT_EQ(e->message, "Failed to allocate 4000000000 bytes of memory.");

  qxj::RaiseMemoryBlockOutOfMemory(-7);
  e = qxjhost::TakeException();
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->message, "Failed to allocate a memoryblock with -7 bytes in size.");

  // An unknown class falls back to RuntimeException and keeps the message, so the caller still
  // gets an error.
  qxj::RaiseException("NoSuchClass", "why");
  e = qxjhost::TakeException();
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->class_name, "RuntimeException");
  EXPECT_EQ(e->message, "why");

  // The cast gives both list elements one type, which the braced list needs. A null and an empty
  // message both leave the exception's message unset.
  for (const char *message : {static_cast<const char *>(nullptr), ""}) {
    qxj::RaiseException("OutOfMemoryException", message);
    e = qxjhost::TakeException();
    ASSERT_TRUE(e.has_value());
    EXPECT_FALSE(e->message.has_value());
  }

  // With no way to create an instance nothing is raised, so code that raises must still return its
  // own failure value.
  Hide("PluginNewInstance");
  qxj::RaiseOutOfMemory(1);
  EXPECT_FALSE(qxjhost::TakeException().has_value());
}

}  // namespace
