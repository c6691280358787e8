// rbText: lazily made ASCII, UTF-8, UTF-16 and UTF-32 forms of one string argument,
// from the host's converter or, where the stored bytes decide them, made here.
#include "frame/text_view.h"

#include <cstdlib>
#include <cstring>

#include "frame/byte_view.h"
#include "frame/fast_paths.h"
#include "frame/limits.h"
#include "frame/string_builder.h"
#include "frame/host_api.h"
#include "frame/host_versions.h"
#include "simd/utf_transcode.h"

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

// Where a form is made at `threshold` from the string-data service and below it by
// the converter, whether that way reaches the host's converter at all: the service
// converts inside the host; without it the plugin's own copy and the older hosts'
// views convert through "REALConvertString". Only then is the host's answer the
// conversion of the stored bytes, and so what the view may make itself. Whether that
// converter works is not asked: a form made here needs none, and a call that reads two
// texts goes the host's way for both once one is refused (MakeTogether).
bool ReachesConverter(double threshold) {
  if (HostVersion() >= threshold && host::PluginGetStringData() != nullptr) return true;
  return host::REALConvertString() != nullptr;
}

// A string's stored bytes, read as a view at `threshold` reads its text: through the
// string-data service from the threshold up, in place below it. The record, if any,
// is released with the object unless a view keeps it.
class StoredBytes {
 public:
  StoredBytes(REALstring s, double threshold) {
    if (HostVersion() >= threshold) {
      owner_ = REALGetStringData(s, kEncodingRawBytes, &record_);
      if (owner_ == RecordOwner::kNone || record_.data == nullptr) return;
      data_ = static_cast<const unsigned char *>(record_.data);
      length_ = record_.length > 0 ? record_.length : 0;
    } else {
      const char *data;
      ReadInPlace(s, &data, &length_);
      data_ = reinterpret_cast<const unsigned char *>(data);
    }
  }
  ~StoredBytes() { ReleaseStringData(&record_, owner_); }
  StoredBytes(const StoredBytes &) = delete;
  StoredBytes &operator=(const StoredBytes &) = delete;

  // Null when the host gave no bytes.
  const unsigned char *data() const { return data_; }
  int32_t length() const { return length_; }
  // Hands the record to a view that points into it.
  void Keep(REALstringData *record, RecordOwner *owner) {
    *record = record_;
    *owner = owner_;
    owner_ = RecordOwner::kNone;
  }

 private:
  REALstringData record_{};
  RecordOwner owner_ = RecordOwner::kNone;
  const unsigned char *data_ = nullptr;
  int32_t length_ = 0;
};

// A byte-order mark, or the swapped one, first: the host's converter decides whether
// it stays, so such text is left to it.
bool StartsWithMark(const uint16_t *units, int32_t n) {
  return n >= 1 && (units[0] == 0xFEFF || units[0] == 0xFFFE);
}

// A block of `size` bytes, or null when it is too large or memory runs out. Not
// zero-filled: the forms write every byte they hold and their terminators themselves,
// and on megabytes the filling would cost as much as the conversion.
void *Block(int64_t size) {
  return size <= kMaxAllocation ? std::malloc(static_cast<size_t>(size)) : nullptr;
}

// The UTF-8 form of `units` UTF-16 units at `data`, followed by 4 zero bytes, in a
// block the caller frees; null, with nothing held, when a unit is an unpaired
// surrogate or memory runs out. *written is the form's length in bytes.
char *Utf8CopyOfUnits(const unsigned char *data, int32_t units, int32_t *written) {
  unsigned char *bytes = static_cast<unsigned char *>(Block(Utf16ToUtf8Bound(units) + 4));
  if (bytes == nullptr) return nullptr;
  *written = Utf16ToUtf8(reinterpret_cast<const uint16_t *>(data), units, bytes);
  if (*written < 0) {
    std::free(bytes);
    return nullptr;
  }
  std::memset(bytes + *written, 0, 4);
  return reinterpret_cast<char *>(bytes);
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
    if (get_encoding != nullptr && FastPathsEnabled()) base_encoding_ = get_encoding(s);
  }
  ascii_length_ = utf8_length_ = utf16_length_ = utf32_length_ = -1;
}

rbText::~rbText() {
  if (!base_is_borrowed_) host::UnlockString(base_);
  ReleaseForms();
  Clear();
}

// Inlined: the constructor and destructor run on every call.
[[gnu::always_inline]] inline void rbText::ReleaseForms() {
  host::UnlockString(converted_ascii_);
  host::UnlockString(converted_utf8_);
  host::UnlockString(converted_utf16_);
  ReleaseStringData(&record_ascii_, owner_ascii_);
  ReleaseStringData(&record_utf8_, owner_utf8_);
  ReleaseStringData(&record_utf16_, owner_utf16_);
  ReleaseStringData(&record_stored_, owner_stored_);
  std::free(owned_ascii_);
  std::free(owned_utf8_);
  std::free(owned_utf16_);
  std::free(owned_utf32_);
}

