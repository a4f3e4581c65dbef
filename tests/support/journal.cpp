/*
 * Searches the recorded entries in order by exact text or by prefix.
 */
#include "support/journal.h"

namespace colony::test {

size_t Journal::count(std::string_view entry) const {
  size_t n = 0;
  for (const std::string& e : entries_)
    if (e == entry) ++n;
  return n;
}

size_t Journal::index_of(std::string_view entry) const {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i] == entry) return i;
  return npos;
}

// compare() stops at the end of a short entry, so one shorter than the prefix just fails to match.
// An empty prefix matches everything.
std::vector<std::string> Journal::starting_with(std::string_view prefix) const {
  std::vector<std::string> out;
  for (const std::string& e : entries_)
    if (e.compare(0, prefix.size(), prefix) == 0) out.push_back(e);
  return out;
}

}  // namespace colony::test
