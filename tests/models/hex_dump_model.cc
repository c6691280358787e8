// Hex dumps the long way round: all digits and padding first, then line after line.
#include "tests/models/hex_dump_model.h"

#include "tests/models/hex_model.h"

namespace qxjmodel {

namespace {

constexpr int64_t kLargest = 0x7FFFFFFF;
// Larger dumps would only make the fuzz targets slow; their sizes are checked anyway.
constexpr int64_t kLargestModelled = int64_t{1} << 26;

}  // namespace

std::string HexDumpText(const std::string &input, int64_t hexlen, int64_t linelen,
                        const std::string &start, const std::string &end,
                        const std::string &spacer, const std::string &filler) {
  const std::string fill = filler.empty() ? "0" : filler;
  const int64_t w = hexlen * linelen;
  std::string text = EncodeHex(input);
  const int64_t digits = static_cast<int64_t>(text.size());
  // A line reads at most w characters past the digits.
  while (static_cast<int64_t>(text.size()) < digits + w) text += fill;
  std::string out;
  for (int64_t o = 0; o < digits; o += w) {
    out += start;
    for (int64_t j = 0; j < linelen; ++j) {
      out.append(text, static_cast<size_t>(o + j * hexlen), static_cast<size_t>(hexlen));
      if (j + 1 < linelen) out += spacer;
    }
    out += end;
  }
  return out.substr(0, out.find('\0'));
}

HexDumpSize HexDumpSizeOf(int64_t input, int64_t hexlen, int64_t linelen, int64_t start,
                          int64_t end, int64_t spacer, int64_t filler) {
  if (hexlen < 1 || linelen < 1 || input == 0) return HexDumpSize::kNil;
  const int64_t f = filler == 0 ? 1 : filler;
  const int64_t digits = 2 * input;
  const int64_t w = linelen * hexlen;
  if (w > kLargest) return HexDumpSize::kNil;
  const int64_t frame = start + end + (linelen - 1) * spacer;
  const int64_t lines = (digits + w - 1) / w;
  const int64_t exact = lines * (w + frame);
  // Exact sizes never exceed the first-sized ones, so what the exact sizes refuse is
  // refused however the buffers are sized.
  if (lines * w > kLargest || exact + 2 > kLargest) return HexDumpSize::kNil;
  const int64_t groups = (digits + hexlen - 1) / hexlen;
  const bool first_sized_too_large =
      f * w + digits > kLargest || (groups > 0 && f * w + frame > (kLargest - 20) / groups);
  if (digits + w > kLargestModelled) return HexDumpSize::kTooLargeToModel;
  return first_sized_too_large ? HexDumpSize::kFitsOrNil : HexDumpSize::kFits;
}

}  // namespace qxjmodel
