#include "bench/support/Allocations.h"

#include <cstdlib>
#include <new>

namespace {

// Constant-initialised, so that reading it needs no per-thread set-up, even inside the first
// operator new of a thread.
thread_local long long tAllocations = 0;

}  // namespace

namespace duvanto::bench {

long long AllocationCount() noexcept {
    return tAllocations;
}

}  // namespace duvanto::bench

// The array, aligned and nothrow forms of the standard library forward to these two or are
// left as they are (aligned ones are not counted: nothing timed asks for one).
void* operator new(std::size_t size) {
    ++tAllocations;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
