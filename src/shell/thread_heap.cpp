#include "shell/thread_heap.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14
#endif

namespace urbis::shell {

bool PrepareThreadHeap(size_t bytes) {
    bytes = std::min(bytes, kMaxPreparedHeap);
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    if (bytes < 4 * page) return false;
    // A block above the mapping threshold is mapped on its own; freeing it
    // raises the threshold to its size (and the trim threshold to twice
    // that), so the next block of nearly that size comes from the thread's
    // heap and, freed, stays there for the thread to reuse.
    void* volatile raise = std::malloc(bytes + page);
    std::free(raise);
    void* volatile block = std::malloc(bytes);
    if (!block) return false;
    const uintptr_t from = (reinterpret_cast<uintptr_t>(block) + page - 1) & ~(page - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(page - 1);
    const bool filled = madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) == 0;
    std::free(block);
    return filled;
}

}  // namespace urbis::shell
