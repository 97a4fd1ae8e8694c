// Counts the bytes the program holds on the heap (through operator new), and
// the highest count since the last reset, for memory figures in benchmarks.
#pragma once

#include <cstddef>

namespace urbis::bench {

size_t HeapInUse();
size_t HeapPeak();
void ResetHeapPeak();

}  // namespace urbis::bench
