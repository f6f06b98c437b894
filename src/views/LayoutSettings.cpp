/*
 * Reads and writes layout values in the global settings and replaces unusable stored ones with
 * defaults. The read and write functions do not ask LayoutKeysInUse themselves, so callers have to
 * check it first. Zooms pass through LayoutFloatText and ParseLayoutFloat, whose number
 * conversions ignore the locale.
 */
#include "views/LayoutSettings.h"

#include <charconv>
#include <cmath>

#include "base/GlobalSettings.h"

namespace {
std::function<TLayoutOptions()>& Source() {
  // Built on first use, so a source can be installed even during static initialisation.
  static std::function<TLayoutOptions()> source;
  return source;
}
}  // namespace

void SetLayoutOptionsSource(std::function<TLayoutOptions()> source) { Source() = std::move(source); }

TLayoutOptions CurrentLayoutOptions() { return Source() ? Source()() : TLayoutOptions{}; }

bool LayoutKeysInUse() {
  TLayoutOptions o = CurrentLayoutOptions();
  return o.HasApplication && o.RememberLayout;
}

// Accepts " 1,05 " as 1.05; on failure value keeps what it had.
bool ParseLayoutFloat(const std::string& text, double& value) {
  std::string t = text;
  while (!t.empty() && t.front() == ' ') t.erase(t.begin());
  while (!t.empty() && t.back() == ' ') t.pop_back();
  for (char& c : t)
    if (c == ',') c = '.';
  if (t.empty()) return false;
  const char* first = t.data();
  // std::from_chars does not accept a leading plus sign.
  if (*first == '+') ++first;
  double v = 0;
  auto [end, ec] = std::from_chars(first, t.data() + t.size(), v);
  // The end test refuses trailing text such as "1.5x", and the finite test refuses "inf" and
  // "nan", which from_chars accepts.
  if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v)) return false;
  value = v;
  return true;
}

std::string LayoutFloatText(double value) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return ec == std::errc() ? std::string(buf, end) : std::string("1");
}

double ReadLayoutZoom(const std::string& section, const std::string& key, double def, double lo, double hi) {
  double v = 0;
  if (!ParseLayoutFloat(ReadGlobalString(section, key, LayoutFloatText(def)), v)) return def;
  // Only the stored value is tested; def is returned as given, even outside lo..hi.
  if (v < lo || v > hi) return def;
  return v;
}

void WriteLayoutZoom(const std::string& section, const std::string& key, double value) {
  WriteGlobalString(section, key, LayoutFloatText(value));
}

int32_t ReadLayoutInt(const std::string& section, const std::string& key, int32_t def, int32_t lo, int32_t hi) {
  int32_t v = ReadGlobalInt(section, key, def);
  return v < lo || v > hi ? def : v;
}

void WriteLayoutInt(const std::string& section, const std::string& key, int32_t value) {
  WriteGlobalInt(section, key, value);
}

TStoredWindowState CheckedWindowState(int32_t stored) {
  // Tested before the cast, so a stored 7 becomes wsNormal instead of an enum value without a
  // name.
  return stored >= wsNormal && stored <= wsFullScreen ? static_cast<TStoredWindowState>(stored) : wsNormal;
}
