// Counts heap allocations made through global operator new, for allocs-per-frame counters,
// and, while a trace is armed, tallies where they come from so a benchmark can name them.
#pragma once

#include <cstdint>
#include <cstdio>

namespace bench {
// Allocations through operator new (ours and the C++ libraries').
std::uint64_t AllocationCount();
// Allocations through malloc and its kin called directly, not through operator new: what the C
// libraries underneath (physics, navigation, storage, compression) ask the heap for.
std::uint64_t LibraryAllocationCount();

// While armed, every allocation of either kind records the call stack (our own frames only) that
// made it; a library's allocation is tallied under a "[malloc]" line.
// Slow: arm it only for a diagnostic run, never while timing.
void ArmAllocationTrace(bool armed);
// Prints the `top` most frequent allocating stacks, `depth` frames each, and forgets them.
void PrintAllocationTrace(std::FILE* out, int top, int depth);
}  // namespace bench
