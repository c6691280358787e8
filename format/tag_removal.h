// "RemoveHTMLTagsQXJ" and "RemoveHTMLTagsWithQXJ": the UTF-8 text with everything
// between "<" and its matching ">" dropped (brackets nest; a stray ">" takes the depth
// below zero, and text there is dropped too). With a replacement, each dropped byte
// becomes the whole replacement (up to its first zero byte). Returns UTF-8, or nil
// for a nil or empty text, an empty result, or memory that runs out.
#ifndef QXJ_FORMAT_TAG_REMOVAL_H_
#define QXJ_FORMAT_TAG_REMOVAL_H_

#include <cstdint>

#include "abi/abi.h"

extern "C" {
REALstring RemoveHTMLTags(REALstring AsciiTextWithTags);
REALstring RemoveHTMLTagsWith(REALstring AsciiTextWithTags, REALstring Replacement);
}

#endif  // QXJ_FORMAT_TAG_REMOVAL_H_
