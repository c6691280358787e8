// Every kernel at every level this processor supports against its plain loop, through
// the one table-driven check (kernel_equivalence.h); then the few properties that the
// plain loops themselves must have, against the rules written out.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bytes/hex_dump_kernels.h"
#include "bytes/printable_kernels.h"
#include "bytes/random_kernels.h"
#include "simd/hex_kernels.h"
#include "codecs/mysql_unescape_kernels.h"
#include "codecs/quoted_printable_kernels.h"
#include "codecs/url_kernels.h"
#include "codecs/ydecode_kernels.h"
#include "tests/models/hex_model.h"
#include "tests/simd/kernel_equivalence.h"

namespace {

using qxj::SimdLevel;
using qxjtest::GuardedOutput;
using qxjtest::KernelRow;

// A row for a kernel whose output is a count of bytes written within bound(n).
template <class Kernel>
KernelRow CountingRow(std::string name, std::string plain, std::string special, unsigned seed,
                      int64_t (*bound)(int32_t), Kernel kernel) {
  return {std::move(name), std::move(plain), std::move(special), seed,
          [bound, kernel](SimdLevel level, const unsigned char *in, int32_t n) {
            GuardedOutput out(bound(n));
            return out.Take(kernel(level, in, n, out.data()));
          }};
}

std::vector<KernelRow> Rows() {
  std::vector<KernelRow> rows;
  // Half the bytes from the edges of the printable range, where a wrong comparison
  // (unsigned, or off by one) would show; long enough for many full vectors too.
  const std::string edges("\x00\x01\x1F\x20\x21\x7E\x7F\x80\x81\xFE\xFF", 11);
  for (int r : {46, 0, 31, 32, 127, 128, 255}) {
    KernelRow row = CountingRow(
        "printable replacement " + std::to_string(r), "", edges, 31337 + r,
        qxj::ReplaceNonPrintableBound,
        [r](SimdLevel level, const unsigned char *in, int32_t n, unsigned char *out) {
          qxj::ReplaceNonPrintableWith(level, in, n, static_cast<unsigned char>(r), out);
          return n;
        });
    row.extra_sizes = {70000};
    rows.push_back(row);
  }
  // Hex: random bytes to encode; as text to decode, digits of both cases among the
  // characters next to them ("/", ":", "@", "G", "`", "g") and bytes above 7F.
  rows.push_back(CountingRow("hex encode", "09afAF", "/:@G`g \x80\xFF", 31, qxj::EncodeHexBound,
                             [](SimdLevel level, const unsigned char *in, int32_t n,
                                unsigned char *out) {
                               qxj::EncodeHexWith(level, in, n, out);
                               return 2 * n;
                             }));
  rows.push_back(KernelRow{"hex decode", "09afAF", "/:@G`g \x80\xFF", 31,
                           [](SimdLevel level, const unsigned char *in, int32_t n) {
                             GuardedOutput out(qxj::DecodeHexBound(n / 2));
                             qxj::DecodeHexWith(level, in, n / 2, out.data());
                             return out.Take(n / 2);
                           }});
  // The dump's whole lines: lines shorter than a block, of one block, and around two,
  // with and without a spacer, and line texts from none to the full 16 bytes. The
  // result keeps the slack the writer may use, so that its bound is checked too.
  rows.push_back(KernelRow{
      "hex lines", "", std::string("\x00\x0F\xF0\xFF", 4), 32, [](SimdLevel level, const unsigned char *in, int32_t n) {
        std::string all;
        const std::string texts[] = {"", "> ", "\r\n", std::string(16, '|')};
        int t = 0;
        for (int32_t per_line : {1, 3, 15, 16, 17, 31, 32, 33}) {
          for (bool spaced : {true, false}) {
            qxj::HexLineLayout layout{};
            layout.bytes_per_line = per_line;
            layout.spaced = spaced;
            layout.spacer = spaced ? ':' : 0;
            const std::string &start = texts[t++ % 4], &end = texts[t % 4];
            layout.start_length = static_cast<int32_t>(start.size());
            layout.end_length = static_cast<int32_t>(end.size());
            start.copy(reinterpret_cast<char *>(layout.start), 16);
            end.copy(reinterpret_cast<char *>(layout.end), 16);
            const int64_t lines = n / per_line;
            const int64_t line_size = start.size() + end.size() + (spaced ? 3 * per_line - 1 : 2 * per_line);
            GuardedOutput out(lines * line_size + qxj::kHexLinesSlack);
            const unsigned char *end_of_lines = qxj::WriteHexLinesWith(level, layout, in, lines, out.data());
            all += out.Take(end_of_lines - out.data()) + "|";
          }
        }
        return all;
      }});
  // Random bytes: the input's first bytes are the state, its length the count; the
  // state after the call is part of the result.
  for (bool ascii : {false, true}) {
    rows.push_back(KernelRow{
        std::string("random bytes ") + (ascii ? "ASCII" : "raw"), "", std::string("\x00\xFF", 2), 33,
        [ascii](SimdLevel level, const unsigned char *in, int32_t n) {
          uint64_t state = 0;
          std::memcpy(&state, in, n < 8 ? n : 8);
          GuardedOutput out(n);
          qxj::RandomBytesWith(level, &state, ascii, out.data(), n);
          return out.Take(n) + "|" + std::to_string(state);
        }});
    rows.back().extra_sizes = {70000};
  }
  // MySQL: between backslashes every byte the table knows, look-alikes in the other
  // case, and bytes above 7F.
  rows.push_back(CountingRow("MySQL unescape", "0btnrZ\"%'_NBTZzxq \x80\xFF", "\\", 11,
                             qxj::UnescapeMySQLBound, qxj::UnescapeMySQLWith));
  // URL encoding: kept bytes, and escaped ones with the neighbours of every kept range
  // among them, and bytes that share a low nibble with kept ones (the byte-shuffle
  // loops look kept bytes up by nibbles).
  for (int32_t options : {0, 1, 2, 3}) {
    rows.push_back(CountingRow(
        "URL encode options " + std::to_string(options), "azAZ09!*-.@_",
        std::string(" +%~/:?[`{\x00\x7F\x80\xFF,", 15) + "\")^\x10\x1F\xC1\x9A\xE5\xAE", 21,
        qxj::EncodeURLBound,
        [options](SimdLevel level, const unsigned char *in, int32_t n, unsigned char *out) {
          return qxj::EncodeURLWith(level, in, n, options, out);
        }));
  }
  // URL decoding: digits of both cases, non-digits next to them, and pluses; runs of
  // "%" make escapes whose digits are "%" themselves. Sizes where the blocks of 32 hand
  // exactly one block of 16 (and its reach) to the 16-lane pass, or just not.
  for (bool plus_as_space : {false, true}) {
    rows.push_back(CountingRow(
        std::string("URL decode plus as space ") + (plus_as_space ? "on" : "off"),
        "0f9aFAgG+ z/:@`", "%", 22, qxj::DecodeURLBound,
        [plus_as_space](SimdLevel level, const unsigned char *in, int32_t n, unsigned char *out) {
          return qxj::DecodeURLWith(level, in, n, plus_as_space, out);
        }));
    rows.back().extra_sizes = {49, 50, 51, 82, 83};
  }
  // yEnc: plain bytes include "=" + 64 look-alikes; escapes are "=" alone, so that runs
  // of them make escaped "=" signs.
  rows.push_back(CountingRow("yEnc decode", "", "=", 7, qxj::DecodeYEncBound,
                             qxj::DecodeYEncWith));
  rows.back().extra_sizes = {48, 49, 50, 80, 81, 82};
  // Quoted-printable decoding: "=" before digits of both cases, non-digits, white
  // space and line breaks of every form, so that escapes, soft breaks (padded or not)
  // and CR LF pairs land at every offset, across block edges and at the very end.
  rows.push_back(KernelRow{"quoted-printable decode", "az09AFaf\x80\xFF\t ", "=\r\n= ", 41,
                           [](SimdLevel level, const unsigned char *in, int32_t n) {
                             GuardedOutput out(n);
                             return out.Take(qxj::DecodeQPWith(level, in, n, out.data()));
                           }});
  rows.back().extra_sizes = {49, 50, 51, 66, 67, 82, 83};
  // Quoted-printable encoding: literals, white space, escapes and line breaks, at line
  // lengths where every item needs a soft break, where a block of escapes fills a line
  // and around the common 76; once with all the room it needs, once in pieces of room
  // just above what a step needs, so that it stops and goes on everywhere.
  const std::string qp_plain = "az!~<>\x80\xFF=\x01";
  const std::string qp_special("\r\n \t=\x7F\x00 !~", 10);
  for (int32_t line_length : {2, 4, 5, 6, 19, 50, 74, 75, 76, 77, 1 << 30}) {
    for (bool pieces : {false, true}) {
      rows.push_back(KernelRow{
          "quoted-printable encode line length " + std::to_string(line_length) +
              (pieces ? " in pieces" : ""),
          qp_plain, qp_special, 43,
          [line_length, pieces](SimdLevel level, const unsigned char *in, int32_t n) {
            // Every byte takes at most six bytes of text.
            const int64_t bound = 6 * int64_t{n} + qxj::kEncodeRoom;
            GuardedOutput out(bound);
            unsigned char *p = out.data();
            int64_t column = 0;
            int64_t i = 0;
            int64_t room = qxj::kEncodeRoom;
            while (i < n) {
              unsigned char *end = out.data() + bound;
              if (pieces && end - p > room) end = p + room;
              const unsigned char *before = p;
              const int64_t next = qxj::EncodeQPWith(level, in, n, i, line_length, &column, &p, end);
              if (next == i && p == before) return "no progress at " + std::to_string(i);
              i = next;
              room = room >= qxj::kEncodeRoom + 60 ? qxj::kEncodeRoom : room + 7;
            }
            return out.Take(p - out.data()) + "|" + std::to_string(column);
          }});
      rows.back().extra_sizes = {75, 76, 77, 150, 151, 152};
    }
  }
  return rows;
}

TEST(KernelEquivalenceTest, EveryKernelAtEveryLevelMatchesItsPlainLoop) {
  qxjtest::ExpectEveryLevelMatchesPlain(Rows());
}

TEST(KernelEquivalenceTest, PlainLoopsFollowTheirRules) {
  // Every byte value, in every lane of both vector widths (256 values shifted through
  // 64 starting positions), at every level.
  for (SimdLevel level : qxjtest::SupportedLevels()) {
    for (int shift = 0; shift < 64; ++shift) {
      std::string in(256 + 64, '\0');
      for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<char>(i + shift);
      const auto *bytes = reinterpret_cast<const unsigned char *>(in.data());
      std::string out(in.size(), '\0');
      qxj::ReplaceNonPrintableWith(level, bytes, static_cast<int32_t>(in.size()), '#',
                                   reinterpret_cast<unsigned char *>(out.data()));
      for (size_t i = 0; i < in.size(); ++i) {
        const unsigned char b = bytes[i];
        ASSERT_EQ(static_cast<unsigned char>(out[i]), b >= 32 && b <= 127 ? b : '#')
            << qxj::SimdLevelName(level) << " shift=" << shift << " byte " << i;
      }
    }
    // The generator is SplitMix64: from state 0 its first draws are the published
    // ones, and each draw's bytes are taken low first.
    {
      uint64_t state = 0;
      unsigned char raw[17], ascii[5];
      qxj::RandomBytesWith(level, &state, false, raw, 17);
      EXPECT_EQ(state, 3 * qxj::kSplitMixGolden);
      const uint64_t draws[3] = {0xE220A8397B1DCDAFu, 0x6E789E6AA1B965F4u, 0x06C45D188009454Fu};
      for (int i = 0; i < 17; ++i)
        EXPECT_EQ(raw[i], static_cast<unsigned char>(draws[i / 8] >> (8 * (i % 8)))) << i;
      state = 0;
      qxj::RandomBytesWith(level, &state, true, ascii, 5);
      EXPECT_EQ(state, 3 * qxj::kSplitMixGolden);
      for (int i = 0; i < 5; ++i) {
        const uint64_t half = (draws[i / 2] >> (32 * (i % 2))) & 0xFFFFFFFFu;
        EXPECT_EQ(ascii[i], 32 + ((half * 96) >> 32)) << i;
      }
    }
    // Every byte value against its digits, as the hex model writes them.
    std::string all(256, '\0');
    for (int b = 0; b < 256; ++b) all[b] = static_cast<char>(b);
    qxjtest::ExactBytes in(all, 1);
    GuardedOutput hex(512);
    qxj::EncodeHexWith(level, in.data(), 256, hex.data());
    EXPECT_EQ(hex.Take(512), qxjmodel::EncodeHex(all)) << qxj::SimdLevelName(level);
  }
}

}  // namespace
