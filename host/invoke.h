// Calls a registered method's function with arguments chosen at run time. The function
// is cast to its exact C signature, taken from a fixed list of the signatures the
// plugin's declarations use; a declaration with any other signature cannot be called.
#ifndef QXJ_HOST_INVOKE_H_
#define QXJ_HOST_INVOKE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "abi/abi.h"

namespace qxjhost {

struct Value {
  char type = 0;  // s i d b m
  REALstring s = nullptr;
  REALmemoryBlock m = nullptr;
  int32_t i = 0;
  double d = 0.0;
  unsigned char b = 0;
};

// False when `signature` ("s:ss", see Declaration::Signature) is not one of the known
// ones; otherwise calls fn with `args` (of the signature's parameter types) and stores
// the result in *result.
bool Invoke(const std::string &signature, void (*fn)(void), const std::vector<Value> &args,
            Value *result);

}  // namespace qxjhost

#endif  // QXJ_HOST_INVOKE_H_
