#pragma once
// Text order as people read it (the platform's default culture-aware comparison):
// letters compare without regard to case, punctuation and spaces come before digits
// and digits before letters, digit by digit (so "Checkpoint10" comes before
// "Checkpoint2"); when that finds no difference, lower case comes before upper case
// at the first place they differ, and then the bytes decide.

#include <string_view>

namespace colony {

// Negative when a comes first, zero for the same text, positive when b comes first.
int culture_compare(std::string_view a, std::string_view b);

}  // namespace colony
