// Benchmark inputs from a fixed-seed generator.
#include "bench/inputs.h"

#include <cstdint>

namespace qxjbench {
namespace {

// Builds benchmark inputs in memory from a xorshift generator with a fixed starting state, so
// equal arguments give equal bytes. Make picks a recipe by kind: most recipes pass Fill a lambda
// that returns one random piece per call, then trim the overshoot, while the others run their own
// loop. MakePair takes Make's prose and derives a second text from it by random edits. Generators
// are local to a call, so the order of calls does not affect the output.
struct Rng {
  // Must not be zero: shifts and XORs of zero give zero, so Next would return 0 forever.
  uint64_t s = 0x9E3779B97F4A7C15ull;
  uint64_t Next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  }
  // n must not be zero, since it is the divisor.
  size_t Below(size_t n) { return static_cast<size_t>(Next() % n); }
};

const char *const kWords[] = {"the", "of", "and", "to", "in", "a", "is", "that", "for",
                              "it", "as", "was", "with", "be", "by", "on", "not", "he",
                              "this", "are", "or", "his", "from", "at", "which", "but",
                              "have", "an", "had", "they", "you", "were", "their", "one",
                              "all", "we", "can", "her", "has", "there", "been", "if",
                              "more", "when", "will", "would", "who", "so", "no", "mail",
                              "message", "server", "customer", "invoice", "quarterly"};

// The table's length enters the remainder, so adding or removing a word changes the picks in every
// input built from words.
std::string Word(Rng &r) { return kWords[r.Below(std::size(kWords))]; }

// Returns at least `size` bytes, because the last piece is added whole; callers do the trimming. A
// piece must never stay empty, or the loop would not end.
template <class Piece>
std::string Fill(size_t size, Piece piece) {
  std::string out;
  // The pieces used here are all shorter than 64 bytes, so the overshoot fits without
  // reallocation.
  out.reserve(size + 64);
  Rng r;
  while (out.size() < size) out += piece(r);
  return out;
}

// Cuts UTF-8 text to at most `size` bytes without splitting a character.
std::string CutUTF8(std::string s, size_t size) {
  if (s.size() <= size) return s;
  // s[n] is the first byte to be dropped. If it is a continuation byte, the cut falls inside a
  // character, so n moves back to that character's lead byte. Cutting "caf\xC3\xA9 " to 4 bytes
  // finds 0xA9 at index 4, steps to 0xC3 at index 3 and keeps "caf".
  size_t n = size;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  s.resize(n);
  return s;
}

}  // namespace

