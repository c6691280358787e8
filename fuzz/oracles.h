// Plain, unoptimised models of the methods, written from their definitions, for the
// fuzz targets to hold the plugin's results against. Each model reads its arguments
// as the method does (stored bytes, or the text as the reference host converts it)
// and gives the exact result, or says that the case is one it does not decide.
#ifndef QXJ_FUZZ_ORACLES_H_
#define QXJ_FUZZ_ORACLES_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/invoke.h"

namespace qxjfuzz {

struct Expected {
  bool nil = false;              // a string result: nil
  std::string bytes;             // a string result: its bytes
  bool last_byte_free = false;   // the value of the last result byte is not fixed
  bool nil_allowed = false;      // nil is also acceptable in place of `bytes`
  std::optional<int64_t> number; // an integer or boolean result
  std::optional<double> real;    // a double result, compared bit for bit
};

// Learns the entity names from the plugin's HTML encoder (each code from 1 to 9999
// that comes out as "&name;"), for the decoder's model. Called once before Model.
void LearnEntities(const std::function<std::string(uint16_t unit)> &encode);

// The quoted-printable line length the next encoding uses; the caller tracks the
// plugin's setting, which outlives a call.
void SetQuotedPrintableLineLength(int32_t length);

// False when there is no model for the method or the case is left open.
bool Model(const std::string &name, const std::vector<qxjtest::Value> &args, Expected *out);

// The text view of a string in ASCII, UTF-8 or UTF-16 (with byte-order marks dropped
// as the view drops them), through the reference host's converter; nil gives "".
std::string TextView(REALstring s, uint32_t encoding);

}  // namespace qxjfuzz

#endif  // QXJ_FUZZ_ORACLES_H_
