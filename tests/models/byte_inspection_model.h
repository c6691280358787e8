// Counting, the ASCII test and byte-order marks, on stored bytes. Occurrences are
// counted leftmost first without overlap (none for an empty pattern); the ASCII test
// accepts 0x00-0x7F (mode 0), 0x20-0x7F (1) or 0x20-0xFF (2) and is false for no bytes
// or another mode; the marks are kinds 1 UTF-8, 3 UTF-16 BE, 4 UTF-16 LE, 6 UTF-32 BE,
// 7 UTF-32 LE (asked for, 2 means 4 and 5 means 7), 0 when a text starts with none.
#ifndef QXJ_TESTS_MODELS_BYTE_INSPECTION_MODEL_H_
#define QXJ_TESTS_MODELS_BYTE_INSPECTION_MODEL_H_

#include <cstdint>
#include <optional>
#include <string>

namespace qxjmodel {

int32_t CountOccurrences(const std::string &bytes, const std::string &pattern);
bool IsAsciiString(const std::string &bytes, int32_t mode);
int32_t DetectUnicodeMarker(const std::string &bytes);
// nullopt for a kind outside 1-7.
std::optional<std::string> UnicodeMarker(int32_t kind);

}  // namespace qxjmodel

#endif  // QXJ_TESTS_MODELS_BYTE_INSPECTION_MODEL_H_
