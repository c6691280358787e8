// Growable output buffers on relocatable handles: grow by what an append needs plus
// 4096 bytes, and drop everything when a growth fails or would reach the limit. UTF-16
// units are finished as UTF-8 written here where the host would give the same string.
#include "frame/growable_buffer.h"

#include <cstring>

#include "frame/scratch_buffer.h"
#include "frame/string_builder.h"
#include "simd/utf16_to_utf8.h"

namespace qxj {
namespace {

// Makes the capacity at least `need` bytes. Returns false, with the buffer dropped,
// when that is impossible.
template <class Buffer>
bool Ensure(Buffer &buffer, int64_t need) {
  if (buffer.handle == nullptr) return false;
  if (need > buffer.capacity) {
    const int64_t size = need + kBufferSlack;
    if (size >= kBufferLimit) {
      DisposeHandle(buffer.handle);
      buffer.handle = nullptr;
    } else {
      SetHandleSize(buffer.handle, static_cast<int32_t>(size));
      buffer.capacity = GetHandleSize(buffer.handle);
    }
  }
  if (buffer.handle == nullptr || buffer.capacity < need) {
    DisposeHandle(buffer.handle);
    buffer.handle = nullptr;
    buffer.length = 0;
    buffer.capacity = 0;
    return false;
  }
  return true;
}

template <class Buffer>
REALstring FinishBuffer(Buffer &buffer, int64_t bytes, uint32_t encoding) {
  if (buffer.handle == nullptr) return nullptr;
  HLock(buffer.handle);
  REALstring result = REALBuildUnicodeString(*buffer.handle, bytes, encoding);
  HUnlock(buffer.handle);
  DisposeHandle(buffer.handle);
  buffer.handle = nullptr;
  buffer.length = 0;
  buffer.capacity = 0;
  return result;
}

}  // namespace

AsciiStringHandle::~AsciiStringHandle() { DisposeHandle(handle); }

bool AsciiStringHandle::Create(int32_t initial_capacity, uint32_t result_encoding) {
  DisposeHandle(handle);
  handle = initial_capacity >= 0 ? NewHandleIn(&block_, space_, kBufferInlineBytes, initial_capacity)
                                 : nullptr;
  length = 0;
  capacity = handle != nullptr ? initial_capacity : 0;
  encoding = result_encoding;
  return handle != nullptr;
}

REALstring AsciiStringHandle::Finish() { return FinishBuffer(*this, length, encoding); }

bool AsciiStringHandle::Reserve(int64_t extra) {
  if (extra <= 0) return handle != nullptr;
  return Ensure(*this, static_cast<int64_t>(length) + extra + kByteAppendReserve);
}

UnicodeStringHandle::~UnicodeStringHandle() { DisposeHandle(handle); }

bool UnicodeStringHandle::Create(int32_t initial_capacity) {
  DisposeHandle(handle);
  handle = initial_capacity >= 0 ? NewHandleIn(&block_, space_, kBufferInlineBytes, initial_capacity)
                                 : nullptr;
  length = 0;
  capacity = handle != nullptr ? initial_capacity : 0;
  return handle != nullptr;
}

REALstring UnicodeStringHandle::Finish() {
  if (handle != nullptr && length >= 1 && BuildsUTF8Directly()) {
    // The units as UTF-8, written here: what the host's conversion would make of them,
    // unless they hold an unpaired surrogate, whose fate only the host decides. A text
    // too long for a string is nil either way; any other failure goes the host's way.
    SmallScratchBuffer utf8(Utf16ToUtf8Bound(length), SmallScratchBuffer::kUninitialized);
    if (utf8.ok()) {
      HLock(handle);
      const int32_t written =
          Utf16ToUtf8(reinterpret_cast<const uint16_t *>(*handle), length, utf8.data());
      HUnlock(handle);
      if (written >= 0) {
        bool decided;
        REALstring result = BuildUTF8Result(utf8.data(), written, &decided);
        if (decided) {
          DisposeHandle(handle);
          handle = nullptr;
          this->length = 0;
          capacity = 0;
          return result;
        }
      }
    }
  }
  return FinishBuffer(*this, 2 * static_cast<int64_t>(length), kEncodingUTF16);
}

void AddBinary(AsciiStringHandle &buffer, const void *bytes, int32_t n) {
  if (n <= 0) return;
  if (!Ensure(buffer, static_cast<int64_t>(buffer.length) + n + kByteAppendReserve)) return;
  HLock(buffer.handle);
  if (char *p = *buffer.handle) {
    std::memcpy(p + buffer.length, bytes, static_cast<size_t>(n));
    buffer.length += n;
  }
  HUnlock(buffer.handle);
}

void Add(UnicodeStringHandle &buffer, uint16_t unit) {
  if (!Ensure(buffer, 2 * static_cast<int64_t>(buffer.length) + kUnitAppendReserve)) return;
  HLock(buffer.handle);
  if (char *p = *buffer.handle) {
    std::memcpy(p + 2 * static_cast<int64_t>(buffer.length), &unit, 2);
    ++buffer.length;
  }
  HUnlock(buffer.handle);
}

}  // namespace qxj
