#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "shell/thread_heap.h"

namespace {

long ThreadFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// Small blocks, each written through, as a loading map allocates them; the
// page faults they cost.
long FaultsOfAllocating(std::vector<std::unique_ptr<char[]>>& kept, size_t bytes) {
    const long before = ThreadFaults();
    for (size_t done = 0; done < bytes; done += 4000) {
        kept.push_back(std::make_unique<char[]>(4000));
        std::memset(kept.back().get(), 1, 4000);
    }
    return ThreadFaults() - before;
}

TEST(ThreadHeap, AllocationsAfterPreparingFindTheirPagesReady) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer has an allocator of its own";
#else
    bool prepared = false;
    long inside = 0, beyond = 0;
    // A thread of its own, so that its heap is fresh.
    std::thread([&] {
        prepared = urbis::shell::PrepareThreadHeap(size_t{8} << 20);
        std::vector<std::unique_ptr<char[]>> kept;
        inside = FaultsOfAllocating(kept, size_t{6} << 20);
        beyond = FaultsOfAllocating(kept, size_t{6} << 20);  // past the prepared range
    }).join();
    if (!prepared) GTEST_SKIP() << "this system cannot fill pages in one step";
    EXPECT_GT(beyond, 500);  // 6 MiB of fresh pages, one fault each
    EXPECT_LT(inside * 4, beyond);
#endif
}

TEST(ThreadHeap, TooLittleToBeWorthItIsLeftAlone) {
    EXPECT_FALSE(urbis::shell::PrepareThreadHeap(1000));
}

}  // namespace
