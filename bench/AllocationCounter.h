// Counts every C++ heap allocation of a benchmark or test program, so it can report allocations
// per frame or per step (hot paths should allocate nothing in steady state). Include it in exactly
// one file of each program: it replaces the global operator new and delete.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

namespace bench {
inline std::atomic<long> allocations{0};
inline long Allocations() { return allocations.load(std::memory_order_relaxed); }
}  // namespace bench

// Every plain (unaligned) form is replaced, so that each allocation and its release meet in
// malloc and free; a partial set would pair, say, the library's nothrow new with our delete,
// which AddressSanitizer rightly reports as a mismatch. Aligned forms keep the library's pair.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace bench {
inline void* CountedAllocation(std::size_t n) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n ? n : 1);
}
}  // namespace bench
void* operator new(std::size_t n) {
    if (void* p = bench::CountedAllocation(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    if (void* p = bench::CountedAllocation(n)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return bench::CountedAllocation(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return bench::CountedAllocation(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop
