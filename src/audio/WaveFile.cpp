#include "audio/WaveFile.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {
TWaveFileFolders g_folders;
TWaveEditOptions g_options;
}  // namespace

void SetWaveFileFolders(const TWaveFileFolders& folders) { g_folders = folders; }

const TWaveFileFolders& WaveFileFolders() {
  if (g_folders.TempFolder.empty()) {
    std::string root = (fs::temp_directory_path() / "zarvo-wave").string() + "/";
    g_folders.WorkFolder = root;
    g_folders.TempFolder = root + "temp/";
    g_folders.ClipboardFile = root + "clipbfile.wav";
  }
  std::error_code ec;
  fs::create_directories(g_folders.TempFolder, ec);
  return g_folders;
}

TWaveEditOptions& WaveEditOptions() { return g_options; }

std::recursive_mutex& WaveMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

std::function<bool(TWaveExportRequest&, bool)> TWaveFileObject::ExportDialog;

TWaveFileObject::TWaveFileObject() {}

TWaveFileObject::~TWaveFileObject() {}

void TWaveFileObject::NotifyObservers(uint32_t message) {
  for (auto* o : Observers) o->WaveMessage(message, 11, 12);
}

void TWaveFileObject::BeginUpdate() {
  ++UpdateCount;
  ++NotifyHoldCount;
}

void TWaveFileObject::EndUpdate(bool keepPeaks) {
  --UpdateCount;
  if (--NotifyHoldCount > 0) return;
  if (Destroying) return;
  if (keepPeaks) PeaksDirty = false;
  if (OnUpdatePeaks) OnUpdatePeaks(*this);
  ++RefreshPosts;
  NotifyWaveData();
}

void TWaveFileObject::SetPeaksDirty() {
  PeaksDirty = true;
  if (NotifyHoldCount == 0 && OnUpdatePeaks && !Destroying) OnUpdatePeaks(*this);
}

void TWaveFileObject::BeginFileAccess() {
  WaveMutex().lock();
  ++FileAccessCount;
}

void TWaveFileObject::EndFileAccess() {
  --FileAccessCount;
  WaveMutex().unlock();
}

void TWaveFileObject::NotifyWaveData() { NotifyObservers(WM_WAVE_DATA); }

void TWaveFileObject::OrderSelection() {
  if (SelEnd < SelStart) std::swap(SelStart, SelEnd);
}

void TWaveFileObject::SelectionChanged() {
  OrderSelection();
  NotifyObservers(WM_WAVE_SELECTION);
}

void TWaveFileObject::SetDrawStyle(int32_t value) {
  if (value == DrawStyle) return;
  DrawStyle = value;
  NotifyWaveData();
}

void TWaveFileObject::SetWaveWidth(uint8_t value) {
  if (value == WaveWidth) return;
  WaveWidth = value;
  NotifyWaveData();
}
