// The reference host's own behaviour, on which every plugin test relies: conversion,
// string layout, references and accounting, string-data records, exceptions, memory
// blocks, the resolver and plugin loading.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "host/host.h"
#include "tests/support/plugin_test.h"

namespace {

using qxjtest::FromHex;
using qxjtest::ToHex;

// Looks an entry up by name through the resolver and casts it to F. The cast checks nothing, so F
// must match the entry's real signature. An unknown name only records a failure and still returns
// null, so a caller that goes on to call it would crash.
template <class F>
F Entry(const char *name) {
  F f = reinterpret_cast<F>(qxjhost::Resolve(name));
  EXPECT_NE(f, nullptr) << name;
  return f;
}

// EXPECT is used because ASSERT needs a function returning void; after a refused conversion the
// test goes on with whatever Convert left in `out`.
std::string Converted(std::string_view bytes, uint32_t from, uint32_t to) {
  std::string out;
  EXPECT_TRUE(qxjhost::Convert(bytes, from, to, &out)) << std::hex << from << "->" << to;
  return out;
}

// The handle is taken as the address of the record itself. The result refers to the live record,
// so later locks show through it, and it dangles once the string is freed.
const REALstringRecord &Record(REALstring s) {
  return *reinterpret_cast<const REALstringRecord *>(s);
}

// Tests change process-wide settings (failure switches, hidden names, the bytes after a string),
// so the host is reset on both sides of each test and nothing carries over into the next.
class HostTest : public ::testing::Test {
 protected:
  void SetUp() override { qxjhost::Reset(); }
  void TearDown() override {
    // A test that stops at a failed ASSERT can leave an exception pending; taking it and dropping
    // the result clears it.
    qxjhost::TakeException();
    qxjhost::Reset();
  }
};

// --- Conversion.

TEST_F(HostTest, ConvertsTextBetweenEveryEncoding) {
  struct Case {
    uint32_t encoding;
    const char *utf8;  // text
    const char *hex;   // its bytes in `encoding`
  };
  // Multi-byte units are little-endian: U+1F600 is the surrogate pair D83D DE00 in UTF-16, hence
  // 3DD800DE, and 00F60100 in UTF-32. The euro sign sits at 80 in Windows Latin 1 and at DB in Mac
  // Roman, and is left out of the Latin 1 row, which has no place for it.
  const Case cases[] = {
      {kEncodingUTF8, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "41C3A9E282ACF09F9880"},
      {kEncodingUTF16, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "4100E900AC203DD800DE"},
      {kEncodingUTF32, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
       "41000000E9000000AC20000000F60100"},
      {kEncodingLatin1, "A\xC3\xA9\xC3\xBF", "41E9FF"},
      {kEncodingWindowsLatin1, "A\xC3\xA9\xE2\x82\xAC", "41E980"},
      {kEncodingMacRoman, "A\xC3\xA9\xE2\x82\xAC", "418EDB"},
      {kEncodingASCII, "Az~", "417A7E"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.hex);
    EXPECT_EQ(ToHex(Converted(c.utf8, kEncodingUTF8, c.encoding)), c.hex);
    EXPECT_EQ(Converted(FromHex(c.hex), c.encoding, kEncodingUTF8), c.utf8);
  }
  // Every byte of the 8-bit charsets that defines a character comes back unchanged.
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  // Only these two charsets define all 256 bytes; Windows Latin 1 and ASCII have gaps, which would
  // come back as substitutes. The trip goes through UTF-16 because a conversion to the same
  // encoding merely copies.
  for (uint32_t enc : {kEncodingMacRoman, kEncodingLatin1}) {
    EXPECT_EQ(ToHex(Converted(Converted(all, enc, kEncodingUTF16), kEncodingUTF16, enc)),
              ToHex(all));
  }
  // RawBytes is read as Mac Roman, and as a target keeps the bytes as they are.
  EXPECT_EQ(Converted("\x8E", kEncodingRawBytes, kEncodingUTF8), "\xC3\xA9");
  EXPECT_EQ(Converted("\xFF\x00\x01", kEncodingUTF16, kEncodingRawBytes), "\xFF\x00\x01");
  std::string out = "junk";
  // An encoding the host does not know makes the whole conversion fail, as source or as target; it
  // is not a case for substitution.
  EXPECT_FALSE(qxjhost::Convert("a", 0x1234, kEncodingUTF8, &out));
  EXPECT_FALSE(qxjhost::Convert("a", kEncodingUTF8, 0x1234, &out));
}

TEST_F(HostTest, SubstitutesUnmappableAndMalformedInput) {
  struct Case {
    const char *in_hex;
    uint32_t from, to;
    const char *out_hex;
  };
  // Some rows traced: in 41E282 the E2 opens a three-byte sequence that is cut short, so E2 and 82
  // give one FDFF each. 004100DC is the unit 4100, a valid character (E48480), then the lone low
  // surrogate DC00. 00D800004100 is the surrogate D800 as one UTF-32 unit, then two leftover bytes
  // that together count as one error.
  const Case cases[] = {
      // A character the target lacks becomes "?".
      {"41E282AC42", kEncodingUTF8, kEncodingLatin1, "413F42"},
      {"E6BCA2", kEncodingUTF8, kEncodingASCII, "3F"},
      {"F09F9880", kEncodingUTF8, kEncodingWindowsLatin1, "3F"},
      {"E9", kEncodingLatin1, kEncodingASCII, "3F"},
      // Malformed UTF-8: one U+FFFD per byte stepped past, "?" where U+FFFD cannot go.
      {"41FF42", kEncodingUTF8, kEncodingUTF16, "4100FDFF4200"},
      {"41FF42", kEncodingUTF8, kEncodingLatin1, "413F42"},
      {"41E282", kEncodingUTF8, kEncodingUTF8, "41E282"},  // same encoding: copied
      {"41E282", kEncodingUTF8, kEncodingUTF16, "4100FDFFFDFF"},
      {"C0AF", kEncodingUTF8, kEncodingUTF16, "FDFFFDFF"},
      // UTF-16: a lone surrogate or an odd byte is one U+FFFD.
      {"00D84100", kEncodingUTF16, kEncodingUTF8, "EFBFBD41"},
      {"004100DC", kEncodingUTF16, kEncodingUTF8, "E48480EFBFBD"},
      {"410042", kEncodingUTF16, kEncodingUTF8, "41EFBFBD"},
      // UTF-32: a value beyond U+10FFFF, a surrogate, trailing bytes.
      {"0000110041000000", kEncodingUTF32, kEncodingUTF8, "EFBFBD41"},
      {"00D800004100", kEncodingUTF32, kEncodingUTF8, "EFBFBDEFBFBD"},
      // Bytes the source charset leaves undefined.
      {"418142", kEncodingWindowsLatin1, kEncodingUTF8, "41EFBFBD42"},
      {"4180", kEncodingASCII, kEncodingUTF8, "41EFBFBD"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.in_hex);
    EXPECT_EQ(ToHex(Converted(FromHex(c.in_hex), c.from, c.to)), c.out_hex);
  }
}

TEST_F(HostTest, KeepsByteOrderMarksAndAddsNone) {
  // U+FEFF and U+FFFE in UTF-16 input are characters like any other.
  EXPECT_EQ(ToHex(Converted(FromHex("FFFEFEFF4100"), kEncodingUTF16, kEncodingUTF8)),
            "EFBBBFEFBFBE41");
  // FEFF stays a character and only widens to four bytes; it is neither dropped nor used to choose
  // a byte order.
  EXPECT_EQ(ToHex(Converted(FromHex("FFFE"), kEncodingUTF16, kEncodingUTF32)), "FFFE0000");
  // Two bytes for one letter show that no mark is written in front.
  EXPECT_EQ(ToHex(Converted("A", kEncodingUTF8, kEncodingUTF16)), "4100");
  EXPECT_EQ(ToHex(Converted("A", kEncodingUTF8, kEncodingUTF32)), "41000000");
  EXPECT_EQ(ToHex(Converted(FromHex("EFBBBF41"), kEncodingUTF8, kEncodingUTF16)), "FFFE4100");
}

// Errors and unmappable characters far beyond one internal buffer of code points and
// one iconv call, at and around the buffer's edges: nothing may be lost or doubled.
TEST_F(HostTest, SubstitutesAcrossLongInput) {
  std::string in, want16;
  for (int i = 0; i < 70000; ++i) {
    // FF cannot occur in UTF-8, so each one is exactly one error. They fall in pairs on both sides
    // of each multiple of 16384, such as 16383 and 16384, and at every 997th place so that errors
    // also turn up at shifting offsets in between.
    if (i % 16384 == 16383 || i % 16384 == 0 || i % 997 == 0) {
      in += '\xFF';
      want16 += "\xFD\xFF";
    } else {
      in += static_cast<char>('a' + i % 26);
      want16 += static_cast<char>('a' + i % 26);
      // Appended as a char: the literal "\0" would be taken as an empty C string and add nothing.
      want16 += '\0';
    }
  }
  EXPECT_EQ(Converted(in, kEncodingUTF8, kEncodingUTF16), want16);

  std::string accents;
  for (int i = 0; i < 50000; ++i) accents += "\xC3\xA9";
  // One "?" per character, not per byte: 100000 bytes of input give 50000 marks.
  EXPECT_EQ(Converted(accents, kEncodingUTF8, kEncodingASCII), std::string(50000, '?'));
  EXPECT_EQ(Converted(accents, kEncodingUTF8, kEncodingLatin1), std::string(50000, '\xE9'));
}

TEST_F(HostTest, ConvertsSixteenMebibytes) {
  // A 21-byte piece (15 UTF-16 units): its multi-byte sequences and surrogate pairs
  // fall across every edge of the converter's slices and buffers somewhere.
  std::string text;
  // The odd length matters: 21 shares no factor with a power of two, so successive pieces start at
  // ever different offsets within a block of such a size.
  const std::string piece = "plain \xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 ";
  while (text.size() < (16u << 20)) text += piece;
  // The text ends at 798916 pieces, 16777236 bytes, and becomes 30 bytes per piece here, 23967480
  // in all.
  const std::string utf16 = Converted(text, kEncodingUTF8, kEncodingUTF16);
  const std::string back = Converted(utf16, kEncodingUTF16, kEncodingUTF8);
  // Compared inside EXPECT_TRUE because EXPECT_EQ would put both huge strings into the failure
  // message.
  EXPECT_TRUE(back == text);
  // Four million characters that ASCII cannot hold: one substitution each.
  std::string accents;
  for (int i = 0; i < (4 << 20); ++i) accents += "\xC3\xA9";
  EXPECT_TRUE(Converted(accents, kEncodingUTF8, kEncodingASCII) == std::string(4 << 20, '?'));
}

// --- Strings.

TEST_F(HostTest, StringRecordCanBeReadInPlace) {
  REALstring s = qxjhost::NewString("abc", kEncodingASCII);
  const REALstringRecord &r = Record(s);
  EXPECT_EQ(r.references, 1);
  EXPECT_EQ(r.length, 3);
  // The text starts one byte into `storage`, so for "abc" the four bytes after it start at offset
  // 4.
  EXPECT_EQ(std::memcmp(r.storage + 1, "abc", 3), 0);
  EXPECT_EQ(std::memcmp(r.storage + 4, "\0\0\0\0", 4), 0);
  Entry<REALLockStringFn>("REALLockString")(s);
  // `r` is read again without a new lookup: the lock changes the count in the record itself, where
  // code reading records in place will see it.
  EXPECT_EQ(r.references, 2);
  EXPECT_EQ(qxjhost::References(s), 2);
  Entry<REALUnlockStringFn>("REALUnlockString")(s);
  EXPECT_EQ(r.references, 1);
  qxjhost::Release(s);

  // Replaces the four zero bytes that otherwise follow the text, so that code relying on a
  // terminator is found out. It applies to strings made from now on, by the host's own function
  // and by the plugin entry alike: at offset 1 for the empty string, at offset 3 for "xy".
  qxjhost::config().tail = {0xDE, 0xAD, 0xBE, 0xEF};
  REALstring t = qxjhost::NewString("", kEncodingUTF8);
  EXPECT_EQ(Record(t).length, 0);
  EXPECT_EQ(std::memcmp(Record(t).storage + 1, "\xDE\xAD\xBE\xEF", 4), 0);
  REALstring b = Entry<REALBuildStringFn>("REALBuildString")("xy", 2);
  EXPECT_EQ(std::memcmp(Record(b).storage + 3, "\xDE\xAD\xBE\xEF", 4), 0);
  qxjhost::Release(t);
  qxjhost::Release(b);
}

TEST_F(HostTest, BuildTagAndConvertStrings) {
  auto build = Entry<REALBuildStringFn>("REALBuildString");
  auto set = Entry<REALSetStringEncodingFn>("REALSetStringEncoding");
  auto get = Entry<REALGetStringEncodingFn>("REALGetStringEncoding");
  auto convert = Entry<REALConvertStringFn>("REALConvertString");
  auto cstring = Entry<StringGetCStringFn>("StringGetCString");

  const qxjhost::Snapshot before = qxjhost::Take();
  REALstring s = build("\xE9t\xE9", 3);
  EXPECT_EQ(get(s), kEncodingRawBytes);  // built strings are bytes until tagged
  set(s, kEncodingLatin1);
  EXPECT_EQ(get(s), kEncodingLatin1);
  EXPECT_EQ(std::memcmp(cstring(s), "\xE9t\xE9\0", 4), 0);
  // Conversion gives a new string that the caller must release and leaves `s` as it was, which is
  // why two new strings are expected below.
  REALstring u = convert(s, kEncodingUTF8);
  EXPECT_EQ(qxjhost::Bytes(u), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(qxjhost::Encoding(u), kEncodingUTF8);
  EXPECT_EQ(qxjhost::ToUTF8(s), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(qxjhost::Imbalance(before, qxjhost::Take(), 2), "");

  // A null string is accepted: it reads as raw bytes and converts to null.
  EXPECT_EQ(get(nullptr), kEncodingRawBytes);
  EXPECT_EQ(convert(nullptr, kEncodingUTF8), nullptr);
  EXPECT_EQ(convert(s, 0x4242), nullptr);
  EXPECT_EQ(build("x", -1), nullptr);
  // The switch alone causes this null, since the same call succeeded above. Both switches stay on
  // until the host is reset.
  qxjhost::config().fail_convert_string = true;
  EXPECT_EQ(convert(s, kEncodingUTF8), nullptr);
  qxjhost::config().fail_build_string = true;
  EXPECT_EQ(build("x", 1), nullptr);
  qxjhost::Release(u);
  qxjhost::Release(s);
  // None of the refused calls has left a string behind.
  EXPECT_EQ(qxjhost::Imbalance(before, qxjhost::Take(), 0), "");

  auto load = Entry<REALLoadGlobalMethodFn>("REALLoadGlobalMethod");
  // The method is found by its full declaration text, and the first argument must be null for it:
  // naming "Strings" there finds nothing, even with the right declaration.
  auto lenb = reinterpret_cast<LenBFn>(load(nullptr, "LenB( s as string ) as integer"));
  ASSERT_NE(lenb, nullptr);
  qxjtest::Str t = qxjtest::Str::Text("\xC3\xA9", kEncodingUTF16);
  // LenB counts bytes, not characters: one accented letter in UTF-16 is 2.
  EXPECT_EQ(lenb(t), 2);
  EXPECT_EQ(lenb(nullptr), 0);
  EXPECT_EQ(load(nullptr, "Len( s as string ) as integer"), nullptr);
  EXPECT_EQ(load("Strings", "LenB( s as string ) as integer"), nullptr);
}

TEST_F(HostTest, TextIsConvertedIntoItsEncoding) {
  qxjtest::Str s = qxjtest::Str::Text("\xC3\xA9", kEncodingMacRoman);
  // The bytes are really converted, C3A9 into 8E, and not just given another tag.
  EXPECT_EQ(qxjhost::Bytes(s), "\x8E");
  EXPECT_EQ(qxjhost::Encoding(s), kEncodingMacRoman);
  EXPECT_EQ(qxjhost::NewText("a", 0x4242), nullptr);
}

TEST_F(HostTest, AccountingCatchesLeaksAndOverReleases) {
  auto lock = Entry<REALLockStringFn>("REALLockString");
  auto unlock = Entry<REALUnlockStringFn>("REALUnlockString");
  // Made before the snapshot, so it stands for an argument the caller lends: it must not show up
  // in the balance.
  REALstring a = qxjhost::NewString("a", kEncodingUTF8);

  qxjhost::Snapshot before = qxjhost::Take();
  REALstring b = qxjhost::NewString("b", kEncodingUTF8);
  // The last argument is the number of new strings the caller should now own; an empty result
  // means balance, any other text describes the fault.
  EXPECT_EQ(qxjhost::Imbalance(before, qxjhost::Take(), 1), "");
  EXPECT_NE(qxjhost::Imbalance(before, qxjhost::Take(), 0), "");
  lock(b);  // a result with two references is a leak
  EXPECT_NE(qxjhost::Imbalance(before, qxjhost::Take(), 1), "");
  unlock(b);
  // The first unlock undoes the lock above, this one drops the creation reference and frees `b`.
  unlock(b);
  EXPECT_EQ(qxjhost::Imbalance(before, qxjhost::Take(), 0), "");

  // Unlocking a freed handle is counted, not followed.
  before = qxjhost::Take();
  unlock(b);
  const qxjhost::Snapshot after = qxjhost::Take();
  EXPECT_EQ(after.bad_releases, before.bad_releases + 1);
  EXPECT_NE(qxjhost::Imbalance(before, after, 0), "");
  // So is unlocking a borrowed argument one time too many, once it is gone.
  before = qxjhost::Take();
  lock(a);
  unlock(a);
  EXPECT_EQ(qxjhost::Imbalance(before, qxjhost::Take(), 0), "");
  qxjhost::Release(a);
  // A freed handle answers zero.
  EXPECT_EQ(qxjhost::References(a), 0);
}

TEST_F(HostTest, StringDataRecords) {
  auto get_data = Entry<PluginGetStringDataFn>("PluginGetStringData");
  auto dispose = Entry<PluginDisposeStringDataFn>("PluginDisposeStringData");
  qxjtest::Str s = qxjtest::Str::Text("\xC3\xA9!", kEncodingUTF8);
  const REALstringRecord &r = Record(s);

  const qxjhost::Snapshot before = qxjhost::Take();
  // The bytes as stored, and the string's own encoding, are handed out in place.
  for (uint32_t enc : {kEncodingRawBytes, kEncodingUTF8}) {
    REALstringData rec{};
    ASSERT_TRUE(get_data(s, enc, &rec));
    EXPECT_EQ(rec.data, r.storage + 1);
    EXPECT_EQ(rec.length, 3);
    // The record names the encoding asked for, so it says raw bytes here even though the string
    // itself is tagged UTF-8.
    EXPECT_EQ(rec.encoding, enc);
    EXPECT_EQ(qxjhost::Take().string_data, before.string_data + 1);
    dispose(&rec);
  }
  // Any other encoding is a converted copy followed by four zero bytes.
  REALstringData rec{};
  ASSERT_TRUE(get_data(s, kEncodingUTF16, &rec));
  EXPECT_NE(rec.data, r.storage + 1);
  // The length leaves out the zero bytes: the text is E9 00 21 00, and the comparison over 8 bytes
  // takes in the four that follow.
  ASSERT_EQ(rec.length, 4);
  EXPECT_EQ(std::memcmp(rec.data, "\xE9\0!\0\0\0\0\0", 8), 0);
  EXPECT_NE(qxjhost::Imbalance(before, qxjhost::Take(), 0), "");  // not yet disposed
  dispose(&rec);
  EXPECT_EQ(qxjhost::Imbalance(before, qxjhost::Take(), 0), "");

  // A record never filled, or disposed twice, is a bad release.
  REALstringData never{};
  never.data = "elsewhere";
  dispose(&never);
  // This record was already given back before the balance check above, so together with `never` it
  // makes two bad releases.
  dispose(&rec);
  EXPECT_EQ(qxjhost::Take().bad_releases, before.bad_releases + 2);

  REALstringData none{};
  EXPECT_FALSE(get_data(nullptr, kEncodingRawBytes, &none));
  EXPECT_FALSE(get_data(s, 0x4242, &none));
  qxjhost::config().fail_get_string_data = true;
  EXPECT_FALSE(get_data(s, kEncodingRawBytes, &none));
  // A false answer leaves nothing to dispose of. Only the record count is compared, since the bad
  // releases above would already upset the full balance.
  EXPECT_EQ(qxjhost::Take().string_data, before.string_data);
}

// An in-place record keeps its string alive until it is disposed of.
TEST_F(HostTest, InPlaceRecordOutlivesTheCallersReference) {
  auto get_data = Entry<PluginGetStringDataFn>("PluginGetStringData");
  auto dispose = Entry<PluginDisposeStringDataFn>("PluginDisposeStringData");
  const qxjhost::Snapshot before = qxjhost::Take();
  REALstring s = qxjhost::NewString("kept", kEncodingRawBytes);
  REALstringData rec{};
  ASSERT_TRUE(get_data(s, kEncodingRawBytes, &rec));
  // Drops the caller's only reference; the one held by the record must keep the bytes valid for
  // the comparison, and disposing of the record then frees the string.
  qxjhost::Release(s);
  EXPECT_EQ(std::memcmp(rec.data, "kept", 4), 0);
  dispose(&rec);
  EXPECT_EQ(qxjhost::Imbalance(before, qxjhost::Take(), 0), "");
}

// --- Objects.

TEST_F(HostTest, MemoryBlocks) {
  auto make = Entry<newMemoryBlockFn>("newMemoryBlock");
  auto ptr = Entry<memoryBlockGetPtrFn>("memoryBlockGetPtr");
  auto size = Entry<memoryBlockGetSizeFn>("memoryBlockGetSize");
  auto lock = Entry<REALLockObjectFn>("REALLockObject");
  auto unlock = Entry<REALUnlockObjectFn>("REALUnlockObject");

  const qxjhost::Snapshot before = qxjhost::Take();
  REALmemoryBlock m = make(5);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(size(m), 5);
  EXPECT_EQ(qxjhost::BlockBytes(m), std::string(5, '\0'));
  std::memcpy(ptr(m), "hello", 5);
  EXPECT_EQ(qxjhost::BlockBytes(m), "hello");
  lock(reinterpret_cast<REALobject>(m));
  // The fourth argument is the number of objects expected, as the third is for strings. One block
  // with two references does not pass as one owned object.
  EXPECT_NE(qxjhost::Imbalance(before, qxjhost::Take(), 0, 1), "");
  unlock(reinterpret_cast<REALobject>(m));
  EXPECT_EQ(qxjhost::Imbalance(before, qxjhost::Take(), 0, 1), "");
  unlock(reinterpret_cast<REALobject>(m));
  EXPECT_EQ(qxjhost::Imbalance(before, qxjhost::Take(), 0, 0), "");
  unlock(reinterpret_cast<REALobject>(m));  // already freed
  EXPECT_EQ(qxjhost::Take().bad_releases, before.bad_releases + 1);

  REALmemoryBlock empty = make(0);
  ASSERT_NE(empty, nullptr);
  // Even an empty block has an address, so a null pointer cannot be used to mean size zero.
  EXPECT_NE(ptr(empty), nullptr);
  EXPECT_EQ(size(empty), 0);
  qxjhost::ReleaseBlock(empty);
  EXPECT_EQ(make(-1), nullptr);
  qxjhost::config().fail_new_memory_block = true;
  EXPECT_EQ(make(1), nullptr);
  // The failure switch is still on, yet the helper gets its block: the switch acts on the plugin's
  // entry only.
  qxjtest::Block b("ab");
  EXPECT_EQ(b.bytes(), "ab");
}

TEST_F(HostTest, ExceptionsHoldTheirMessage) {
  auto make = Entry<PluginNewInstanceFn>("PluginNewInstance");
  auto set = Entry<REALSetPropValueStringFn>("REALSetPropValueString");
  auto raise = Entry<RuntimeRaiseExceptionFn>("RuntimeRaiseException");
  auto unlock_object = Entry<REALUnlockObjectFn>("REALUnlockObject");
  // An unknown class gives null and raises nothing by itself.
  EXPECT_EQ(make("NoSuchException"), nullptr);
  EXPECT_FALSE(qxjhost::TakeException().has_value());

  // What a plugin does: make, set, raise, and drop its own references.
  const qxjhost::Snapshot before = qxjhost::Take();
  REALobject e = make("OutOfMemoryException");
  ASSERT_NE(e, nullptr);
  REALstring first = qxjhost::NewString("first", kEncodingASCII);
  REALstring message = qxjhost::NewString("Failed.", kEncodingASCII);
  set(e, "Message", first);
  set(e, "Message", message);  // replaces, and releases, the first
  // The exception holds its message by a reference of its own, so the caller drops its own here,
  // before raising.
  qxjhost::Release(first);
  qxjhost::Release(message);
  raise(e);
  // Raising takes a further reference for the host; the one from creation remains the plugin's to
  // drop.
  unlock_object(e);
  // The pending exception and its message are the host's now, outside the counts.
  EXPECT_EQ(qxjhost::Imbalance(before, qxjhost::Take(), 0), "");

  // A second one replaces it; nil message.
  REALobject r = make("RuntimeException");
  set(r, "Message", nullptr);
  raise(r);
  unlock_object(r);
  EXPECT_EQ(qxjhost::Imbalance(before, qxjhost::Take(), 0), "");
  std::optional<qxjhost::RaisedException> got = qxjhost::TakeException();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->class_name, "RuntimeException");
  // A nil message comes back as no value, which differs from an empty text.
  EXPECT_FALSE(got->message.has_value());
  EXPECT_EQ(qxjhost::Imbalance(before, qxjhost::Take(), 0), "");

  REALobject o = make("OutOfMemoryException");
  REALstring m = qxjhost::NewString("Failed to allocate 10 bytes of memory.", kEncodingASCII);
  set(o, "Message", m);
  raise(o);
  qxjhost::Release(m);
  // Forgetting to drop the plugin's own reference is still a leak.
  EXPECT_NE(qxjhost::Imbalance(before, qxjhost::Take(), 0), "");
  unlock_object(o);
  got = qxjhost::TakeException();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->class_name, "OutOfMemoryException");
  EXPECT_EQ(got->message, "Failed to allocate 10 bytes of memory.");
  // Taking an exception also clears it.
  EXPECT_FALSE(qxjhost::TakeException().has_value());
  EXPECT_EQ(qxjhost::Imbalance(before, qxjhost::Take(), 0), "");
}

// --- Resolver, controls and loading.

TEST_F(HostTest, ResolverFollowsTheControls) {
  EXPECT_NE(qxjhost::Resolve("REALBuildString"), nullptr);
  EXPECT_EQ(qxjhost::Resolve("REALNoSuchEntry"), nullptr);
  EXPECT_EQ(qxjhost::Resolve(nullptr), nullptr);
  EXPECT_EQ(Entry<REALGetRBVersionFn>("REALGetRBVersion")(), 2013.03);
  EXPECT_EQ(Entry<REALinRuntimeFn>("REALinRuntime")(), 1);
  qxjhost::config().hidden.insert("REALBuildString");
  // Without a version the entry itself cannot be resolved, as on a host that lacks it; it does not
  // return some special number.
  qxjhost::config().version.reset();
  qxjhost::config().in_runtime = false;
  EXPECT_EQ(qxjhost::Resolve("REALBuildString"), nullptr);
  EXPECT_EQ(qxjhost::Resolve("REALGetRBVersion"), nullptr);
  EXPECT_EQ(Entry<REALinRuntimeFn>("REALinRuntime")(), 0);
  qxjhost::Reset();
  EXPECT_NE(qxjhost::Resolve("REALBuildString"), nullptr);

  const int64_t calls = qxjhost::CallCount("REALGetStringEncoding");
  Entry<REALGetStringEncodingFn>("REALGetStringEncoding")(nullptr);
  // The count is compared with its earlier value, so it need not start at zero, and a call with a
  // null string counts too.
  EXPECT_EQ(qxjhost::CallCount("REALGetStringEncoding"), calls + 1);
}

TEST_F(HostTest, EachLoadIsAFreshInstance) {
  struct Case {
    std::optional<double> version;
    int32_t interface_version;
  };
  const Case cases[] = {{2013.03, 12}, {2012.5, 10}, {std::nullopt, 9}};
  for (const Case &c : cases) {
    // Set before loading, because the interface version is registered during the load: 2013.03
    // gives 12, 2012.5 gives 10, and no version gives 9.
    qxjhost::config().version = c.version;
    std::unique_ptr<qxjhost::Plugin> p = qxjtest::LoadPlugin();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->registered_version(), c.interface_version);
  }
  qxjhost::Reset();
  std::unique_ptr<qxjhost::Plugin> a = qxjtest::LoadPlugin();
  std::unique_ptr<qxjhost::Plugin> b = qxjtest::LoadPlugin();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Must stop the test: front() on an empty list is undefined.
  ASSERT_FALSE(a->methods().empty());
  EXPECT_EQ(a->methods().size(), b->methods().size());
  const qxjhost::Method &m = a->methods().front();
  EXPECT_EQ(m.flags, 4u);
  EXPECT_EQ(a->Find(m.declaration), m.function);
  // Separate copies of the library: the same method lives at different addresses.
  EXPECT_NE(b->Find(m.declaration), m.function);
  EXPECT_EQ(a->Find("NoSuchMethodQXJ() as string"), nullptr);

