/*
 * Keeps an export file name in step with the chosen format, stores the dialog's choices between
 * runs and copies them into the request an encoder reads. Choices and tags go to the global
 * settings, in two separate sections, while the export format has a file of its own in the system
 * folder. Tags are first loaded from the settings, may then be overridden from an Ogg source, and
 * end up as KEY=value comments.
 */
#include "audio/SaveAudioFileModel.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "audio/CodecLibraries.h"
#include "audio/ExportFormat.h"
#include "audio/WaveFile.h"
#include "base/DataFolderTree.h"
#include "base/GlobalSettings.h"
#include "base/UiServices.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSection = "SAVEAUDIOFILEDLG";
constexpr const char* kTagsSection = "AUDIOTAGS";

std::string Trimmed(const std::string& s) {
  // Only spaces and tabs count as blank. Text made of nothing else comes back empty, which is how
  // a blank file name is recognised.
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

std::string Lower(std::string s) {
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which bytes above 127 can be where char is signed.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The extension with its dot, as the name ends; empty without one.
std::string ExtensionOf(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  const size_t slash = name.find_last_of('/');
  // A dot before the last slash belongs to a folder: "my.songs/take" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return name.substr(dot);
}

// At most max bytes, never ending inside a UTF-8 character.
std::string CutUtf8(const std::string& s, size_t max) {
  if (s.size() <= max) return s;
  // s[n] is the first byte dropped. While it is a continuation byte the cut would split a
  // character, so n moves back to the lead byte. With max 125 and a two-byte character at 124 and
  // 125, n becomes 124 and the whole character goes.
  size_t n = max;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return s.substr(0, n);
}

}  // namespace

std::string ExportFileNameFor(const std::string& name, const std::string& extension) {
  const std::string old = ExtensionOf(name);
  const std::string want = Lower(Trimmed(extension));
  // A name that differs only in case is kept as typed: "Take.WAV" stays for ".wav", while
  // "take.mp3" becomes "take.wav". Whatever follows the last dot counts as extension, so "my.take"
  // turns into "my.wav".
  if (Lower(Trimmed(old)) == want) return name;
  return name.substr(0, name.size() - old.size()) + want;
}

bool ValidateExportFileName(const std::string& name) {
  if (Trimmed(name).empty()) {
    ShowErrorMessage("Must have a filename ...");
    return false;
  }
  // With an error code exists() does not throw; a path that cannot be examined counts as absent
  // and no question is asked.
  std::error_code ec;
  if (std::filesystem::exists(name, ec) &&
      !ConfirmYesNo("That file already exists , do you want to overwrite it ?"))
    return false;
  return true;
}

void TSaveAudioFileChoices::Load() {
  // A stored value outside 0 to 1 is pulled to the nearer end, so ExportWhat always names one of
  // the two choices after loading.
  ExportWhat = std::clamp(ReadGlobalInt(kSection, "EXPORTWHAT", 0), 0, 1);
  Normalize = ReadGlobalBool(kSection, "NORMALIZE", true);
  ForceAllData = ReadGlobalBool(kSection, "FORCEALLDATA", true);
}

void TSaveAudioFileChoices::Save() const {
  WriteGlobalInt(kSection, "EXPORTWHAT", ExportWhat);
  WriteGlobalBool(kSection, "NORMALIZE", Normalize);
  WriteGlobalBool(kSection, "FORCEALLDATA", ForceAllData);
}

std::string SaveAudioFileFormatPath() {
  const std::string& system = DataFolders().SystemFolder;
  return system.empty() ? std::string() : system + kSaveAudioFileFormatFile;
}

void LoadRememberedExportFormat(TAudioFormat& format) {
  const std::string path = SaveAudioFileFormatPath();
  std::error_code ec;
  if (path.empty() || !std::filesystem::exists(path, ec)) return;
  // Reading goes into a copy, so a load that fails halfway cannot leave the caller's format partly
  // overwritten.
  TAudioFormat read = format;
  if (read.LoadFromFile(path)) format = read;
}

void SaveRememberedExportFormat(const TAudioFormat& format) {
  const std::string path = SaveAudioFileFormatPath();
  if (!path.empty()) format.SaveToFile(path);
}

void FillExportRequest(const TAudioFormat& format, const std::string& fileName, const TSaveAudioFileChoices& choices,
                       TWaveExportRequest& r) {
  r.FileName = fileName;
  r.Kind = format.Kind();
  r.PcmFormat = format.PCMFormat;
  // Channel count and rate for libsndfile come from the general wave format, not from the
  // SndFileInfo record that supplies the format number.
  const TWaveFormatEx wf = format.GetWaveFormat();
  r.SndFileFormat = RecordInt32(format.SndFileInfo, 16);
  r.SndFileChannels = wf.Channels;
  r.SndFileRate = static_cast<int32_t>(wf.SamplesPerSec);
  r.AcmFormat = format.ACMFormat;
  r.LameConfig = format.LameConfig;
  r.VorbisConfig = format.VorbisConfig;
  r.Normalize = choices.Normalize;
  r.ForceAllData = choices.ForceAllData;
}

void FormatFromRequest(const TWaveExportRequest& r, TAudioFormat& format) {
  format.SetKind(akPcm);
  // Zero channels marks a request without a PCM format; the format then keeps the PCM settings it
  // already had.
  if (r.PcmFormat.Channels != 0) format.PCMFormat = r.PcmFormat;
}

void TVorbisTags::Load(const std::string& date) {
  Title.clear();
  Artist = ReadGlobalString(kTagsSection, "ARTIST", "");
  Album = ReadGlobalString(kTagsSection, "ALBUM", "");
  Comment = ReadGlobalString(kTagsSection, "COMMENT", "");
  Genre = ReadGlobalString(kTagsSection, "GENRE", "");
  EncodedBy = ReadGlobalString(kTagsSection, "ENCODEDBY", "Encoder DLL : " + VorbisVersionText());
  Date = date;
}

void TVorbisTags::Save() const {
  WriteGlobalString(kTagsSection, "ARTIST", Artist);
  WriteGlobalString(kTagsSection, "ALBUM", Album);
  WriteGlobalString(kTagsSection, "COMMENT", Comment);
  WriteGlobalString(kTagsSection, "GENRE", Genre);
  WriteGlobalString(kTagsSection, "ENCODEDBY", EncodedBy);
}

std::vector<std::string> TVorbisTags::Comments() const {
  std::vector<std::string> out;
  // Pointers pair each key with its member, and their order here is the order of the comments. The
  // length limit applies to the value alone, without the key and "=".
  const std::pair<const char*, const std::string*> fields[] = {
      {"TITLE", &Title},     {"ARTIST", &Artist}, {"ALBUM", &Album},           {"COMMENT", &Comment},
      {"GENRE", &Genre},     {"ENCODED-BY", &EncodedBy}, {"DATE", &Date}};
  for (const auto& [key, value] : fields)
    if (!value->empty()) out.push_back(std::string(key) + "=" + CutUtf8(*value, kMaxLength));
  return out;
}

void TVorbisTags::TakeSourceTags(const std::string& sourceFile) {
  if (sourceFile.empty() || Lower(fs::path(sourceFile).extension().string()) != ".ogg" || !VorbisLoaded()) return;
  TVorbisDecoder* decoder = nullptr;
  TVorbisInfo info;
  if (vbDecOpen(decoder, info, sourceFile.c_str()) != 0) return;
  // The decoder is needed only for opening: info holds its own strings, so they stay valid after
  // the close.
  vbDecClose(decoder);
  const std::pair<std::string*, const std::string*> fields[] = {
      {&Title, &info.Title}, {&Artist, &info.Artist}, {&Album, &info.Album}, {&Genre, &info.Genre}};
  for (const auto& [mine, source] : fields)
    if (!source->empty()) *mine = CutUtf8(*source, kMaxLength);
}
