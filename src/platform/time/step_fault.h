#pragma once
// What may end one call into game code and nothing else: a missing reference (an empty
// reference used, a required component absent) or an index outside a list. Every
// other error is a fault in the code and leaves the frame, so tests and the
// sanitizers see it.

#include <stdexcept>

namespace colony {

class MissingReference : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Only this out_of_range is contained: one from std::vector::at is a fault.
class IndexOutsideList : public std::out_of_range {
 public:
  using std::out_of_range::out_of_range;
};

}  // namespace colony
