// The iconv converter (glibc's on Linux, the system's libiconv on macOS), via UTF-32 in
// host order: the source is decoded into a fixed buffer of code points, and each full
// buffer is encoded into the target. Errors are handled here, never by
// //IGNORE: a malformed source sequence becomes U+FFFD and the decoder steps past one
// unit of the source (a byte, a UTF-16 unit or a UTF-32 unit); a character the target
// cannot hold becomes "?". iconv is called once per buffer and once per error, never
// per character, so large texts convert at iconv's speed.
#if !defined(_WIN32)

#include <errno.h>
#include <iconv.h>

#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "abi/abi.h"
#include "host/system_converter.h"

namespace qxjhost {
namespace {

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr const char *kUTF16Name = "UTF-16BE";
constexpr const char *kUTF32Name = "UTF-32BE";
#else
constexpr const char *kUTF16Name = "UTF-16LE";
constexpr const char *kUTF32Name = "UTF-32LE";
#endif

// The pivot: glibc's wchar_t is UCS-4 in host order, and its own internal form, so each
// descriptor is a single conversion step. (Through "UTF-32LE" every step is two, and
// iconv redoes a whole internal buffer of the first after each error in the second.)
constexpr const char *kPivotName = "WCHAR_T";
static_assert(sizeof(wchar_t) == 4, "the pivot is UCS-4");

struct Charset {
  uint32_t id;
  const char *iconv_name;
  int unit;  // bytes stepped past after a malformed sequence
};

// RawBytes comes first so that it is found as a source; as a target it never reaches
// iconv (bytes stay as stored).
const Charset kCharsets[] = {
    {kEncodingRawBytes, "MACINTOSH", 1},   {kEncodingMacRoman, "MACINTOSH", 1},
    {kEncodingLatin1, "ISO-8859-1", 1},    {kEncodingWindowsLatin1, "CP1252", 1},
    {kEncodingASCII, "ASCII", 1},          {kEncodingUTF16, kUTF16Name, 2},
    {kEncodingUTF8, "UTF-8", 1},           {kEncodingUTF32, kUTF32Name, 4},
};
constexpr int kCharsetCount = sizeof(kCharsets) / sizeof(kCharsets[0]);

int CharsetIndex(uint32_t id) {
  for (int i = 0; i < kCharsetCount; ++i)
    if (kCharsets[i].id == id) return i;
  return -1;
}

// iconv descriptors are not safe to share between threads, and opening one costs
// more than a short conversion, so each thread keeps its own, opened on first use.
struct IconvCache {
  std::array<iconv_t, kCharsetCount> decoders;
  std::array<iconv_t, kCharsetCount> encoders;
  IconvCache() {
    decoders.fill(reinterpret_cast<iconv_t>(-1));
    encoders.fill(reinterpret_cast<iconv_t>(-1));
  }
  ~IconvCache() {
    for (iconv_t cd : decoders)
      if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    for (iconv_t cd : encoders)
      if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }
  iconv_t Get(bool decode, int index) {
    iconv_t &cd = decode ? decoders[index] : encoders[index];
    if (cd == reinterpret_cast<iconv_t>(-1)) {
      const char *name = kCharsets[index].iconv_name;
      cd = decode ? iconv_open(kPivotName, name) : iconv_open(name, kPivotName);
    }
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv(cd, nullptr, nullptr, nullptr, nullptr);
    return cd;
  }
};

thread_local IconvCache t_iconv;

constexpr size_t kChunkCodePoints = 16384;
// iconv is handed at most this much input per call. A call costs little next to the
// work it does at this size, and an error then restarts it only on a short slice (and
// sanitizers that check the whole input range at every call stay linear).
constexpr size_t kSliceBytes = 1024;
constexpr char32_t kReplacement = U'\uFFFD';

// Encodes `count` code points into the target and appends them to *out.
bool Encode(iconv_t cd, int target, const char32_t *cps, size_t count, std::string *out) {
  char *in = reinterpret_cast<char *>(const_cast<char32_t *>(cps));
  size_t in_left = count * 4;
  // Every target needs at most 4 bytes per code point, "?" included, so one
  // resize per chunk holds all of it.
  size_t pos = out->size();
  out->resize(pos + in_left);
  const int unit = kCharsets[target].unit;
  bool ok = true;
  while (in_left > 0) {
    char *o = out->data() + pos;
    size_t o_left = out->size() - pos;
    const size_t slice = in_left < kSliceBytes ? in_left : kSliceBytes;
    size_t slice_left = slice;
    const size_t r = iconv(cd, &in, &slice_left, &o, &o_left);
    in_left -= slice - slice_left;
    pos = out->size() - o_left;
    if (r != static_cast<size_t>(-1)) continue;
    if (errno != EILSEQ && errno != EINVAL) {
      ok = false;
      break;
    }
    // A character the target cannot hold.
    char q[4] = {0, 0, 0, 0};
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    q[unit - 1] = '?';
#else
    q[0] = '?';
#endif
    std::memcpy(out->data() + pos, q, static_cast<size_t>(unit));
    pos += static_cast<size_t>(unit);
    in += 4;
    in_left -= 4;
  }
  out->resize(pos);
  return ok;
}

}  // namespace

bool ConvertThroughSystem(std::string_view bytes, uint32_t from, uint32_t to,
                          std::string *out) {
  out->clear();
  const int source = CharsetIndex(from);
  const int target = CharsetIndex(to);
  if (source < 0 || target < 0) return false;
  // Nothing to convert: the bytes are already in the target form.
  if (from == to || to == kEncodingRawBytes ||
      (from == kEncodingRawBytes && to == kEncodingMacRoman)) {
    out->assign(bytes);
    return true;
  }
  iconv_t dec = t_iconv.Get(true, source);
  iconv_t enc = t_iconv.Get(false, target);
  if (dec == reinterpret_cast<iconv_t>(-1) || enc == reinterpret_cast<iconv_t>(-1)) return false;
  out->reserve(bytes.size() + 16);

  char32_t chunk[kChunkCodePoints];
  char *in = const_cast<char *>(bytes.data());
  size_t in_left = bytes.size();
  const size_t step = static_cast<size_t>(kCharsets[source].unit);
  while (in_left > 0) {
    char *o = reinterpret_cast<char *>(chunk);
    size_t o_left = sizeof(chunk);
    while (in_left > 0) {
      const size_t slice = in_left < kSliceBytes ? in_left : kSliceBytes;
      size_t slice_left = slice;
      const size_t r = iconv(dec, &in, &slice_left, &o, &o_left);
      const bool at_end = slice == in_left;
      in_left -= slice - slice_left;
      if (r != static_cast<size_t>(-1)) continue;
      if (errno == E2BIG) break;
      // A sequence cut by the end of a slice is completed by the next one.
      if (errno == EINVAL && !at_end && slice_left < slice) continue;
      if (errno != EILSEQ && errno != EINVAL) return false;
      if (o_left < 4) break;  // substituted once the chunk is flushed
      std::memcpy(o, &kReplacement, 4);
      o += 4;
      o_left -= 4;
      const size_t skip = in_left < step ? in_left : step;
      in += skip;
      in_left -= skip;
      iconv(dec, nullptr, nullptr, nullptr, nullptr);
    }
    const size_t count = (sizeof(chunk) - o_left) / 4;
    if (!Encode(enc, target, chunk, count, out)) return false;
  }
  return true;
}

}  // namespace qxjhost

#endif  // !_WIN32
