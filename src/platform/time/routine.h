#pragma once
// Delayed routines as C++20 coroutines:
//
//   Routine Levels::Wait_inst() {
//     co_await wait_seconds(10.0f);
//     Can_create = false;
//   }
//   start_routine(Wait_inst());
//
// The first step runs at once, up to the first wait. A waiting routine sits in one
// binary heap keyed by its due time, so a wait and a resume cost O(log n) and routines
// that are not due cost nothing per frame. A routine is owned by the list of the
// component that started it; stopping the list destroys its coroutine frames.

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace colony {

class RoutineScheduler;
struct RoutinePromise;

class RoutineList {
 public:
  RoutineList() = default;
  RoutineList(const RoutineList&) = delete;
  RoutineList& operator=(const RoutineList&) = delete;
  ~RoutineList() { stop_all(); }

  void stop_all();
  bool empty() const { return head_ == nullptr; }
  size_t size() const;

 private:
  friend struct RoutinePromise;
  friend class RoutineScheduler;
  RoutinePromise* head_ = nullptr;
};

class [[nodiscard]] Routine {
 public:
  using promise_type = RoutinePromise;
  Routine() = default;
  explicit Routine(std::coroutine_handle<RoutinePromise> handle) : handle_(handle) {}
  Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = {}; }
  Routine& operator=(Routine&& other) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();  // a routine that was never started is destroyed unrun

 private:
  friend class RoutineScheduler;
  std::coroutine_handle<RoutinePromise> handle_;
};

enum class WaitKind : uint8_t { None, GameTime, RealTime, Frame };

struct RoutinePromise {
  RoutineScheduler* scheduler = nullptr;
  RoutineList* list = nullptr;
  RoutinePromise* prev = nullptr;
  RoutinePromise* next = nullptr;
  const char* label = "";
  double due = 0.0;
  uint64_t sequence = 0;
  uint64_t earliest_frame = 0;
  int32_t heap_index = -1;
  WaitKind kind = WaitKind::None;
  bool running = false;    // between a resume and the next wait
  bool cancelled = false;  // stopped during its own step: ends at its next wait

  Routine get_return_object() { return Routine(std::coroutine_handle<RoutinePromise>::from_promise(*this)); }
  std::suspend_always initial_suspend() noexcept { return {}; }
  std::suspend_never final_suspend() noexcept { return {}; }
  void return_void() {}
  void unhandled_exception();
  ~RoutinePromise();
  // Frames come from the block pool, so routines started every frame allocate nothing
  // once the pool has grown.
  static void* operator new(std::size_t size);
  static void operator delete(void* frame, std::size_t size) noexcept;
};

struct WaitSeconds {
  float seconds;
  WaitKind kind;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<RoutinePromise> handle) const;
  void await_resume() const noexcept {}
};

// Seconds of game time (stands still at time scale 0).
inline WaitSeconds wait_seconds(float seconds) { return {seconds, WaitKind::GameTime}; }
// Seconds of real time (goes on at time scale 0).
inline WaitSeconds wait_real_seconds(float seconds) { return {seconds, WaitKind::RealTime}; }
// Until the next frame.
inline WaitSeconds next_frame() { return {0.0f, WaitKind::Frame}; }

class RoutineScheduler {
 public:
  RoutineScheduler() = default;
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;
  ~RoutineScheduler();

  // Runs the routine's first step now; `label` names the owner in log lines and must outlive it.
  void start(Routine routine, RoutineList& owner, const char* label);
  // Resumes every routine whose wait has ended. Waits begun during this frame end no
  // earlier than the next frame.
  void resume_due(double game_time, double real_time, uint64_t frame);
  void set_frame(uint64_t frame) { frame_ = frame; }
  void set_clocks(double game_time, double real_time) {
    game_time_ = game_time;
    real_time_ = real_time;
  }
  size_t waiting() const { return game_.items.size() + real_.items.size() + frames_.items.size(); }

 private:
  friend struct RoutinePromise;
  friend struct WaitSeconds;

  struct Heap {
    std::vector<RoutinePromise*> items;
    void push(RoutinePromise* p);
    RoutinePromise* top() const { return items.empty() ? nullptr : items.front(); }
    void remove(RoutinePromise* p);
    void sift_up(size_t i);
    void sift_down(size_t i);
    void swap(size_t a, size_t b);
    static bool before(const RoutinePromise* a, const RoutinePromise* b);
  };

  void wait(RoutinePromise& promise, WaitKind kind, float seconds);
  Heap& heap_of(WaitKind kind);
  void forget(RoutinePromise& promise);

  static constexpr int32_t kHeld = -2;

  Heap game_;
  Heap real_;
  std::vector<RoutinePromise*> held_;
  Heap frames_;
  uint64_t next_sequence_ = 1;
  uint64_t frame_ = 0;
  double game_time_ = 0.0;
  double real_time_ = 0.0;
};

}  // namespace colony
