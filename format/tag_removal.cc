// Lexical removal of HTML tags, byte by byte over the UTF-8 text.
#include "format/tag_removal.h"

#include <cstring>

#include "frame/growable_buffer.h"
#include "frame/text_view.h"

extern "C" {

REALstring RemoveHTMLTagsWith(REALstring AsciiTextWithTags, REALstring Replacement) {
  using namespace qxj;
  if (AsciiTextWithTags == nullptr) return nullptr;
  rbText text(AsciiTextWithTags);
  rbText replacement_text(Replacement);
  const char *replacement = nullptr;
  int32_t replacement_length = 0;
  if (Replacement != nullptr) {
    replacement = replacement_text.UTF8();
    // The view is zero-terminated; a zero inside it ends the replacement.
    replacement_length = static_cast<int32_t>(
        strnlen(replacement, static_cast<size_t>(replacement_text.UTF8Length())));
  }
  const char *in = text.UTF8();
  const int32_t n = text.UTF8Length();
  if (static_cast<int64_t>(n) + 10 > 0x7FFFFFFF) return nullptr;
  AsciiStringHandle out;
  if (!out.Create(n + 10, kEncodingUTF8)) return nullptr;

  int32_t depth = 0;
  int32_t i = 0;
  while (i < n) {
    const char c = in[i];
    if (c == '<') {
      ++depth;
      ++i;
    } else if (c == '>') {
      --depth;
      ++i;
    } else if (depth == 0) {
      // Copy the whole run up to the next bracket at once.
      int32_t j = i + 1;
      while (j < n && in[j] != '<' && in[j] != '>') ++j;
      AddBinary(out, in + i, j - i);
      i = j;
    } else {
      if (replacement_length > 0) AddBinary(out, replacement, replacement_length);
      ++i;
    }
  }
  return out.Finish();
}

REALstring RemoveHTMLTags(REALstring AsciiTextWithTags) {
  return RemoveHTMLTagsWith(AsciiTextWithTags, nullptr);
}

}
