// The audio pool as the new clip dialog sees it (apart from the sequencer's
// header, whose window messages clash with the wave object's).
#include <filesystem>
#include <string>

#include "audio/WaveFile.h"
#include "dialogs/gui/NewClipDlg.h"
#include "song/SongAudioPool.h"

namespace {

std::string NewClipWavesTrimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

}  // namespace

std::vector<TNewClipWave> NewClipWaveList(const TSongAudioPool* pool) {
  std::vector<TNewClipWave> out;
  for (int i = 0; pool && i < pool->Count(); ++i) {
    const TSongAudioFile* w = pool->GetWave(i);
    if (!w) continue;
    std::string name = NewClipWavesTrimmed(std::filesystem::path(w->FileName).filename().string());
    out.push_back({w->Id, name.empty() ? "Untitled" : name});
  }
  return out;
}

bool PoolWaveUnsaved(TSongAudioPool* pool, int32_t id) {
  TSongAudioFile* file = pool && id >= 0 ? pool->WaveByID(id) : nullptr;
  return file && file->Wave && file->Wave->Modified;
}
