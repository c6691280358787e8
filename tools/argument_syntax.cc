// Parsing of command-line values.
#include "tools/argument_syntax.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "host/host.h"

namespace qxjtool {
namespace {

// Turns command-line words into typed values: byte strings carrying an encoding label, integers,
// doubles and booleans. ParseBytes is the widest path: it splits an "@" argument into encoding,
// form and value, then hands the pieces to ParseEncoding, ParseHex, the file and stdin readers or
// the host's Convert. One table of encodings serves lookup by name, lookup by id and the list
// shown in messages. Parsers return false on refusal and pass results through pointers; the
// caller's InputState carries the use of standard input from one argument to the next.
struct NamedEncoding {
  const char *name;
  uint32_t id;
};

const NamedEncoding kEncodings[] = {
    {"raw", kEncodingRawBytes}, {"macroman", kEncodingMacRoman},
    {"latin1", kEncodingLatin1}, {"cp1252", kEncodingWindowsLatin1},
    {"ascii", kEncodingASCII},  {"utf16", kEncodingUTF16},
    {"utf8", kEncodingUTF8},    {"utf32", kEncodingUTF32},
};

// Returns -1 for anything else. ParseInteger uses it for decimal too, so it must compare the digit
// with its base.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A directory opens as a stream on some systems and reads as nothing, which would
// pass for an empty file: it is refused by name first.
bool ReadFile(const std::string &path, std::string *out, std::string *error) {
  // The path is UTF-8 on every platform; as a filesystem path it reaches Windows as
  // UTF-16 instead of through the ANSI code page, which cannot hold most names.
  const std::filesystem::path file(std::u8string(path.begin(), path.end()));
  std::error_code ec;
  // The error_code overload does not throw: a missing path yields false here and goes on to the
  // open below, which reports the reason.
  if (std::filesystem::is_directory(file, ec)) {
    *error = "cannot read file " + path + ": it is a directory";
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    *error = "cannot read file " + path + ": " + std::strerror(errno);
    return false;
  }
  std::ostringstream s;
  // An empty file inserts nothing and sets failbit on s, not on in, so it still comes out as an
  // empty string.
  s << in.rdbuf();
  if (in.bad()) {
    *error = "cannot read file " + path;
    return false;
  }
  *out = s.str();
  return true;
}

bool ReadStdin(std::string *out) {
  out->clear();
  char buffer[1 << 16];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) out->append(buffer, n);
  // fread returns 0 both at the end of input and on an error; only ferror tells them apart.
  return !std::ferror(stdin);
}

}  // namespace

