// Every size limit and slack of the plugin, in one place. Sizes are signed 32-bit, as
// the host's are; callers compute them in 64 bits and compare them with these before
// anything is allocated, so no sum or product can wrap. Each line says why the value
// is what it is.
#ifndef QXJ_FRAME_LIMITS_H_
#define QXJ_FRAME_LIMITS_H_

#include <cstdint>

namespace qxj {

// Any one allocation (scratch buffers, handles, view copies): the largest size a
// signed 32-bit length can state.
constexpr int64_t kMaxAllocation = 0x7FFFFFFF;

// A result string: one byte under kMaxAllocation, so that the host can always add its
// terminating zero.
constexpr int32_t kMaxStringLength = 0x7FFFFFFE;

// Growable buffers stay below this: 14 bytes under kMaxAllocation, the most an append
// reserves past its data (a UTF-16 unit's 10, a byte run's 4), so that no reserve
// passes a signed 32-bit size. The charset decoders' and the quoted-printable codec's
// output blocks keep the same ceiling.
constexpr int64_t kBufferLimit = 0x7FFFFFF1;

// The capacity an append to a growable buffer makes sure of: past a byte run, 4 more
// bytes, room for a terminating zero of the widest unit; from a UTF-16 unit's start,
// 10 bytes, its own 2 and 8 to spare.
constexpr int64_t kByteAppendReserve = 4;
constexpr int64_t kUnitAppendReserve = 10;

// A growable buffer grows by what an append needs plus this, so that outputs that grow
// a few bytes at a time are resized seldom.
constexpr int32_t kBufferSlack = 4096;

// Working memory a call keeps inside its own frame rather than on the heap: most
// calls are on short texts, where an allocation and its release cost more than the
// work. A few KiB hold the output of any codec for a text of a few hundred bytes and
// keep a call's frame well within the smallest thread stacks a host runs methods on.
constexpr int64_t kSmallScratchBytes = 4096;
// The growable buffers' first storage, inside the buffer object: the HTML codecs'
// starting capacity for a text of about a thousand units.
constexpr int32_t kBufferInlineBytes = 6144;

// The HTML codecs start at two bytes per input unit plus this: enough for any decoding
// and for the encoding of mostly ASCII text, so most calls never resize.
constexpr int64_t kHTMLInitialSlack = 4096;

// The charset decoders' and the quoted-printable codec's output blocks start this much
// above the input's length and grow by about this much when full.
constexpr int64_t kBlockSlack = 1024;

// The SQL rewriter's and the tag remover's outputs start at the input's length plus
// this: more than the 4 bytes an append reserves, so that output no longer than the
// input never makes the buffer grow.
constexpr int64_t kRewriteSlack = 10;

// The concatenation's scratch buffer holds the joined bytes and this many spare ones,
// so the longest join is what leaves room for them in one allocation.
constexpr int64_t kConcatSlack = 10;
constexpr int64_t kMaxConcatLength = kMaxAllocation - kConcatSlack;  // 0x7FFFFFF5

// The bitwise methods' buffer is the data's length plus these bytes, which nothing
// touches; they keep the longest accepted data at 0x7FFFFFFA bytes, as it has always
// been.
constexpr int64_t kBitwiseSpareBytes = 5;

// The URL encoder needs room for three bytes per input byte and this much more: its
// four-byte table stores and its vector stores reach that far past the text.
constexpr int64_t kURLEncodeSlack = 10;

// The longest input whose hexadecimal text (two digits per byte) is still a string.
constexpr int32_t kMaxHexEncodeInput = kMaxStringLength / 2;

static_assert(kMaxConcatLength == 0x7FFFFFF5);
static_assert(kMaxAllocation - kBitwiseSpareBytes == 0x7FFFFFFA);

}  // namespace qxj

#endif  // QXJ_FRAME_LIMITS_H_
