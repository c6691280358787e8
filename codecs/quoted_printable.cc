// One pass over the input, in pieces: the kernels (quoted_printable_kernels.h) encode
// and decode whole stretches of it. Each call keeps its working state in its own
// Encoder or Decoder, so calls may overlap. The encoder's output grows by the same
// steps as when it was written byte by byte, so that the same outputs reach the
// buffer's limit.
#include "codecs/quoted_printable.h"

#include <atomic>
#include <cstdint>
#include <cstring>

#include "codecs/quoted_printable_kernels.h"
#include "frame/byte_view.h"
#include "frame/handle.h"
#include "frame/limits.h"
#include "frame/string_builder.h"

namespace qxj {
namespace {

// The one setting that outlives a call; every other piece of state is per call.
std::atomic<int32_t> LINELEN{72};

constexpr int32_t kDefaultLineLength = 72;
constexpr unsigned char CR = 0x0D;
constexpr unsigned char LF = 0x0A;

// The output: a handle that starts 1024 bytes larger than the input and grows by
// about 1024 bytes when full (the handle's memory itself grows geometrically). A
// growth that reaches the limit, or fails, drops everything; later writes do nothing.
class Output {
 public:
  explicit Output(int32_t input_length) {
    // A short call's output stays in this object: no allocation at all.
    handle_ = NewHandleIn(&block_, space_, kBufferInlineBytes,
                          input_length + static_cast<int32_t>(kBlockSlack));
    if (handle_ == nullptr) return;
    capacity_ = GetHandleSize(handle_);
    HLock(handle_);
    data_ = *handle_;
  }
  ~Output() { Drop(); }
  Output(const Output &) = delete;
  Output &operator=(const Output &) = delete;

  bool lost() const { return handle_ == nullptr; }

  void Put(unsigned char b) {
    if (handle_ == nullptr) return;
    if (used_ >= capacity_ && !Resize(static_cast<int64_t>(used_) + kBlockSlack + 1, 1)) return;
    data_[used_++] = static_cast<char>(b);
  }

  // The room left without growing, and where it starts; Commit then counts the bytes
  // written there.
  int32_t Free() const { return capacity_ - used_; }
  unsigned char *Tail() { return reinterpret_cast<unsigned char *>(data_ + used_); }
  void Commit(int32_t size) { used_ += size; }

  // Appends encoded text, growing where Put and PutLineBreak would have, one byte and
  // one line break at a time: in that text every CR starts a line break.
  void PutText(const unsigned char *b, int32_t k) {
    while (k > 0 && handle_ != nullptr) {
      if (used_ >= capacity_) {
        const int32_t needed = *b == CR ? 2 : 1;
        if (!Resize(static_cast<int64_t>(used_) + kBlockSlack + needed, needed)) return;
      }
      const int32_t room = capacity_ - used_;
      const int32_t c = k < room ? k : room;
      std::memcpy(data_ + used_, b, static_cast<size_t>(c));
      used_ += c;
      b += c;
      k -= c;
    }
  }

  void PutLineBreak() {
    if (handle_ == nullptr) return;
    if (static_cast<int64_t>(used_) + 2 > capacity_ &&
        !Resize(static_cast<int64_t>(used_) + 2 + kBlockSlack, 2)) {
      return;
    }
    data_[used_++] = static_cast<char>(CR);
    data_[used_++] = static_cast<char>(LF);
  }

  // The bytes written, tagged ASCII; nil when lost or empty.
  REALstring Build() const {
    if (handle_ == nullptr) return nullptr;
    return BuildHostString(data_, used_, kEncodingASCII);
  }

 private:
  bool Resize(int64_t size, int32_t needed) {
    if (size < kBufferLimit) {
      HUnlock(handle_);
      SetHandleSize(handle_, static_cast<int32_t>(size));
      capacity_ = GetHandleSize(handle_);
      HLock(handle_);
      data_ = *handle_;
      if (static_cast<int64_t>(used_) + needed <= capacity_) return true;
    }
    Drop();
    return false;
  }

