#pragma once
// Counts the program's heap allocations (operator new, which the engine's block pool
// and through it Bullet also use) while counting is on:
//
//   allocations::start();
//   world.frames(1);
//   EXPECT_EQ(allocations::stop(), 0);
//
// The address sanitizer brings its own allocator, which is not counted: tests that
// use this exist only where COLONY_COUNTS_ALLOCATIONS is set.

#ifndef __SANITIZE_ADDRESS__
#define COLONY_COUNTS_ALLOCATIONS 1
#endif

namespace colony::test::allocations {

// Counting on, from zero.
void start();
// Counting off; what was counted since start (or the last take).
long stop();
// What was counted since start or the last take, counting on; the count starts again from zero.
long take();

}  // namespace colony::test::allocations
