// The models of every method by name, for the fuzz targets to hold the plugin's
// results against: each reads its arguments as the method does (stored bytes, or the
// text as the reference host converts it) and gives the exact result, or says that
// the case is one the method's definition leaves open. The families' models beside
// this file do the work; this file only reads arguments and picks one.
#ifndef QXJ_TESTS_MODELS_METHOD_MODEL_H_
#define QXJ_TESTS_MODELS_METHOD_MODEL_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/invoke.h"

namespace qxjmodel {

struct Expected {
  bool nil = false;              // a string result: nil
  std::string bytes;             // a string result: its bytes
  bool last_byte_free = false;   // the value of the last result byte is not fixed
  bool nil_allowed = false;      // nil is also acceptable in place of `bytes`
  std::optional<int64_t> number; // an integer or boolean result
  std::optional<double> real;    // a double result, compared bit for bit
};

// Learns the entity names from the plugin's HTML encoder (each code from 1 to 9999
// that comes out as "&name;"), for the decoder's model; aborts unless there are the
// 252 of HTML 4.01. Called once before Model.
void LearnEntities(const std::function<std::string(uint16_t unit)> &encode);

// The quoted-printable line length the next encoding uses; the caller tracks the
// plugin's setting, which outlives a call. The models keep this and the learnt names
// for one thread: the fuzz targets run one input at a time.
void SetQuotedPrintableLineLength(int32_t length);

// False when there is no model for the method or the case is left open.
bool Model(const std::string &name, const std::vector<qxjtest::Value> &args, Expected *out);

}  // namespace qxjmodel

#endif  // QXJ_TESTS_MODELS_METHOD_MODEL_H_
