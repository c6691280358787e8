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
#include "simd/ascii_bytes.h"
#include "simd/utf16_to_utf8.h"
#include "simd/utf8_length.h"
#include "simd/utf8_to_utf16.h"
#include "simd/utf_character.h"

namespace qxj {

const uint16_t EmptyBufferUInt16[6] = {};
const uint32_t EmptyBufferUInt32[4] = {};

namespace {

constexpr uint16_t kByteOrderMark = 0xFEFF;
constexpr uint16_t kSwappedByteOrderMark = 0xFFFE;

const char *EmptyBytes() { return reinterpret_cast<const char *>(EmptyBufferUInt16); }

// The host version from which the string-data service hands out a form in `encoding`;
// below it the form comes from the converter.
double ServiceVersion(uint32_t encoding) {
  return encoding == kEncodingUTF16 ? kUnitDataVersion : kTextDataVersion;
}

// The text of a string read in place, as an older host lays it out.
void ReadInPlace(REALstring s, const char **data, int32_t *length) {
  const REALstringRecord *record = reinterpret_cast<const REALstringRecord *>(s);
  *data = reinterpret_cast<const char *>(record->storage + 1);
  *length = record->length > 0 ? record->length : 0;
}

// Whether the host's way to the form in `encoding` reaches its converter at all: the
// string-data service converts inside the host; without it the plugin's own copy and
// the older hosts' views convert through "REALConvertString". Only then is the host's
// answer the conversion of the stored bytes, and so what the view may make itself.
// Whether that converter works is not asked: a form made here needs none, and a call
// that reads two texts goes the host's way for both once one is refused (MakeTogether).
bool ReachesConverter(uint32_t encoding) {
  if (HostVersion() >= ServiceVersion(encoding) && host::PluginGetStringData() != nullptr)
    return true;
  return host::REALConvertString() != nullptr;
}

// A string's stored bytes, read the way the form in `encoding` reads its text: through
// the string-data service where that form comes from it, in place otherwise. The
// record, if any, is released with the object unless a form keeps it.
class StoredBytes {
 public:
  StoredBytes(REALstring s, uint32_t encoding) {
    if (HostVersion() >= ServiceVersion(encoding)) {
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
  // Hands the record to a form that points into it.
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

// A text whose UTF-16 form would start with a byte-order mark, or the swapped one, is
// left to the host's converter, which decides whether the mark stays.
bool IsByteOrderMark(uint16_t first_unit) {
  return first_unit == kByteOrderMark || first_unit == kSwappedByteOrderMark;
}

// A block of `size` bytes, or null when it is too large or memory runs out. Every
// block a form takes comes from here, uninitialised: the form writes each byte it
// hands out, its terminators included. Filling it with zeros first would be a second
// pass over it (on megabytes as long as the conversion), over blocks sized by a bound
// (3 bytes per unit) beyond what is ever used.
void *NewBlock(int64_t size) {
  return size <= kMaxAllocation ? std::malloc(static_cast<size_t>(size)) : nullptr;
}

// `bytes` bytes of `data` followed by 4 zero bytes (a terminator for every form but
// UTF-32), at `into`, which has room for them.
void TerminatedCopy(void *into, const void *data, int64_t bytes) {
  unsigned char *copy = static_cast<unsigned char *>(into);
  std::memcpy(copy, data, static_cast<size_t>(bytes));
  std::memset(copy + bytes, 0, 4);
}

// Room Utf8OfUnits needs for `units` units.
int64_t Utf8OfUnitsBound(int32_t units) { return Utf16ToUtf8Bound(units) + 4; }

// The UTF-8 form of `units` UTF-16 units at `data`, followed by 4 zero bytes, at
// `into`; its length in bytes, or -1 when a unit is an unpaired surrogate.
int32_t Utf8OfUnits(const unsigned char *data, int32_t units, void *into) {
  unsigned char *bytes = static_cast<unsigned char *>(into);
  const int32_t written = Utf16ToUtf8(reinterpret_cast<const uint16_t *>(data), units, bytes);
  if (written >= 0) std::memset(bytes + written, 0, 4);
  return written;
}

}  // namespace

void *rbText::NewFormBlock(int64_t size, Hold *hold) {
  if (!inline_bytes_taken_ && size <= kInlineBytes) {
    inline_bytes_taken_ = true;
    return inline_bytes_;
  }
  hold->block = NewBlock(size);
  return hold->block;
}

void rbText::DropFormBlock(void *block, Hold *hold) {
  if (block == inline_bytes_) {
    inline_bytes_taken_ = false;
    return;
  }
  std::free(block);
  hold->block = nullptr;
}

rbText::rbText(REALstring s)
    : base_(nullptr),
      base_encoding_(kEncodingRawBytes),
      base_is_borrowed_(false),
      refused_(false),
      own_forms_(false) {
  // Without an argument every form is made, empty, and no host call is ever made.
  ClearForms(s == nullptr ? 0 : -1);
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
}

rbText::~rbText() {
  if (base_ != nullptr && !base_is_borrowed_) host::UnlockString(base_);
  ReleaseForms();
}

// Inlined: the constructor and destructor run on every call, and on short text most
// forms hold nothing.
[[gnu::always_inline]] inline void rbText::Release(Hold *hold) {
  if (hold->converted != nullptr) host::UnlockString(hold->converted);
  if (hold->record_owner != RecordOwner::kNone) ReleaseStringData(&hold->record, hold->record_owner);
  if (hold->block != nullptr) std::free(hold->block);
}

[[gnu::always_inline]] inline void rbText::ReleaseForms() {
  Release(&ascii_.hold);
  Release(&utf8_.hold);
  Release(&utf16_.hold);
  Release(&utf32_.hold);
  Release(&stored_utf8_.hold);
}

[[gnu::always_inline]] inline void rbText::ClearForms(int32_t length) {
  own_forms_ = false;
  ascii_ = {EmptyBytes(), length, {}};
  utf8_ = {EmptyBytes(), length, {}};
  utf16_ = {EmptyBufferUInt16, length, {}};
  utf32_ = {EmptyBufferUInt32, length, {}};
  stored_utf8_ = {nullptr, -1, {}};
  stored_units_ = 0;
  inline_bytes_taken_ = false;
}

void rbText::Fetch(uint32_t encoding, Hold *hold, const char **data, int32_t *bytes) {
  *data = EmptyBytes();
  *bytes = 0;
  if (base_ == nullptr) return;
  if (HostVersion() >= ServiceVersion(encoding)) {
    hold->record_owner = REALGetStringData(base_, encoding, &hold->record, &refused_);
    if (hold->record_owner != RecordOwner::kNone && hold->record.data != nullptr) {
      *data = static_cast<const char *>(hold->record.data);
      *bytes = hold->record.length > 0 ? hold->record.length : 0;
    }
    return;
  }
  if (REALConvertStringFn convert = host::REALConvertString()) {
    hold->converted = convert(base_, encoding);
    if (hold->converted != nullptr) ReadInPlace(hold->converted, data, bytes);
    else refused_ = true;
  }
}

void rbText::FetchBytes(uint32_t encoding, Form<char> *form) {
  Fetch(encoding, &form->hold, &form->data, &form->length);
  const int32_t n = form->length;
  if (n == 0 || form->data[n] == 0) return;
  // The host's text is not followed by a zero: give the form its own terminated copy.
  char *copy = static_cast<char *>(NewFormBlock(static_cast<int64_t>(n) + 4, &form->hold));
  if (copy == nullptr) {
    form->data = EmptyBytes();
    form->length = 0;
    return;
  }
  TerminatedCopy(copy, form->data, n);
  form->data = copy;
}

// All-ASCII text is its own ASCII form: UTF-8 bytes as they are (in place where a
// zero follows them), UTF-16 units narrowed, which is what their UTF-8 form is when it
// has one byte per unit.
bool rbText::MadeASCIIFromStored() {
  if (base_encoding_ != kEncodingUTF8 && base_encoding_ != kEncodingUTF16) return false;
  if (!ReachesConverter(kEncodingASCII)) return false;
  StoredBytes stored(base_, kEncodingASCII);
  const int32_t n = stored.length();
  if (stored.data() == nullptr || n < 1) return false;
  if (base_encoding_ == kEncodingUTF8) {
    if (!IsAsciiBytes(stored.data(), n)) return false;
    if (stored.data()[n] == 0) {
      stored.Keep(&ascii_.hold.record, &ascii_.hold.record_owner);
      ascii_.data = reinterpret_cast<const char *>(stored.data());
      ascii_.length = n;
      return true;
    }
    char *copy = static_cast<char *>(NewFormBlock(static_cast<int64_t>(n) + 4, &ascii_.hold));
    if (copy == nullptr) return false;
    TerminatedCopy(copy, stored.data(), n);
    ascii_.data = copy;
    ascii_.length = n;
    return true;
  }
  if (n % 2 != 0) return false;
  const int32_t units = n / 2;
  char *bytes = static_cast<char *>(NewFormBlock(Utf8OfUnitsBound(units), &ascii_.hold));
  if (bytes == nullptr) return false;
  const int32_t written = Utf8OfUnits(stored.data(), units, bytes);
  // One byte per unit: every unit was ASCII.
  if (written != units) {
    DropFormBlock(bytes, &ascii_.hold);
    return false;
  }
  ascii_.data = bytes;
  ascii_.length = written;
  return true;
}

bool rbText::MadeUTF8FromStored() {
  if (base_encoding_ != kEncodingUTF16 || !ReachesConverter(kEncodingUTF8)) return false;
  StoredBytes stored(base_, kEncodingUTF8);
  const int32_t n = stored.length();
  // An odd byte at the end is a broken unit, for the host to deal with.
  if (stored.data() == nullptr || n < 2 || n % 2 != 0) return false;
  const int32_t units = n / 2;
  uint16_t first;
  std::memcpy(&first, stored.data(), 2);
  if (IsByteOrderMark(first)) return false;
  char *bytes = static_cast<char *>(NewFormBlock(Utf8OfUnitsBound(units), &utf8_.hold));
  if (bytes == nullptr) return false;
  const int32_t written = Utf8OfUnits(stored.data(), units, bytes);
  if (written < 0) {
    DropFormBlock(bytes, &utf8_.hold);
    return false;
  }
  utf8_.data = bytes;
  utf8_.length = written;
  return true;
}

bool rbText::MadeUTF16FromStored() {
  if (base_encoding_ != kEncodingUTF8 || !ReachesConverter(kEncodingUTF16)) return false;
  StoredBytes stored(base_, kEncodingUTF16);
  const int32_t n = stored.length();
  if (stored.data() == nullptr || n < 1) return false;
  // One unit per byte at most, and a zero unit after them.
  const int64_t room = Utf8ToUtf16Bound(n) + 1;
  uint16_t *units =
      room <= kInlineUnits ? inline_utf16_ : static_cast<uint16_t *>(NewBlock(2 * room));
  if (units == nullptr) return false;
  const int32_t written = Utf8ToUtf16(stored.data(), n, units);
  if (written < 0 || (written >= 1 && IsByteOrderMark(units[0]))) {
    if (units != inline_utf16_) std::free(units);
    return false;
  }
  units[written] = 0;
  if (units != inline_utf16_) utf16_.hold.block = units;
  utf16_.data = units;
  utf16_.length = written;
  return true;
}

// The same test MadeUTF16FromStored makes, without making the units: a caller that
// can work on the bytes themselves then never pays for the UTF-16 copy.
const unsigned char *rbText::StoredUTF8(int32_t *length, int32_t *units) {
  if (stored_utf8_.length < 0) {
    stored_utf8_.length = 0;
    if (base_encoding_ == kEncodingUTF8 && ReachesConverter(kEncodingUTF16)) {
      StoredBytes stored(base_, kEncodingUTF16);
      const unsigned char *b = stored.data();
      const int32_t n = stored.length();
      const int32_t count = b != nullptr && n >= 1 ? Utf8ToUtf16Length(b, n) : -1;
      // Valid and not empty, so the first character's bytes are all there to read.
      if (count >= 0 && !IsByteOrderMark(ReadUtf8Character(b).units[0])) {
        stored.Keep(&stored_utf8_.hold.record, &stored_utf8_.hold.record_owner);
        stored_utf8_.data = b;
        stored_utf8_.length = n;
        stored_units_ = count;
        own_forms_ = true;
      }
    }
  }
  *length = stored_utf8_.length;
  *units = stored_units_;
  return stored_utf8_.data;
}

void rbText::UseHostOnly() {
  // The label is what lets the view read the stored bytes itself.
  base_encoding_ = kEncodingRawBytes;
  if (!own_forms_) return;
  ReleaseForms();
  ClearForms(-1);
}

void RemakeTheHostsWay(rbText &a, rbText &b, int32_t (rbText::*form)()) {
  a.UseHostOnly();
  b.UseHostOnly();
  (a.*form)();
  (b.*form)();
}

void rbText::MakeASCII() {
  if (MadeASCIIFromStored()) {
    own_forms_ = true;
    return;
  }
  FetchBytes(kEncodingASCII, &ascii_);
}

void rbText::MakeUTF8() {
  if (MadeUTF8FromStored()) {
    own_forms_ = true;
    return;
  }
  FetchBytes(kEncodingUTF8, &utf8_);
}

void rbText::MakeUTF16() {
  if (MadeUTF16FromStored()) {
    own_forms_ = true;
    return;
  }
  const char *data;
  int32_t bytes;
  Fetch(kEncodingUTF16, &utf16_.hold, &data, &bytes);
  int32_t n = bytes / 2;
  const uint16_t *units = EmptyBufferUInt16;
  if (n > 0) {
    uint16_t next;
    std::memcpy(&next, data + 2 * static_cast<int64_t>(n), 2);
    // The host's units are not guaranteed to be aligned or followed by a zero unit;
    // either way the form gets its own terminated, aligned copy.
    if (next == 0 && reinterpret_cast<uintptr_t>(data) % alignof(uint16_t) == 0) {
      units = reinterpret_cast<const uint16_t *>(data);
    } else {
      const int64_t bytes_copied = 2 * static_cast<int64_t>(n);
      uint16_t *copy = static_cast<uint16_t *>(NewFormBlock(bytes_copied + 4, &utf16_.hold));
      if (copy == nullptr) {
        n = 0;
      } else {
        TerminatedCopy(copy, data, bytes_copied);
        units = copy;
      }
    }
  }
  if (n == 0) units = EmptyBufferUInt16;
  // Byte-order marks: one 0xFEFF, then one 0xFFFE, each dropped once in this order.
  if (n >= 1 && units[0] == kByteOrderMark) {
    ++units;
    --n;
  }
  if (n >= 1 && units[0] == kSwappedByteOrderMark) {
    ++units;
    --n;
  }
  utf16_.data = units;
  utf16_.length = n;
}

void rbText::MakeUTF32() {
  const uint16_t *units = UTF16();
  const int32_t n = utf16_.length;
  utf32_.data = EmptyBufferUInt32;
  utf32_.length = 0;
  if (n < 1) return;
  // Each unit widened, then four zero units.
  uint32_t *wide = n + 4 <= kInlineUnits
                       ? inline_utf32_
                       : static_cast<uint32_t *>(NewBlock(4 * static_cast<int64_t>(n) + 16));
  if (wide == nullptr) return;
  for (int32_t i = 0; i < n; ++i) wide[i] = units[i];
  for (int32_t i = n; i < n + 4; ++i) wide[i] = 0;
  if (wide != inline_utf32_) utf32_.hold.block = wide;
  utf32_.data = wide;
  utf32_.length = n;
}

}  // namespace qxj
