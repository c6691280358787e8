// Lexical removal of HTML tags over the UTF-8 text, run by run between brackets.
#include "format/tag_removal.h"

#include <bit>
#include <cstring>

#include "format/byte_class_kernels.h"
#include "frame/buffer_writer.h"
#include "frame/growable_buffer.h"
#include "frame/limits.h"
#include "frame/text_view.h"

namespace {

// Bit k set for each '<' or '>' among the len (1 to 64) bytes at s.
uint64_t BracketMask(const char *s, int32_t len) {
  return qxj::TagBracketMaskWith(qxj::BestSimdLevel(), reinterpret_cast<const unsigned char *>(s),
                                 len);
}

}  // namespace

extern "C" {

REALstring RemoveHTMLTagsWith(REALstring AsciiTextWithTags, REALstring Replacement) {
  using namespace qxj;
  if (AsciiTextWithTags == nullptr) return nullptr;
  rbText text(AsciiTextWithTags);
  rbText replacement_text(Replacement);
  MakeTogether<&rbText::UTF8Length>(text, replacement_text);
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
  if (static_cast<int64_t>(n) + kRewriteSlack > kMaxAllocation) return nullptr;
  AsciiStringHandle out;
  if (!out.Create(static_cast<int32_t>(n + kRewriteSlack), kEncodingUTF8)) return nullptr;

  // Runs between brackets go straight into the buffer while they fit its room; a run
  // that does not goes through appends that grow the buffer exactly as one append per
  // byte (per replacement) would, and the room is taken anew.
  int32_t depth = 0;
  char *tail = LockTail(out);
  int64_t room = AsciiRoom(out);
  int64_t written = 0;
  auto emit = [&](int32_t from, int32_t to) {
    const int64_t run = to - from;
    if (run == 0 || tail == nullptr) return;
    if (depth == 0) {
      if (written + run <= room) {
        CopyBytes(tail + written, in + from, run);
        written += run;
        return;
      }
      UnlockTail(out, written);
      AppendBytes(out, in + from, run);
    } else {
      if (replacement_length == 0) return;
      if (written + run * replacement_length <= room) {
        char *p = tail + written;
        for (int64_t k = 0; k < run; ++k, p += replacement_length) {
          CopyBytes(p, replacement, replacement_length);
        }
        written += run * replacement_length;
        return;
      }
      UnlockTail(out, written);
      AppendRepeated(out, replacement, replacement_length, run);
    }
    tail = LockTail(out);
    room = AsciiRoom(out);
    written = 0;
  };
  // The brackets of each 64-byte block as a bit mask, taken in order.
  int32_t run_start = 0;
  for (int32_t base = 0; base < n && tail != nullptr; base += 64) {
    uint64_t brackets = BracketMask(in + base, n - base < 64 ? n - base : 64);
    while (brackets != 0) {
      const int32_t j = base + std::countr_zero(brackets);
      brackets &= brackets - 1;
      emit(run_start, j);
      depth += in[j] == '<' ? 1 : -1;
      run_start = j + 1;
    }
  }
  emit(run_start, n);
  if (tail != nullptr) UnlockTail(out, written);
  return out.Finish();
}

REALstring RemoveHTMLTags(REALstring AsciiTextWithTags) {
  return RemoveHTMLTagsWith(AsciiTextWithTags, nullptr);
}

}
