// A small state machine over the line's bytes; multi-byte UTF-8 passes through whole.
#include "tools/command_words.h"

namespace qxjtool {

// Walks the line once by index, building the current word in a local string and pushing it when a
// blank or the end of the line closes it. Quoted and unquoted pieces append to the same word, so
// a'b c'd gives the single word ab cd. On failure the words finished before the error stay in
// *words, so a caller should use them only after true.
bool SplitCommandWords(std::string_view line, std::vector<std::string> *words,
                       std::string *error) {
  words->clear();
  std::string word;
  bool in_word = false;
  size_t i = 0;
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (i < line.size()) {
    const char c = line[i];
    if (blank(c)) {
      if (in_word) words->push_back(word);
      word.clear();
      in_word = false;
      ++i;
      continue;
    }
    if (c == '#' && !in_word && words->empty()) return true;
    // Set before any quote is read, so that '' still yields an empty word; testing word for
    // emptiness at the blank would lose it.
    in_word = true;
    if (c == '\'') {
      const size_t close = line.find('\'', i + 1);
      if (close == std::string_view::npos) {
        *error = "unclosed ' quote";
        return false;
      }
      word.append(line.substr(i + 1, close - i - 1));
      i = close + 1;
    } else if (c == '"') {
      ++i;
      for (;;) {
        if (i >= line.size()) {
          *error = "unclosed \" quote";
          return false;
        }
        const char d = line[i];
        if (d == '"') {
          ++i;
          break;
        }
        if (d == '\\' && i + 1 < line.size() &&
            (line[i + 1] == '"' || line[i + 1] == '\\' || line[i + 1] == '$' ||
             line[i + 1] == '`')) {
          word += line[i + 1];
          i += 2;
        } else {
          word += d;
          ++i;
        }
      }
    } else if (c == '\\') {
      if (i + 1 >= line.size()) {
        *error = "a backslash at the end of the line";
        return false;
      }
      word += line[i + 1];
      i += 2;
    } else {
      word += c;
      ++i;
    }
  }
  if (in_word) words->push_back(word);
  return true;
}

}  // namespace qxjtool
