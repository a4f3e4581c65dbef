// The block pool: a freed block is taken again by the next request that rounds to its
// size, and by no larger one; blocks past the pooled limit come and go on the heap.

#include "platform/memory/block_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/allocation_count.h"

// The sanitizer build passes every block to the heap: nothing is kept to test.
#ifdef COLONY_COUNTS_ALLOCATIONS

namespace colony::test {
namespace {

TEST(BlockPool, AFreedBlockServesTheNextRequestOfItsGrainAndNoLargerOne) {
  struct Case {
    size_t freed, asked;
    bool same;
  };
  const Case cases[] = {
      {17, 32, true},  {32, 17, true},     {32, 33, false},     {1, 16, true},    {0, 1, true},
      {16, 17, false}, {4095, 4096, true}, {4096, 4097, false}, {100, 90, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.freed << " then " << c.asked);
    void* block = pool_allocate(c.freed);
    std::memset(block, 0x5a, c.freed);
    pool_free(block, c.freed);
    allocations::start();
    void* again = pool_allocate(c.asked);
    const long made = allocations::stop();
    EXPECT_EQ(again == block, c.same);
    if (c.same) {
      EXPECT_EQ(made, 0) << "a reused block costs no allocation";
    }
    std::memset(again, 0xa5, c.asked);
    pool_free(again, c.asked);
  }
}

// Pooled lists and maps take their room back from the pool once it has grown.
TEST(BlockPool, ListsMadeAndDroppedOverAndOverAllocateOnlyTheFirstTime) {
  auto round = [] {
    PooledVector<int> list;
    for (int i = 0; i < 100; ++i) list.push_back(i);
    PooledMap<int, int> map;
    for (int i = 0; i < 20; ++i) map[i] = i;
    return list.size() + map.size();
  };
  round();
  allocations::start();
  for (int i = 0; i < 10; ++i) EXPECT_EQ(round(), 120u);
  EXPECT_EQ(allocations::stop(), 0);
}

}  // namespace
}  // namespace colony::test

#endif  // COLONY_COUNTS_ALLOCATIONS
