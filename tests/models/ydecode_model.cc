// yEnc decoding, one byte at a time.
#include "tests/models/ydecode_model.h"

namespace qxjmodel {

// Makes one output byte from each plain byte or escape pair in a single pass, with unsigned
// arithmetic doing the wrap-around.
std::string DecodeYenc(const std::string &bytes, bool *last_byte_free) {
  if (last_byte_free != nullptr) *last_byte_free = false;
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '=') {
      const bool last = i + 1 == bytes.size();
      if (last && last_byte_free != nullptr) *last_byte_free = true;
      // "=}" gives 125 - 64 = 61, then 61 - 42 = 19. The increment also steps the loop past the
      // escaped byte.
      c = static_cast<unsigned char>((last ? 0 : static_cast<unsigned char>(bytes[++i])) - 64);
    }
    out += static_cast<char>(static_cast<unsigned char>(c - 42));
  }
  return out;
}

}  // namespace qxjmodel
