// Hand-written conversions among UTF-8, UTF-16 and UTF-32 (both in host order) and
// ASCII. Nearly every string between the plugin and the host passes through one of
// them, so they skip the platform's converter; their output is byte for byte what
// glibc's iconv produces, bad input included:
//  - a malformed source sequence becomes U+FFFD, and decoding resumes one unit later
//    (one byte of UTF-8 or ASCII, one UTF-16 or UTF-32 unit; a partial unit at the end
//    is one U+FFFD);
//  - UTF-8 is read as iconv reads it: sequences of up to six bytes (values up to
//    0x7FFFFFFF) are accepted, overlong forms and surrogates are malformed;
//  - a character the target cannot hold (beyond 0x7F for ASCII, beyond U+10FFFF for
//    UTF-16 and UTF-32) becomes one "?", and so does U+FFFD in ASCII; the tag
//    characters U+E0000..U+E007F vanish from ASCII instead;
//  - no byte-order mark is added, and one in the source is kept as a character.
// The functions keep no state and may run on any number of threads at once.
#ifndef QXJ_HOST_UTF_TRANSCODE_H_
#define QXJ_HOST_UTF_TRANSCODE_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace qxjhost {

// True when `from` and `to` differ and both are UTF-8, UTF-16, UTF-32 or ASCII.
bool HandTranscodes(uint32_t from, uint32_t to);

// Replaces *out with `bytes` converted; only for pairs HandTranscodes() accepts. False
// (and *out empty) when the worst case of the result could not be held in memory.
bool HandTranscode(std::string_view bytes, uint32_t from, uint32_t to, std::string *out);

}  // namespace qxjhost

#endif  // QXJ_HOST_UTF_TRANSCODE_H_
