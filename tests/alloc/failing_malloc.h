// Allocation-failure injection for the dlopened plugin: the C allocator is interposed
// in the test process, and only allocations made directly by the plugin's code are
// counted and, on request, failed.
#ifndef QXJ_TESTS_ALLOC_FAILING_MALLOC_H_
#define QXJ_TESTS_ALLOC_FAILING_MALLOC_H_

#include <cstdint>

namespace qxjalloc {

// Watches the library that contains `address_in_plugin`.
void WatchLibraryOf(const void *address_in_plugin);
// Starts counting the plugin's allocations; with fail_at >= 1 the fail_at-th one
// (counting from 1) returns null.
void Arm(int64_t fail_at);
// Stops; returns the number of the plugin's allocations since Arm.
int64_t Disarm();

}  // namespace qxjalloc

#endif  // QXJ_TESTS_ALLOC_FAILING_MALLOC_H_
