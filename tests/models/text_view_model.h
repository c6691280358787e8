// How a method reads a string argument: its stored bytes, or its text as the host
// converts it, with the byte-order marks the text view drops. Nil reads as empty.
#ifndef QXJ_TESTS_MODELS_TEXT_VIEW_MODEL_H_
#define QXJ_TESTS_MODELS_TEXT_VIEW_MODEL_H_

#include <cstdint>
#include <string>

#include "abi/abi.h"

namespace qxjmodel {

// The bytes as stored; "" for nil.
std::string Stored(REALstring s);

// The text in ASCII, UTF-8 or UTF-16 (host order). RawBytes is read as Mac Roman, an
// empty RawBytes string as no text at all; the UTF-16 form loses a leading U+FEFF and
// then a leading U+FFFE, each once. Aborts when the host cannot convert.
std::string TextView(REALstring s, uint32_t encoding);

// The UTF-16 form as units.
std::u16string Units16(REALstring s);

}  // namespace qxjmodel

#endif  // QXJ_TESTS_MODELS_TEXT_VIEW_MODEL_H_