std::string Make(Kind kind, size_t size) {
  switch (kind) {
    case Kind::kProse:
      return Fill(size, [](Rng &r) {
        // The word is drawn before the sentence-end test; swapping the two draws would change the
        // bytes produced.
        std::string w = Word(r);
        return r.Below(12) == 0 ? w + ". " : w + " ";
      }).substr(0, size);
    case Kind::kMarkup:
      return Fill(size, [](Rng &r) {
        static const char *const tags[] = {"<p>", "</p>", "<b>", "</b>", "<a href=\"x.html\">",
                                           "</a>", "<br/>", "<span class=\"k\">", "</span>"};
        return r.Below(4) == 0 ? std::string(tags[r.Below(std::size(tags))]) : Word(r) + " ";
      }).substr(0, size);
    case Kind::kMixed:
      return CutUTF8(Fill(size, [](Rng &r) {
        static const char *const pieces[] = {"caf\xC3\xA9 ", "\xCE\xB1\xCE\xB2\xCE\xB3 ",
                                             "\xD0\xB4\xD0\xB0 ", "\xE6\xBC\xA2\xE5\xAD\x97 ",
                                             "\xF0\x9F\x98\x80 ", "na\xC3\xAFve ", "word "};
        return std::string(pieces[r.Below(std::size(pieces))]);
      }), size);
    case Kind::kLatin1Text:
      return CutUTF8(Fill(size, [](Rng &r) {
        // The literal is split after \x9F because the following e would otherwise be read as
        // another hex digit.
        static const char *const pieces[] = {"caf\xC3\xA9 ", "na\xC3\xAFve ", "\xC3\xA0 ",
                                             "\xC2\xA9 ", "Stra\xC3\x9F" "e ", "text "};
        return std::string(pieces[r.Below(std::size(pieces))]);
      }), size);
    case Kind::kRandom: {
      std::string out(size, '\0');
      Rng r;
      for (char &c : out) c = static_cast<char>(r.Next() >> 56);
      return out;
    }
    case Kind::kHex: {
      static const char digits[] = "0123456789ABCDEFabcdef";
      // Rounds an odd size down so that digits come in whole pairs: 65 gives 64.
      std::string out(size & ~size_t{1}, '0');
      Rng r;
      // 22 counts the digits without the terminating zero, which std::size would include.
      for (char &c : out) c = digits[r.Below(22)];
      return out;
    }
    case Kind::kPercent:
      return Fill(size, [](Rng &r) {
        static const char *const escapes[] = {"%20", "%2F", "%C3%A9", "+", "%3D", "%26"};
        return r.Below(3) == 0 ? std::string(escapes[r.Below(std::size(escapes))]) : Word(r);
      }).substr(0, size);
    case Kind::kQuoted: {
      std::string out;
      Rng r;
      size_t line = 0;
      while (out.size() < size) {
        std::string piece = r.Below(5) == 0 ? "=C3=A9" : Word(r) + " ";
        if (line + piece.size() > 72) {
          out += "=\r\n";
          line = 0;
        }
        out += piece;
        line += piece.size();
      }
      out.resize(size);
      return out;
    }
    case Kind::kEntities:
      return Fill(size, [](Rng &r) {
        static const char *const refs[] = {"&amp;", "&lt;", "&eacute;", "&#233;", "&#x263A;",
                                           "&nbsp;", "&copy;", "&Omega;", "&quot;"};
        return r.Below(2) == 0 ? std::string(refs[r.Below(std::size(refs))]) : Word(r) + " ";
      }).substr(0, size);
    case Kind::kSQL:
      return Fill(size, [](Rng &r) {
        static const char *const parts[] = {"SELECT * FROM t WHERE ", "a = true ", "AND b = false ",
                                            "OR name = 'true story' ", "c=TRUE ", "; "};
        return std::string(parts[r.Below(std::size(parts))]);
      }).substr(0, size);
    case Kind::kYEnc: {
      std::string out;
      out.reserve(size);
      Rng r;
      while (out.size() < size) {
        const unsigned char b = static_cast<unsigned char>(r.Next() >> 56);
        // The sum wraps modulo 256. Four results are escaped as '=' followed by the value plus 64:
        // b = 19 gives 61, which is '=', and is written as '=' and 125.
        const unsigned char e = static_cast<unsigned char>(b + 42);
        if (e == 0 || e == '\n' || e == '\r' || e == '=') {
          out += '=';
          out += static_cast<char>(e + 64);
        } else {
          out += static_cast<char>(e);
        }
        // Position is taken from the total length: at 128 bytes the CR LF brings it to 130, so the
        // remainder starts again at 0.
        if (out.size() % 130 == 128) out += "\r\n";
      }
      out.resize(size);
      // An escaped value never comes out as '=' itself, so a final '=' is an escape whose second
      // byte was cut off. Replacing it keeps the input from ending in half an escape.
      if (!out.empty() && out.back() == '=') out.back() = 'x';
      return out;
    }
    case Kind::kMySQL:
      return Fill(size, [](Rng &r) {
        // Each entry is two bytes, a backslash and one character; the doubling is C++ source
        // escaping.
        static const char *const escapes[] = {"\\n", "\\'", "\\\"", "\\\\", "\\0", "\\t"};
        return r.Below(4) == 0 ? std::string(escapes[r.Below(std::size(escapes))]) : Word(r) + " ";
      }).substr(0, size);
  }
  // Reached only for a value outside the enumerators, since each case returns.
  return std::string();
}

const char *KindName(Kind kind) {
  switch (kind) {
    case Kind::kProse: return "prose";
    case Kind::kMarkup: return "markup";
    case Kind::kMixed: return "mixed";
    case Kind::kLatin1Text: return "latin1";
    case Kind::kRandom: return "random";
    case Kind::kHex: return "hex";
    case Kind::kPercent: return "percent";
    case Kind::kQuoted: return "quoted";
    case Kind::kEntities: return "entities";
    case Kind::kSQL: return "sql";
    case Kind::kYEnc: return "yenc";
    case Kind::kMySQL: return "mysql";
  }
  return "unknown";
}

std::pair<std::string, std::string> MakePair(size_t units) {
  // Prose with no line breaks; lengths are forced to `units` at the end so that both
  // texts have the same count whatever the edits did.
  std::string a = Make(Kind::kProse, units);
  a.resize(units, ' ');
  std::string b;
  b.reserve(units + 16);
  Rng r;
  // Make drew the words from the default state. Mixing in the length gives the edits a different
  // sequence, and a different one for each length.
  r.s ^= units * 0x2545F4914F6CDD1Dull;
  for (size_t i = 0; i < a.size(); ++i) {
    // Four of the 48 outcomes are edits, which is one in twelve; the rest copy the character.
    switch (r.Below(48)) {
      case 0: b += static_cast<char>('a' + r.Below(26)); break;  // substitution
      case 1:  // two neighbours swapped
        if (i + 1 < a.size()) {
          b += a[i + 1];
          b += a[i];
          // Skips the neighbour already written, so "ab" becomes "ba" and not "bab".
          ++i;
        } else {
          b += a[i];
        }
        break;
      case 2: b += a[i]; b += static_cast<char>('a' + r.Below(26)); break;  // insertion
      case 3: break;                                                        // deletion
      default: b += a[i];
    }
  }
  // With 20 insertions and 23 deletions, 1000 units become 997, and three spaces are added; a
  // surplus is cut from the end.
  b.resize(units, ' ');
  return {a, b};
}

}  // namespace qxjbench
