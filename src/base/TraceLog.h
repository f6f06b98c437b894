#pragma once
// The trace log "Zarvo Log.txt" in the program folder, written only while the
// option DEBUG/DEBUGLOG is on. Lines logged before the option is known (the
// start-up units run before the settings are read) are held and written when
// it turns out to be on. The file is rewritten whole on every line and the
// list trimmed to 1000 lines after each write, so the file holds at most 1001.

#include <string>
#include <vector>

constexpr const char* kTraceLogFileName = "Zarvo Log.txt";
constexpr int kMaxTraceLogLines = 1000;

void TraceLog(const std::string& text);
// Decides whether the log is on; false drops the held lines.
void SetTraceLogEnabled(bool on);
bool TraceLogEnabled();
// Back to "not known yet" with no lines (shut-down, tests).
void ResetTraceLog();
std::vector<std::string> TraceLogLines();
std::string TraceLogFileName();
