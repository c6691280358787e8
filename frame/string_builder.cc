// Result strings: plain bytes with a label, or UTF-16/UTF-32 units turned into UTF-8
// by the host's converter.
#include "frame/string_builder.h"

#include <cstring>

#include "frame/fast_paths.h"
#include "frame/scratch_buffer.h"
#include "frame/host_api.h"

namespace qxj {
namespace {

// UTF-32 data shorter than this is narrowed on the stack.
constexpr int64_t kLocalNarrowLimit = 800;

REALstring ConvertToUTF8(REALstring s) {
  REALConvertStringFn convert = host::REALConvertString();
  return convert != nullptr ? convert(s, kEncodingUTF8) : nullptr;
}

// Tags a fresh UTF-16 string, converts it to UTF-8 and drops the UTF-16 one.
REALstring UTF16StringToUTF8(REALstring utf16) {
  if (REALSetStringEncodingFn tag = host::REALSetStringEncoding()) tag(utf16, kEncodingUTF16);
  REALstring result = ConvertToUTF8(utf16);
  host::UnlockString(utf16);
  return result;
}

REALstring BuildFromUTF32(const void *bytes, int64_t length) {
  const int64_t n = length / 4;
  uint16_t local[200];
  uint16_t *units = local;
  ScratchBuffer heap(length < kLocalNarrowLimit ? 0 : 2 * n + 4);
  if (length >= kLocalNarrowLimit) {
    if (!heap.ok()) return nullptr;
    units = heap.as<uint16_t>();
  }
  const unsigned char *in = static_cast<const unsigned char *>(bytes);
  for (int64_t i = 0; i < n; ++i) {
    uint32_t v;
    std::memcpy(&v, in + 4 * i, 4);
    units[i] = static_cast<uint16_t>(v);
  }
  REALBuildStringFn build = host::REALBuildString();
  REALstring utf16 = build != nullptr ? build(units, static_cast<int32_t>(2 * n)) : nullptr;
  // The host's answer for a nil string stands in when it cannot build one.
  if (utf16 == nullptr) return ConvertToUTF8(nullptr);
  return UTF16StringToUTF8(utf16);
}

}  // namespace

REALstring BuildHostString(const void *bytes, int32_t length, uint32_t encoding) {
  if (length < 1 || length > kMaxStringLength) return nullptr;
  REALBuildStringFn build = host::REALBuildString();
  if (build == nullptr) return nullptr;
  REALstring s = build(bytes, length);
  if (s == nullptr) return nullptr;
  if (REALSetStringEncodingFn tag = host::REALSetStringEncoding()) tag(s, encoding);
  return s;
}

REALstring REALBuildUnicodeString(const void *bytes, int64_t length, uint32_t encoding) {
  if (bytes == nullptr || length < 1 || length > kMaxStringLength) return nullptr;
  if (encoding == kEncodingUTF32) return BuildFromUTF32(bytes, length);
  if (encoding == kEncodingUTF16) {
    REALBuildStringFn build = host::REALBuildString();
    REALstring utf16 = build != nullptr ? build(bytes, static_cast<int32_t>(length)) : nullptr;
    if (utf16 == nullptr) return nullptr;
    return UTF16StringToUTF8(utf16);
  }
  return BuildHostString(bytes, static_cast<int32_t>(length), encoding);
}

bool BuildsUTF8Directly() {
  return FastPathsEnabled() && host::REALBuildString() != nullptr &&
         host::REALSetStringEncoding() != nullptr && host::REALConvertString() != nullptr;
}

REALstring BuildUTF8Result(const unsigned char *bytes, int64_t length, bool *decided) {
  *decided = true;
  if (length > kMaxStringLength) return nullptr;
  REALstring result = BuildHostString(bytes, static_cast<int32_t>(length), kEncodingUTF8);
  *decided = result != nullptr;
  return result;
}

}  // namespace qxj
