#include "navigation/culture_compare.h"

namespace colony {

namespace {
// Primary weight of a byte: punctuation and spaces, then digits, then letters
// (case folded), then everything outside ASCII in byte order.
int primary(unsigned char c) {
  if (c >= 'a' && c <= 'z') return 300 + (c - 'a');
  if (c >= 'A' && c <= 'Z') return 300 + (c - 'A');
  if (c >= '0' && c <= '9') return 200 + (c - '0');
  if (c < 128) return c;  // below 128: spaces and punctuation
  return 400 + c;
}

bool is_upper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
}  // namespace

int culture_compare(std::string_view a, std::string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const int pa = primary(static_cast<unsigned char>(a[i]));
    const int pb = primary(static_cast<unsigned char>(b[i]));
    if (pa != pb) return pa < pb ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (size_t i = 0; i < n; ++i) {
    const bool ua = is_upper(static_cast<unsigned char>(a[i]));
    const bool ub = is_upper(static_cast<unsigned char>(b[i]));
    if (ua != ub) return ua ? 1 : -1;
  }
  const int bytes = a.compare(b);
  return bytes < 0 ? -1 : bytes > 0 ? 1 : 0;
}

}  // namespace colony
