// Counts heap allocations made through global operator new, for allocs-per-frame counters.
#pragma once

#include <cstdint>

namespace bench {
std::uint64_t AllocationCount();
}