void rbText::Clear() {
  base_ = nullptr;
  base_is_borrowed_ = false;
  base_encoding_ = kEncodingRawBytes;
  refused_ = false;
  ClearForms();
}

[[gnu::always_inline]] inline void rbText::ClearForms() {
  own_forms_ = false;
  converted_ascii_ = converted_utf8_ = converted_utf16_ = nullptr;
  ascii_length_ = utf8_length_ = utf16_length_ = utf32_length_ = 0;
  ascii_ = utf8_ = EmptyBytes();
  utf16_ = EmptyBufferUInt16;
  utf32_ = EmptyBufferUInt32;
  owned_ascii_ = owned_utf8_ = nullptr;
  owned_utf16_ = nullptr;
  owned_utf32_ = nullptr;
  record_ascii_ = record_utf8_ = record_utf16_ = record_stored_ = REALstringData{};
  owner_ascii_ = owner_utf8_ = owner_utf16_ = owner_stored_ = RecordOwner::kNone;
  deciding_ = 0;
  stored_ = nullptr;
  stored_length_ = stored_units_ = 0;
}

// Fetches the base string's text in `encoding`, from the string-data service on hosts
// from `threshold` up and through the converter (read in place) below it.
void rbText::Fetch(uint32_t encoding, double threshold, const char **data, int32_t *bytes,
                   REALstring *converted, REALstringData *record, RecordOwner *owner) {
  *data = EmptyBytes();
  *bytes = 0;
  if (base_ == nullptr) return;
  if (HostVersion() >= threshold) {
    *owner = REALGetStringData(base_, encoding, record, &refused_);
    if (*owner != RecordOwner::kNone && record->data != nullptr) {
      *data = static_cast<const char *>(record->data);
      *bytes = record->length > 0 ? record->length : 0;
    }
    return;
  }
  if (REALConvertStringFn convert = host::REALConvertString()) {
    *converted = convert(base_, encoding);
    if (*converted != nullptr) ReadInPlace(*converted, data, bytes);
    else refused_ = true;
  }
}

