#pragma once

// A count of every operator new on the calling thread, for the benchmarks that report the
// allocations of their timed loops. Linking duvanto_bench_allocations replaces the program's
// operator new and delete with plain malloc and free plus the count; the timed loops run on
// the main thread, so a per-thread count leaves out the library's helper threads and costs
// next to nothing beside a window's many allocations.

#include <benchmark/benchmark.h>

namespace duvanto::bench {

// Allocations made on this thread so far.
long long AllocationCount() noexcept;

// The allocations since `before` (an AllocationCount()), per iteration of the benchmark.
inline benchmark::Counter AllocationsPerIteration(long long before) {
    return benchmark::Counter(static_cast<double>(AllocationCount() - before),
                              benchmark::Counter::kAvgIterations);
}

}  // namespace duvanto::bench
