#pragma once
// An ordered list that drops its first items without moving the rest: what is made and
// destroyed first in, first out (creatures of a wave, shells) leaves from the front,
// and closing up after it costs what left, not the whole list. Its storage comes from
// the block pool and is moved down only when the room in front passes what the list holds.

#include <cstddef>
#include <stdexcept>
#include <utility>

#include "platform/memory/block_pool.h"

namespace colony {

template <class T>
class FrontList {
 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  T* begin() { return items_.data() + head_; }
  T* end() { return items_.data() + items_.size(); }
  const T* begin() const { return items_.data() + head_; }
  const T* end() const { return items_.data() + items_.size(); }
  size_t size() const { return items_.size() - head_; }
  bool empty() const { return size() == 0; }
  T& operator[](size_t i) { return items_[head_ + i]; }
  const T& operator[](size_t i) const { return items_[head_ + i]; }
  const T& at(size_t i) const {
    if (i >= size()) throw std::out_of_range("FrontList::at");
    return (*this)[i];
  }
  T& front() { return (*this)[0]; }
  const T& front() const { return (*this)[0]; }
  T& back() { return items_.back(); }
  const T& back() const { return items_.back(); }

  void reserve(size_t n) { items_.reserve(head_ + n); }
  void push_back(T item) {
    // Full with room in front: move down rather than grow.
    if (head_ > 0 && items_.size() == items_.capacity()) move_down();
    items_.push_back(std::move(item));
  }
  void erase_at(size_t i) { items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(head_ + i)); }
  void resize(size_t n) { items_.resize(head_ + n); }
  void clear() {
    items_.clear();
    head_ = 0;
  }
  // Forgets the first `n` items (already emptied or moved from).
  void drop_front(size_t n) {
    head_ += n;
    if (head_ == items_.size()) {
      clear();
    } else if (head_ > size()) {
      move_down();
    }
  }

 private:
  void move_down() {
    items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
  }

  PooledVector<T> items_;
  size_t head_ = 0;
};

}  // namespace colony
