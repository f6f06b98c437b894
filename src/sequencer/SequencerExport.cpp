// The audio export commands of TSequencer: the export dialog (its values come
// through the UI services), the menu command and the one-step MP3 export of
// the time selection.

#include <algorithm>
#include <charconv>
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

std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

bool FromHex(const std::string& text, std::vector<uint8_t>& bytes) {
  if (text.size() % 2 != 0) return false;
  bytes.clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    uint8_t v = 0;
    auto [end, ec] = std::from_chars(text.data() + i, text.data() + i + 2, v, 16);
    if (ec != std::errc() || end != text.data() + i + 2) return false;
    bytes.push_back(v);
  }
  return true;
}

// The field readers: an absent field keeps the value; a present one must read whole.
class TFieldReader {
 public:
  TFieldReader(const TDialogFields& fields, std::string& error) : Fields_(fields), Error_(error) {}
  bool Ok() const { return Ok_; }
  const std::string* Find(const char* name) const {
    auto it = Fields_.find(name);
    return it == Fields_.end() ? nullptr : &it->second;
  }
  void Fail(const char* name, const std::string& value) {
    if (Ok_) Error_ = "The export setting " + std::string(name) + " has the value \"" + value + "\", which is not valid";
    Ok_ = false;
  }
  void Int(const char* name, int32_t& v) {
    const std::string* t = Find(name);
    if (!t) return;
    int32_t r = 0;
    auto [end, ec] = std::from_chars(t->data(), t->data() + t->size(), r);
    if (ec != std::errc() || end != t->data() + t->size() || t->empty()) return Fail(name, *t);
    v = r;
  }
  void Flag(const char* name, bool& v) {
    const std::string* t = Find(name);
    if (!t) return;
    if (*t == "0") v = false;
    else if (*t == "1") v = true;
    else Fail(name, *t);
  }
  void Single(const char* name, float& v) {
    const std::string* t = Find(name);
    if (!t) return;
    float r = 0;
    auto [end, ec] = std::from_chars(t->data(), t->data() + t->size(), r);
    if (ec != std::errc() || end != t->data() + t->size() || t->empty() || !(r >= 0.0f && r <= 1.0f))
      return Fail(name, *t);
    v = r;
  }

 private:
  const TDialogFields& Fields_;
  std::string& Error_;
  bool Ok_ = true;
};

std::string Flag(bool v) { return v ? "1" : "0"; }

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

TDialogFields ExportSettingsToFields(const TExportSettings& s) {
  TDialogFields f;
  f["FileName"] = s.FileName;
  f["Format"] = Hex(s.Format ? s.Format->Bytes() : TAudioFormat().Bytes());
  f["StartTick"] = std::to_string(s.StartTick);
  f["EndTick"] = std::to_string(s.EndTick);
  f["SkipSilence"] = Flag(s.SkipSilence);
  f["PrePlay"] = Flag(s.PrePlay);
  f["Normalise"] = Flag(s.Normalise);
  char fraction[32];
  std::snprintf(fraction, sizeof fraction, "%.9g", double(s.PrePlayFraction));
  f["PrePlayFraction"] = fraction;
  f["Tail"] = std::to_string(s.Tail);
  f["TailLimit"] = std::to_string(s.TailLimit);
  f["Import"] = Flag(s.Import);
  f["Edit"] = Flag(s.Edit);
  f["UseAllData"] = Flag(s.UseAllData);
  f["SampleMode"] = Flag(s.SampleMode);
  f["SamplerBank"] = std::to_string(s.SamplerBank);
  f["Transpose"] = std::to_string(s.Transpose);
  f["Spacing"] = std::to_string(s.Spacing);
  f["KeyMin"] = std::to_string(s.KeyMin);
  f["KeyMax"] = std::to_string(s.KeyMax);
  f["DeleteAfterImport"] = Flag(s.DeleteAfterImport);
  f["Threads"] = std::to_string(s.Threads);
  std::string comments;
  for (const auto& c : s.Comments) comments += (comments.empty() ? "" : "\n") + c;
  f["Comments"] = comments;
  return f;
}

bool ExportSettingsFromFields(const TDialogFields& fields, TExportSettings& settings, std::string& error) {
  TExportSettings s = settings;
  TFieldReader r(fields, error);
  if (const std::string* t = r.Find("FileName")) s.FileName = *t;
  if (const std::string* t = r.Find("Format")) {
    std::vector<uint8_t> bytes;
    if (!FromHex(*t, bytes) || bytes.size() != TAudioFormat::kFileSize) {
      r.Fail("Format", t->size() > 40 ? t->substr(0, 40) + "..." : *t);
    } else {
      auto format = std::make_shared<TAudioFormat>();
      format->SetBytes(bytes);
      s.Format = format;
    }
  }
  r.Int("StartTick", s.StartTick);
  r.Int("EndTick", s.EndTick);
  r.Flag("SkipSilence", s.SkipSilence);
  r.Flag("PrePlay", s.PrePlay);
  r.Flag("Normalise", s.Normalise);
  r.Single("PrePlayFraction", s.PrePlayFraction);
  r.Int("Tail", s.Tail);
  r.Int("TailLimit", s.TailLimit);
  r.Flag("Import", s.Import);
  r.Flag("Edit", s.Edit);
  r.Flag("UseAllData", s.UseAllData);
  r.Flag("SampleMode", s.SampleMode);
  r.Int("SamplerBank", s.SamplerBank);
  r.Int("Transpose", s.Transpose);
  r.Int("Spacing", s.Spacing);
  r.Int("KeyMin", s.KeyMin);
  r.Int("KeyMax", s.KeyMax);
  r.Flag("DeleteAfterImport", s.DeleteAfterImport);
  r.Int("Threads", s.Threads);
  if (s.Threads < 0 || s.Threads > TWorkerPool::kMaxThreads)
    r.Fail("Threads", std::to_string(s.Threads));
  if (const std::string* t = r.Find("Comments")) {
    s.Comments.clear();
    size_t at = 0;
    while (!t->empty() && at <= t->size()) {
      const size_t nl = t->find('\n', at);
      s.Comments.push_back(t->substr(at, nl == std::string::npos ? std::string::npos : nl - at));
      if (nl == std::string::npos) break;
      at = nl + 1;
    }
  }
  if (!r.Ok()) return false;
  s.KeyMin = std::max(0, s.KeyMin);
  s.KeyMax = std::max(s.KeyMin, s.KeyMax);
  s.Spacing = std::clamp(s.Spacing, 1, 24);
  s.Tail = std::max(0, s.Tail);
  s.TailLimit = std::max(0, s.TailLimit);
  s.SamplerBank = std::max(0, s.SamplerBank);
  settings = std::move(s);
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
  TDialogFields fields = ExportSettingsToFields(settings);
  fields[kExportTpqnField] = std::to_string(TPQN);
  fields[kExportSongEndField] = std::to_string(TrackMaster ? TrackMaster->SongEndTick() : 0);
  // The dialog shows this song's positions.
  struct TCurrent {
    TSequencer* Previous = CurrentSequencer;
    ~TCurrent() { CurrentSequencer = Previous; }
  } current;
  CurrentSequencer = this;
  if (!Ui().ExecuteDialog(kExportDialogName, fields)) return false;
  std::string error;
  if (!ExportSettingsFromFields(fields, settings, error)) {
    ShowErrorMessage(error);
    return false;
  }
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
