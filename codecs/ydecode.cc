// yEnc decoding. Escapes are rare in encoded data, so the runs between them are
// shifted sixteen bytes at a time where the processor allows it.
#include "codecs/ydecode.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "frame/byte_view.h"
#include "frame/exceptions.h"
#include "frame/scratch_buffer.h"
#include "frame/string_builder.h"
#include "plugin/host_api.h"

namespace {

constexpr unsigned char kShift = 42;
constexpr unsigned char kEscape = '=';
// The byte after "=" loses 64 besides the usual 42.
constexpr unsigned char kEscapedShift = 64 + kShift;

// Decodes in[i] (and the escaped byte after it) to *p; returns the next position.
inline int32_t DecodeOne(const unsigned char *in, int32_t n, int32_t i, unsigned char *&p) {
  if (in[i] != kEscape) {
    *p++ = static_cast<unsigned char>(in[i] - kShift);
    return i + 1;
  }
  // A final "=" has nothing after it: decode it as if a zero byte followed.
  const unsigned char escaped = i + 1 < n ? in[i + 1] : 0;
  *p++ = static_cast<unsigned char>(escaped - kEscapedShift);
  return i + 2;
}

// Decodes n bytes into out (room for n bytes) and returns the decoded length.
int32_t Decode(const unsigned char *in, int32_t n, unsigned char *out) {
  unsigned char *p = out;
  int32_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time: the block is shifted and stored whole, then the output
  // moves on only past the bytes before its first "=", which is decoded singly. The
  // output never runs ahead of the input, so the store stays within the n bytes.
  const __m128i escape = _mm_set1_epi8(static_cast<char>(kEscape));
  const __m128i shift = _mm_set1_epi8(kShift);
  while (i + 16 <= n) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(p), _mm_sub_epi8(v, shift));
    const unsigned escapes =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, escape)));
    if (escapes == 0) {
      i += 16;
      p += 16;
      continue;
    }
    const int plain = std::countr_zero(escapes);
    i += plain;
    p += plain;
    i = DecodeOne(in, n, i, p);
  }
#endif
  while (i < n) i = DecodeOne(in, n, i, p);
  return static_cast<int32_t>(p - out);
}

}  // namespace

extern "C" {

REALmemoryBlock yDecodeQXJm(REALmemoryBlock data) {
  if (data == nullptr) return nullptr;
  qxj::rbData view(data);
  const int32_t n = view.length();
  if (view.data() == nullptr || n <= 0) return nullptr;
  qxj::ScratchBuffer out(n);
  if (!out.ok()) return nullptr;
  const int32_t m = Decode(view.data(), n, out.data());

  newMemoryBlockFn new_block = qxj::host::newMemoryBlock();
  REALmemoryBlock block = new_block != nullptr ? new_block(m) : nullptr;
  if (block == nullptr) {
    qxj::RaiseMemoryBlockOutOfMemory(m);
    return nullptr;
  }
  memoryBlockGetPtrFn get_ptr = qxj::host::memoryBlockGetPtr();
  void *bytes = get_ptr != nullptr ? get_ptr(block) : nullptr;
  if (bytes == nullptr) {
    // The block is ours until it is returned: drop it rather than leak it.
    qxj::host::UnlockObject(reinterpret_cast<REALobject>(block));
    return nullptr;
  }
  std::memcpy(bytes, out.data(), static_cast<size_t>(m));
  return block;
}

REALstring yDecodeQXJs(REALstring data) {
  if (data == nullptr) return nullptr;
  qxj::rbData view(data);
  const int32_t n = view.length();
  if (view.data() == nullptr || n <= 0) return nullptr;
  qxj::ScratchBuffer out(n);
  if (!out.ok()) return nullptr;
  const int32_t m = Decode(view.data(), n, out.data());
  return qxj::BuildHostString(out.data(), m, kEncodingRawBytes);
}

}  // extern "C"
