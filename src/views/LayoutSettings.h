#pragma once
// Window layouts (zoom factors, pane heights, window states) kept in the global
// settings file. They are read and written only while the application exists
// and its "Remember Layout" option is on; the application installs the answer.
// A stored value that is not a number or lies outside its range keeps the
// caller's default.

#include <cstdint>
#include <functional>
#include <string>

struct TLayoutOptions {
  bool HasApplication = false;  // the application object exists
  bool RememberLayout = false;  // its "Remember Layout" option
};

// The application installs its answer at start-up; none: no application.
void SetLayoutOptionsSource(std::function<TLayoutOptions()> source);
TLayoutOptions CurrentLayoutOptions();
// True when layouts are read and written now.
bool LayoutKeysInUse();

// Parses a stored float text ("1.05", also with a decimal comma); false for anything else.
bool ParseLayoutFloat(const std::string& text, double& value);
// The text a zoom is stored as (shortest text that reads back the same value).
std::string LayoutFloatText(double value);

// Reads a zoom; missing, unreadable or texts outside lo..hi give def.
double ReadLayoutZoom(const std::string& section, const std::string& key, double def, double lo, double hi);
void WriteLayoutZoom(const std::string& section, const std::string& key, double value);
// Reads an integer kept within lo..hi; anything outside gives def.
int32_t ReadLayoutInt(const std::string& section, const std::string& key, int32_t def, int32_t lo, int32_t hi);
void WriteLayoutInt(const std::string& section, const std::string& key, int32_t value);

// Window states as stored: 0 normal, 1 minimised, 2 maximised, 3 full screen.
enum TStoredWindowState : int32_t { wsNormal = 0, wsMinimized = 1, wsMaximized = 2, wsFullScreen = 3 };
// A stored state outside 0..3 is taken as normal.
TStoredWindowState CheckedWindowState(int32_t stored);
