// Parsing of command-line values.
#include "tools/argument_syntax.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include <sys/stat.h>

#include "host/host.h"
#if defined(_WIN32)
#include "host/wide_text.h"
#endif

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

std::string_view Trimmed(std::string_view s) {
  auto blank = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Whether standard input is a directory (`qxj ... < folder` on a system that opens
// one), which would otherwise read as an error without a reason, or as nothing.
bool StandardInputIsDirectory() {
#if defined(_WIN32)
  struct _stat64 st;
  return _fstat64(_fileno(stdin), &st) == 0 && (st.st_mode & _S_IFDIR) != 0;
#else
  struct stat st;
  return fstat(fileno(stdin), &st) == 0 && S_ISDIR(st.st_mode);
#endif
}

const char kNotUTF8[] =
    "not valid UTF-8, yet labelled utf8: a method may read its bad bytes as U+FFFD or ? "
    "(@raw,file: and @hex: give bytes)";

std::string TooLong() {
  return "more than an argument can hold (" + std::to_string(kMaxArgumentBytes) + " bytes)";
}

struct CloseFile {
  void operator()(std::FILE *f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, CloseFile>;

std::FILE *OpenForReading(const std::string &utf8_path) {
#if defined(_WIN32)
  // The path is UTF-8 on every platform; Windows takes it as UTF-16, since the ANSI
  // code page cannot hold most names.
  return _wfopen(qxjhost::WideFromUTF8(utf8_path).c_str(), L"rb");
#else
  return std::fopen(utf8_path.c_str(), "rb");
#endif
}

// Reads `in` to its end. Pipes, devices and standard input state no size, so at most
// one byte past the limit is read: enough to know the input is too long, without
// reading on through an endless /dev/zero.
bool ReadStream(std::FILE *in, std::string *out, std::string *why) {
  out->clear();
  char buffer[1 << 16];
  int64_t total = 0;
  for (;;) {
    const int64_t want = std::min<int64_t>(sizeof buffer, kMaxArgumentBytes + 1 - total);
    const size_t n = std::fread(buffer, 1, static_cast<size_t>(want), in);
    if (n == 0) break;
    total += static_cast<int64_t>(n);
    if (total > kMaxArgumentBytes) {
      *out = std::string();
      *why = TooLong();
      return false;
    }
    out->append(buffer, n);
  }
  if (std::ferror(in)) {
    *out = std::string();
    *why = std::strerror(errno);
    return false;
  }
  return true;
}

// A regular file is sized before it is opened, refused when too big, and read into a
// buffer of that size; a file that grows or shrinks meanwhile is refused rather than
// given in part. A regular file that states no size (those of /proc) is read as a
// stream. A directory opens as a stream on some systems and reads as nothing, which
// would pass for an empty file: it is refused by name.
bool ReadFile(const std::string &path, std::string *out, std::string *error) {
  const std::filesystem::path file(std::u8string(path.begin(), path.end()));
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(file, ec);
  if (std::filesystem::is_directory(status)) {
    *error = "cannot read file " + path + ": it is a directory";
    return false;
  }
  uintmax_t size = 0;
  if (std::filesystem::is_regular_file(status)) {
    size = std::filesystem::file_size(file, ec);
    if (ec) size = 0;
    if (size > static_cast<uintmax_t>(kMaxArgumentBytes)) {
      *error = "cannot read file " + path + ": " + std::to_string(size) + " bytes, " + TooLong();
      return false;
    }
  }
  // Closed however the read ends, a failed allocation included.
  const File file_handle(OpenForReading(path));
  std::FILE *const in = file_handle.get();
  if (in == nullptr) {
    *error = "cannot read file " + path + ": " + std::strerror(errno);
    return false;
  }
  std::string why;
  bool ok = true;
  if (size == 0) {
    ok = ReadStream(in, out, &why);
  } else {
    // Both the count and the end are checked: a short count is a file that shrank (or
    // a read error), a byte past the count one that grew.
    out->resize(static_cast<size_t>(size));
    size_t got = 0;
    for (size_t n; got < out->size(); got += n) {
      n = std::fread(out->data() + got, 1, std::min<size_t>(out->size() - got, 1 << 24), in);
      if (n == 0) break;
    }
    if (std::ferror(in)) {
      why = std::strerror(errno);
      ok = false;
    } else if (got < out->size()) {
      // Fewer bytes than stated: a file that shrank, or a pseudo file (those of /sys
      // state a page, whatever they hold) whose size stays what it said. Only the
      // second is given.
      ok = std::filesystem::file_size(file, ec) == size && !ec;
      out->resize(got);
    } else {
      ok = std::fgetc(in) == EOF;
    }
    if (!ok) {
      *out = std::string();
      if (why.empty()) why = "its size changed while it was read";
    }
  }
  if (!ok) *error = "cannot read file " + path + ": " + why;
  return ok;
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

bool IsValidUTF8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n;
    uint32_t cp;
    if (c < 0x80) { ++i; continue; }
    if (c >= 0xC2 && c <= 0xDF) { n = 1; cp = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) { n = 2; cp = c & 0x0F; }
    else if (c >= 0xF0 && c <= 0xF4) { n = 3; cp = c & 0x07; }
    else return false;
    for (size_t k = 1; k <= n; ++k) {
      if (i + k >= s.size()) return false;
      const unsigned char t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      cp = cp << 6 | (t & 0x3F);
    }
    if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += n + 1;
  }
  return true;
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

bool ParseBytes(std::string_view arg, InputState *input, Bytes *out, std::string *error) {
  *out = Bytes();
  if (arg.empty() || arg[0] != '@') {
    out->bytes = std::string(arg);
    out->encoding = kEncodingUTF8;
    if (!IsValidUTF8(out->bytes)) out->loss = kNotUTF8;
    return true;
  }
  std::string_view form = arg.substr(1);
  // An encoding before the form: "@latin1,text:..."; the form names never hold a comma
  // before their colon, so the first comma ahead of any colon ends the encoding.
  bool has_encoding = false;
  uint32_t encoding = 0;
  std::string encoding_word;
  const size_t comma = form.find(',');
  const size_t colon = form.find(':');
  if (comma != std::string_view::npos && (colon == std::string_view::npos || comma < colon)) {
    if (!ParseEncoding(form.substr(0, comma), &encoding)) {
      *error = "unknown encoding \"" + std::string(form.substr(0, comma)) + "\" in " +
               std::string(arg) + " (encodings: " + EncodingNames() +
               ", or a number such as 0x0201)";
      return false;
    }
    has_encoding = true;
    encoding_word = std::string(form.substr(0, comma));
    form = form.substr(comma + 1);
  }
  const size_t c = form.find(':');
  const std::string_view kind = form.substr(0, c);
  const std::string_view value = c == std::string_view::npos ? std::string_view() : form.substr(c + 1);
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
    input->stdin_taken = true;
    if (StandardInputIsDirectory()) {
      *error = "cannot read standard input: it is a directory";
      return false;
    }
    std::string why;
    if (!ReadStream(stdin, &out->bytes, &why)) {
      *error = "cannot read standard input: " + why;
      return false;
    }
    out->encoding = has_encoding ? encoding : kEncodingUTF8;
    if (out->encoding == kEncodingUTF8 && !IsValidUTF8(out->bytes)) out->loss = kNotUTF8;
    return true;
  }
  if (kind == "text" && has_value) {
    out->encoding = has_encoding ? encoding : kEncodingUTF8;
    if (!qxjhost::Convert(value, kEncodingUTF8, out->encoding, &out->bytes)) {
      *error = "cannot convert text into encoding " + std::to_string(out->encoding) + ": " +
               std::string(arg);
      return false;
    }
    // What the encoding cannot hold becomes "?": the way back shows it.
    std::string back;
    if (!IsValidUTF8(value)) {
      out->loss = kNotUTF8;
    } else if (out->encoding != kEncodingUTF8 && out->encoding != kEncodingRawBytes &&
               (!qxjhost::Convert(out->bytes, out->encoding, kEncodingUTF8, &back) ||
                back != value)) {
      out->loss = encoding_word + " cannot hold all of the text: what it cannot hold became ?";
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
    if (out->encoding == kEncodingUTF8 && !IsValidUTF8(out->bytes)) out->loss = kNotUTF8;
    return true;
  }
  *error = "unknown argument form " + std::string(arg) + " (see qxj --help)";
  return false;
}

bool ParseInteger(std::string_view arg, int32_t *out, bool *out_of_range) {
  bool ignored;
  if (out_of_range == nullptr) out_of_range = &ignored;
  *out_of_range = false;
  const std::string text(Trimmed(arg));
  if (text.empty()) return false;
  size_t i = 0;
  bool negative = false;
  if (text[0] == '-' || text[0] == '+') {
    negative = text[0] == '-';
    i = 1;
  }
  int base = 10;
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
    if (!big) v = v * base + d;
    big = big || v > 0x80000000ll;
  }
  if (negative) v = -v;
  if (big || v < -0x80000000ll || v > 0x7FFFFFFFll) {
    *out_of_range = true;
    return false;
  }
  *out = static_cast<int32_t>(v);
  return true;
}

bool ParseDouble(std::string_view arg, double *out) {
  const std::string text(Trimmed(arg));
  if (text.empty()) return false;
  char *end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (*end != '\0' || end == text.c_str()) return false;
  *out = v;
  return true;
}

bool ParseBoolean(std::string_view arg, unsigned char *out) {
  std::string lower;
  for (char c : Trimmed(arg)) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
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
