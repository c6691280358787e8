// Bitwise combination, one byte at a time.
#include "tests/models/bitwise_model.h"

namespace qxjmodel {

std::string CombineBytes(BitwiseOp op, const std::string &data, const std::string &key) {
  std::string out(data.size(), '\0');
  for (size_t i = 0; i < data.size(); ++i) {
    const unsigned char x = static_cast<unsigned char>(data[i]);
    // An empty key would make this a remainder by zero. With a three-byte key, position 7 uses key
    // byte 1.
    const unsigned char y = static_cast<unsigned char>(key[i % key.size()]);
    unsigned char r = 0;
    switch (op) {
      case BitwiseOp::kAnd: r = x & y; break;
      case BitwiseOp::kOr: r = x | y; break;
      case BitwiseOp::kXor: r = x ^ y; break;
      // At position 257 the mask leaves 1, so 0x41 with key byte 0x20 gives 0x60.
      case BitwiseOp::kXor2: r = x ^ y ^ static_cast<unsigned char>(i & 0xFF); break;
    }
    out[i] = static_cast<char>(r);
  }
  return out;
}

}  // namespace qxjmodel
