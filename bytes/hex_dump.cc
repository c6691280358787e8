// In the usual layouts (two-digit groups one byte apart, or groups not apart at all,
// with short line texts) the full lines are written straight from the bytes, a line
// at a time (hex_dump_kernels.h). Otherwise, and for the last line, the dump is made
// from a hex text: the digits of the input followed by just enough filler to complete
// the last line, from which the lines copy their groups. That text is made a window
// of whole lines at a time and the lines of each window written before the next is
// made. The buffers are sized before anything is written; every size is computed in
// 64 bits and capped, so large integer arguments are refused before any allocation.
#include "bytes/hex_dump.h"

#include <cstring>

#include "bytes/hex_dump_kernels.h"
#include "frame/buffer_writer.h"
#include "frame/byte_view.h"
#include "frame/scratch_buffer.h"
#include "frame/string_builder.h"
#include "simd/hex_kernels.h"

namespace {

constexpr int64_t kLimit = qxj::kMaxAllocation;
constexpr int64_t kTooBig = kLimit + 1;
constexpr int64_t kWindowChars = 64 << 10;

// Products and sums of non-negative sizes, saturating at kTooBig: anything above
// kLimit is refused, so its exact value does not matter.
int64_t Mul(int64_t a, int64_t b) {
  if (a == 0 || b == 0) return 0;
  if (a > kLimit / b) return kTooBig;
  return a * b;
}

int64_t Add(int64_t a, int64_t b) {
  const int64_t s = a + b;  // both at most kTooBig: no wrap
  return s > kLimit ? kTooBig : s;
}

struct Bytes {
  const unsigned char *data;
  int64_t length;
};

Bytes Of(const qxj::rbData &v) { return {v.data(), v.length()}; }

inline unsigned char *Put(unsigned char *dst, const unsigned char *src, int64_t n) {
  qxj::CopyBytes(dst, src, n);
  return dst + n;
}

inline unsigned char *Put(unsigned char *p, Bytes b) { return Put(p, b.data, b.length); }

// The lines of the dump that start in the first `chars` characters of the hex text t
// (which holds whole lines, padding included), into p; returns the end of what was
// written. Lines of two-character groups, the usual layout, get a
// loop of their own.
unsigned char *WriteLines(const unsigned char *t, int64_t chars, int32_t hexlen,
                          int32_t linelen, Bytes ls, Bytes le, Bytes sp, unsigned char *p) {
  const int64_t per_line = static_cast<int64_t>(hexlen) * linelen;
  for (int64_t o = 0; o < chars; o += per_line) {
    p = Put(p, ls);
    const unsigned char *group = t + o;
    if (sp.length == 0) {
      p = Put(p, group, per_line);
    } else if (hexlen == 2 && sp.length == 1) {
      // Group and spacer as one 4-byte store; its fourth byte is overwritten by the
      // next group, and the last group is stored on its own.
      const unsigned char spacer = sp.data[0];
      for (int32_t j = 1; j < linelen; ++j, group += 2, p += 3) {
        const unsigned char piece[4] = {group[0], group[1], spacer, 0};
        std::memcpy(p, piece, 4);
      }
      std::memcpy(p, group, 2);
      p += 2;
    } else {
      for (int32_t j = 1; j < linelen; ++j, group += hexlen) {
        p = Put(p, group, hexlen);
        p = Put(p, sp);
      }
      p = Put(p, group, hexlen);
    }
    p = Put(p, le);
  }
  return p;
}

bool HasZero(Bytes b) {
  return b.length > 0 && std::memchr(b.data, 0, static_cast<size_t>(b.length)) != nullptr;
}

}  // namespace

