// Growable output buffers: AsciiStringHandle holds bytes, UnicodeStringHandle UTF-16
// units. An append that needs more room grows the buffer to what it needs plus
// kBufferSlack bytes; a growth that would reach kBufferLimit (frame/limits.h), or that
// fails, drops the buffer and everything in it, and later appends do nothing. Finish()
// then gives nil, as it does for an empty buffer. A buffer not finished is disposed of by its destructor.
// Its first kBufferInlineBytes live inside the buffer object, so that a short output
// costs no allocation; growth past them moves the bytes to the heap like any growth.
#ifndef QXJ_FRAME_GROWABLE_BUFFER_H_
#define QXJ_FRAME_GROWABLE_BUFFER_H_

#include <cstdint>

#include "frame/handle.h"
#include "frame/limits.h"
#include "abi/abi.h"

namespace qxj {

struct AsciiStringHandle {
  Handle handle = nullptr;
  int32_t length = 0;
  int32_t capacity = 0;
  uint32_t encoding = 0;

  AsciiStringHandle() = default;
  ~AsciiStringHandle();
  AsciiStringHandle(const AsciiStringHandle &) = delete;
  AsciiStringHandle &operator=(const AsciiStringHandle &) = delete;

  // False (and no buffer) when `initial_capacity` is negative or memory runs out.
  bool Create(int32_t initial_capacity, uint32_t result_encoding);
  // The bytes written, through REALBuildUnicodeString with the buffer's encoding;
  // nil when the buffer was dropped or is empty. Leaves the buffer absent.
  REALstring Finish();
  // Makes room for `extra` more bytes (with the usual slack), as an append of `extra`
  // bytes would, so that a caller can write them itself at data() + length; false when
  // the buffer is, or is now, dropped.
  bool Reserve(int64_t extra);
  char *data() const { return handle != nullptr ? *handle : nullptr; }

 private:
  HandleBlock block_;
  alignas(16) char space_[kBufferInlineBytes];
};

struct UnicodeStringHandle {
  Handle handle = nullptr;
  int32_t length = 0;    // units
  int32_t capacity = 0;  // bytes

  UnicodeStringHandle() = default;
  ~UnicodeStringHandle();
  UnicodeStringHandle(const UnicodeStringHandle &) = delete;
  UnicodeStringHandle &operator=(const UnicodeStringHandle &) = delete;

  bool Create(int32_t initial_capacity);
  // The units written, as a UTF-8 string; nil when dropped or empty.
  REALstring Finish();

 private:
  HandleBlock block_;
  alignas(16) char space_[kBufferInlineBytes];
};

// Appends n bytes; nothing when n <= 0.
void AddBinary(AsciiStringHandle &buffer, const void *bytes, int32_t n);
// Appends one UTF-16 unit.
void Add(UnicodeStringHandle &buffer, uint16_t unit);

}  // namespace qxj

#endif  // QXJ_FRAME_GROWABLE_BUFFER_H_
