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
  SamplePool();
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
