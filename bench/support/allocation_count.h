// The heap allocations made through operator new since the program started.
// Linking allocation_count.cpp replaces the global operator new and delete
// with counting ones that take their memory from malloc.
#pragma once

#include <atomic>

namespace zib::bench {

extern std::atomic<long> gAllocations;

}  // namespace zib::bench
