// Tag removal, one byte at a time.
#include "tests/models/tag_removal_model.h"

#include <cstdint>

namespace qxjmodel {

std::string RemoveTags(const std::string &utf8, const std::string &replacement) {
  const std::string used = replacement.substr(0, replacement.find('\0'));
  std::string out;
  int64_t depth = 0;
  for (char c : utf8) {
    if (c == '<') ++depth;
    else if (c == '>') --depth;
    else if (depth == 0) out += c;
    else out += used;
  }
  return out;
}

}  // namespace qxjmodel