  std::string error;
  EXPECT_EQ(qxjhost::Plugin::Load("/nonexistent/plugin.so", &error), nullptr);
  EXPECT_NE(error, "");
}

// Strings, records, objects and conversion from many threads at once; each thread's
// accounting sees only its own work.
TEST_F(HostTest, ConcurrentUseKeepsEachThreadBalanced) {
  auto lock = Entry<REALLockStringFn>("REALLockString");
  auto unlock = Entry<REALUnlockStringFn>("REALUnlockString");
  auto get_data = Entry<PluginGetStringDataFn>("PluginGetStringData");
  auto dispose = Entry<PluginDisposeStringDataFn>("PluginDisposeStringData");
  auto convert = Entry<REALConvertStringFn>("REALConvertString");
  qxjtest::Str shared = qxjtest::Str::Text("shared \xC3\xA9", kEncodingUTF8);
  // One slot per thread, written by that thread alone, so no lock is needed; they are read after
  // the joins.
  std::vector<std::string> failures(8);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // `t` is copied because the loop changes it while threads start; the rest is captured by
    // reference and outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      const qxjhost::Snapshot before = qxjhost::Take();
      for (int i = 0; i < 2000; ++i) {
        lock(shared);
        REALstring u = convert(shared, kEncodingUTF16);
        REALstringData rec{};
        // Asking for UTF-8 from a UTF-16 string takes the converted-copy path; the raw request on
        // the next line takes the in-place path on the string all threads share.
        if (get_data(u, kEncodingUTF8, &rec)) dispose(&rec);
        if (get_data(shared, kEncodingRawBytes, &rec)) dispose(&rec);
        REALmemoryBlock m = qxjhost::NewMemoryBlock("x");
        qxjhost::ReleaseBlock(m);
        if (qxjhost::ToUTF8(u) != "shared \xC3\xA9") failures[t] = "bad conversion";
        unlock(u);
        unlock(shared);
      }
      const std::string imbalance = qxjhost::Imbalance(before, qxjhost::Take(), 0);
      if (!imbalance.empty()) failures[t] = imbalance;
    });
  }
  for (std::thread &th : threads) th.join();
  for (const std::string &f : failures) EXPECT_EQ(f, "");
  // After 16000 locks and as many unlocks from eight threads, a single lost update of the count
  // would show here.
  EXPECT_EQ(qxjhost::References(shared), 1);
}

}  // namespace
