// The command line's syntax for values. A string or memory-block argument is plain
// UTF-8 text, or one of the "@" forms: @nil, @text:T, @hex:4142, @file:PATH, @stdin,
// each optionally preceded by an encoding, "@latin1,text:é" or "@0x0201,hex:E9".
// Numbers, booleans and encoding names have the forms qxj --help lists. The parsers
// answer false for text they cannot take, with a one-line reason where they give one.
// A file or standard input longer than an argument can hold is refused, and never given
// in part; memory that cannot be had for one throws std::bad_alloc.
#ifndef QXJ_TOOLS_ARGUMENT_SYNTAX_H_
#define QXJ_TOOLS_ARGUMENT_SYNTAX_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace qxjtool {

// The most bytes one string or memory-block argument can bring: the longest string the
// host builds (one byte under 2 GiB, leaving room for its terminating zero).
constexpr int64_t kMaxArgumentBytes = 0x7FFFFFFE;

struct Bytes {
  bool nil = false;
  std::string bytes;
  uint32_t encoding = 0;  // the label a string made of these bytes carries
  // Set when the bytes do not say what the argument did: text labelled UTF-8 that is
  // not valid UTF-8, or text that the named encoding cannot hold all of.
  std::string loss;
};

// Standard input can be read once per process; a batch keeps it for its calls.
struct InputState {
  bool stdin_taken = false;
  const char *stdin_owner = nullptr;  // why @stdin is not available, when it is not
};

bool ParseBytes(std::string_view arg, InputState *input, Bytes *out, std::string *error);
// Numbers and booleans may have blanks (space, tab, line breaks) around them.
// *out_of_range, when given, tells a well-formed number too big for 32 bits apart
// from text that is no number at all.
bool ParseInteger(std::string_view arg, int32_t *out, bool *out_of_range = nullptr);
bool ParseDouble(std::string_view arg, double *out);
bool ParseBoolean(std::string_view arg, unsigned char *out);
bool ParseEncoding(std::string_view name, uint32_t *out);
// "utf8" for 0x08000100 and so on; nullptr for an id without a name.
const char *EncodingName(uint32_t encoding);
// "raw, macroman, ..., utf32", for messages and help.
std::string EncodingNames();
// Whether `bytes` are well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF).
bool IsValidUTF8(std::string_view bytes);
// *error, when given, says what is wrong: an odd count or a character that is no digit.
bool ParseHex(std::string_view hex, std::string *out, std::string *error = nullptr);

}  // namespace qxjtool

#endif  // QXJ_TOOLS_ARGUMENT_SYNTAX_H_
