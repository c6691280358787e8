// Quoted-printable encoding and decoding, one byte at a time, with the column counted
// as the lines are written.
#include "tests/models/quoted_printable_model.h"

#include "tests/models/hex_model.h"

namespace qxjmodel {

namespace {

// Either byte alone is a break. Partner joins CR LF or LF CR into one, while two equal bytes
// remain two breaks.
bool IsBreak(unsigned char c) { return c == '\r' || c == '\n'; }

// The other half of a two-byte line break that starts with `first`.
bool Partner(const std::string &s, size_t at, unsigned char first) {
  return at < s.size() && IsBreak(static_cast<unsigned char>(s[at])) &&
         static_cast<unsigned char>(s[at]) != first;
}

}  // namespace

std::string EncodeQuotedPrintable(const std::string &bytes, int64_t line_length) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  int64_t column = 0;
  unsigned char pending = 0;  // a TAB or SPACE not yet written
  auto soft_break = [&] {
    out += "=\r\n";
    column = 0;
  };
  auto literal = [&](unsigned char c) {
    // One column is kept for the "=" of a soft break. With length 72 a literal at column 70 gives
    // 71 >= 71 and moves to a new line, so a line holds at most 70 columns and the "=".
    if (column + 1 >= line_length - 1) soft_break();
    column += 1;
    out += static_cast<char>(c);
  };
  auto escaped = [&](unsigned char c) {
    // An escape must not be split, so all three characters have to fit: with length 72 it still
    // goes out at column 67 but breaks first at 68.
    if (column + 3 >= line_length - 1) soft_break();
    column += 3;
    out += '=';
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  };
  auto flush = [&] {
    if (pending != 0) literal(pending);
    pending = 0;
  };
  for (size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    // The blank is held back because its form depends on what follows: literal before more text,
    // escaped before a line break. "a", space, CR LF becomes "a=20" and CR LF. Of two blanks in a
    // row, the first is written as a literal and the second is held.
    if (c == '\t' || c == ' ') {
      flush();
      pending = c;
    } else if (IsBreak(c)) {
      if (Partner(bytes, i + 1, c)) ++i;
      if (pending != 0) escaped(pending);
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
  // A blank at the very end goes out as a literal; the soft break below then follows it, so it
  // never ends a line.
  flush();
  // Text that does not end in a line break gets a closing soft break, which decodes to nothing:
  // "a" becomes "a=" and CR LF. Empty input stays empty.
  if (column > 0) soft_break();
  return out;
}

std::string DecodeQuotedPrintable(const std::string &text) {
  const size_t n = text.size();
  std::string out;
  size_t i = 0;
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (IsBreak(c)) {
      ++i;
      if (Partner(text, i, c)) ++i;
      out += '\n';
    } else if (c != '=') {
      out += static_cast<char>(c);
      ++i;
    } else if (i + 1 >= n) {
      ++i;  // a "=" at the very end
    } else {
      const unsigned char x = static_cast<unsigned char>(text[i + 1]);
      // Whatever stands between the blank and the line break is dropped, blank or not; with no
      // break left, that is the rest of the text.
      if (x == '\t' || x == ' ') {
        // A soft break with padding: everything up to the line break goes.
        i += 2;
        while (i < n && !IsBreak(static_cast<unsigned char>(text[i]))) ++i;
        if (i < n) {
          const unsigned char b = static_cast<unsigned char>(text[i++]);
          if (Partner(text, i, b)) ++i;
        }
      } else if (IsBreak(x)) {
        i += 2;
        if (Partner(text, i, x)) ++i;
      } else {
        i += 2;
        // "=4" at the end of the text has no second digit and vanishes. Otherwise all three
        // characters are consumed, valid or not: "=41" gives "A" and "=4G" gives nothing.
        if (i < n) {
          const int hi = HexDigitValue(x);
          const int lo = HexDigitValue(static_cast<unsigned char>(text[i]));
          ++i;
          if (hi >= 0 && lo >= 0) out += static_cast<char>(hi * 16 + lo);
        }
      }
    }
  }
  return out;
}

// Pairs break bytes just as the encoder and decoder do, so the result equals what decoding the
// encoded bytes gives. CR LF LF becomes two line feeds.
std::string LineBreaksAsLf(const std::string &bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (IsBreak(c)) {
      if (Partner(bytes, i + 1, c)) ++i;
      out += '\n';
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace qxjmodel
