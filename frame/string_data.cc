// Text of a string in a requested encoding, from the host or copied by the plugin.
#include "frame/string_data.h"

#include <cstdlib>
#include <cstring>

#include "frame/host_api.h"

namespace qxj {

// Where the string-data service exists its answer is final: a false from it gives kNone without
// trying the plugin's own copy, and *refused stays untouched.
RecordOwner REALGetStringData(REALstring s, uint32_t encoding, REALstringData *record,
                              bool *refused) {
  if (PluginGetStringDataFn get = host::PluginGetStringData())
    return get(s, encoding, record) ? RecordOwner::kHost : RecordOwner::kNone;

  StringGetCStringFn get_bytes = host::StringGetCString();
  LenBFn byte_length = host::LenB();
  if (get_bytes == nullptr || byte_length == nullptr || s == nullptr) return RecordOwner::kNone;

  REALstring source = s;
  REALstring converted = nullptr;
  // Raw bytes, and text already labelled with the requested encoding, are copied without needing
  // the converter.
  if (encoding != kEncodingRawBytes && host::GetStringEncoding(s, 0) != encoding) {
    REALConvertStringFn convert = host::REALConvertString();
    if (convert == nullptr) return RecordOwner::kNone;
    converted = convert(s, encoding);
    if (converted == nullptr) {
      if (refused != nullptr) *refused = true;
      return RecordOwner::kNone;
    }
    source = converted;
  }

  const int32_t n = byte_length(source);
  const char *bytes = get_bytes(source);
  void *block = nullptr;
  // A negative length, or bytes the host will not show, give no copy at all.
  if (n >= 0 && (bytes != nullptr || n == 0)) {
    // The sum is unsigned, so even the largest n cannot wrap. An empty string still gets a 4-byte
    // block, which keeps success with length 0 distinct from failure.
    block = std::malloc(static_cast<size_t>(n) + 4);
    if (block != nullptr) {
      // With n of 0, bytes may be null, which memcpy must not be given.
      if (n > 0) std::memcpy(block, bytes, static_cast<size_t>(n));
      std::memset(static_cast<char *>(block) + n, 0, 4);
    }
  }
  // Dropped only after the copy, since bytes came from this string; a failed malloc passes here
  // too.
  if (converted != nullptr) host::UnlockString(converted);
  if (block == nullptr) return RecordOwner::kNone;

  *record = REALstringData{};
  record->data = block;
  // The four zeros are not counted.
  record->length = n;
  record->encoding = encoding;
  return RecordOwner::kPlugin;
}

// The owner is passed by value, so the caller's own variable still names it afterwards.
void ReleaseStringData(REALstringData *record, RecordOwner owner) {
  switch (owner) {
    case RecordOwner::kNone:
      return;
    case RecordOwner::kPlugin:
      std::free(const_cast<void *>(record->data));
      break;
    case RecordOwner::kHost:
      if (PluginDisposeStringDataFn dispose = host::PluginDisposeStringData()) dispose(record);
      break;
  }
  *record = REALstringData{};
}

}  // namespace qxj
