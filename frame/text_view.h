// rbText: a scoped view of a string argument as text, in the form a method asks for:
// ASCII bytes, UTF-8 bytes, UTF-16 units or UTF-32 units (one 32-bit unit per UTF-16
// unit; surrogates are not combined). Each form is made on first request, at most
// once. A form never has a null pointer: an empty one points at shared zeros. Every
// form is followed by at least one zero byte or unit (UTF-32: four zero units).
// A RawBytes argument is read as Mac Roman. The UTF-16 form (and so the UTF-32 form)
// drops a leading 0xFEFF and then a leading 0xFFFE. Missing entry points or failed
// allocations leave a form empty; nothing is ever raised.
// Where the stored bytes alone decide a form (UTF-16 units of valid UTF-8, UTF-8 of
// UTF-16 without an unpaired surrogate, ASCII of all-ASCII UTF-8 or UTF-16, none of
// them starting with a byte-order mark) and the host would reach its converter for it,
// the view makes that form itself instead of asking the host; everything else is the
// host's to convert. A call that reads two texts makes their forms with MakeTogether,
// so that a conversion the host refuses for one sends both the host's way.
#ifndef QXJ_FRAME_TEXT_VIEW_H_
#define QXJ_FRAME_TEXT_VIEW_H_

#include <cstdint>

#include "frame/string_data.h"
#include "abi/abi.h"

namespace qxj {

extern const uint16_t EmptyBufferUInt16[6];
extern const uint32_t EmptyBufferUInt32[4];

class rbText {
 public:
  explicit rbText(REALstring s);
  ~rbText();
  rbText(const rbText &) = delete;
  rbText &operator=(const rbText &) = delete;

  // Make the form of that name, once: asking again, or reading it, does nothing more.
  void ConvertASCII() { if (ascii_.length < 0) MakeASCII(); }
  void ConvertUTF8() { if (utf8_.length < 0) MakeUTF8(); }
  void ConvertUTF16() { if (utf16_.length < 0) MakeUTF16(); }

  // A form's first byte or unit and its length in bytes or units, made if need be.
  const char *ASCII() { ConvertASCII(); return ascii_.data; }
  int32_t ASCIILength() { ConvertASCII(); return ascii_.length; }
  const char *UTF8() { ConvertUTF8(); return utf8_.data; }
  int32_t UTF8Length() { ConvertUTF8(); return utf8_.length; }
  const uint16_t *UTF16() { ConvertUTF16(); return utf16_.data; }
  int32_t UTF16Length() { ConvertUTF16(); return utf16_.length; }
  const uint32_t *GetWChar() { if (utf32_.length < 0) MakeUTF32(); return utf32_.data; }
  int32_t LengthWChar() { if (utf32_.length < 0) MakeUTF32(); return utf32_.length; }

  // The argument's stored UTF-8 bytes, read in place, where they alone decide its
  // UTF-16 form: that form (what UTF16() gives) is then exactly their conversion, and
  // *units its length. Nullptr, with both lengths 0, where that form is the host's to
  // make; the caller then reads UTF16() as before. Only *length bytes may be read.
  // Asking again gives the same answer.
  const unsigned char *StoredUTF8(int32_t *length, int32_t *units);

  // The string the views are made from (nil for nil, or for RawBytes that could not
  // be rebuilt).
  REALstring base() const { return base_; }

  // True once the host's converter was asked for a form of this text and gave none.
  bool refused() const { return refused_; }
  // From here on every form is made the host's way, as with the fast paths off; the
  // forms this view made itself are dropped, to be made again that way when next
  // read. Pointers read before are then no longer valid.
  void UseHostOnly();

 private:
  // What a form's data lies in, released with the form: the string the host's
  // converter made, or a string-data record (never both), and a block of the view's
  // own where the host's text needed a terminated copy.
  struct Hold {
    REALstring converted;
    REALstringData record;
    RecordOwner record_owner;
    void *block;
  };
  // One form of the text. Once made, data is never null (an empty form points at the
  // shared zeros) and is followed by the form's zero terminator.
  template <typename Unit>
  struct Form {
    const Unit *data;
    int32_t length;  // bytes or units; -1 until made
    Hold hold;
  };

  static void Release(Hold *hold);
  void ClearForms(int32_t length);
  void ReleaseForms();
  void MakeASCII();
  void MakeUTF8();
  void MakeUTF16();
  void MakeUTF32();
  // The host's text in `encoding`, not yet checked for a terminator; what it lies in
  // goes to *hold.
  void Fetch(uint32_t encoding, Hold *hold, const char **data, int32_t *bytes);
  // The ASCII or UTF-8 form the host gives, with a terminated copy where it needs one.
  void FetchBytes(uint32_t encoding, Form<char> *form);
  // The plugin's own forms: true when made, false to leave the form to the host.
  bool MadeASCIIFromStored();
  bool MadeUTF8FromStored();
  bool MadeUTF16FromStored();

  REALstring base_;
  uint32_t base_encoding_;  // the argument's label where the views may read it themselves
  bool base_is_borrowed_;   // no reference was taken on the argument
  bool refused_;            // the host's converter gave no string for a form
  bool own_forms_;          // a form, or the StoredUTF8 reading, was made here
  Form<char> ascii_, utf8_;
  Form<uint16_t> utf16_;
  Form<uint32_t> utf32_;
  // StoredUTF8's answer: length -1 until asked; data null where the bytes do not
  // decide, and then nothing is held.
  Form<unsigned char> stored_utf8_;
  int32_t stored_units_;
  // Room for the forms of short texts, so that a call on them allocates nothing
  // (similarity metrics on names are called by the million, codecs on words and
  // query parameters): the UTF-16 and UTF-32 forms made here of up to 128 bytes of
  // UTF-8 or 128 units, and one byte form (ASCII or UTF-8 made here, or a terminated
  // copy of the host's) of up to 128 units' worth.
  static constexpr int32_t kInlineUnits = 132;
  static constexpr int32_t kInlineBytes = 400;
  // A block for a form's bytes: the inline bytes while no form holds them, else the
  // heap, recorded in *hold to be freed with the form. DropFormBlock gives one back.
  void *NewFormBlock(int64_t size, Hold *hold);
  void DropFormBlock(void *block, Hold *hold);
  uint16_t inline_utf16_[kInlineUnits];
  uint32_t inline_utf32_[kInlineUnits];
  alignas(16) unsigned char inline_bytes_[kInlineBytes];
  bool inline_bytes_taken_;
};

// MakeTogether after a refusal: both views go the host's way and make the form anew.
void RemakeTheHostsWay(rbText &a, rbText &b, int32_t (rbText::*form)());

// Makes the form that kForm reads (&rbText::UTF8Length, &rbText::LengthWChar, ...) of
// two texts that one call reads together. When the host's converter refused a form of
// either, both are made the host's way instead, so that the call gives what it gives
// with the fast paths off under the same failure, never a form made here beside one
// the host refused. Read the forms' pointers after this, not before.
template <int32_t (rbText::*kForm)()>
inline void MakeTogether(rbText &a, rbText &b) {
  (a.*kForm)();
  (b.*kForm)();
  if (a.refused() || b.refused()) RemakeTheHostsWay(a, b, kForm);
}

}  // namespace qxj

#endif  // QXJ_FRAME_TEXT_VIEW_H_
