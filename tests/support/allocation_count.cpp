/*
 * Replaces the global operator new and delete with malloc and free, adding one to a shared atomic
 * count for each allocation while counting is on. Releases are not counted.
 */
#include "support/allocation_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace colony::test::allocations {
namespace {
std::atomic<bool> counting{false};
std::atomic<long> counted{0};
}  // namespace

void start() {
  counted = 0;
  counting = true;
}

long stop() {
  counting = false;
  return counted.exchange(0);
}

long take() { return counted.exchange(0); }

}  // namespace colony::test::allocations

#ifdef COLONY_COUNTS_ALLOCATIONS
// The rest of the program is unaffected: only the count is added.
void* operator new(std::size_t size) {
  using namespace colony::test::allocations;
  if (counting.load(std::memory_order_relaxed)) counted.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would look like exhausted memory, so an empty request asks
  // for one byte.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// Forwards to the single-object form, so an array counts once.
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#endif
