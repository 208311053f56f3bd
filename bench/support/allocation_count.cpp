#include "allocation_count.h"

#include <cstdlib>
#include <new>

namespace zib::bench {

std::atomic<long> gAllocations{0};

}  // namespace zib::bench

// Counts the allocations made through operator new; memory comes from malloc.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  ++zib::bench::gAllocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
