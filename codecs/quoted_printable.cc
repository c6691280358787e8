// One pass over the input with at most one byte of look-ahead. Each call keeps its
// working state in its own Encoder or Decoder, so calls may overlap. The encoder takes
// runs of bytes that stand for themselves as a whole, up to where the line must be cut:
// the same bytes and the same cuts as one byte at a time.
#include "codecs/quoted_printable.h"

#include <atomic>
#include <cstdint>
#include <cstring>

#include "codecs/quoted_printable_kernels.h"
#include "frame/byte_view.h"
#include "frame/handle.h"
#include "frame/limits.h"
#include "frame/string_builder.h"
#include "simd/hex_digits.h"

namespace qxj {
namespace {

// The one setting that outlives a call; every other piece of state is per call.
std::atomic<int32_t> LINELEN{72};

constexpr int32_t kDefaultLineLength = 72;
constexpr unsigned char CR = 0x0D;
constexpr unsigned char LF = 0x0A;
constexpr unsigned char TAB = 0x09;
constexpr unsigned char SPACE = 0x20;

enum class ByteClass : uint8_t { kEscape, kLiteral, kWhiteSpace, kLineBreak };

constexpr ByteClass ClassOf(int b) {
  if (b == TAB || b == SPACE) return ByteClass::kWhiteSpace;
  if (b == CR || b == LF) return ByteClass::kLineBreak;
  if (b >= 33 && b <= 126 && b != '=') return ByteClass::kLiteral;
  return ByteClass::kEscape;
}

struct CharacterClasses {
  ByteClass of[256];
  constexpr CharacterClasses() : of() {
    for (int b = 0; b < 256; ++b) of[b] = ClassOf(b);
  }
};
constexpr CharacterClasses character_class;

// The output: a handle that starts 1024 bytes larger than the input and grows by
// about 1024 bytes when full (the handle's memory itself grows geometrically). A
// growth that reaches the limit, or fails, drops everything; later writes do nothing.
class Output {
 public:
  explicit Output(int32_t input_length) {
    handle_ = NewHandle(input_length + static_cast<int32_t>(kBlockSlack));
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

  // Appends k bytes as k calls of Put would, growing at the same points.
  void PutBytes(const unsigned char *b, int32_t k) {
    while (k > 0 && handle_ != nullptr) {
      if (used_ >= capacity_ && !Resize(static_cast<int64_t>(used_) + kBlockSlack + 1, 1)) return;
      const int32_t room = capacity_ - used_;
      const int32_t c = k < room ? k : room;
      std::memcpy(data_ + used_, b, static_cast<size_t>(c));
      used_ += c;
      b += c;
      k -= c;
    }
  }

  // Room for `size` bytes at the end without growing, or null; Commit then counts the
  // bytes written there.
  unsigned char *Room(int32_t size) {
    if (handle_ == nullptr || static_cast<int64_t>(used_) + size > capacity_) return nullptr;
    return reinterpret_cast<unsigned char *>(data_ + used_);
  }
  void Commit(int32_t size) { used_ += size; }

  // Appends three bytes; Put by Put only where the buffer must grow on the way.
  void Put3(unsigned char a, unsigned char b, unsigned char c) {
    if (handle_ != nullptr && static_cast<int64_t>(used_) + 3 <= capacity_) {
      data_[used_] = static_cast<char>(a);
      data_[used_ + 1] = static_cast<char>(b);
      data_[used_ + 2] = static_cast<char>(c);
      used_ += 3;
      return;
    }
    Put(a);
    Put(b);
    Put(c);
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

  Handle handle_ = nullptr;
  char *data_ = nullptr;
  int32_t used_ = 0;
  int32_t capacity_ = 0;
};

// One encoding call's working state.
struct Encoder {
  Encoder(const unsigned char *data, int32_t length, int32_t line_length)
      : in(data), n(length), line_len(line_length), fo(length) {}

  // The processor level, asked once: the kernels run once per run or block.
  const SimdLevel level = BestSimdLevel();
  // Whole blocks of sixteen bytes with no line break in them are written at once where
  // that is fast, as long as no white space is pending.
  const bool blocks = EncodeBlockIsFast(level);
  const EncodeBlockStep encode_block = EncodeBlockFor(level);
  const unsigned char *in;
  int32_t n;
  int32_t line_len;
  Output fo;
  unsigned char pending_white_space = 0;
  // 64-bit so that a huge line length cannot make it wrap.
  int64_t current_line_length = 0;

  void OutputLineBreak() {
    fo.PutLineBreak();
    current_line_length = 0;
  }
  void SoftLineBreak() {
    fo.Put('=');
    OutputLineBreak();
  }
  void EmitLiteral(unsigned char b) {
    if (current_line_length + 1 >= line_len - 1) SoftLineBreak();
    current_line_length += 1;
    fo.Put(b);
  }
  void EmitHexEncoded(unsigned char b) {
    if (current_line_length + 3 >= line_len - 1) SoftLineBreak();
    current_line_length += 3;
    fo.Put3('=', static_cast<unsigned char>(kHexDigits[b >> 4]),
            static_cast<unsigned char>(kHexDigits[b & 0x0F]));
  }
  // Writes the run of `length` literal bytes at p as EmitLiteral would one by one: as
  // many as the line still holds in one piece (a literal fits while column + 1 is
  // below L - 1), then one with the soft line break it needs, and so on.
  void EmitLiterals(const unsigned char *p, int32_t length) {
    while (length > 0 && !fo.lost()) {
      const int64_t room = static_cast<int64_t>(line_len) - 2 - current_line_length;
      if (room <= 0) {
        EmitLiteral(*p++);
        --length;
        continue;
      }
      const int32_t take = room < length ? static_cast<int32_t>(room) : length;
      fo.PutBytes(p, take);
      current_line_length += take;
      p += take;
      length -= take;
    }
  }
  void FlushWhiteSpace() {
    if (pending_white_space != 0) {
      EmitLiteral(pending_white_space);
      pending_white_space = 0;
    }
  }

  REALstring Run() {
    // Once the output is lost the result is nil, so the rest of the input is skipped.
    for (int32_t i = 0; i < n && !fo.lost(); ++i) {
      if (blocks && pending_white_space == 0 && n - i >= 16) {
        if (unsigned char *room = fo.Room(static_cast<int32_t>(kEncodeBlockBound))) {
          const int64_t budget = static_cast<int64_t>(line_len) - 2 - current_line_length;
          int32_t written = 0;
          const int next = n - i > 16 ? in[i + 16] : -1;
          const int32_t taken = encode_block(in + i, next,
                                             budget < 64 ? static_cast<int32_t>(budget) : 64,
                                             room, &written);
          if (taken > 0) {
            fo.Commit(written);
            current_line_length += written;
            i += taken - 1;
            continue;
          }
        }
      }
      const unsigned char c = in[i];
      switch (character_class.of[c]) {
        case ByteClass::kEscape:
          FlushWhiteSpace();
          EmitHexEncoded(c);
          break;
        case ByteClass::kLiteral: {
          FlushWhiteSpace();
          const int32_t run = LiteralRunWith(level, in + i, n - i);
          EmitLiterals(in + i, run);
          i += run - 1;
          break;
        }
        case ByteClass::kWhiteSpace:
          FlushWhiteSpace();
          pending_white_space = c;
          break;
        case ByteClass::kLineBreak:
          // CR LF and LF CR are one line break; CR CR and LF LF are two.
          if (i + 1 < n && in[i + 1] == (c == CR ? LF : CR)) ++i;
          // White space at the end of a line would be lost in transit.
          if (pending_white_space != 0) {
            EmitHexEncoded(pending_white_space);
            pending_white_space = 0;
          }
          OutputLineBreak();
          break;
      }
    }
    FlushWhiteSpace();
    if (current_line_length > 0) SoftLineBreak();
    return fo.Build();
  }
};

constexpr int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// One decoding call's working state.
struct Decoder {
  Decoder(const unsigned char *data, int32_t length) : in(data), n(length), fo(length) {}

  // The processor level, asked once: the kernel runs once per run.
  const SimdLevel level = BestSimdLevel();
  const unsigned char *in;
  int32_t n;
  int32_t pos = 0;
  Output fo;

  static bool IsLineBreak(unsigned char c) { return c == CR || c == LF; }

  // Consumes the line-break byte c was and, if it follows, its partner.
  void SkipPartner(unsigned char c) {
    if (pos < n && in[pos] == (c == CR ? LF : CR)) ++pos;
  }

  REALstring Run() {
    while (pos < n) {
      const unsigned char c = in[pos++];
      if (IsLineBreak(c)) {
        SkipPartner(c);
        fo.Put(LF);
        continue;
      }
      if (c != '=') {
        // The bytes up to the next "=" or line break are copied as they are.
        const int32_t run = CopiedRunWith(level, in + pos - 1, n - pos + 1);
        fo.PutBytes(in + pos - 1, run);
        pos += run - 1;
        continue;
      }
      if (pos >= n) break;
      const unsigned char d = in[pos];
      if (d == TAB || d == SPACE) {
        // A soft line break padded with white space: drop everything up to and
        // including the line break.
        while (pos < n && !IsLineBreak(in[pos])) ++pos;
        if (pos < n) SkipPartner(in[pos++]);
      } else if (IsLineBreak(d)) {
        ++pos;
        SkipPartner(d);
      } else {
        // An escape; an invalid or cut-off one writes nothing.
        const int hi = HexValue(in[pos++]);
        if (pos >= n) break;
        const int lo = HexValue(in[pos++]);
        if (hi >= 0 && lo >= 0) fo.Put(static_cast<unsigned char>(hi * 16 + lo));
      }
    }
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
  qxj::Encoder encoder(view.data(), view.length(), line_length);
  if (encoder.fo.lost()) return nullptr;
  return encoder.Run();
}

REALstring DecodingToQuotedPrintable(REALstring s) {
  if (s == nullptr) return nullptr;
  qxj::rbData view(s);
  if (view.empty() || !qxj::InputFits(view.length())) return nullptr;
  qxj::Decoder decoder(view.data(), view.length());
  if (decoder.fo.lost()) return nullptr;
  return decoder.Run();
}

}  // extern "C"
