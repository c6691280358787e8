// The registered similarity methods: UTF-16 views in, a double out; see the header.
#include "compare/similarity.h"

#include <cstdint>

#include "compare/similarity_fast.h"
#include "compare/similarity_reference.h"
#include "frame/exceptions.h"
#include "frame/scratch_buffer.h"
#include "frame/limits.h"
#include "frame/text_view.h"

namespace {

// The metrics are defined on the texts' 32-bit views, of four bytes a unit and sixteen
// more, which cannot be made past the allocation limit: a text of 536,870,908 units or
// more reads as empty. The units themselves are read from the UTF-16 form, of the same
// values, so that no widened copy is made.
int32_t UnitsRead(int32_t utf16_units) {
  return 4 * static_cast<int64_t>(utf16_units) + 16 > qxj::kMaxAllocation ? 0 : utf16_units;
}

// The two texts' views, their UTF-16 forms made together, and the units the metrics read.
struct TwoTexts {
  TwoTexts(REALstring a, REALstring b) : text_a(a), text_b(b) {
    qxj::MakeTogether<&qxj::rbText::UTF16Length>(text_a, text_b);
    ua = text_a.UTF16();
    la = UnitsRead(text_a.UTF16Length());
    ub = text_b.UTF16();
    lb = UnitsRead(text_b.UTF16Length());
  }
  qxj::rbText text_a, text_b;
  const uint16_t *ua, *ub;
  int32_t la, lb;
};

}  // namespace

extern "C" {

// Each method lets its views go before it computes the score from the counts: releasing
// them calls the host, whose atomic reference counts then wait for no division, and the
// score's chain of divisions runs beside the release instead of before it.
double jaroWinklerDistanceQXJ(REALstring a, REALstring b) {
  int32_t la = 0, lb = 0, prefix = 0;
  qxj::JaroCounts counts;
  {
    const TwoTexts t(a, b);
    const uint16_t *ua = t.ua, *ub = t.ub;
    la = t.la;
    lb = t.lb;
    if (la == 0) return lb == 0 ? 0.0 : 1.0;
    if (lb == 0) return 1.0;

    // The textbook form needs only its two flag arrays; it serves when the fast form's
    // larger index cannot be had, and reports the failure if even those cannot.
    int64_t failed_bytes = 0;
    if (!qxj::JaroCountsFast(ua, la, ub, lb, &counts) &&
        !qxj::JaroCountsReference(ua, la, ub, lb, &counts, &failed_bytes)) {
      qxj::RaiseOutOfMemory(failed_bytes);
      return 0.0;
    }
    prefix = qxj::JaroWinklerPrefix(ua, la, ub, lb);
  }
  return qxj::JaroWinklerDistanceOf(la, lb, counts, prefix);
}

double levenshteinDistanceQXJ(REALstring a, REALstring b) {
  int32_t la = 0, lb = 0, distance = 0;
  {
    const TwoTexts t(a, b);
    const uint16_t *ua = t.ua, *ub = t.ub;
    la = t.la;
    lb = t.lb;
    if (la == 0 || lb == 0) return 1.0;

    // The fast form needs no matrix, but the matrix size stays the limit callers see.
    const int64_t matrix_bytes = qxj::OsaMatrixBytes(la, lb);
    if (matrix_bytes > qxj::kMaxAllocation) {
      qxj::RaiseOutOfMemory(matrix_bytes);
      return 1.0;
    }
    int64_t failed_bytes = 0;
    if (!qxj::OsaDistanceFast(ua, la, ub, lb, &distance) &&
        !qxj::OsaDistanceReference(ua, la, ub, lb, &distance, &failed_bytes)) {
      qxj::RaiseOutOfMemory(failed_bytes);
      return 1.0;
    }
  }
  return qxj::EditDistanceRatio(la, lb, distance);
}

}  // extern "C"
