// Heap accounting of the benchmark process: the global operator new and delete are replaced
// (in HeapCounter.cpp) to track the bytes in use and their peak.
#pragma once

#include <cstddef>

namespace heap_counter {

// Between the two calls every allocation and release is counted; stopCounting() returns the
// peak of bytes allocated in the window and not yet released.
void startCounting();
size_t stopCounting();
// Bytes allocated in the last window and not released when it ended.
size_t keptAfterCounting();

} // namespace heap_counter
