#pragma once
// Counts every allocation of the process by replacing the global operator new. Include it from
// exactly one file of a benchmark binary; read AllocationCount() before and after the work.
#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> g_Allocations{0};
} // namespace

inline long AllocationCount() {
    return g_Allocations.load(std::memory_order_relaxed);
}

// The operators pair malloc with free themselves; GCC cannot see that through the replacement
// and warns about a mismatch that is not there.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop
