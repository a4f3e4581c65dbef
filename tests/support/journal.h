#pragma once
// An ordered record of calls for tests that check the order of steps:
//
//   journal.add("A.update");
//   EXPECT_THAT(journal.entries(), ElementsAre("A.awake", "A.start", "A.update"));
//   EXPECT_LT(journal.index_of("A.fixed_update"), journal.index_of("A.update"));

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace colony::test {

class Journal {
 public:
  void add(std::string entry) { entries_.push_back(std::move(entry)); }
  const std::vector<std::string>& entries() const { return entries_; }
  void clear() { entries_.clear(); }
  size_t count(std::string_view entry) const;
  // Position of the first `entry`, or npos.
  size_t index_of(std::string_view entry) const;
  // Entries that begin with `prefix`, in order ("A." gives everything of A).
  std::vector<std::string> starting_with(std::string_view prefix) const;

  static constexpr size_t npos = static_cast<size_t>(-1);

 private:
  std::vector<std::string> entries_;
};

}  // namespace colony::test
