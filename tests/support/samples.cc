// Sample arguments for sweeping every method.
#include "tests/support/samples.h"

#include <cmath>
#include <limits>
#include <string>

#include "host/host.h"

namespace qxjtest {

namespace {

// Builds a fixed pool of host strings and memory blocks and deals them out as argument lists that
// fit a method's signature. The constructor fills the pool, stretching each piece by whole
// repetitions: 9 bytes with a minimum of 20 become 27, and an empty piece stays empty, as the loop
// could not end otherwise. ArgumentsFor then picks from the pool and from number tables by list
// and parameter position, without randomness, so a signature gets the same choices each time.
std::string RepeatedTo(const std::string &piece, size_t min_bytes) {
  if (piece.empty()) return piece;
  std::string out = piece;
  while (out.size() < min_bytes) out += piece;
  return out;
}

}  // namespace

SamplePool::SamplePool(size_t min_bytes) {
  struct Text {
    const char *utf8;
    uint32_t encoding;
  } texts[] = {
      {"The quick brown fox jumps over the lazy dog.", kEncodingUTF8},
      {"<p class=\"x\">caf\xC3\xA9 &amp; cr\xC3\xA8me &lt;b&gt; &#233; &#x263A; &eacute;</p>",
       kEncodingUTF8},
      {"\xCE\xB1\xCE\xB2\xCE\xB3 \xD0\xB4\xD0\xB0 \xE6\xBC\xA2\xE5\xAD\x97 \xF0\x9F\x98\x80 \xC3\xA9",
       kEncodingUTF8},
      {"caf=C3=A9 =3D line=\r\nnext =\r\n", kEncodingASCII},
      {"48656c6C6F00fF7", kEncodingASCII},
      {"a%20b%2Fc+d%zz%", kEncodingASCII},
      {"SELECT * FROM t WHERE a = true AND b='false' OR c=\"TRUE\" -- false", kEncodingUTF8},
      {"\xEF\xBB\xBFmarked", kEncodingUTF8},
      {"h\xC3\xA9llo w\xC3\xB6rld", kEncodingUTF16},
      {"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC", kEncodingWindowsLatin1},
      {"", kEncodingUTF8},
  };
  for (const Text &t : texts)
    strings_.push_back(qxjhost::NewText(RepeatedTo(t.utf8, min_bytes), t.encoding));
  // The explicit length keeps the leading zero byte, at which a plain literal would end.
  strings_.push_back(qxjhost::NewString(
      RepeatedTo(std::string("\x00\x01\x7F\x80\xFF=\x2A\x0A\x3D", 9), min_bytes),
      kEncodingRawBytes));
  // These are backslash sequences spelled out as text, not the control characters, and the last \x
  // has no digits after it.
  strings_.push_back(qxjhost::NewString(RepeatedTo("\\0\\n\\\\\\'\\x", min_bytes), kEncodingRawBytes));
  blocks_.push_back(qxjhost::NewMemoryBlock(RepeatedTo("=ybegin\r\n\x8F\x90=}=\r\n", min_bytes)));
  // Ends on "=", the yEnc escape character, with nothing behind it to decode.
  blocks_.push_back(qxjhost::NewMemoryBlock(RepeatedTo(std::string("\x2A\x3D", 2), min_bytes)));
  blocks_.push_back(qxjhost::NewMemoryBlock(""));
}

SamplePool::~SamplePool() {
  for (REALstring s : strings_) qxjhost::Release(s);
  for (REALmemoryBlock m : blocks_) qxjhost::ReleaseBlock(m);
}

// The values borrow the pool's strings and blocks: callers must not release them, and the pool
// must outlive the lists.
std::vector<std::vector<Value>> SamplePool::ArgumentsFor(const Signature &sig) const {
  const int32_t ints[] = {0, 1, 2, 3, 16, 72, -1, 46, 255, 5000};
  const double doubles[] = {3.14159, -0.0, 1e300, 123456789.125, -2.5e-7,
                            std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity()};
  // Lists: every string with the others cycling behind it, plus an all-nil list.
  const size_t lists = strings_.size() + 2;
  std::vector<std::vector<Value>> out;
  for (size_t k = 0; k < lists; ++k) {
    std::vector<Value> args;
    for (size_t p = 0; p < sig.params.size(); ++p) {
      Value v;
      v.type = sig.params[p];
      // Stepping by 3 per parameter gives neighbouring strings different samples: list 0 of a
      // two-string method gets strings 0 and 3, list 12 gets 12 and, wrapping at 13, 2.
      const size_t pick = k + 3 * p;
      switch (v.type) {
        case Type::kString:
          // In the last list only strings and blocks are nil; numbers and booleans still come from
          // their tables.
          v.s = k + 1 == lists ? nullptr : strings_[pick % strings_.size()];
          break;
        case Type::kMemoryBlock:
          v.m = k + 1 == lists ? nullptr : blocks_[pick % blocks_.size()];
          break;
        case Type::kInteger: v.i = ints[pick % std::size(ints)]; break;
        case Type::kDouble: v.d = doubles[pick % std::size(doubles)]; break;
        // Yields 0, 1 and 2, so a method also meets a true value that is not 1.
        case Type::kBoolean: v.b = static_cast<unsigned char>(pick % 3); break;
      }
      args.push_back(v);
    }
    out.push_back(std::move(args));
  }
  return out;
}

}  // namespace qxjtest
