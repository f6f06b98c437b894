#pragma once
// Version texts of design streams: four characters compared as text
// ("1.63" before "1.72" before "2.02").

#include <string>

inline constexpr const char* kDesignWriterVersion = "3.03";

// A stored version with any character other than digits, "." and "-" reads as "1.04".
inline std::string SanitizeVersionText(const std::string& v) {
  for (char c : v)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-')) return "1.04";
  return v;
}
inline bool VersionBefore(const std::string& version, const char* gate) { return version.compare(gate) < 0; }
inline bool VersionAtLeast(const std::string& version, const char* gate) { return !VersionBefore(version, gate); }
