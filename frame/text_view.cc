// rbText: lazily made ASCII, UTF-8, UTF-16 and UTF-32 forms of one string argument.
#include "frame/text_view.h"

#include <cstdlib>
#include <cstring>

#include "frame/byte_view.h"
#include "frame/limits.h"
#include "frame/string_builder.h"
#include "frame/host_api.h"

namespace qxj {

const uint16_t EmptyBufferUInt16[6] = {};
const uint32_t EmptyBufferUInt32[4] = {};

namespace {

const char *EmptyBytes() { return reinterpret_cast<const char *>(EmptyBufferUInt16); }

// The text of a string read in place, as an older host lays it out.
void ReadInPlace(REALstring s, const char **data, int32_t *length) {
  const REALstringRecord *record = reinterpret_cast<const REALstringRecord *>(s);
  *data = reinterpret_cast<const char *>(record->storage + 1);
  *length = record->length > 0 ? record->length : 0;
}

}  // namespace

rbText::rbText(REALstring s) {
  Clear();
  if (s == nullptr) return;
  REALGetStringEncodingFn get_encoding = host::REALGetStringEncoding();
  if (get_encoding != nullptr && get_encoding(s) == kEncodingRawBytes) {
    // Bytes without a text encoding are read as Mac Roman: relabelled on a copy, since
    // a host may decline to convert a RawBytes string.
    rbData bytes(s);
    if (bytes.data() != nullptr && bytes.length() >= 1)
      base_ = BuildHostString(bytes.data(), bytes.length(), kEncodingMacRoman);
  } else {
    base_ = s;
    // Without "REALLockString" the view takes no reference, so it must drop none.
    if (REALLockStringFn lock = host::REALLockString()) lock(s);
    else base_is_borrowed_ = true;
  }
  ascii_length_ = utf8_length_ = utf16_length_ = utf32_length_ = -1;
}

rbText::~rbText() {
  if (!base_is_borrowed_) host::UnlockString(base_);
  host::UnlockString(converted_ascii_);
  host::UnlockString(converted_utf8_);
  host::UnlockString(converted_utf16_);
  ReleaseStringData(&record_ascii_, owner_ascii_);
  ReleaseStringData(&record_utf8_, owner_utf8_);
  ReleaseStringData(&record_utf16_, owner_utf16_);
  std::free(owned_ascii_);
  std::free(owned_utf8_);
  std::free(owned_utf16_);
  std::free(owned_utf32_);
  Clear();
}

void rbText::Clear() {
  base_ = nullptr;
  base_is_borrowed_ = false;
  converted_ascii_ = converted_utf8_ = converted_utf16_ = nullptr;
  ascii_length_ = utf8_length_ = utf16_length_ = utf32_length_ = 0;
  ascii_ = utf8_ = EmptyBytes();
  utf16_ = EmptyBufferUInt16;
  utf32_ = EmptyBufferUInt32;
  owned_ascii_ = owned_utf8_ = nullptr;
  owned_utf16_ = nullptr;
  owned_utf32_ = nullptr;
  record_ascii_ = record_utf8_ = record_utf16_ = REALstringData{};
  owner_ascii_ = owner_utf8_ = owner_utf16_ = RecordOwner::kNone;
}

// Fetches the base string's text in `encoding`, from the string-data service on hosts
// from `threshold` up and through the converter (read in place) below it.
void rbText::Fetch(uint32_t encoding, double threshold, const char **data, int32_t *bytes,
                   REALstring *converted, REALstringData *record, RecordOwner *owner) {
  *data = EmptyBytes();
  *bytes = 0;
  if (base_ == nullptr) return;
  if (HostVersion() >= threshold) {
    *owner = REALGetStringData(base_, encoding, record);
    if (*owner != RecordOwner::kNone && record->data != nullptr) {
      *data = static_cast<const char *>(record->data);
      *bytes = record->length > 0 ? record->length : 0;
    }
    return;
  }
  if (REALConvertStringFn convert = host::REALConvertString()) {
    *converted = convert(base_, encoding);
    if (*converted != nullptr) ReadInPlace(*converted, data, bytes);
  }
}

void rbText::ConvertBytes(uint32_t encoding, const char **data, int32_t *length,
                          REALstring *converted, char **owned, REALstringData *record,
                          RecordOwner *owner) {
  Fetch(encoding, 2012.0, data, length, converted, record, owner);
  if (*length == 0 || (*data)[*length] == 0) return;
  // The host's text is not followed by a zero: give the view its own terminated copy.
  const int64_t size = static_cast<int64_t>(*length) + 4;
  char *copy = size <= kMaxAllocation ? static_cast<char *>(std::calloc(size, 1)) : nullptr;
  if (copy == nullptr) {
    *data = EmptyBytes();
    *length = 0;
    return;
  }
  std::memcpy(copy, *data, *length);
  *owned = copy;
  *data = copy;
}

void rbText::ConvertASCII() {
  ConvertBytes(kEncodingASCII, &ascii_, &ascii_length_, &converted_ascii_, &owned_ascii_,
               &record_ascii_, &owner_ascii_);
}

void rbText::ConvertUTF8() {
  ConvertBytes(kEncodingUTF8, &utf8_, &utf8_length_, &converted_utf8_, &owned_utf8_,
               &record_utf8_, &owner_utf8_);
}

void rbText::ConvertUTF16() {
  const char *data;
  int32_t bytes;
  Fetch(kEncodingUTF16, 2013.0, &data, &bytes, &converted_utf16_, &record_utf16_,
        &owner_utf16_);
  int32_t n = bytes / 2;
  const uint16_t *units = EmptyBufferUInt16;
  if (n > 0) {
    uint16_t next;
    std::memcpy(&next, data + 2 * static_cast<int64_t>(n), 2);
    // The host's units are not guaranteed to be aligned or followed by a zero unit;
    // either way the view gets its own terminated, aligned copy.
    if (next == 0 && reinterpret_cast<uintptr_t>(data) % alignof(uint16_t) == 0) {
      units = reinterpret_cast<const uint16_t *>(data);
    } else {
      const int64_t size = 2 * static_cast<int64_t>(n) + 4;
      uint16_t *copy =
          size <= kMaxAllocation ? static_cast<uint16_t *>(std::calloc(size, 1)) : nullptr;
      if (copy == nullptr) {
        n = 0;
      } else {
        std::memcpy(copy, data, 2 * static_cast<size_t>(n));
        owned_utf16_ = copy;
        units = copy;
      }
    }
  }
  if (n == 0) units = EmptyBufferUInt16;
  // Byte-order marks: one 0xFEFF, then one 0xFFFE, each checked once in this order.
  if (n >= 1 && units[0] == 0xFEFF) {
    ++units;
    --n;
  }
  if (n >= 1 && units[0] == 0xFFFE) {
    ++units;
    --n;
  }
  utf16_ = units;
  utf16_length_ = n;
}

const uint32_t *rbText::GetWChar() {
  if (utf32_length_ < 0) ConvertUTF32();
  return utf32_;
}

int32_t rbText::LengthWChar() {
  if (utf32_length_ < 0) ConvertUTF32();
  return utf32_length_;
}

void rbText::ConvertUTF32() {
  const uint16_t *units = UTF16();
  const int32_t n = utf16_length_;
  utf32_ = EmptyBufferUInt32;
  utf32_length_ = 0;
  if (n < 1) return;
  const int64_t size = 4 * static_cast<int64_t>(n) + 16;
  if (size > kMaxAllocation) return;
  uint32_t *wide = static_cast<uint32_t *>(std::calloc(size, 1));
  if (wide == nullptr) return;
  for (int32_t i = 0; i < n; ++i) wide[i] = units[i];
  owned_utf32_ = wide;
  utf32_ = wide;
  utf32_length_ = n;
}

}  // namespace qxj
