// Counts heap allocations made through global operator new, for allocs-per-frame counters,
// and, while a trace is armed, tallies where they come from so a benchmark can name them.
#pragma once

#include <cstdint>
#include <cstdio>

namespace bench {
std::uint64_t AllocationCount();

// While armed, every allocation records the call stack (our own frames only) that made it.
// Slow: arm it only for a diagnostic run, never while timing.
void ArmAllocationTrace(bool armed);
// Prints the `top` most frequent allocating stacks, `depth` frames each, and forgets them.
void PrintAllocationTrace(std::FILE* out, int top, int depth);
}  // namespace bench
