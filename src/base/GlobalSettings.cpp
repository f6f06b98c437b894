#include "base/GlobalSettings.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <pthread.h>
#include <thread>
#include <unistd.h>

#include "base/IniFile.h"
#include "base/SafeFileWrite.h"
#include "base/UiServices.h"

namespace {

bool g_batch = false;

std::unique_ptr<TIniFile> g_ini;
std::recursive_mutex g_iniLock;

std::string Cut(const std::string& s) {
  if (s.size() <= 255) return s;
  size_t n = 255;
  // Do not split a UTF-8 sequence.
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return s.substr(0, n);
}

// The file's texts are numbered as they are taken; a text older than the
// one on disk is never written over it.
std::mutex g_fileLock;
uint64_t g_taken = 0;    // under g_iniLock
uint64_t g_written = 0;  // under g_fileLock
// The last write behind failed: the next write at once (or the close) writes the file.
std::atomic<bool> g_behindFailed{false};

bool WriteTaken(const std::string& path, const std::string& text, uint64_t number) {
  std::lock_guard<std::mutex> f(g_fileLock);
  if (number <= g_written) return true;
  if (!TryWriteFileSafely(path, text)) return false;
  g_written = number;
  return true;
}

// One thread writes the texts handed to it, the newest only.
class TBehindWriter {
 public:
  TBehindWriter() { pthread_atfork(&BeforeFork, &AfterForkInParent, &AfterForkInChild); }
  ~TBehindWriter() {
    {
      std::lock_guard<std::mutex> g(M_);
      Quit_ = true;
    }
    Cv_.notify_all();
    if (T_.joinable()) T_.join();
  }
  void Post(std::string path, std::string text, uint64_t number) {
    if (Forked_) {
      // A forked child starts no threads (its parent's may hold anything): it writes at once.
      g_behindFailed = !WriteTaken(path, text, number);
      return;
    }
    {
      std::lock_guard<std::mutex> g(M_);
      Path_ = std::move(path);
      Text_ = std::move(text);
      Number_ = number;
      Pending_ = true;
      if (!T_.joinable()) T_ = std::thread([this] { Run(); });
    }
    Cv_.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> g(M_);
    Cv_.wait(g, [this] { return !Pending_ && !Busy_; });
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> g(M_);
    for (;;) {
      Cv_.wait(g, [this] { return Pending_ || Quit_; });
      if (!Pending_) return;
      const std::string path = std::move(Path_), text = std::move(Text_);
      const uint64_t number = Number_;
      Pending_ = false;
      Busy_ = true;
      g.unlock();
      // Each text is the whole file: one that reached the disk leaves nothing to write again.
      g_behindFailed = !WriteTaken(path, text, number);
      g.lock();
      Busy_ = false;
      Cv_.notify_all();
    }
  }
  // A fork finds the file and the writer at rest. Only the forking thread
  // lives on in the child: the writer thread is gone there, so its handles
  // are made anew (not destroyed), what it was to write is the parent's, and
  // the child writes at once.
  static void BeforeFork();
  static void AfterForkInParent();
  static void AfterForkInChild();

  std::mutex M_;
  std::condition_variable Cv_;
  std::thread T_;
  std::string Path_, Text_;
  uint64_t Number_ = 0;
  bool Pending_ = false, Busy_ = false, Quit_ = false, Forked_ = false;
};

TBehindWriter& BehindWriter() {
  static TBehindWriter writer;
  return writer;
}

void TBehindWriter::BeforeFork() {
  g_fileLock.lock();
  BehindWriter().M_.lock();
}

void TBehindWriter::AfterForkInParent() {
  BehindWriter().M_.unlock();
  g_fileLock.unlock();
}

void TBehindWriter::AfterForkInChild() {
  TBehindWriter& w = BehindWriter();
  new (&w.T_) std::thread();
  new (&w.Cv_) std::condition_variable();
  new (&w.M_) std::mutex();
  new (&g_fileLock) std::mutex();
  w.Pending_ = w.Busy_ = false;
  w.Forked_ = true;
}

// Under g_iniLock: the open file's changes to disk at once, reported on failure.
void SaveOpenFile() {
  if (!g_ini || IsBatchRun()) return;
  const bool behindFailed = g_behindFailed.exchange(false);
  if (!g_ini->Modified() && !behindFailed) return;
  std::lock_guard<std::mutex> f(g_fileLock);
  const uint64_t number = ++g_taken;
  if (g_ini->UpdateFile()) g_written = number;
}

bool WriteSettingsText(const std::string& path, const std::string& data) {
  // A batch run leaves the settings to the program: nothing is written, nothing failed.
  if (IsBatchRun()) return true;
  std::string error;
  if (TryWriteFileSafely(path, data, &error)) return true;
  ReportSettingsWriteError(error);
  return false;
}

}  // namespace

void ReportSettingsWriteError(const std::string& error) {
  if (!IsBatchRun()) ShowErrorMessage("Settings not saved: " + error);
}

