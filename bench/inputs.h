// Deterministic, realistic inputs for the benchmarks: prose, markup, mixed scripts,
// random bytes, hex, percent-encoding, quoted-printable, entities, SQL, yEnc, escapes.
#ifndef QXJ_BENCH_INPUTS_H_
#define QXJ_BENCH_INPUTS_H_

#include <cstddef>
#include <string>

namespace qxjbench {

enum class Kind {
  kProse,        // English-like ASCII words
  kMarkup,       // prose with HTML tags
  kMixed,        // UTF-8: accents, Greek, Cyrillic, CJK, emoji
  kLatin1Text,   // UTF-8 text whose characters all lie in Latin-1
  kRandom,       // random bytes
  kHex,          // hexadecimal digits
  kPercent,      // percent-encoded text
  kQuoted,       // quoted-printable text
  kEntities,     // HTML full of character references
  kSQL,          // SQL with true/false words
  kYEnc,         // yEnc-encoded bytes
  kMySQL,        // MySQL-escaped text
};

// About `size` bytes of the kind (UTF-8 for the text kinds), cut at a character
// boundary; the same bytes on every run.
std::string Make(Kind kind, size_t size);

}  // namespace qxjbench

#endif  // QXJ_BENCH_INPUTS_H_
