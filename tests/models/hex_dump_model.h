// Hex dumps. The layout: the input's upper-case digits followed by the filler ("0"
// when empty) repeated, read as groups of hexlen characters, linelen groups a line
// joined by the spacer and framed by the line start and end, as many lines as the
// digits need; the text ends before its first zero byte. The sizes: nil for no digits
// or a group or line width below 1, and for a line width, line total or exact size
// (with two terminating zero bytes) beyond 2^31 - 1; where the working buffers as first
// sized (the filler repeated for a whole line, and one line for every group) would pass
// that limit while the exact size fits, nil is as sound as the dump.
#ifndef QXJ_TESTS_MODELS_HEX_DUMP_MODEL_H_
#define QXJ_TESTS_MODELS_HEX_DUMP_MODEL_H_

#include <cstdint>
#include <string>

namespace qxjmodel {

// hexlen and linelen from 1 up, with hexlen * linelen not too large to hold.
std::string HexDumpText(const std::string &input, int64_t hexlen, int64_t linelen,
                        const std::string &start, const std::string &end,
                        const std::string &spacer, const std::string &filler);

enum class HexDumpSize {
  kNil,              // refused
  kFits,             // the dump
  kFitsOrNil,        // the dump, or nil
  kTooLargeToModel,  // fits, but too large for the model to lay out
};

// Byte counts of the arguments; `filler` as given (0 stands for "0").
HexDumpSize HexDumpSizeOf(int64_t input, int64_t hexlen, int64_t linelen, int64_t start,
                          int64_t end, int64_t spacer, int64_t filler);

}  // namespace qxjmodel

#endif  // QXJ_TESTS_MODELS_HEX_DUMP_MODEL_H_
