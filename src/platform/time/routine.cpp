/*
 * Runs coroutine routines step by step. start() hands the frame to the owner's list and runs the
 * first step; each co_await then puts the promise into the heap of its clock, and resume_due()
 * takes out what is due and resumes it. The promise's destructor unlinks it from both the
 * scheduler and the list, so a frame can be destroyed from either side. An unexpected exception is
 * parked in g_fault during the step and thrown again from start() or resume_due().
 */
#include "platform/time/routine.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/debug/log.h"
#include "platform/memory/block_pool.h"
#include "platform/time/step_fault.h"

namespace colony {
namespace {
// Wait lengths are float seconds added up frame by frame; a wait that is due within
// this much counts as passed, so 24 frames of 1/60 s end a wait of 0.4 s.
constexpr double kDueTolerance = 1e-6;

// A fault in a routine's step, kept while its frame unwinds and thrown from the call
// that resumed it (main thread only).
std::exception_ptr g_fault;

void rethrow_fault() {
  // Cleared before the throw, so one fault is not thrown twice.
  if (g_fault) std::rethrow_exception(std::exchange(g_fault, nullptr));
}
}  // namespace

void RoutineList::stop_all() {
  while (head_) {
    RoutinePromise* promise = head_;
    if (promise->running) {
      // Its step is on the stack (it switched off its own object): the step finishes
      // and the frame goes at the next wait.
      head_ = promise->next;
      if (head_) head_->prev = nullptr;
      // With no list set, the destructor later skips the unlinking; the list may be gone by then.
      promise->list = nullptr;
      promise->prev = promise->next = nullptr;
      promise->cancelled = true;
      continue;
    }
    // Destroying the frame runs the promise's destructor, which unlinks it.
    std::coroutine_handle<RoutinePromise>::from_promise(*promise).destroy();
  }
}

size_t RoutineList::size() const {
  size_t n = 0;
  for (const RoutinePromise* p = head_; p; p = p->next) ++n;
  return n;
}

Routine& Routine::operator=(Routine&& other) noexcept {
  if (this != &other) {
    if (handle_) handle_.destroy();
    handle_ = std::exchange(other.handle_, {});
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

// Rethrows the exception to sort it by type. The two contained kinds are logged and end this
// routine alone; others wait in g_fault. Either way the coroutine then runs to its final suspend
// point, which does not suspend, so the frame frees itself.
void RoutinePromise::unhandled_exception() {
  try {
    std::rethrow_exception(std::current_exception());
  } catch (const MissingReference& e) {
    log::warning(std::string("routine of ") + label + " ended: " + e.what());
  } catch (const IndexOutsideList& e) {
    log::warning(std::string("routine of ") + label + " ended: " + e.what());
  } catch (...) {
    if (!g_fault) g_fault = std::current_exception();
  }
}

void* RoutinePromise::operator new(std::size_t size) { return pool_allocate(size); }

void RoutinePromise::operator delete(void* frame, std::size_t size) noexcept { pool_free(frame, size); }

RoutinePromise::~RoutinePromise() {
  // Both pointers are null for a routine that was never started, and the scheduler is null once it
  // has been destroyed.
  if (scheduler) scheduler->forget(*this);
  if (list) {
    if (prev)
      prev->next = next;
    else
      list->head_ = next;
    if (next) next->prev = prev;
  }
}

void WaitSeconds::await_suspend(std::coroutine_handle<RoutinePromise> handle) const {
  RoutinePromise& promise = handle.promise();
  // The coroutine already counts as suspended here, so its frame may be destroyed; control then
  // returns to whoever resumed it.
  if (promise.cancelled || !promise.scheduler) {
    handle.destroy();  // nothing of this awaiter is touched after this
    return;
  }
  // From here on stop_all() destroys the frame directly instead of marking it cancelled.
  promise.running = false;
  promise.scheduler->wait(promise, kind, seconds);
}

RoutineScheduler::~RoutineScheduler() {
  // Owners normally stop their routines first; detach whatever is left.
  for (Heap* heap : {&game_, &real_, &frames_}) {
    // The frames belong to their lists and may outlive the scheduler, so their destructors must no
    // longer call forget().
    for (RoutinePromise* p : heap->items) {
      p->heap_index = -1;
      p->scheduler = nullptr;
    }
    heap->items.clear();
  }
}

void RoutineScheduler::start(Routine routine, RoutineList& owner, const char* label) {
  // Taken out of the parameter, whose destructor would otherwise destroy the frame; the list owns
  // it from now on.
  auto handle = std::exchange(routine.handle_, {});
  if (!handle) return;
  RoutinePromise& promise = handle.promise();
  promise.scheduler = this;
  promise.label = label;
  promise.list = &owner;
  promise.next = owner.head_;
  if (owner.head_) owner.head_->prev = &promise;
  owner.head_ = &promise;
  promise.running = true;
  handle.resume();
  // The routine may have run to its end and freed its promise, so nothing here touches it after
  // the resume.
  rethrow_fault();
}

RoutineScheduler::Heap& RoutineScheduler::heap_of(WaitKind kind) {
  switch (kind) {
    case WaitKind::RealTime:
      return real_;
    case WaitKind::Frame:
      return frames_;
    default:
      return game_;
  }
}

void RoutineScheduler::wait(RoutinePromise& promise, WaitKind kind, float seconds) {
  promise.kind = kind;
  promise.sequence = next_sequence_++;
  // A wait of 0 seconds begun in frame 10 is due at once by time, but ends in frame 11 at the
  // earliest.
  promise.earliest_frame = frame_ + 1;
  switch (kind) {
    case WaitKind::GameTime:
      promise.due = game_time_ + static_cast<double>(seconds);
      break;
    case WaitKind::RealTime:
      promise.due = real_time_ + static_cast<double>(seconds);
      break;
    default:
      promise.due = static_cast<double>(frame_ + 1);
      break;
  }
  heap_of(kind).push(&promise);
}

void RoutineScheduler::forget(RoutinePromise& promise) {
  // An index of 0 or more is a slot in the heap that kind names, so kind must not change while the
  // promise is queued; kHeld means it sits in held_, and -1 that it is in neither.
  if (promise.heap_index >= 0) {
    heap_of(promise.kind).remove(&promise);
  } else if (promise.heap_index == kHeld) {
    std::erase(held_, &promise);
    promise.heap_index = -1;
  }
}

void RoutineScheduler::resume_due(double game_time, double real_time, uint64_t frame) {
  game_time_ = game_time;
  real_time_ = real_time;
  frame_ = frame;
  const double frame_now = static_cast<double>(frame);
  held_.clear();  // due by time but begun this frame
  // Each pass compares the three heap tops afresh, because a step may start, stop or queue other
  // routines. Among the due tops the wait begun first wins: a frame wait with sequence 4 is
  // resumed before a game wait with sequence 7.
  for (;;) {
    RoutinePromise* best = nullptr;
    Heap* best_heap = nullptr;
    const std::pair<Heap*, double> heaps[] = {{&game_, game_time}, {&real_, real_time}, {&frames_, frame_now}};
    for (auto [heap, now] : heaps) {
      RoutinePromise* top = heap->top();
      // Set aside rather than skipped, since a routine left at the top would hide due ones below
      // it.
      while (top && top->due <= now + kDueTolerance && top->earliest_frame > frame) {
        heap->remove(top);
        top->heap_index = kHeld;
        held_.push_back(top);
        top = heap->top();
      }
      if (top && top->due <= now + kDueTolerance && (!best || top->sequence < best->sequence)) {
        best = top;
        best_heap = heap;
      }
    }
    if (!best) break;
    // Must leave the heap before the resume: the step may queue it again or end and free it.
    best_heap->remove(best);
    best->kind = WaitKind::None;
    best->running = true;
    std::coroutine_handle<RoutinePromise>::from_promise(*best).resume();
    // Routines still due stay in their heaps for the next call.
    if (g_fault) break;
  }
  // The held list keeps its room for the next frame.
  for (RoutinePromise* p : held_) heap_of(p->kind).push(p);
  held_.clear();
  rethrow_fault();
}

bool RoutineScheduler::Heap::before(const RoutinePromise* a, const RoutinePromise* b) {
  if (a->due != b->due) return a->due < b->due;
  return a->sequence < b->sequence;
}

void RoutineScheduler::Heap::swap(size_t a, size_t b) {
  std::swap(items[a], items[b]);
  // Each promise knows its slot, which lets remove() find it without a search.
  items[a]->heap_index = static_cast<int32_t>(a);
  items[b]->heap_index = static_cast<int32_t>(b);
}

void RoutineScheduler::Heap::sift_up(size_t i) {
  while (i > 0) {
    // The children of slot i are 2i + 1 and 2i + 2, so slots 5 and 6 both have parent 2.
    const size_t parent = (i - 1) / 2;
    if (!before(items[i], items[parent])) break;
    swap(i, parent);
    i = parent;
  }
}

void RoutineScheduler::Heap::sift_down(size_t i) {
  const size_t n = items.size();
  for (;;) {
    const size_t left = 2 * i + 1;
    const size_t right = left + 1;
    size_t smallest = i;
    if (left < n && before(items[left], items[smallest])) smallest = left;
    if (right < n && before(items[right], items[smallest])) smallest = right;
    if (smallest == i) break;
    swap(i, smallest);
    i = smallest;
  }
}

void RoutineScheduler::Heap::push(RoutinePromise* p) {
  p->heap_index = static_cast<int32_t>(items.size());
  items.push_back(p);
  sift_up(items.size() - 1);
}

void RoutineScheduler::Heap::remove(RoutinePromise* p) {
  const size_t i = static_cast<size_t>(p->heap_index);
  const size_t last = items.size() - 1;
  if (i != last) {
    // The last item fills the gap. It may come from another branch and belong higher or lower than
    // this slot, so both sifts run, and at most one of them moves it.
    swap(i, last);
    items.pop_back();
    sift_down(i);
    sift_up(i);
  } else {
    items.pop_back();
  }
  p->heap_index = -1;
}

}  // namespace colony