extern "C" {

REALstring Hexstring(REALstring input, int32_t hexlen, int32_t linelen, REALstring linestart,
                     REALstring lineend, REALstring spacer, REALstring filler) {
  if (hexlen < 1 || input == nullptr || linelen < 1) return nullptr;
  const qxj::rbData in(input);
  if (in.empty()) return nullptr;
  const qxj::rbData fill_view(filler);
  static const unsigned char kDefaultFiller[] = {'0'};
  const Bytes fill = fill_view.empty() ? Bytes{kDefaultFiller, 1} : Of(fill_view);
  const qxj::rbData sp_view(spacer), ls_view(linestart), le_view(lineend);
  const Bytes sp = Of(sp_view), ls = Of(ls_view), le = Of(le_view);

  const int64_t digits = 2 * static_cast<int64_t>(in.length());
  const int64_t per_line = Mul(hexlen, linelen);  // hex characters per line
  if (per_line > kLimit) return nullptr;
  const int64_t lines = (digits + per_line - 1) / per_line;
  const int64_t text_size = Mul(lines, per_line);  // digits plus the last line's padding
  if (text_size > kLimit) return nullptr;
  const int64_t line_size =
      Add(Add(Add(ls.length, le.length), per_line), Mul(linelen - 1, sp.length));
  // Two zero bytes after the last line end the text whatever the caller texts hold.
  const int64_t out_size = Add(Mul(lines, line_size), 2);
  if (out_size > kLimit) return nullptr;

  // The usual layouts, lines of whole bytes whose groups are one byte apart or not
  // apart at all, with short line texts, have their full lines written straight from
  // the bytes; only the last line, which the filler completes, goes the long way.
  const bool whole_lines = ls.length <= 16 && le.length <= 16 &&
                           ((hexlen == 2 && sp.length == 1) ||
                            (sp.length == 0 && per_line % 2 == 0)) &&
                           out_size + qxj::kHexLinesSlack <= kLimit;
  const int64_t full_lines = whole_lines ? digits / per_line : 0;

  qxj::SmallScratchBuffer out(whole_lines ? out_size + qxj::kHexLinesSlack : out_size,
                              qxj::SmallScratchBuffer::kUninitialized);
  if (!out.ok()) return nullptr;
  unsigned char *p = out.data();
  if (full_lines > 0) {
    qxj::HexLineLayout layout{};
    layout.bytes_per_line = static_cast<int32_t>(per_line / 2);
    layout.spaced = sp.length == 1;
    layout.spacer = layout.spaced ? sp.data[0] : 0;
    layout.start_length = static_cast<int32_t>(ls.length);
    layout.end_length = static_cast<int32_t>(le.length);
    if (ls.length > 0) std::memcpy(layout.start, ls.data, static_cast<size_t>(ls.length));
    if (le.length > 0) std::memcpy(layout.end, le.data, static_cast<size_t>(le.length));
    p = qxj::WriteHexLines(layout, in.data(), full_lines, p);
  }

  // The rest of the hex text is made a window of whole lines at a time (about 64 KiB,
  // or one line when lines are wider), so that it stays in cache between being made
  // and copied.
  const int64_t first_char = full_lines * per_line;
  if (first_char < digits) {
    const int64_t batch_lines = per_line >= kWindowChars ? 1 : kWindowChars / per_line;
    const int64_t rest_lines = lines - full_lines;
    const int64_t window_chars = (batch_lines < rest_lines ? batch_lines : rest_lines) * per_line;
    // One spare byte on each side: a window that starts or ends inside a byte gets that
    // byte's other digit written there.
    qxj::SmallScratchBuffer window(window_chars + 2, qxj::SmallScratchBuffer::kUninitialized);
    if (!window.ok()) return nullptr;
    unsigned char *const w = window.data() + 1;
    for (int64_t c0 = first_char; c0 < digits; c0 += window_chars) {
      const int64_t c1 = c0 + window_chars < text_size ? c0 + window_chars : text_size;
      const int64_t digits_end = c1 < digits ? c1 : digits;
      const int64_t first_byte = c0 / 2;
      const int64_t end_byte = (digits_end + 1) / 2;
      // A window holds at most kMaxAllocation characters: its bytes fit an int32_t.
      qxj::EncodeHex(in.data() + first_byte, static_cast<int32_t>(end_byte - first_byte),
                     w - (c0 & 1));
      // Only the window holding the last line runs past the digits; the filler starts
      // at the first character after them.
      if (c1 > digits) qxj::FillRepeated(w + (digits - c0), c1 - digits, fill.data, fill.length);
      p = WriteLines(w, c1 - c0, hexlen, linelen, ls, le, sp, p);
    }
  }

  // Digits are never zero: only a caller text can cut the result short.
  const int64_t written = p - out.data();
  const bool cut = HasZero(ls) || HasZero(le) || HasZero(sp) || HasZero(fill);
  const void *zero = cut ? std::memchr(out.data(), 0, static_cast<size_t>(written)) : nullptr;
  const int64_t length =
      zero != nullptr ? static_cast<const unsigned char *>(zero) - out.data() : written;
  return qxj::BuildHostString(out.data(), static_cast<int32_t>(length), kEncodingASCII);
}

}
