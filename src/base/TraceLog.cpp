/*
 * Keeps the trace lines in memory and rewrites the log file from them while logging is on. One
 * mutex guards the state and the lines, and the public functions that use either take it. The
 * state starts as Unknown, when lines are only collected, until SetTraceLogEnabled decides.
 */
#include "base/TraceLog.h"

#include <deque>
#include <mutex>

#include "base/IniFile.h"
#include "base/SafeFileWrite.h"
#include "base/DataFolderTree.h"

namespace {

enum class TState { Unknown, On, Off };

std::mutex g_lock;
TState g_state = TState::Unknown;
std::deque<std::string> g_lines;

// Runs with g_lock held, so nothing called from here may log: the mutex isn't recursive. The
// result of the write is ignored.
void WriteFile() {
  std::string file = TraceLogFileName();
  if (file.empty()) return;
  std::string data;
  for (const auto& l : g_lines) data += l + "\n";
  TryWriteFileSafely(file, data, nullptr, TSafeWriteOptions{.Durable = false});
}

void Trim() {
  while (static_cast<int>(g_lines.size()) > kMaxTraceLogLines) g_lines.pop_front();
}

}  // namespace

std::string TraceLogFileName() {
  const std::string& folder = DataFolders().ProgramFolder;
  return folder.empty() ? "" : folder + kTraceLogFileName;
}

void TraceLog(const std::string& text) {
  std::lock_guard<std::mutex> g(g_lock);
  if (g_state == TState::Off) return;
  g_lines.push_back(text.substr(0, 255));
  if (g_state == TState::On) WriteFile();
  Trim();
}

void SetTraceLogEnabled(bool on) {
  std::lock_guard<std::mutex> g(g_lock);
  TState next = on ? TState::On : TState::Off;
  // Repeating the current state neither rewrites the file nor drops lines.
  if (next == g_state) return;
  bool wasUnknown = g_state == TState::Unknown;
  g_state = next;
  if (!on) {
    g_lines.clear();
  } else if (wasUnknown && !g_lines.empty()) {
    WriteFile();
  }
}

bool TraceLogEnabled() {
  std::lock_guard<std::mutex> g(g_lock);
  return g_state == TState::On;
}

void ResetTraceLog() {
  std::lock_guard<std::mutex> g(g_lock);
  g_state = TState::Unknown;
  g_lines.clear();
}

std::vector<std::string> TraceLogLines() {
  std::lock_guard<std::mutex> g(g_lock);
  return {g_lines.begin(), g_lines.end()};
}
