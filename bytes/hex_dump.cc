// The dump is made in two passes over private memory: first the digits of the input
// followed by just enough filler to complete the last line, then the lines, which
// copy their groups from that text as whole blocks. Both buffers are sized exactly
// before anything is written; every size is computed in 64 bits and capped, so large
// integer arguments are refused before any allocation.
#include "bytes/hex_dump.h"

#include <cstring>

#include "frame/byte_view.h"
#include "frame/scratch_buffer.h"
#include "frame/string_builder.h"

namespace {

constexpr int64_t kLimit = qxj::kMaxAllocation;
constexpr int64_t kTooBig = kLimit + 1;
constexpr char kHexDigits[] = "0123456789ABCDEF";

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

unsigned char *Put(unsigned char *p, Bytes b) {
  if (b.length == 0) return p;
  std::memcpy(p, b.data, static_cast<size_t>(b.length));
  return p + b.length;
}

// Fills n bytes with the pattern repeated from its first byte, doubling what is
// already written so that a short filler costs no more than a long one.
void FillRepeated(unsigned char *dst, int64_t n, Bytes pattern) {
  int64_t done = n < pattern.length ? n : pattern.length;
  std::memcpy(dst, pattern.data, static_cast<size_t>(done));
  while (done < n) {
    // done is a whole number of repetitions here, so the copy keeps the phase.
    const int64_t chunk = done < n - done ? done : n - done;
    std::memcpy(dst + done, dst, static_cast<size_t>(chunk));
    done += chunk;
  }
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

  qxj::ScratchBuffer text(text_size);
  if (!text.ok()) return nullptr;
  unsigned char *t = text.data();
  const unsigned char *src = in.data();
  for (int64_t i = 0; i < in.length(); ++i) {
    t[2 * i] = static_cast<unsigned char>(kHexDigits[src[i] >> 4]);
    t[2 * i + 1] = static_cast<unsigned char>(kHexDigits[src[i] & 0x0F]);
  }
  FillRepeated(t + digits, text_size - digits, fill);

  qxj::ScratchBuffer out(out_size);
  if (!out.ok()) return nullptr;
  unsigned char *p = out.data();
  for (int64_t o = 0; o < digits; o += per_line) {
    p = Put(p, ls);
    if (sp.length == 0) {
      p = Put(p, {t + o, per_line});
    } else {
      const unsigned char *group = t + o;
      for (int32_t j = 0; j < linelen; ++j) {
        if (j > 0) p = Put(p, sp);
        p = Put(p, {group, hexlen});
        group += hexlen;
      }
    }
    p = Put(p, le);
  }

  const int64_t written = p - out.data();
  const void *zero = std::memchr(out.data(), 0, static_cast<size_t>(written));
  const int64_t length =
      zero != nullptr ? static_cast<const unsigned char *>(zero) - out.data() : written;
  return qxj::BuildHostString(out.data(), static_cast<int32_t>(length), kEncodingASCII);
}

}