void SetBatchRun(bool batch) { g_batch = batch; }
bool IsBatchRun() { return g_batch; }

void OpenGlobalIni(const std::string& path) {
  std::lock_guard<std::recursive_mutex> g(g_iniLock);
  CloseGlobalIni();
  g_ini = std::make_unique<TIniFile>(path);
}

void CloseGlobalIni() {
  std::lock_guard<std::recursive_mutex> g(g_iniLock);
  if (!g_ini) return;
  BehindWriter().Wait();
  SaveOpenFile();
  g_ini.reset();
}

void SaveGlobalIni() {
  std::lock_guard<std::recursive_mutex> g(g_iniLock);
  SaveOpenFile();
}

void WaitForGlobalIniWrites() { BehindWriter().Wait(); }

bool GlobalIniIsOpen() {
  std::lock_guard<std::recursive_mutex> g(g_iniLock);
  return g_ini != nullptr;
}

TIniFile* GlobalIni() { return g_ini.get(); }

int GlobalIniBadLineCount() {
  std::lock_guard<std::recursive_mutex> g(g_iniLock);
  return g_ini ? g_ini->BadLineCount() : 0;
}

std::string ReadGlobalString(const std::string& section, const std::string& key, const std::string& def) {
  std::lock_guard<std::recursive_mutex> g(g_iniLock);
  if (!g_ini) return Cut(def);
  return g_ini->ReadString(Cut(section), Cut(key), Cut(def));
}

bool ReadGlobalBool(const std::string& section, const std::string& key, bool def) {
  std::lock_guard<std::recursive_mutex> g(g_iniLock);
  if (!g_ini) return def;
  return g_ini->ReadBool(Cut(section), Cut(key), def);
}

int ReadGlobalInt(const std::string& section, const std::string& key, int def) {
  std::lock_guard<std::recursive_mutex> g(g_iniLock);
  if (!g_ini) return def;
  return g_ini->ReadInteger(Cut(section), Cut(key), def);
}

void WriteGlobalString(const std::string& section, const std::string& key, const std::string& value) {
  std::lock_guard<std::recursive_mutex> g(g_iniLock);
  if (!g_ini) return;
  g_ini->WriteString(Cut(section), Cut(key), Cut(value));
  // A batch run keeps the value for itself only.
  SaveOpenFile();
}

void WriteGlobalStringBehind(const std::string& section, const std::string& key, const std::string& value) {
  std::lock_guard<std::recursive_mutex> g(g_iniLock);
  if (!g_ini) return;
  g_ini->WriteString(Cut(section), Cut(key), Cut(value));
  // Never replace a file that could not be read with what little is known.
  if (!g_ini->Modified() || IsBatchRun() || g_ini->ReadFailed()) return;
  BehindWriter().Post(g_ini->FileName(), g_ini->SaveToText(), ++g_taken);
  g_ini->MarkHandedOver();
}

void WriteGlobalIntBehind(const std::string& section, const std::string& key, int value) {
  WriteGlobalStringBehind(section, key, std::to_string(value));
}

void WriteGlobalBool(const std::string& section, const std::string& key, bool value) {
  WriteGlobalString(section, key, value ? "1" : "0");
}

void WriteGlobalInt(const std::string& section, const std::string& key, int value) {
  WriteGlobalString(section, key, std::to_string(value));
}

int ReadIniFileInt(const std::string& path, const std::string& section, const std::string& key, int def) {
  TIniFile f(path);
  return f.ReadInteger(section, key, def);
}

void WriteIniFileInt(const std::string& path, const std::string& section, const std::string& key, int value) {
  if (IsBatchRun()) return;
  TIniFile f(path);
  f.WriteInteger(section, key, value);
  f.UpdateFile();
}

bool ReadSettingsRecordFile(const std::string& path, const std::string& signature, std::string& body) {
  if (::access(path.c_str(), F_OK) != 0) return false;
  std::string data;
  if (!ReadWholeFile(path, data)) return false;
  // A file of another kind may belong to someone else: leave it, the caller keeps its defaults.
  if (data.size() < signature.size() || data.compare(0, signature.size(), signature) != 0) return false;
  body = data.substr(signature.size());
  return true;
}

bool WriteSettingsRecordFile(const std::string& path, const std::string& signature, const std::string& body) {
  return WriteSettingsText(path, signature + body);
}

bool LoadTextList(const std::string& path, std::vector<std::string>& lines) {
  std::string data;
  if (!ReadWholeFile(path, data)) return false;
  lines.clear();
  size_t pos = 0;
  while (pos < data.size()) {
    size_t nl = data.find('\n', pos);
    std::string line = data.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    pos = nl == std::string::npos ? data.size() : nl + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return true;
}

bool SaveTextList(const std::string& path, const std::vector<std::string>& lines) {
  std::string data;
  for (const auto& l : lines) data += l + "\n";
  return WriteSettingsText(path, data);
}
