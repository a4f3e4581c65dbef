#include "platform/memory/block_pool.h"

#include <array>
#include <mutex>

namespace colony {

#ifndef __SANITIZE_ADDRESS__
namespace {
// Sizes are rounded up to whole grains; each rounded size has its own free list.
constexpr std::size_t kGrain = 16;
constexpr std::size_t kClasses = kPooledBlockLimit / kGrain + 1;

struct FreeBlock {
  FreeBlock* next;
};

// The main thread makes nearly everything; the lock keeps a loading thread safe too.
struct Pool {
  std::mutex mutex;
  std::array<FreeBlock*, kClasses> free{};
};

Pool& pool() {
  static Pool* p = new Pool;  // never destroyed: blocks are freed during static teardown
  return *p;
}

std::size_t class_of(std::size_t size) { return (size + kGrain - 1) / kGrain; }
}  // namespace
#endif

void* pool_allocate(std::size_t size) {
#ifndef __SANITIZE_ADDRESS__
  if (size <= kPooledBlockLimit) {
    const std::size_t cls = class_of(size == 0 ? 1 : size);
    Pool& p = pool();
    {
      std::lock_guard lock(p.mutex);
      if (FreeBlock* block = p.free[cls]) {
        p.free[cls] = block->next;
        return block;
      }
    }
    return ::operator new(cls* kGrain);
  }
#endif
  return ::operator new(size);
}

void pool_free(void* block, std::size_t size) noexcept {
  if (!block) return;
#ifndef __SANITIZE_ADDRESS__
  if (size <= kPooledBlockLimit) {
    const std::size_t cls = class_of(size == 0 ? 1 : size);
    Pool& p = pool();
    auto* free = static_cast<FreeBlock*>(block);
    std::lock_guard lock(p.mutex);
    free->next = p.free[cls];
    p.free[cls] = free;
    return;
  }
#else
  static_cast<void>(size);
#endif
  // Unsized: clang leaves sized deallocation off by default.
  ::operator delete(block);
}

}  // namespace colony
