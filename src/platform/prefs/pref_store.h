#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace colony {

// Thrown when a store can neither be opened nor replaced by a fresh one.
class PrefStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Named 32-bit ints and floats kept in an SQLite file. Every write is committed
// to disk before it returns; reads come from memory.
class PrefStore {
 public:
  using WriteObserver = std::function<void(std::string_view key, bool is_int, int32_t i, float f)>;

  // Creates the parent folders and the file as needed. A file that is not a
  // readable store is moved aside to "<name>.broken-<timestamp>" first.
  static std::unique_ptr<PrefStore> open(const std::filesystem::path& path);
  static std::unique_ptr<PrefStore> open_in_memory();

  // $XDG_DATA_HOME/colony/prefs.sqlite, else $HOME/.local/share/colony/prefs.sqlite.
  static std::filesystem::path default_path();

  ~PrefStore();
  PrefStore(const PrefStore&) = delete;
  PrefStore& operator=(const PrefStore&) = delete;

  // An absent key, or one stored with the other type, reads 0.
  int32_t get_int(std::string_view key) const;
  float get_float(std::string_view key) const;

  // Replaces value and type. A write the disk refuses is logged and kept in
  // memory for this run; the observer hears only of durable writes.
  void set_int(std::string_view key, int32_t value);
  void set_float(std::string_view key, float value);

  void set_write_observer(WriteObserver observer);

  // A stored value with its type (a recorded session starts from these).
  struct Value {
    std::string key;
    bool is_int = true;
    int32_t i = 0;
    float f = 0.0f;
  };
  // Every stored value, sorted by key.
  std::vector<Value> values() const;
  // Writes `values` without telling the observer: a recorded session's store is put
  // back before it replays, and only the session's own writes are traced.
  void restore(const std::vector<Value>& values);

  // Empty for a store in memory.
  const std::filesystem::path& path() const;

 private:
  struct Impl;
  explicit PrefStore(std::unique_ptr<Impl> impl);

  std::unique_ptr<Impl> impl_;
};

}  // namespace colony
