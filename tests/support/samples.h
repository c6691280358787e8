// Sample arguments for calling every registered method: a pool of strings of the kinds
// the methods read (prose, markup, entities, mixed scripts, quoted-printable, hex,
// percent-encoding, yEnc, SQL, nil, empty) and integers and doubles at their edges.
#ifndef QXJ_TESTS_SUPPORT_SAMPLES_H_
#define QXJ_TESTS_SUPPORT_SAMPLES_H_

#include <memory>
#include <vector>

#include "tests/support/invoke.h"

namespace qxjtest {

// Owns the strings and blocks it hands out.
class SamplePool {
 public:
  SamplePool() : SamplePool(0) {}
  // Every text but the empty one, and every block but the empty one, repeated until it
  // holds at least `min_bytes` bytes: the same kinds of input, past any room a call
  // keeps for short ones.
  explicit SamplePool(size_t min_bytes);
  ~SamplePool();
  SamplePool(const SamplePool &) = delete;
  SamplePool &operator=(const SamplePool &) = delete;

  // A few argument lists for a signature, always including nil and empty strings.
  std::vector<std::vector<Value>> ArgumentsFor(const Signature &sig) const;

 private:
  std::vector<REALstring> strings_;
  std::vector<REALmemoryBlock> blocks_;
};

}  // namespace qxjtest

#endif  // QXJ_TESTS_SUPPORT_SAMPLES_H_
