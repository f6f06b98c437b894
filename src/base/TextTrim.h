#pragma once
// Text read from files, fields and devices: codes 0-32 at both ends go, the
// rest stays as it is.

#include <string>
#include <string_view>

inline std::string TrimText(std::string_view text) {
  size_t a = 0, b = text.size();
  while (a < b && static_cast<unsigned char>(text[a]) <= ' ') ++a;
  while (b > a && static_cast<unsigned char>(text[b - 1]) <= ' ') --b;
  return std::string(text.substr(a, b - a));
}
