// A registered method's call made ready before a row's timed loop, and the null call of
// the same shape. Ready means the declaration was parsed and the exact C signature
// picked once: a timed call is one indirect call that unpacks an argument array already
// in place, with no signature text, search or vector per call.
//
// The null call goes through the same path into a do-nothing function of the same C
// signature, which makes only the host calls any implementation of the method needs: a
// byte view of each string argument (disposed before returning), the size and address
// of each memory block, and a result as large as the method's and labelled alike (or
// the argument itself, where the method hands back its argument; the host's conversion,
// where the method is nothing but the host's converter), which the caller
// releases as it releases the method's. A row's time less its null's is the
// plugin's own share of the call: its work, and whatever host calls it makes beyond
// these. Signatures outside the table, or a missing host entry point, make Prepare fail.
#ifndef QXJ_BENCH_CALLS_H_
#define QXJ_BENCH_CALLS_H_

#include <string>
#include <vector>

#include "tests/support/invoke.h"

namespace qxjbench {

using CallerFn = void (*)(void (*fn)(void), const qxjtest::Value *args, qxjtest::Value *result);

struct ReadyCall {
  void (*fn)(void) = nullptr;        // the method
  void (*null_fn)(void) = nullptr;   // the do-nothing function of the same C signature
  CallerFn caller = nullptr;         // unpacks the arguments into either
  qxjtest::Signature sig;

  void Call(const qxjtest::Value *args, qxjtest::Value *result) const {
    caller(fn, args, result);
  }
  void CallNull(const qxjtest::Value *args, qxjtest::Value *result) const {
    caller(null_fn, args, result);
  }
};

// False, with a reason in *error, when the declaration cannot be parsed, its signature
// is not in the table or a host entry point the null needs is missing.
bool Prepare(void (*fn)(void), const char *declaration, ReadyCall *out, std::string *error);

// What the null functions return from now on: a result like `model`, a method's own
// result for the `n` arguments `args` (the caller still owns it): the same bytes and
// encoding for a string, the same size and bytes for a memory block, nil for nil. Where
// the method handed back one of its arguments, the null hands back the same argument
// with a new reference. With `host_converts` (a method that is the host's converter
// and nothing more), the null asks the host for the conversion of the first argument
// into the encoding of the model. Numbers and booleans come back as zero.
void SetNullResult(const qxjtest::Value &model, const qxjtest::Value *args, size_t n,
                   bool host_converts = false);

// The do-nothing function of the metrics' C signature, for the rows that call them
// directly; nullptr, with a reason in *error, when a host entry point is missing.
using MetricFn = double(REALstring, REALstring);
MetricFn *NullMetric(std::string *error);

}  // namespace qxjbench

#endif  // QXJ_BENCH_CALLS_H_