bool ParseEncoding(std::string_view name, uint32_t *out) {
  for (const NamedEncoding &e : kEncodings)
    if (name == e.name) {
      *out = e.id;
      return true;
    }
  // Requiring a leading digit keeps out the spaces and signs strtoull would accept; "-1" would
  // otherwise wrap to a huge value.
  if (name.empty() || name[0] < '0' || name[0] > '9') return false;
  const std::string text(name);
  // strtoull sets errno on overflow but never clears it, so a stale value would look like a
  // failure.
  errno = 0;
  char *end = nullptr;
  // Base 0 reads the prefix: "0x0201" gives 513, and a leading zero means octal, so "010" gives 8.
  const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  if (errno != 0 || *end != '\0' || v > 0xFFFFFFFFull) return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

const char *EncodingName(uint32_t encoding) {
  for (const NamedEncoding &e : kEncodings)
    if (e.id == encoding) return e.name;
  return nullptr;
}

std::string EncodingNames() {
  std::string names;
  for (const NamedEncoding &e : kEncodings) {
    if (!names.empty()) names += ", ";
    names += e.name;
  }
  return names;
}

bool ParseHex(std::string_view hex, std::string *out, std::string *error) {
  std::string ignored;
  if (error == nullptr) error = &ignored;
  // Digits are checked before the count, so "4g1" is blamed on the g and not on its odd length.
  // Spaces, control bytes and non-ASCII bytes are described instead of quoted.
  for (char ch : hex)
    if (HexDigit(ch) < 0) {
      *error = ch > ' ' && ch < 0x7F ? "'" + std::string(1, ch) + "' is not a hex digit"
                                     : "a byte that is not a hex digit";
      return false;
    }
  if (hex.size() % 2 != 0) {
    *error = "an odd number of hex digits (" + std::to_string(hex.size()) +
             "): each byte takes two";
    return false;
  }
  // Cleared only once the input has passed both checks, so a refusal leaves *out as it was.
  out->clear();
  out->reserve(hex.size() / 2);
  // Two digits make one byte, high half first: "E9" is 14 * 16 + 9 = 233.
  for (size_t i = 0; i < hex.size(); i += 2)
    out->push_back(static_cast<char>(HexDigit(hex[i]) * 16 + HexDigit(hex[i + 1])));
  return true;
}

// Text that itself begins with "@" has to be given through the text form: "@text:@x" yields "@x".
// *out is reset at the start, so its old content is lost even on failure.
bool ParseBytes(std::string_view arg, InputState *input, Bytes *out, std::string *error) {
  *out = Bytes();
  if (arg.empty() || arg[0] != '@') {
    out->bytes = std::string(arg);
    out->encoding = kEncodingUTF8;
    return true;
  }
  std::string_view form = arg.substr(1);
  // An encoding before the form: "@latin1,text:..."; the form names never hold a comma
  // before their colon, so the first comma ahead of any colon ends the encoding.
  bool has_encoding = false;
  uint32_t encoding = 0;
  const size_t comma = form.find(',');
  const size_t colon = form.find(':');
  // In "@text:a,b" the comma follows the colon and belongs to the text; "@latin1,stdin" has no
  // colon, so its comma still ends an encoding.
  if (comma != std::string_view::npos && (colon == std::string_view::npos || comma < colon)) {
    if (!ParseEncoding(form.substr(0, comma), &encoding)) {
      *error = "unknown encoding \"" + std::string(form.substr(0, comma)) + "\" in " +
               std::string(arg) + " (encodings: " + EncodingNames() +
               ", or a number such as 0x0201)";
      return false;
    }
    has_encoding = true;
    form = form.substr(comma + 1);
  }
  // Searched again because form may have been shortened. Only the first colon splits, so later
  // ones, as in a Windows drive path, stay in the value.
  const size_t c = form.find(':');
  const std::string_view kind = form.substr(0, c);
  const std::string_view value = c == std::string_view::npos ? std::string_view() : form.substr(c + 1);
  // Separates "@text:", an empty string, from "@text", which is refused as an unknown form.
  const bool has_value = c != std::string_view::npos;
  if (kind == "nil" && !has_value) {
    out->nil = true;
    return true;
  }
  // Files and standard input hold text as often as bytes; like typed text they are
  // read as UTF-8 unless an encoding (raw for bytes) is named.
  if (kind == "stdin" && !has_value) {
    if (input->stdin_owner != nullptr) {
      *error = std::string(arg) + ": " + input->stdin_owner;
      return false;
    }
    if (input->stdin_taken) {
      *error = std::string(arg) +
               ": standard input was already read by an earlier argument (it can feed "
               "only one; use @file: for the others)";
      return false;
    }
    // Set before reading, so a failed read also uses up standard input.
    input->stdin_taken = true;
    if (!ReadStdin(&out->bytes)) {
      *error = "cannot read standard input";
      return false;
    }
    out->encoding = has_encoding ? encoding : kEncodingUTF8;
    return true;
  }
  if (kind == "text" && has_value) {
    out->encoding = has_encoding ? encoding : kEncodingUTF8;
    // Typed text arrives as UTF-8 and is converted to the named encoding. The hex, file and stdin
    // forms keep their bytes unchanged and only label them.
    if (!qxjhost::Convert(value, kEncodingUTF8, out->encoding, &out->bytes)) {
      *error = "cannot convert text into encoding " + std::to_string(out->encoding) + ": " +
               std::string(arg);
      return false;
    }
    return true;
  }
  if (kind == "hex" && has_value) {
    std::string why;
    if (!ParseHex(value, &out->bytes, &why)) {
      *error = "bad hex in " + std::string(arg) + ": " + why;
      return false;
    }
    out->encoding = has_encoding ? encoding : kEncodingRawBytes;
    return true;
  }
  if (kind == "file" && has_value) {
    if (!ReadFile(std::string(value), &out->bytes, error)) return false;
    out->encoding = has_encoding ? encoding : kEncodingUTF8;
    return true;
  }
  *error = "unknown argument form " + std::string(arg) + " (see qxj --help)";
  return false;
}

bool ParseInteger(std::string_view arg, int32_t *out, bool *out_of_range) {
  bool ignored;
  if (out_of_range == nullptr) out_of_range = &ignored;
  *out_of_range = false;
  std::string text(arg);
  if (text.empty()) return false;
  size_t i = 0;
  bool negative = false;
  if (text[0] == '-' || text[0] == '+') {
    negative = text[0] == '-';
    i = 1;
  }
  int base = 10;
  // Only the 0x prefix changes the base: "010" is ten here, unlike in ParseEncoding. A bare "0x"
  // leaves no digits and is refused below.
  if (text.size() > i + 1 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= text.size()) return false;
  long long v = 0;
  bool big = false;
  for (; i < text.size(); ++i) {
    int d = HexDigit(text[i]);
    if (d < 0 || d >= base) return false;
    // Accumulation stops once v passes 0x80000000, so it cannot overflow, yet the loop still
    // checks the remaining characters: "99999999999z" is malformed, not out of range.
    if (!big) v = v * base + d;
    big = big || v > 0x80000000ll;
  }
  if (negative) v = -v;
  // The loop lets 2147483648 through because its negative fits in 32 bits; without a minus sign it
  // is caught here. Hex gets no wrap to negative, so "0xFFFFFFFF" is out of range.
  if (big || v < -0x80000000ll || v > 0x7FFFFFFFll) {
    *out_of_range = true;
    return false;
  }
  *out = static_cast<int32_t>(v);
  return true;
}

bool ParseDouble(std::string_view arg, double *out) {
  const std::string text(arg);
  if (text.empty()) return false;
  char *end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // The whole text must be consumed, so "1.5x" is refused, and so is text from which strtod
  // converts nothing.
  if (*end != '\0' || end == text.c_str()) return false;
  *out = v;
  return true;
}

bool ParseBoolean(std::string_view arg, unsigned char *out) {
  std::string lower;
  // Folds ASCII letters only, independent of the locale, so "TRUE" and "True" both match.
  for (char c : arg) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (lower == "true" || lower == "1") {
    *out = 1;
    return true;
  }
  if (lower == "false" || lower == "0") {
    *out = 0;
    return true;
  }
  return false;
}

}  // namespace qxjtool
