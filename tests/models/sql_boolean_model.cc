// SQL boolean rewriting, one byte at a time.
#include "tests/models/sql_boolean_model.h"

#include <cstring>

namespace qxjmodel {

namespace {

bool Delimiter(unsigned char c) {
  // A byte from 0x80 up counts, so a word directly after or before a non-ASCII UTF-8 character
  // still stands alone; "=" does not, so "x=true;" stays.
  return c <= 0x20 || c >= 0x80 || c == '(' || c == ')' || c == ',' || c == ';';
}

// `word` (lower case) in any case at p, with a delimiter after it inside the text.
bool SpellsAt(const std::string &s, size_t p, const char *word) {
  const size_t k = std::strlen(word);
  // Needs p < s.size(), or the subtraction wraps. One byte must remain past the word: "true" alone
  // gives 3 < 4 and fails, which also keeps s[p + k] in range.
  if (s.size() - p - 1 < k) return false;
  for (size_t i = 0; i < k; ++i)
    if ((static_cast<unsigned char>(s[p + i]) | 0x20) != static_cast<unsigned char>(word[i]))
      return false;
  return Delimiter(static_cast<unsigned char>(s[p + k]));
}

}  // namespace

std::string RewriteSqlBooleans(const std::string &text) {
  std::string out;
  bool in_single = false, in_double = false, word_start = true;
  for (size_t p = 0; p < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[p]);
    // A doubled quote closes and reopens, leaving the state as it was.
    if (c == '"' && !in_single) in_double = !in_double;
    else if (c == '\'' && !in_double) in_single = !in_single;
    if (Delimiter(c)) {
      out += static_cast<char>(c);
      word_start = true;
      ++p;
      continue;
    }
    if (!in_single && !in_double && word_start) {
      if (SpellsAt(text, p, "false")) {
        out += '0';
        // The delimiter is left for the next pass, so "(true,false)" gives "(1,0)".
        p += 5;
        continue;
      }
      if (SpellsAt(text, p, "true")) {
        out += '1';
        p += 4;
        continue;
      }
    }
    out += static_cast<char>(c);
    // Quotes get here too, so a word right after a closing quote is kept.
    word_start = false;
    ++p;
  }
  return out;
}

}  // namespace qxjmodel