  void Drop() {
    if (handle_ == nullptr) return;
    HUnlock(handle_);
    DisposeHandle(handle_);
    handle_ = nullptr;
    data_ = nullptr;
    used_ = capacity_ = 0;
  }

  HandleBlock block_;
  alignas(16) char space_[kBufferInlineBytes];
  Handle handle_ = nullptr;
  char *data_ = nullptr;
  int32_t used_ = 0;
  int32_t capacity_ = 0;
};

// One encoding call's working state.
struct Encoder {
  explicit Encoder(int32_t length) : fo(length) {}

  Output fo;
  // 64-bit so that a huge line length cannot make it wrap.
  int64_t current_line_length = 0;

  // Where the buffer is short of room for a step, the kernel writes here, and the text
  // is appended with the buffer's growth.
  static constexpr int32_t kStaged = 2 * kEncodeRoom;

  REALstring Run(const unsigned char *in, int32_t n, int32_t line_len) {
    const SimdLevel level = BestSimdLevel();
    int64_t i = 0;
    // Once the output is lost the result is nil, so the rest of the input is skipped.
    while (i < n && !fo.lost()) {
      if (fo.Free() >= kEncodeRoom) {
        unsigned char *start = fo.Tail();
        unsigned char *p = start;
        i = EncodeQPWith(level, in, n, i, line_len, &current_line_length, &p, start + fo.Free());
        fo.Commit(static_cast<int32_t>(p - start));
      } else {
        unsigned char staged[kStaged];
        unsigned char *p = staged;
        i = EncodeQPWith(level, in, n, i, line_len, &current_line_length, &p, staged + kStaged);
        fo.PutText(staged, static_cast<int32_t>(p - staged));
      }
    }
    if (current_line_length > 0) {
      fo.Put('=');
      fo.PutLineBreak();
    }
    return fo.Build();
  }
};

// One decoding call's working state. The decoded text is never longer than the input,
// so the buffer never grows.
struct Decoder {
  explicit Decoder(int32_t length) : fo(length) {}

  Output fo;

  REALstring Run(const unsigned char *in, int32_t n) {
    fo.Commit(DecodeQPWith(BestSimdLevel(), in, n, fo.Tail()));
    return fo.Build();
  }
};

// Both directions start with an output 1024 bytes larger than the input.
bool InputFits(int32_t n) { return static_cast<int64_t>(n) + kBlockSlack <= kMaxAllocation; }

}  // namespace
}  // namespace qxj

extern "C" {

REALstring EncodingToQuotedPrintable1(REALstring s) {
  return EncodingToQuotedPrintable2(s, qxj::kDefaultLineLength);
}

REALstring EncodingToQuotedPrintable2(REALstring s, int32_t LineLen) {
  // The setting changes even when there is nothing to encode.
  int32_t line_length;
  if (LineLen >= 2) {
    qxj::LINELEN.store(LineLen, std::memory_order_relaxed);
    line_length = LineLen;
  } else {
    line_length = qxj::LINELEN.load(std::memory_order_relaxed);
  }
  if (s == nullptr) return nullptr;
  qxj::rbData view(s);
  if (view.empty() || !qxj::InputFits(view.length())) return nullptr;
  qxj::Encoder encoder(view.length());
  if (encoder.fo.lost()) return nullptr;
  return encoder.Run(view.data(), view.length(), line_length);
}

REALstring DecodingToQuotedPrintable(REALstring s) {
  if (s == nullptr) return nullptr;
  qxj::rbData view(s);
  if (view.empty() || !qxj::InputFits(view.length())) return nullptr;
  qxj::Decoder decoder(view.length());
  if (decoder.fo.lost()) return nullptr;
  return decoder.Run(view.data(), view.length());
}

}  // extern "C"
