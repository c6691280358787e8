// Reference models of the methods for the fuzz targets: one plain loop per method,
// in the order of operations the methods' definitions fix.
#include "fuzz/oracles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "fuzz/fuzz_support.h"
#include "host/host.h"

namespace qxjfuzz {

using qxjtest::Value;

namespace {

// Nil and an empty string both come back as "", so a model that treats nil differently has to test
// `v.s` before calling this.
std::string Stored(const Value &v) { return v.s != nullptr ? qxjhost::Bytes(v.s) : ""; }

bool IsBreak(unsigned char c) { return c == '\r' || c == '\n'; }

// Gives -1 for a byte that is no hex digit. Some callers stop or drop the escape on it, others
// clamp it to 0 with std::max.
int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Copied with memcpy because the string's bytes need not be aligned for 16-bit reads. The halved
// size leaves out an odd last byte, and nil gives an empty vector.
std::vector<uint16_t> Units16(REALstring s) {
  const std::string bytes = TextView(s, kEncodingUTF16);
  std::vector<uint16_t> out(bytes.size() / 2);
  if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * 2);
  return out;
}

// Widens units without joining surrogate pairs, so a character outside the BMP counts as two
// elements in both distance models.
std::vector<uint32_t> Units32(REALstring s) {
  std::vector<uint16_t> u = Units16(s);
  return std::vector<uint32_t>(u.begin(), u.end());
}

// Handles values of at most 0xFFFF, which is all CharsetUnit can return, so no four-byte form is
// needed. 0x20AC takes the last branch and becomes E2 82 AC.
void AppendUtf8(std::string *out, uint32_t u) {
  if (u < 0x80) {
    *out += static_cast<char>(u);
  } else if (u < 0x800) {
    *out += static_cast<char>(0xC0 | (u >> 6));
    *out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    *out += static_cast<char>(0xE0 | (u >> 12));
    *out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

// Indexed by byte minus 0x80. A 0 marks a byte without a character of its own: it decodes to
// U+0000, and encoding never picks it, because the search for unit 0 stops at byte 0 first.
const uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Outside 0x80 to 0x9F both character sets map a byte to the unit of the same number, so the table
// covers just that range.
uint16_t CharsetUnit(bool cp1252, unsigned b) {
  return cp1252 && b >= 0x80 && b <= 0x9F ? kCp1252High[b - 0x80] : static_cast<uint16_t>(b);
}

// Byte order with each run's terminator compared; -2 for the case left open.
int ByteOrder(const std::string &x, const std::string &y) {
  const size_t n = std::min(x.size(), y.size());
  // The bound is `<=` so that the end of the shorter string takes part as a 0 byte: "ab" against
  // "abc" compares 0 with 'c' and gives -1. "ab" against "ab" plus a zero byte finds no difference
  // although the sizes differ, which is the -2 case.
  for (size_t i = 0; i <= n; ++i) {
    const unsigned char a = i < x.size() ? x[i] : 0, b = i < y.size() ? y[i] : 0;
    if (a != b) return a < b ? -1 : 1;
  }
  return x.size() == y.size() ? 0 : -2;
}

// Returns a distance, 1 minus the similarity, so 0 means equal. Two empty inputs give 0 and a
// single empty one gives 1; returning early also keeps the divisions by la and lb away from zero.
double JaroWinkler(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b) {
  const int64_t la = static_cast<int64_t>(a.size()), lb = static_cast<int64_t>(b.size());
  if (la == 0) return lb == 0 ? 0.0 : 1.0;
  if (lb == 0) return 1.0;
  // Half the longer length minus one is how far apart two equal units may stand and still match.
  // Lengths up to 3 give a window of 0, where only the same position matches.
  int64_t w = std::max(la, lb) / 2 - 1;
  if (w < 0) w = 0;
  std::vector<char> fa(la, 0), fb(lb, 0);
  int64_t m = 0;
  for (int64_t i = 0; i < la; ++i) {
    const int64_t lo = std::max<int64_t>(0, i - w), hi = std::min(i + w + 1, lb);
    for (int64_t j = lo; j < hi; ++j) {
      // Greedy matching: each unit of `a` claims the first free equal unit of `b` in its window,
      // and the flag in `fb` stops a later unit from claiming it again.
      if (!fb[j] && a[i] == b[j]) {
        fa[i] = fb[j] = 1;
        ++m;
        break;
      }
    }
  }
  if (m == 0) return 1.0;
  // Walks the matched units of both sides in order; `t` counts the pairs that differ, and two of
  // them make one transposition. The flags on both sides hold the same number of matches, so the
  // search for the next set `fb[k]` ends within bounds.
  int64_t t = 0, k = 0;
  for (int64_t i = 0; i < la; ++i) {
    if (!fa[i]) continue;
    while (!fb[k]) ++k;
    if (a[i] != b[k]) ++t;
    ++k;
  }
  const double md = static_cast<double>(m);
  // `t / 2` is an integer division. Keep the grouping of the additions, since another order can
  // round differently in the last bit. For "martha" and "marhta" m is 6 and t is 2, so j is (1 + 1
  // + 5/6) / 3, about 0.9444.
  const double j = ((md / static_cast<double>(la) + md / static_cast<double>(lb)) +
                    static_cast<double>(m - t / 2) / md) / 3.0;
  double sim = j;
  if (j > 0.7) {
    // A common prefix of up to four units raises the similarity, but only when j is above 0.7. In
    // the "martha" example l is 3, so sim is 0.3 * 0.0556 + 0.9444, about 0.9611, and the distance
    // is about 0.0389.
    const int64_t p = std::min<int64_t>(4, std::min(la, lb));
    int64_t l = 0;
    while (l < p && a[l] == b[l]) ++l;
    if (l != 0) sim = (static_cast<double>(l) * 0.1) * (1.0 - j) + j;
  }
  return 1.0 - sim;
}

// The edit count divided by the shorter length, so the result can exceed 1: "a" against "abc"
// needs 2 edits and gives 2. An empty side gives 1, even when both are empty.
double Levenshtein(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b) {
  const size_t la = a.size(), lb = b.size();
  if (la == 0 || lb == 0) return 1.0;
  std::vector<int32_t> d((la + 1) * (lb + 1));
  // One row per unit of `b`, each la + 1 wide; row 0 and column 0 hold the cost of building a
  // prefix from nothing.
  auto at = [&](size_t j, size_t i) -> int32_t & { return d[j * (la + 1) + i]; };
  for (size_t i = 0; i <= la; ++i) at(0, i) = static_cast<int32_t>(i);
  for (size_t j = 0; j <= lb; ++j) at(j, 0) = static_cast<int32_t>(j);
  for (size_t i = 1; i <= la; ++i) {
    for (size_t j = 1; j <= lb; ++j) {
      const int32_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      int32_t v = std::min(std::min(at(j, i - 1) + 1, at(j - 1, i) + 1), at(j - 1, i - 1) + cost);
      // Swapping two neighbours is one edit, so "ab" to "ba" costs 1, not 2. The step builds on
      // the cell before both units, so a swapped pair is not edited again.
      if (i >= 2 && j >= 2 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        v = std::min(v, at(j - 2, i - 2) + cost);
      at(j, i) = v;
    }
  }
  // Held as a double so that equal inputs work: the length divided by 0.0 is infinity, and 1
  // divided by that is 0. An integer division by zero would be undefined.
  const double dist = at(lb, la);
  return 1.0 / (static_cast<double>(std::min(la, lb)) / dist);
}

std::string DecodeQuotedPrintable(const std::string &in) {
  std::string out;
  const size_t n = in.size();
  // Tells whether the byte at `at` is the second half of a two-byte line break. CR LF and LF CR
  // are one break, while the same byte twice is two.
  auto other_break = [&](size_t at, unsigned char first) {
    return at < n && IsBreak(in[at]) && static_cast<unsigned char>(in[at]) != first;
  };
  size_t i = 0;
  while (i < n) {
    const unsigned char c = in[i];
    if (IsBreak(c)) {
      ++i;
      if (other_break(i, c)) ++i;
      // Whatever form the break had in the input, a single LF is written.
      out += '\n';
    } else if (c != '=') {
      out += static_cast<char>(c);
      ++i;
    } else if (i + 1 >= n) {
      // A '=' as the very last byte is dropped.
      ++i;
    } else {
      const unsigned char x = in[i + 1];
      // After '=' and a blank, the rest of the line is skipped whatever it holds, together with
      // its break: "a= xyz", CR LF, "b" decodes to "ab".
      if (x == '\t' || x == ' ') {
        i += 2;
        while (i < n && !IsBreak(in[i])) ++i;
        if (i < n) {
          const unsigned char b = in[i++];
          if (other_break(i, b)) ++i;
        }
      } else if (IsBreak(x)) {
        // A '=' right before a break is a soft line break: both vanish and the line continues.
        i += 2;
        if (other_break(i, x)) ++i;
      } else {
        i += 2;
        if (i < n) {
          // Both characters after '=' are consumed even when they are no hex digits, and then
          // nothing is written: "=41" gives "A", "=4G" gives nothing. An input that ends after the
          // first digit also gives nothing for it.
          const int hi = HexValue(x), lo = HexValue(in[i]);
          ++i;
          if (hi >= 0 && lo >= 0) out += static_cast<char>(hi * 16 + lo);
        }
      }
    }
  }
  return out;
}

// Quotes and '=' are not delimiters, so in "a=true " the word does not start after a delimiter and
// stays as it is.
bool SqlDelimiter(unsigned char c) {
  return c <= 0x20 || c >= 0x80 || c == '(' || c == ')' || c == ',' || c == ';';
}

// Needs p < in.size(), or the unsigned subtraction wraps. A delimiter byte has to follow the word,
// so "true " matches but "true" at the very end of the input does not. That length test also keeps
// the read of `in[p + k]` in bounds. OR with 0x20 folds upper case onto the lower-case `word`.
bool SpellsAt(const std::string &in, size_t p, const char *word) {
  const size_t k = std::strlen(word);
  if (in.size() - p - 1 < k) return false;  // at least k more bytes after the first
  for (size_t i = 0; i < k; ++i)
    if ((static_cast<unsigned char>(in[p + i]) | 0x20) != static_cast<unsigned char>(word[i]))
      return false;
  return SqlDelimiter(in[p + k]);
}

std::string RewriteSqlBooleans(const std::string &in) {
  std::string out;
  bool in_single = false, in_double = false, word_start = true;
  size_t p = 0;
  while (p < in.size()) {
    const unsigned char c = in[p];
    // Each kind of quote is ordinary text inside the other. A doubled quote toggles twice and so
    // leaves the state unchanged.
    if (c == '"' && !in_single) {
      in_double = !in_double;
    } else if (c == '\'' && !in_double) {
      in_single = !in_single;
    }
    if (SqlDelimiter(c)) {
      out += static_cast<char>(c);
      word_start = true;
      ++p;
      continue;
    }
    // Within quotes or in the middle of a word the byte is copied as it is. Clearing `word_start`
    // keeps "xtrue " from being rewritten at its second letter.
    if (in_single || in_double || !word_start) {
      out += static_cast<char>(c);
      word_start = false;
      ++p;
      continue;
    }
    if (SpellsAt(in, p, "false")) {
      out += '0';
      // `word_start` can stay true here, because SpellsAt has made sure that the next byte is a
      // delimiter.
      p += 5;
      continue;
    }
    if (SpellsAt(in, p, "true")) {
      out += '1';
      p += 4;
      continue;
    }
    out += static_cast<char>(c);
    word_start = false;
    ++p;
  }
  return out;
}

// Turns a double into text with about 15 significant digits by trimming a very long "%.99f" form.
// The largest double needs 309 digits, a sign, a point and 99 decimals, which fits the buffer. NaN
// never gets here, since Model answers it first.
std::string FormatStr(double d) {
  char buf[500] = {0};
  std::snprintf(buf, sizeof buf, "%.99f", d);
  std::string t = buf;
  while (t.size() >= 4 && t[t.size() - 1] == '0' && t[t.size() - 2] == '0') t.pop_back();
  const size_t point = t.find('.');
  // Infinity prints without a point and skips the digit limit.
  if (point != std::string::npos) {
    // Counts characters before the point other than '0', so a minus sign uses up one place and
    // zeros use none: "-5" counts 2 and "100" counts 1.
    int n = 0;
    for (size_t i = 0; i < point; ++i)
      if (t[i] != '0') ++n;
    if (n >= 15) {
      t.resize(point);
    } else {
      size_t q = point + 1;
      while (q < t.size() && t[q] == '0') ++q;
      // Zeros right after the point are free; the 15 - n places start at the first other digit.
      // 0.1 has n = 0 and q = 2, so it is cut to 17 characters, "0.100000000000000", and the last
      // loop shortens that to "0.10".
      const size_t end = q + static_cast<size_t>(15 - n);
      if (end < t.size()) t.resize(end);
    }
  }
  while (t.size() >= 4 && t[t.size() - 1] == t[t.size() - 2]) t.pop_back();
  return t;
}

// Shared by the encoder model and SetQuotedPrintableLineLength. A target that changes the plugin's
// line length has to set the same value here, or the two break lines at different places.
int32_t g_qp_line_length = 72;

// A blank is held in `pending` until the next byte is known: before a line break it must be
// escaped, elsewhere it goes out as it is. Each other byte therefore flushes it first, to keep the
// order.
std::string EncodeQuotedPrintable(const std::string &in, int64_t l) {
  std::string out;
  int64_t column = 0;
  int pending = 0;
  auto soft = [&] {
    out += "=\r\n";
    column = 0;
  };
  auto literal = [&](unsigned char c) {
    // Leaves room for the '=' of a soft break. With l = 72 a line holds at most 70 characters plus
    // that '=', and an escape, which needs three places, starts at column 67 at the latest so that
    // it is never split.
    if (column + 1 >= l - 1) soft();
    column += 1;
    out += static_cast<char>(c);
  };
  auto escaped = [&](unsigned char c) {
    if (column + 3 >= l - 1) soft();
    column += 3;
    out += '=';
    out += "0123456789ABCDEF"[c >> 4];
    out += "0123456789ABCDEF"[c & 15];
  };
  auto flush = [&] {
    if (pending != 0) literal(static_cast<unsigned char>(pending));
    pending = 0;
  };
  for (size_t i = 0; i < in.size(); ++i) {
    const unsigned char c = in[i];
    if (c == '\t' || c == ' ') {
      flush();
      pending = c;
    } else if (IsBreak(c)) {
      // CR LF or LF CR is taken as one break and written as CR LF.
      if (i + 1 < in.size() && IsBreak(in[i + 1]) && static_cast<unsigned char>(in[i + 1]) != c) ++i;
      if (pending != 0) escaped(static_cast<unsigned char>(pending));
      pending = 0;
      out += "\r\n";
      column = 0;
    } else if (c >= 33 && c <= 126 && c != '=') {
      flush();
      literal(c);
    } else {
      flush();
      escaped(c);
    }
  }
  // A blank at the very end of the input is written literally. The soft break that follows is
  // added whenever the last line holds anything, so "abc" becomes "abc=" and CR LF.
  flush();
  if (column > 0) soft();
  return out;
}

// Maps a name without '&' and ';' to its UTF-16 unit. It stays empty until LearnEntities runs, and
// until then the HTML models know no names. Allocated once and never freed, so no destructor runs
// at exit.
std::map<std::u16string, uint16_t> &Entities() {
  static auto *names = new std::map<std::u16string, uint16_t>();
  return *names;
}

// False when a reference names a value beyond one UTF-16 unit, which is left open.
bool DecodeHtml(const std::vector<uint16_t> &u, std::string *utf8) {
  const size_t n = u.size();
  std::u16string out;
  for (size_t i = 0; i < n;) {
    if (u[i] != '&' || i + 1 == n) {
      out += static_cast<char16_t>(u[i++]);
      continue;
    }
    // Looks for the next ';' however far away it is; the length tests below then decide. A body
    // may have up to 8 units, and without any ';' it may run to the end of the text.
    size_t semi = i + 1;
    while (semi < n && u[semi] != ';') ++semi;
    size_t end, next;
    if (semi < n && semi - i <= 9) {
      end = semi;
      next = semi + 1;
    } else if (semi == n && n - i - 1 <= 8) {
      end = n;
      next = n;
    } else {
      out += u'&';
      ++i;
      continue;
    }
    const std::u16string body(u.begin() + i + 1, u.begin() + end);
    bool found = false;
    if (!body.empty()) {
      auto it = Entities().find(body);
      if (it != Entities().end()) {
        out += static_cast<char16_t>(it->second);
        // Six units allow "#xFFFF" and "#99999" at most, so only a decimal reference can pass
        // 0xFFFF.
        found = true;
      } else if (body.size() <= 6 && body[0] == '#') {
        const bool hex = body.size() >= 2 && body[1] == 'x';
        int64_t value = 0;
        bool negative = false;
        for (size_t p = hex ? 2 : 1; p < body.size(); ++p) {
          const char16_t c = body[p];
          // A minus sign does not end the number, but the reference then stays as text.
          if (c == '-') {
            negative = true;
            continue;
          }
          // The range test comes before the narrowing cast; without it unit 0x0141 would be read
          // as 0x41, the letter A.
          const int d = c < 128 ? HexValue(static_cast<unsigned char>(c)) : -1;
          // The first character that is no digit ends the number and the rest of the body is
          // ignored: "&#65z;" decodes to "A".
          if (d < 0 || (!hex && d > 9)) break;
          value = value * (hex ? 16 : 10) + d;
        }
        if (!negative && value >= 1) {
          if (value > 0xFFFF) return false;
          out += static_cast<char16_t>(value);
          found = true;
        }
      }
    }
    if (found) {
      i = next;
    } else {
      // Only the '&' is copied and scanning resumes right behind it, so a reference inside the
      // rejected body is still found: "&b &lt;" becomes "&b <".
      out += u'&';
      ++i;
    }
  }
  utf8->clear();
  if (!out.empty() &&
      !qxjhost::Convert(std::string_view(reinterpret_cast<const char *>(out.data()), out.size() * 2),
                        kEncodingUTF16, kEncodingUTF8, utf8))
    Fail("the host cannot convert UTF-16");
  return true;
}

bool Hexdump(const std::vector<Value> &a, Expected *out) {
  const int64_t hexlen = a[1].i, linelen = a[2].i;
  // `return out->nil = true` does two things, here and in Model: it expects nil and returns true,
  // meaning the case is modelled.
  if (hexlen < 1 || a[0].s == nullptr || linelen < 1) return out->nil = true;
  const std::string input = Stored(a[0]);
  std::string filler = Stored(a[6]);
  if (filler.empty()) filler = "0";
  const std::string ls = Stored(a[3]), le = Stored(a[4]), sp = Stored(a[5]);
  const int64_t n = static_cast<int64_t>(input.size()), f = static_cast<int64_t>(filler.size());
  if (n == 0) return out->nil = true;
  // Digits per line. The product is formed in 64 bits, where two int32 factors cannot overflow,
  // and is then tested against the int32 range.
  const int64_t w = linelen * hexlen;
  if (w > 0x7FFFFFFF) return out->nil = true;
  // The working buffers as first sized (the filler repeated W times, and room for G
  // lines, one per group holding digits) may refuse a dump whose exact size fits; an
  // implementation that sizes them exactly gives the dump instead, which is also sound.
  const int64_t groups = (2 * n + hexlen - 1) / hexlen;
  const int64_t line = f * w + static_cast<int64_t>(ls.size() + le.size()) +
                       (linelen - 1) * static_cast<int64_t>(sp.size());
  out->nil_allowed =
      f * w + 2 * n > 0x7FFFFFFF || (groups > 0 && line > (0x7FFFFFFF - 20) / groups);
  // Rounded up, so a partly filled last line counts as a whole one. Three bytes are 6 digits; with
  // w = 4 that makes 2 lines.
  const int64_t lines = (2 * n + w - 1) / w;
  const int64_t exact = lines * (w + static_cast<int64_t>(ls.size() + le.size()) +
                                 (linelen - 1) * static_cast<int64_t>(sp.size()));
  // Exact sizes never exceed the first-sized ones, so a dump refused by exact sizes
  // (the lines and two terminating zero bytes) is refused by both ways of sizing.
  if (lines * w > 0x7FFFFFFF || exact + 2 > 0x7FFFFFFF) return out->nil = true;
  // Returning false skips the comparison for this input and keeps memory use bounded.
  if (2 * n + w > (1 << 26)) return false;  // too large to model here
  // The filler follows the digits directly and pads the last line. Bytes 41 42 with hexlen 2,
  // linelen 3, a space as `sp` and filler "0" give "41 42 00".
  std::string hex = Hex(input);
  // The filler repeated W times; a line reads at most W characters past the digits.
  while (static_cast<int64_t>(hex.size()) < 2 * n + w) hex += filler;
  std::string text;
  for (int64_t o = 0; o < 2 * n; o += w) {
    text += ls;
    for (int64_t j = 1; j <= linelen; ++j) {
      text.append(hex, static_cast<size_t>(o + (j - 1) * hexlen), static_cast<size_t>(hexlen));
      if (j < linelen) text += sp;
    }
    text += le;
  }
  // The whole dump ends at its first zero byte, which can come from the filler, the separator or
  // the line start and end strings.
  const size_t zero = text.find('\0');
  if (zero != std::string::npos) text.resize(zero);
  out->bytes = text;
  out->nil = text.empty();
  return true;
}

}  // namespace

// Gives the string's text in `encoding`, or "" for nil. For UTF-16 leading byte order marks are
// removed; other encodings are returned as the host converts them.
std::string TextView(REALstring s, uint32_t encoding) {
  if (s == nullptr) return "";
  const uint32_t label = qxjhost::Encoding(s);
  const std::string bytes = qxjhost::Bytes(s);
  if (label == kEncodingRawBytes && bytes.empty()) return "";
  if (encoding == kEncodingUTF16) {
    std::string units = Utf16Of(bytes, label);
    auto first_is = [&](uint16_t u) {
      uint16_t f;
      if (units.size() < 2) return false;
      std::memcpy(&f, units.data(), 2);
      return f == u;
    };
    // The order matters: FEFF followed by FFFE loses both marks, while FFFE followed by FEFF loses
    // only the first.
    if (first_is(0xFEFF)) units.erase(0, 2);
    if (first_is(0xFFFE)) units.erase(0, 2);
    return units;
  }
  // Raw bytes name no encoding, so they are read as MacRoman.
  const uint32_t from = label == kEncodingRawBytes ? kEncodingMacRoman : label;
  std::string out;
  if (!qxjhost::Convert(bytes, from, encoding, &out)) Fail("the host cannot convert from 0x%X", from);
  return out;
}

void SetQuotedPrintableLineLength(int32_t length) { g_qp_line_length = length; }

// Fills the entity table by running `encode` over single units and keeping the answers of the form
// "&name;"; numeric references and plain characters are passed over. Once filled, later calls
// return at once.
void LearnEntities(const std::function<std::string(uint16_t unit)> &encode) {
  if (!Entities().empty()) return;
  for (uint32_t u = 1; u < 10000; ++u) {
    const std::string text = encode(static_cast<uint16_t>(u));
    if (text.size() < 3 || text[0] != '&' || text[1] == '#' || text.back() != ';') continue;
    Entities()[std::u16string(text.begin() + 1, text.end() - 1)] = static_cast<uint16_t>(u);
  }
  // The count has to be checked before "apos" is added below, which makes it 253.
  if (Entities().size() != 252) Fail("the HTML encoder knows %zu entity names, not 252", Entities().size());
  // The one name the encoder never writes: the apostrophe goes out as "&#39;".
  Entities()[u"apos"] = 39;
}

// Fills `out` with what method `name` must give for `a`. Returns false when nothing can be
// expected: the method has no model here, or the arguments fall in a case left open. The caller
// must then not compare.
bool Model(const std::string &name, const std::vector<Value> &a, Expected *out) {
  *out = Expected();
  // An empty result is expected as nil, not as an empty string.
  auto bytes_result = [&](std::string b) {
    out->nil = b.empty();
    out->bytes = std::move(b);
    return true;
  };

  if (name == "StringANDQXJ" || name == "StringORQXJ" || name == "StringXORQXJ" ||
      name == "StringXOR2QXJ") {
    if (a[0].s == nullptr || a[1].s == nullptr) return out->nil = true;
    const std::string x = Stored(a[0]), y = Stored(a[1]);
    // These tests run in this order: an empty text gives nil whatever the key holds, and only a
    // non-empty text with an empty key is left open. The last test also keeps `i % y.size()` from
    // dividing by zero.
    if (x.empty()) return out->nil = true;
    if (y.empty()) return false;  // no key byte to use: left open
    std::string r;
    for (size_t i = 0; i < x.size(); ++i) {
      const unsigned char p = x[i], q = y[i % y.size()];
      unsigned char c;
      if (name == "StringANDQXJ") c = p & q;
      else if (name == "StringORQXJ") c = p | q;
      else if (name == "StringXORQXJ") c = p ^ q;
      else c = p ^ q ^ static_cast<unsigned char>(i & 255);
      r += static_cast<char>(c);
    }
    return bytes_result(r);
  }
  if (name == "ConcatBinaryStringsQXJ") {
    std::string r;
    for (const Value &v : a) r += Stored(v);
    return bytes_result(r);
  }
  if (name == "ReplaceNonPrintableCharactersQXJ") {
    std::string r;
    for (unsigned char c : Stored(a[0]))
      r += static_cast<char>(c >= 32 && c <= 127 ? c : (a[1].i & 255));
    return bytes_result(r);
  }
  if (name == "_yDecodeStringQXJ" || name == "_yDecodeMemoryQXJ") {
    const std::string in =
        name == "_yDecodeStringQXJ" ? Stored(a[0]) : (a[0].m ? qxjhost::BlockBytes(a[0].m) : "");
    std::string r;
    for (size_t i = 0; i < in.size(); ++i) {
      unsigned char c = in[i];
      if (c == '=') {
        // A final '=' still adds a byte, so the length stays fixed while the value of that byte
        // does not. Otherwise the byte after '=' loses 64 and then 42, modulo 256: "=J" is 74 - 64
        // - 42, which wraps to 224.
        if (i + 1 == in.size()) out->last_byte_free = true;  // nothing after it to escape
        c = static_cast<unsigned char>((i + 1 < in.size() ? in[++i] : 0) - 64);
      }
      r += static_cast<char>(static_cast<unsigned char>(c - 42));
    }
    return bytes_result(r);
  }
  if (name == "EncodingToHexQXJ") return bytes_result(Hex(Stored(a[0])));
  if (name == "DecodingFromHexQXJ") {
    const std::string t = TextView(a[0].s, kEncodingASCII);
    std::string r;
    // A character that is no hex digit counts as 0, and an odd last digit is dropped: "4G1" gives
    // the single byte 0x40.
    auto v = [](unsigned char c) { return std::max(HexValue(c), 0); };
    for (size_t i = 0; i + 1 < t.size(); i += 2)
      r += static_cast<char>(16 * v(t[i]) + v(t[i + 1]));
    return bytes_result(r);
  }
  if (name == "DecodingFromURLQXJ") {
    const bool plus_as_space = a.size() == 2 && (a[1].i & 1) != 0;
    const std::string in = Stored(a[0]);
    std::string r;
    // Digits that are missing or invalid count as 0 and '%' always takes three places, so "%4" at
    // the end gives 0x40.
    auto v = [&](size_t at) { return at < in.size() ? std::max(HexValue(in[at]), 0) : 0; };
    for (size_t i = 0; i < in.size();) {
      if (in[i] == '%') {
        r += static_cast<char>(16 * v(i + 1) + v(i + 2));
        i += 3;
      } else {
        r += plus_as_space && in[i] == '+' ? ' ' : in[i];
        ++i;
      }
    }
    return bytes_result(r);
  }
  if (name == "DecodingFromMySQLQXJ") {
    const std::string in = Stored(a[0]);
    std::string r;
    for (size_t i = 0; i < in.size(); ++i) {
      // A backslash at the very end is kept; in front of a character not listed below, both are
      // kept.
      if (in[i] != '\\' || i + 1 == in.size()) {
        r += in[i];
        continue;
      }
      const char x = in[++i];
      switch (x) {
        case '0': r += '\0'; break;
        case 'b': r += '\b'; break;
        case 't': r += '\t'; break;
        case 'n': r += '\n'; break;
        case 'r': r += '\r'; break;
        case 'Z': r += '\x1A'; break;
        case '"': case '%': case '\'': case '\\': case '_': r += x; break;
        default: r += '\\'; r += x; break;
      }
    }
    return bytes_result(r);
  }
  if (name == "DecodingFromQuotedPrintableQXJ") return bytes_result(DecodeQuotedPrintable(Stored(a[0])));
  if (name == "SQLReplaceBooleanQXJ") {
    if (a[0].s == nullptr) return out->nil = true;
    return bytes_result(RewriteSqlBooleans(TextView(a[0].s, kEncodingASCII)));
  }
  if (name == "RemoveHTMLTagsQXJ" || name == "RemoveHTMLTagsWithQXJ") {
    if (a[0].s == nullptr) return out->nil = true;
    const std::string text = TextView(a[0].s, kEncodingUTF8);
    std::string rep;
    if (a.size() == 2 && a[1].s != nullptr) {
      rep = TextView(a[1].s, kEncodingUTF8);
      // The replacement counts only up to its first zero byte.
      const size_t zero = rep.find('\0');
      if (zero != std::string::npos) rep.resize(zero);
    }
    std::string r;
    // The replacement is written once per byte between the brackets, not once per tag: "a<br>c"
    // with "-" gives "a--c". A stray '>' takes the depth to -1, so the text after it is replaced
    // too until a '<' brings it back to 0.
    int64_t depth = 0;
    for (char c : text) {
      if (c == '<') ++depth;
      else if (c == '>') --depth;
      else if (depth == 0) r += c;
      else r += rep;
    }
    return bytes_result(r);
  }
  if (name == "EncodingToISO8859QXJ" || name == "EncodingToCP1252QXJ") {
    const bool cp = name == "EncodingToCP1252QXJ";
    std::string r;
    // The lowest byte that maps to the unit wins, and a unit outside the set is left out.
    for (uint16_t u : Units16(a[0].s))
      for (unsigned b = 0; b < 256; ++b)
        if (CharsetUnit(cp, b) == u) {
          r += static_cast<char>(b);
          break;
        }
    return bytes_result(r);
  }
  if (name == "DecodingFromISO8859QXJ" || name == "DecodingFromCP1252QXJ") {
    const bool cp = name == "DecodingFromCP1252QXJ";
    std::string r;
    for (unsigned char b : Stored(a[0])) AppendUtf8(&r, CharsetUnit(cp, b));
    return bytes_result(r);
  }
  if (name == "HexstringQXJ") return Hexdump(a, out);
  if (name == "EncodingToQuotedPrintableQXJ") {
    if (a[0].s == nullptr) return out->nil = true;
    return bytes_result(EncodeQuotedPrintable(Stored(a[0]), g_qp_line_length));
  }
  if (name == "EncodingToURLQXJ") {
    const int32_t options = a.size() == 2 ? a[1].i & 3 : 0;
    std::string r;
    for (unsigned char c : Stored(a[0])) {
      const bool itself = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '!' || c == '*' || c == '-' ||
                          c == '.' || c == '@' || c == '_';
      // With options 1 a space becomes '+', so a real '+' has to be escaped as %2B; options 2
      // escapes it as well.
      if (itself || (c == '+' && (options == 0 || options == 3))) {
        r += static_cast<char>(c);
      } else if (c == ' ' && options == 1) {
        r += '+';
      } else {
        r += '%';
        r += "0123456789ABCDEF"[c >> 4];
        r += "0123456789ABCDEF"[c & 15];
      }
    }
    return bytes_result(r);
  }
  if (name == "StringIsHTMLreadyQXJ") {
    if (a[0].s == nullptr) {
      out->number = 1;
      return true;
    }
    const uint32_t e = qxjhost::Encoding(a[0].s);
    // The label counts as well as the bytes: plain letters under a UTF-16 label are not ready.
    bool ready = e == kEncodingMacRoman || e == kEncodingWindowsLatin1 || e == kEncodingASCII ||
                 e == kEncodingUTF8;
    for (unsigned char c : Stored(a[0]))
      if (c == 0 || c >= 0x80 || c == '"' || c == '&' || c == '\'' || c == '<' || c == '>')
        ready = false;
    out->number = ready ? 1 : 0;
    return true;
  }
  if (name == "EncodingToHTMLQXJ") {
    if (a[0].s == nullptr) return out->nil = true;
    std::vector<uint16_t> u = Units16(a[0].s);
    // The entity table turned round, from unit to name. Unit 39 is left out because the apostrophe
    // is written as a number.
    std::map<uint16_t, std::string> names;
    for (const auto &[body, code] : Entities())
      if (code != 39) names[code] = std::string(body.begin(), body.end());
    std::string r;
    for (size_t i = 0; i < u.size(); ++i) {
      // TextView has already removed leading marks; this drops one that is still first, as after a
      // doubled FEFF.
      if (i == 0 && (u[0] == 0xFEFF || u[0] == 0xFFFE)) continue;
      auto it = names.find(u[i]);
      // Numbers are written per UTF-16 unit, so a character outside the BMP gives two references,
      // one for each surrogate.
      if (u[i] == 0x27) r += "&#39;";
      else if (it != names.end()) r += "&" + it->second + ";";
      else if (u[i] > 127) r += "&#" + std::to_string(u[i]) + ";";
      else r += static_cast<char>(u[i]);
    }
    return bytes_result(r);
  }
  if (name == "DecodingFromHTMLQXJ") {
    std::string r;
    if (!DecodeHtml(Units16(a[0].s), &r)) return false;
    return bytes_result(r);
  }
  // Every NaN, whatever its sign bit, is the word nan.
  if ((name == "StrQXJ" || name == "ScientificStrQXJ") && a[0].d != a[0].d)
    return bytes_result("nan");
  if (name == "StrQXJ") return bytes_result(FormatStr(a[0].d));
  if (name == "ScientificStrQXJ") {
    if (a[1].i < 0 || a[1].i > 100000) return false;  // negative: left open
    char format[100] = {0}, text[500] = {0};
    std::snprintf(format, sizeof format, "%%.%de", a[1].i);
    // Keeps at most 498 characters, so a large precision yields a cut-off text.
    std::snprintf(text, 499, format, a[0].d);
    return bytes_result(text);
  }
  if (name == "GetUnicodeMarkersQXJ") {
    int32_t k = a[0].i;
    // Kinds 2 and 5 are other numbers for the little-endian marks 4 and 7.
    if (k == 2) k = 4;
    if (k == 5) k = 7;
    static const char *const kMarks[8] = {"", "\xEF\xBB\xBF", "", "\xFE\xFF", "\xFF\xFE", "",
                                          std::string_view("\x00\x00\xFE\xFF", 4).data(),
                                          std::string_view("\xFF\xFE\x00\x00", 4).data()};
    // Explicit lengths are needed because the four-byte marks contain zero bytes, where a C string
    // would end.
    static const size_t kLengths[8] = {0, 3, 0, 2, 2, 0, 4, 4};
    if (k < 1 || k > 7) return out->nil = true;
    return bytes_result(std::string(kMarks[k], kLengths[k]));
  }
  if (name == "DetectUnicodeMarkersQXJ") {
    const std::string s = Stored(a[0]);
    auto starts = [&](const char *m, size_t k) { return s.size() >= k && s.compare(0, k, m, k) == 0; };
    // FF FE 00 00 has to be tested before FF FE, which is its beginning; otherwise 7 could never
    // be returned.
    out->number = starts("\xFF\xFE\x00\x00", 4)   ? 7
                  : starts("\x00\x00\xFE\xFF", 4) ? 6
                  : starts("\xEF\xBB\xBF", 3)     ? 1
                  : starts("\xFF\xFE", 2)         ? 4
                  : starts("\xFE\xFF", 2)         ? 3
                                                  : 0;
    return true;
  }
  if (name == "IsASCIIStringQXJ") {
    const std::string s = Stored(a[0]);
    const int32_t mode = a.size() == 2 ? a[1].i : 0;
    // An empty string or an unknown mode gives 0 without looking at a byte.
    bool ok = !s.empty() && mode >= 0 && mode <= 2;
    for (unsigned char c : s) {
      if (!ok) break;
      if (mode == 0) ok = c <= 0x7F;
      else if (mode == 1) ok = c >= 0x20 && c <= 0x7F;
      else ok = c >= 0x20;
    }
    out->number = ok ? 1 : 0;
    return true;
  }
  if (name == "CountOccurancesQXJ") {
    const std::string s = Stored(a[0]), f = Stored(a[1]);
    int64_t count = 0;
    // An empty search string must be kept out, since a match would then advance by 0 and never
    // end. Matches do not overlap: "aa" is found once in "aaa".
    if (a[1].s != nullptr && !f.empty() && f.size() <= s.size()) {
      for (size_t i = 0; i + f.size() <= s.size();) {
        if (s.compare(i, f.size(), f) == 0) {
          ++count;
          i += f.size();
        } else {
          ++i;
        }
      }
    }
    out->number = count;
    return true;
  }
  if (name == "StrCompBytesQXJ" || name == "StrCompCharactersQXJ") {
    int order;
    // Only differing labels lead to a comparison of the UTF-8 views; with equal labels the stored
    // bytes decide, as in StrCompBytesQXJ.
    if (name == "StrCompCharactersQXJ" && qxjhost::Encoding(a[0].s) != qxjhost::Encoding(a[1].s)) {
      order = ByteOrder(TextView(a[0].s, kEncodingUTF8), TextView(a[1].s, kEncodingUTF8));
    } else if (a[0].s == nullptr || a[1].s == nullptr) {
      // Two nils are equal, and nil sorts before any string, even an empty one.
      order = a[0].s == a[1].s ? 0 : (a[0].s == nullptr ? -1 : 1);
    } else {
      order = ByteOrder(Stored(a[0]), Stored(a[1]));
    }
    if (order == -2) return false;  // left open
    out->number = order;
    return true;
  }
  if (name == "JaroWinklerDistanceQXJ") {
    out->real = JaroWinkler(Units32(a[0].s), Units32(a[1].s));
    return true;
  }
  if (name == "LevenshteinDistanceQXJ") {
    out->real = Levenshtein(Units32(a[0].s), Units32(a[1].s));
    return true;
  }
  return false;
}

}  // namespace qxjfuzz
