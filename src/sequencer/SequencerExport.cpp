// The audio export commands of TSequencer: the export dialog (its values come
// through the UI services), the menu command and the one-step MP3 export of
// the time selection.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "arrangement/TrackMaster.h"
#include "audio/CodecLibraries.h"
#include "base/GlobalSettings.h"
#include "base/UiServices.h"
#include "base/WorkerPool.h"
#include "sequencer/AudioExport.h"
#include "sequencer/ExportAudioDialogModel.h"
#include "sequencer/Sequencer.h"

namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The folder of the last export through the dialog, kept across runs: the
// next export is proposed there, not beside a song that may sit in a folder
// the user cannot write (a MIDI file opened from a read-only place).
constexpr const char* kLastExportSection = "EXPORTAUDIO";
constexpr const char* kLastExportKey = "LASTFOLDER";

std::string LastExportFolder() {
  const std::string folder = ReadGlobalString(kLastExportSection, kLastExportKey, "");
  std::error_code ec;
  return !folder.empty() && std::filesystem::is_directory(folder, ec) ? folder : std::string();
}

}  // namespace

bool CheckExportSettings(TExportSettings& settings, std::string& error) {
  auto fail = [&error](const char* name, const std::string& value) {
    error = "The export setting " + std::string(name) + " has the value \"" + value + "\", which is not valid";
    return false;
  };
  if (!(settings.PrePlayFraction >= 0.0f && settings.PrePlayFraction <= 1.0f)) {
    char fraction[32];
    std::snprintf(fraction, sizeof fraction, "%.9g", double(settings.PrePlayFraction));
    return fail("PrePlayFraction", fraction);
  }
  if (settings.Threads < 0 || settings.Threads > TWorkerPool::kMaxThreads)
    return fail("Threads", std::to_string(settings.Threads));
  settings.KeyMin = std::max(0, settings.KeyMin);
  settings.KeyMax = std::max(settings.KeyMin, settings.KeyMax);
  settings.Spacing = std::clamp(settings.Spacing, 1, 24);
  settings.Tail = std::max(0, settings.Tail);
  settings.TailLimit = std::max(0, settings.TailLimit);
  settings.SamplerBank = std::max(0, settings.SamplerBank);
  return true;
}

bool TSequencer::ExportAudio(const TExportSettings& settings) { return ExportSequencerAudio(*this, settings); }

bool TSequencer::ExportAudioDialog(const std::string& path) {
  // The format last chosen, so that the proposed name has its extension.
  auto format = std::make_shared<TAudioFormat>();
  if (const std::string stored = ExportFormatFile(); !stored.empty()) format->LoadFromFile(stored);
  TExportSettings settings;
  settings.FileName = ProjectExportFileName(path.empty() ? LastExportFolder() : FolderOf(path), FileName, *format);
  settings.Format = format;
  settings.StartTick = TrackMaster ? TrackMaster->GetSelectionStart() : 0;
  settings.EndTick = TrackMaster ? TrackMaster->GetSelectionEnd() : 0;
  TExportAudioFields fields{settings, TPQN, TrackMaster ? TrackMaster->SongEndTick() : 0};
  // The dialog shows this song's positions.
  struct TCurrent {
    TSequencer* Previous = CurrentSequencer;
    ~TCurrent() { CurrentSequencer = Previous; }
  } current;
  CurrentSequencer = this;
  if (!Ui().Ask(fields)) return false;
  std::string error;
  if (!CheckExportSettings(fields.Settings, error)) {
    ShowErrorMessage(error);
    return false;
  }
  settings = std::move(fields.Settings);
  if (!ExportAudio(settings)) return false;
  if (const std::string folder = FolderOf(settings.FileName); !folder.empty())
    WriteGlobalString(kLastExportSection, kLastExportKey, folder);
  return true;
}

bool TSequencer::ExportAudioCommand() {
  if (IsPlaying()) {
    ShowInfoMessage("Cannot export Audio during playback. Stop first.");
    return false;
  }
  return ExportAudioDialog(WavFolder.empty() || WavFolder.back() == '/' ? WavFolder : WavFolder + "/");
}

bool TSequencer::ExportAudioQuick() {
  TExportSettings settings;
  std::string target;
  if (!WavFolder.empty()) {
    std::string folder = WavFolder;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    std::string name = folder.substr(folder.find_last_of('/') == std::string::npos ? 0 : folder.find_last_of('/') + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    target = folder + (folder.back() == '/' ? "" : "/") + name + ".mp3";
  } else {
    // No WAV folder yet: beside the song file, named after it.
    std::string name = FileName.substr(FolderOf(FileName).size());
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    target = FolderOf(FileName) + (name.empty() ? "Untitled" : name) + ".mp3";
  }
  auto format = std::make_shared<TAudioFormat>();
  format->SetKind(akLame);
  if (format->Kind() != akLame) return false;  // the format said why
  settings.FileName = target;
  settings.Format = format;
  settings.Normalise = true;
  settings.StartTick = TrackMaster ? TrackMaster->GetSelectionStart() : 0;
  settings.EndTick = TrackMaster ? TrackMaster->GetSelectionEnd() : 0;
  return ExportAudio(settings);
}
