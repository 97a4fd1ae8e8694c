// Memory for a thread that is about to allocate a lot, made ready in one step.
//
// On a virtual machine the first touch of each fresh page traps to the
// system, and those traps are the largest cost of loading the city: several
// thousand of them for the demo city's map alone. Asking the system to fill
// a whole range at once costs a small part of that. The C library then hands
// the thread's later allocations out of the filled range.
#pragma once

#include <cstddef>

namespace urbis::shell {

// The largest range prepared: the C library serves a block from a thread's
// own heap only below its dynamic mapping threshold, which stops at 32 MiB.
constexpr size_t kMaxPreparedHeap = size_t{30} << 20;

// Prepares up to `bytes` (at most kMaxPreparedHeap) in the calling thread's
// heap. False when the pages could not be filled in one step (an older
// kernel, or a C library that maps such a block on its own): the thread then
// takes its pages one by one as before, nothing else changes.
bool PrepareThreadHeap(size_t bytes);

}  // namespace urbis::shell
