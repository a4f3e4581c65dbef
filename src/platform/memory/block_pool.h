#pragma once
// Blocks of memory kept by size for the things a running game makes and unmakes all
// the time: scene objects and their components, their lists, routine frames and the
// physics world's bodies. A freed block waits for the next thing of its size, so a
// steady game allocates nothing once each size has been used as often as it is at
// once. Blocks are never given back while the program runs. The address sanitizer
// build passes every block straight to the heap, so it still sees each come and go.

#include <cstddef>
#include <functional>
#include <new>
#include <unordered_map>
#include <vector>

namespace colony {

// Up to this size blocks are pooled; larger ones come from the heap each time.
inline constexpr std::size_t kPooledBlockLimit = 4096;

void* pool_allocate(std::size_t size);
// `size` is the size it was allocated with.
void pool_free(void* block, std::size_t size) noexcept;

// A type whose objects live in the pool (derived types included: the sized delete of a
// virtual destructor names the whole object's size).
struct PoolAllocated {
  static void* operator new(std::size_t size) { return pool_allocate(size); }
  static void operator delete(void* block, std::size_t size) noexcept { pool_free(block, size); }
};

// For the standard containers.
template <class T>
struct PoolAllocator {
  using value_type = T;
  PoolAllocator() = default;
  template <class U>
  PoolAllocator(const PoolAllocator<U>&) noexcept {}
  // The element's size, pointers included: lists of pointers are pooled too.
  static constexpr std::size_t kElement = sizeof(T);  // NOLINT(bugprone-sizeof-expression)
  T* allocate(std::size_t n) { return static_cast<T*>(pool_allocate(n * kElement)); }
  void deallocate(T* p, std::size_t n) noexcept { pool_free(p, n * kElement); }
  template <class U>
  bool operator==(const PoolAllocator<U>&) const noexcept {
    return true;
  }
};

template <class T>
using PooledVector = std::vector<T, PoolAllocator<T>>;
template <class K, class V, class Hash = std::hash<K>>
using PooledMap = std::unordered_map<K, V, Hash, std::equal_to<K>, PoolAllocator<std::pair<const K, V>>>;

}  // namespace colony