void rbText::ConvertBytes(uint32_t encoding, const char **data, int32_t *length,
                          REALstring *converted, char **owned, REALstringData *record,
                          RecordOwner *owner) {
  Fetch(encoding, kTextDataVersion, data, length, converted, record, owner);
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

// All-ASCII text is its own ASCII form: UTF-8 bytes as they are (in place where a
// zero follows them), UTF-16 units narrowed, which is what their UTF-8 form is when it
// has one byte per unit.
bool rbText::ASCIIFromStored() {
  if (base_encoding_ != kEncodingUTF8 && base_encoding_ != kEncodingUTF16) return false;
  if (!ReachesConverter(kTextDataVersion)) return false;
  StoredBytes stored(base_, kTextDataVersion);
  const int32_t n = stored.length();
  if (stored.data() == nullptr || n < 1) return false;
  if (base_encoding_ == kEncodingUTF8) {
    if (!IsAsciiBytes(stored.data(), n)) return false;
    if (stored.data()[n] == 0) {
      stored.Keep(&record_ascii_, &owner_ascii_);
      ascii_ = reinterpret_cast<const char *>(stored.data());
      ascii_length_ = n;
      return true;
    }
    char *copy = static_cast<char *>(Block(static_cast<int64_t>(n) + 4));
    if (copy == nullptr) return false;
    std::memcpy(copy, stored.data(), static_cast<size_t>(n));
    std::memset(copy + n, 0, 4);
    owned_ascii_ = copy;
    ascii_ = copy;
    ascii_length_ = n;
    return true;
  }
  if (n % 2 != 0) return false;
  const int32_t units = n / 2;
  int32_t written = 0;
  char *bytes = Utf8CopyOfUnits(stored.data(), units, &written);
  if (bytes == nullptr) return false;
  // One byte per unit: every unit was ASCII.
  if (written != units) {
    std::free(bytes);
    return false;
  }
  owned_ascii_ = bytes;
  ascii_ = owned_ascii_;
  ascii_length_ = written;
  return true;
}

bool rbText::UTF8FromStored() {
  if (base_encoding_ != kEncodingUTF16 || !ReachesConverter(kTextDataVersion)) return false;
  StoredBytes stored(base_, kTextDataVersion);
  const int32_t n = stored.length();
  // An odd byte at the end is a broken unit, for the host to deal with.
  if (stored.data() == nullptr || n < 2 || n % 2 != 0) return false;
  const int32_t units = n / 2;
  uint16_t first;
  std::memcpy(&first, stored.data(), 2);
  if (StartsWithMark(&first, 1)) return false;
  int32_t written = 0;
  char *bytes = Utf8CopyOfUnits(stored.data(), units, &written);
  if (bytes == nullptr) return false;
  owned_utf8_ = bytes;
  utf8_ = owned_utf8_;
  utf8_length_ = written;
  return true;
}

bool rbText::UTF16FromStored() {
  if (base_encoding_ != kEncodingUTF8 || !ReachesConverter(kUnitDataVersion)) return false;
  StoredBytes stored(base_, kUnitDataVersion);
  const int32_t n = stored.length();
  if (stored.data() == nullptr || n < 1) return false;
  // One unit per byte at most, and a zero unit after them.
  const int64_t room = Utf8ToUtf16Bound(n) + 1;
  uint16_t *units = room <= kInlineUnits ? inline_utf16_ : static_cast<uint16_t *>(Block(2 * room));
  if (units == nullptr) return false;
  const int32_t written = Utf8ToUtf16(stored.data(), n, units);
  if (written < 0 || StartsWithMark(units, written)) {
    if (units != inline_utf16_) std::free(units);
    return false;
  }
  units[written] = 0;
  if (units != inline_utf16_) owned_utf16_ = units;
  utf16_ = units;
  utf16_length_ = written;
  return true;
}

// The same test UTF16FromStored makes, without making the units: a caller that can
// work on the bytes themselves then never pays for the UTF-16 copy.
const unsigned char *rbText::DecidingUTF8(int32_t *length, int32_t *units) {
  if (deciding_ == 0) {
    deciding_ = -1;
    if (base_encoding_ == kEncodingUTF8 && ReachesConverter(kUnitDataVersion)) {
      StoredBytes stored(base_, kUnitDataVersion);
      const unsigned char *b = stored.data();
      const int32_t n = stored.length();
      // U+FEFF or U+FFFE first: the mark is the converter's to keep or drop.
      const bool mark = n >= 3 && b[0] == 0xEF &&
                        ((b[1] == 0xBB && b[2] == 0xBF) || (b[1] == 0xBF && b[2] == 0xBE));
      const int32_t count = b != nullptr && n >= 1 && !mark ? Utf8ToUtf16Length(b, n) : -1;
      if (count >= 0) {
        stored.Keep(&record_stored_, &owner_stored_);
        stored_ = b;
        stored_length_ = n;
        stored_units_ = count;
        deciding_ = 1;
        own_forms_ = true;
      }
    }
  }
  *length = deciding_ > 0 ? stored_length_ : 0;
  *units = deciding_ > 0 ? stored_units_ : 0;
  return deciding_ > 0 ? stored_ : nullptr;
}

void rbText::UseHostOnly() {
  // The label is what lets the view read the stored bytes itself.
  base_encoding_ = kEncodingRawBytes;
  if (!own_forms_) return;
  ReleaseForms();
  ClearForms();
  ascii_length_ = utf8_length_ = utf16_length_ = utf32_length_ = -1;
}

void RemakeTheHostsWay(rbText &a, rbText &b, int32_t (rbText::*form)()) {
  a.UseHostOnly();
  b.UseHostOnly();
  (a.*form)();
  (b.*form)();
}

void rbText::ConvertASCII() {
  if (ASCIIFromStored()) {
    own_forms_ = true;
    return;
  }
  ConvertBytes(kEncodingASCII, &ascii_, &ascii_length_, &converted_ascii_, &owned_ascii_,
               &record_ascii_, &owner_ascii_);
}

void rbText::ConvertUTF8() {
  if (UTF8FromStored()) {
    own_forms_ = true;
    return;
  }
  ConvertBytes(kEncodingUTF8, &utf8_, &utf8_length_, &converted_utf8_, &owned_utf8_,
               &record_utf8_, &owner_utf8_);
}

void rbText::ConvertUTF16() {
  if (UTF16FromStored()) {
    own_forms_ = true;
    return;
  }
  const char *data;
  int32_t bytes;
  Fetch(kEncodingUTF16, kUnitDataVersion, &data, &bytes, &converted_utf16_, &record_utf16_,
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

void rbText::ConvertUTF32() {
  const uint16_t *units = UTF16();
  const int32_t n = utf16_length_;
  utf32_ = EmptyBufferUInt32;
  utf32_length_ = 0;
  if (n < 1) return;
  const int64_t size = 4 * static_cast<int64_t>(n) + 16;
  if (size > kMaxAllocation) return;
  uint32_t *wide = n + 4 <= kInlineUnits ? inline_utf32_ : static_cast<uint32_t *>(std::calloc(size, 1));
  if (wide == nullptr) return;
  for (int32_t i = 0; i < n; ++i) wide[i] = units[i];
  if (wide == inline_utf32_) {
    for (int32_t i = n; i < n + 4; ++i) wide[i] = 0;
  } else {
    owned_utf32_ = wide;
  }
  utf32_ = wide;
  utf32_length_ = n;
}

}  // namespace qxj
