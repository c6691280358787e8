// The command line's syntax for values. A string or memory-block argument is plain
// UTF-8 text, or one of the "@" forms: @nil, @text:T, @hex:4142, @file:PATH, @stdin,
// each optionally preceded by an encoding, "@latin1,text:é" or "@0x0201,hex:E9".
// Numbers, booleans and encoding names have the forms qxj --help lists. Every parser
// answers false, with a one-line reason in *error, for text it cannot take.
#ifndef QXJ_TOOLS_ARGUMENT_SYNTAX_H_
#define QXJ_TOOLS_ARGUMENT_SYNTAX_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace qxjtool {

struct Bytes {
  bool nil = false;
  std::string bytes;
  uint32_t encoding = 0;  // the label a string made of these bytes carries
};

bool ParseBytes(std::string_view arg, Bytes *out, std::string *error);
bool ParseInteger(std::string_view arg, int32_t *out);
bool ParseDouble(std::string_view arg, double *out);
bool ParseBoolean(std::string_view arg, unsigned char *out);
bool ParseEncoding(std::string_view name, uint32_t *out);
// "utf8" for 0x08000100 and so on; nullptr for an id without a name.
const char *EncodingName(uint32_t encoding);
bool ParseHex(std::string_view hex, std::string *out);

}  // namespace qxjtool

#endif  // QXJ_TOOLS_ARGUMENT_SYNTAX_H_
