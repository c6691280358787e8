// Deterministic, realistic inputs for the benchmarks: prose, markup, mixed scripts,
// random bytes, hex, percent-encoding, quoted-printable, entities, SQL, yEnc, escapes,
// and pairs of similar texts for the similarity metrics. The same bytes come out on
// every run, so the plugin and the peer programs can be timed on identical inputs.
#ifndef QXJ_BENCH_INPUTS_H_
#define QXJ_BENCH_INPUTS_H_

#include <cstddef>
#include <string>
#include <utility>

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

// A short lower-case name of the kind ("prose", "random", ...), used in file names.
const char *KindName(Kind kind);

// Every kind, in declaration order.
inline constexpr Kind kAllKinds[] = {
    Kind::kProse,   Kind::kMarkup, Kind::kMixed,    Kind::kLatin1Text, Kind::kRandom, Kind::kHex,
    Kind::kPercent, Kind::kQuoted, Kind::kEntities, Kind::kSQL,        Kind::kYEnc,   Kind::kMySQL};

// Two ASCII texts of exactly `units` characters each: prose, and the same prose with
// about one edit in twelve (substitutions, swaps of neighbours, insertions, deletions),
// as when near-duplicate records are matched.
std::pair<std::string, std::string> MakePair(size_t units);

}  // namespace qxjbench

#endif  // QXJ_BENCH_INPUTS_H_
