// `qxj batch`: many calls read from standard input, run in one process on one plugin
// instance, one answer written a line in the order of the calls. A plain answer is
// always one line: a result, exception or error holding a line break or another
// control byte is written in the shell's $'...' form (OneLine in result_format.h).
// A failed write to standard output ends the batch.
#ifndef QXJ_TOOLS_BATCH_H_
#define QXJ_TOOLS_BATCH_H_

#include "host/host.h"
#include "tools/result_format.h"

namespace qxjtool {

struct BatchOptions {
  OutputOptions output;
  bool json = false;
  bool check = false;
  bool quiet = false;  // no notes on standard error
};

// The exit status: the highest of the lines' (0 done, 1 exception, 2 bad line,
// 3 imbalance under check, 4 out of memory).
int RunBatch(const qxjhost::Plugin &plugin, const BatchOptions &options);

}  // namespace qxjtool

#endif  // QXJ_TOOLS_BATCH_H_
