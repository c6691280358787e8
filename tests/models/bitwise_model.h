// Bitwise combination: each data byte with the key byte at the same position, the key
// repeated from its start as often as the data needs; XOR2 also XORs in the byte's
// position modulo 256. The key must hold at least one byte.
#ifndef QXJ_TESTS_MODELS_BITWISE_MODEL_H_
#define QXJ_TESTS_MODELS_BITWISE_MODEL_H_

#include <string>

namespace qxjmodel {

enum class BitwiseOp { kAnd, kOr, kXor, kXor2 };

std::string CombineBytes(BitwiseOp op, const std::string &data, const std::string &key);

}  // namespace qxjmodel

#endif  // QXJ_TESTS_MODELS_BITWISE_MODEL_H_
