// A pseudo-random generator of the calling thread's own, for RandomBytesStringQXJ. Each
// thread seeds it once, on its first draw, from the C library's rand() mixed with
// values that tell this thread and this process apart (the address of its state, the
// process id, a high-resolution clock), so threads and processes started together draw
// different bytes even where rand() is seeded per thread or only to the second. Its
// output is predictable from those inputs: not for keys, tokens or passwords.
#ifndef QXJ_BYTES_THREAD_GENERATOR_H_
#define QXJ_BYTES_THREAD_GENERATOR_H_

#include <cstdint>

namespace qxj {

// The next 64 bits of the calling thread's sequence; seeds it on first use.
uint64_t ThreadRandom64();

}  // namespace qxj

#endif  // QXJ_BYTES_THREAD_GENERATOR_H_
