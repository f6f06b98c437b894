/*
 * Holds the wave editor's settings in one program-wide object, created from the ini file and
 * written back on request. Changes pass through SetValues, which limits the undo depth and copies
 * the editing settings into the mirror structure that other wave code reads. Loading checks
 * numbers that must come from a fixed set or range and falls back to a default.
 * CreateWaveEditorOptions must run before WaveEditorOptions returns anything but null, and
 * FreeWaveEditorOptions ends that again.
 */
#include "audio/WaveEditorOptions.h"

#include <algorithm>
#include <initializer_list>

#include "audio/PeakFile.h"
#include "audio/WaveFile.h"
#include "base/DataFolderTree.h"
#include "base/FileSearch.h"
#include "base/GlobalSettings.h"
#include "base/IniFile.h"
#include "base/SafeFileWrite.h"
#include "base/TraceLog.h"

namespace {

std::unique_ptr<TWaveEditorOptions> g_instance;

constexpr const char* kGraphic = "WAVEGRAPHIC";
constexpr const char* kMain = "Ondrix";
constexpr const char* kPlay = "WAVEPLAY";
constexpr const char* kNewFormat = "NEW_FORMAT";
constexpr const char* kMouse = "MOUSE";

constexpr const char* kWarningFileName = "Do not delete these files while Ondrix IS ACTIVE.Txt";
constexpr const char* kWarningText = "DO NOT DELETE OR EDIT ANYTHING IN THIS DIRECTORY WHILE Ondrix IS ACTIVE";

// One colour set. The kSchemes rows are indexed directly by scheme tag, so their order must follow
// the tag values.
struct TScheme {
  uint32_t Wave, Marker, Major, Minor, Background, Fade, Font;
};
constexpr TScheme kSchemes[] = {
    {WaveRGB(255, 255, 255), WaveRGB(0, 0, 0), WaveRGB(192, 192, 192), WaveRGB(255, 255, 255), WaveRGB(17, 19, 89),
     WaveRGB(47, 37, 231), WaveRGB(255, 255, 255)},
    {WaveRGB(255, 255, 255), WaveRGB(0, 0, 0), WaveRGB(255, 255, 255), WaveRGB(128, 128, 128), WaveRGB(0, 0, 0),
     WaveRGB(0, 128, 0), WaveRGB(255, 255, 255)},
    {WaveRGB(0, 0, 0), WaveRGB(255, 255, 244), WaveRGB(0, 128, 255), WaveRGB(0, 64, 128), WaveRGB(90, 90, 90),
     WaveRGB(180, 180, 180), WaveRGB(255, 255, 255)},
    {WaveRGB(80, 80, 80), WaveRGB(0, 0, 0), WaveRGB(0, 40, 100), WaveRGB(0, 40, 100), WaveRGB(245, 245, 245),
     WaveRGB(255, 255, 255), WaveRGB(0, 0, 0)},
};

// A stored number that indexes a table or sizes a format: a value outside its
// set is logged and replaced by the load default rather than reaching the editor.
int32_t ReadChoice(const TIniFile& ini, const char* section, const char* key, int32_t def,
                   std::initializer_list<int32_t> allowed) {
  // A missing key yields the default, which is itself in the allowed set. OfflineBits=24 is not
  // among 0, 16 and 32, so it is logged and becomes 32.
  const int32_t v = ini.ReadInteger(section, key, def);
  if (std::find(allowed.begin(), allowed.end(), v) != allowed.end()) return v;
  TraceLog(ini.FileName() + ": [" + section + "] " + key + "=" + std::to_string(v) +
           " is not a valid value; the default " + std::to_string(def) + " is used");
  return def;
}

// Both ends of the range are allowed. A sample rate of 1000 is kept, while 999 is logged and
// becomes 44100.
int32_t ReadRange(const TIniFile& ini, const char* section, const char* key, int32_t def, int32_t lo, int32_t hi) {
  const int32_t v = ini.ReadInteger(section, key, def);
  if (v >= lo && v <= hi) return v;
  TraceLog(ini.FileName() + ": [" + section + "] " + key + "=" + std::to_string(v) + " is outside " +
           std::to_string(lo) + ".." + std::to_string(hi) + "; the default " + std::to_string(def) + " is used");
  return def;
}

// Colours are stored as signed numbers, since the ini integers are signed. The cast back in
// ReadColor restores the same 32 bits.
uint32_t ReadColor(const TIniFile& ini, const char* key, uint32_t def) {
  return static_cast<uint32_t>(ini.ReadInteger(kGraphic, key, static_cast<int32_t>(def)));
}

void WriteColor(TIniFile& ini, const char* key, uint32_t value) {
  ini.WriteInteger(kGraphic, key, static_cast<int32_t>(value));
}

}  // namespace

// The defaults reach the mirror already during construction, so a given mirror must be alive by
// then and outlive this object.
TWaveEditorOptions::TWaveEditorOptions(TWaveEditOptions* mirror) : Mirror_(mirror) { SetDefaults(); }

void TWaveEditorOptions::SetValues(const TWaveEditorValues& values) {
  Values_ = values;
  // Holds the limit to 2..50 for all callers, including loading and the undo limit prompt: 0
  // becomes 2 and 60 becomes 50.
  Values_.AudioUndoLimit = std::clamp(values.AudioUndoLimit, 2, 50);
  Publish();
}

void TWaveEditorOptions::SetAudioUndoLimit(int32_t limit) {
  TWaveEditorValues v = Values_;
  v.AudioUndoLimit = limit;
  SetValues(v);
}

void TWaveEditorOptions::SetDefaults() {
  SetScheme(wcsBlue);
  // Copied after SetScheme has stored the colours. An earlier copy would bring the old colours
  // back when it is stored below.
  TWaveEditorValues v = Values_;
  v.DrawInterpolation = 1;
  v.AllowFade = true;
  v.PlayInterpolation = 2;
  v.RecordMode = 1;
  v.AudioUndoEnabled = true;
  v.AudioUndoLimit = 3;
  MakePCMWaveFormat(2, 44100, 16, v.NewFormat);
  v.DragSelection = true;
  v.PCMDirect = false;
  v.OfflineBits = 32;
  SetValues(v);
}

// Replaces the seven colours and the graphic resolution and leaves the other settings alone. An
// unknown tag returns false and changes nothing.
bool TWaveEditorOptions::SetScheme(int tag) {
  if (tag < wcsBlue || tag > wcsWhite) return false;
  const TScheme& s = kSchemes[tag];
  TWaveEditorValues v = Values_;
  v.WaveColor = s.Wave;
  v.MarkerLineColor = s.Marker;
  v.MajorLineColor = s.Major;
  v.MinorLineColor = s.Minor;
  v.BackgroundColor = s.Background;
  v.FadeColor = s.Fade;
  v.FontColor = s.Font;
  v.GraphicRes = 5;
  SetValues(v);
  return true;
}

// A scheme counts as current only when all seven colours match, so one colour of the user's own
// gives -1. GraphicRes is not compared.
int TWaveEditorOptions::CurrentScheme() const {
  const TWaveEditorValues& v = Values_;
  for (int tag = wcsBlue; tag <= wcsWhite; ++tag) {
    const TScheme& s = kSchemes[tag];
    if (v.WaveColor == s.Wave && v.MarkerLineColor == s.Marker && v.MajorLineColor == s.Major &&
        v.MinorLineColor == s.Minor && v.BackgroundColor == s.Background && v.FadeColor == s.Fade &&
        v.FontColor == s.Font)
      return tag;
  }
  return -1;
}

int32_t TWaveEditorOptions::PeakBlockLarge() { return static_cast<int32_t>(kPeakSteps[0]); }
int32_t TWaveEditorOptions::PeakBlockMedium() { return static_cast<int32_t>(kPeakSteps[1]); }
int32_t TWaveEditorOptions::PeakBlockSmall() { return static_cast<int32_t>(kPeakSteps[2]); }

void TWaveEditorOptions::Publish() const {
  // The mirror is optional. Only editing and recording settings and the new-file format are
  // copied, as the colours and playback interpolation have no counterpart here.
  if (!Mirror_) return;
  Mirror_->PCMDirect = Values_.PCMDirect;
  Mirror_->OfflineBits = Values_.OfflineBits;
  Mirror_->AudioUndoEnabled = Values_.AudioUndoEnabled;
  Mirror_->AudioUndoLimit = Values_.AudioUndoLimit;
  Mirror_->RecordMode = Values_.RecordMode;
  Mirror_->NewFileFormat = Values_.NewFormat;
}

// Reads all settings into a copy and stores it once at the end, so the mirror does not see a
// half-loaded set.
void TWaveEditorOptions::LoadFromIni(const std::string& fileName) {
  const TIniFile ini(fileName);
  if (ini.ReadFailed()) TraceLog(fileName + ": could not be read; the wave editor starts with its defaults");
  TWaveEditorValues v = Values_;
  v.DrawInterpolation = ReadChoice(ini, kGraphic, "INTERPOLATE", 1, {0, 1});
  v.WaveColor = ReadColor(ini, "WAVECOLOR", WaveRGB(255, 255, 255));
  v.MarkerLineColor = ReadColor(ini, "MARKERLINECOLOR", WaveRGB(0, 0, 0));
  v.MajorLineColor = ReadColor(ini, "MAJORLINECOLOR", WaveRGB(192, 192, 192));
  v.MinorLineColor = ReadColor(ini, "MINORLINECOLOR", WaveRGB(255, 255, 255));
  v.BackgroundColor = ReadColor(ini, "COLOR", WaveRGB(17, 19, 89));
  v.FadeColor = ReadColor(ini, "FADECOLOR", WaveRGB(47, 37, 231));
  v.FontColor = ReadColor(ini, "FONTCOLOR", WaveRGB(255, 255, 255));
  v.GraphicRes = ini.ReadInteger(kGraphic, "GRAPHICRES", 5);
  v.AllowFade = ini.ReadBool(kGraphic, "ALLOWFADE", true);
  v.AudioUndoEnabled = ini.ReadBool(kMain, "AUDIOUNDOENABLED", true);
  v.AudioUndoLimit = ini.ReadInteger(kMain, "AUDIOUNDOLIMIT", 3);  // held to 2..50 below
  v.PlayInterpolation = ReadChoice(ini, kPlay, "INTERPOLATE", 2, {0, 1, 2, 3});
  v.RecordMode = ReadChoice(ini, kPlay, "RECORDMODE", 0, {0, 1, 2});
  const int32_t rate = ReadRange(ini, kNewFormat, "NSAMPLESPERSEC", 44100, 1000, 384000);
  const int32_t bits = ReadChoice(ini, kNewFormat, "WBITSPERSAMPLE", 16, {8, 16, 24, 32});
  const int32_t channels = ReadChoice(ini, kNewFormat, "NCHANNELS", 2, {1, 2});
  // Only rate, bits and channels are stored, and the remaining format fields are derived from
  // them. 44100 Hz, 16 bits and 2 channels give 4 bytes per frame.
  MakePCMWaveFormat(static_cast<uint16_t>(channels), static_cast<uint32_t>(rate), static_cast<uint16_t>(bits),
                    v.NewFormat);
  (void)ini.ReadBool(kMouse, "DRAGSELECTION", true);
  v.DragSelection = false;  // every run starts with drag selection off
  v.PCMDirect = ini.ReadBool(kMain, "PCMDIRECT", false);
  v.OfflineBits = ReadChoice(ini, kMain, "OfflineBits", 32, {0, 16, 32});
  SetValues(v);
}

bool TWaveEditorOptions::SaveToIni(const std::string& fileName, std::string* error) const {
  const size_t slash = fileName.rfind('/');
  // Creates the folder part first, with its trailing slash. A bare file name or a file directly
  // under the root has no folder to create.
  if (slash != std::string::npos && slash > 0) ForceFolderPath(fileName.substr(0, slash + 1));
  // The existing file is loaded before the keys are set, so sections this class does not write are
  // carried over into the saved text.
  TIniFile ini(fileName);
  if (ini.ReadFailed()) {
    // Writing now would drop the sections of the fade and scale dialogs.
    if (error) *error = "cannot write \"" + fileName + "\": the file could not be read";
    return false;
  }
  const TWaveEditorValues& v = Values_;
  ini.WriteInteger(kGraphic, "INTERPOLATE", v.DrawInterpolation);
  WriteColor(ini, "WAVECOLOR", v.WaveColor);
  WriteColor(ini, "MARKERLINECOLOR", v.MarkerLineColor);
  WriteColor(ini, "MAJORLINECOLOR", v.MajorLineColor);
  WriteColor(ini, "MINORLINECOLOR", v.MinorLineColor);
  WriteColor(ini, "COLOR", v.BackgroundColor);
  WriteColor(ini, "FADECOLOR", v.FadeColor);
  WriteColor(ini, "FONTCOLOR", v.FontColor);
  ini.WriteInteger(kGraphic, "GRAPHICRES", v.GraphicRes);
  ini.WriteInteger(kPlay, "INTERPOLATE", v.PlayInterpolation);
  ini.WriteInteger(kPlay, "RECORDMODE", v.RecordMode);
  ini.WriteInteger(kNewFormat, "NSAMPLESPERSEC", static_cast<int32_t>(v.NewFormat.SamplesPerSec));
  ini.WriteInteger(kNewFormat, "WBITSPERSAMPLE", v.NewFormat.BitsPerSample);
  ini.WriteInteger(kNewFormat, "NCHANNELS", v.NewFormat.Channels);
  ini.WriteBool(kMouse, "DRAGSELECTION", v.DragSelection);
  ini.WriteBool(kGraphic, "ALLOWFADE", v.AllowFade);
  ini.WriteBool(kMain, "PCMDIRECT", v.PCMDirect);
  ini.WriteInteger(kMain, "OfflineBits", v.OfflineBits);
  ini.WriteBool(kMain, "AUDIOUNDOENABLED", v.AudioUndoEnabled);
  ini.WriteInteger(kMain, "AUDIOUNDOLIMIT", v.AudioUndoLimit);
  std::string why;
  if (!TryWriteFileSafely(fileName, ini.SaveToText(), &why)) {
    if (error) *error = why;
    return false;
  }
  return true;
}

// An empty result means no system folder is set, and loading and saving are both skipped then.
std::string WaveEditorOptionsFile() {
  const std::string& folder = DataFolders().SystemFolder;
  return folder.empty() ? std::string() : folder + kWaveEditorIniName;
}

TWaveEditorOptions* WaveEditorOptions() { return g_instance.get(); }

// Does nothing when the object already exists. The new object is published only after loading, so
// callers do not find it with mere defaults while the file is being read.
void CreateWaveEditorOptions(const std::string& tempFolder) {
  if (g_instance) return;
  auto options = std::make_unique<TWaveEditorOptions>(&WaveEditOptions());
  // The name is appended without a separator, so the folder must end in one. A failed write of
  // this notice is only logged and does not stop the creation.
  const std::string warning = (tempFolder.empty() ? WaveFileFolders().TempFolder : tempFolder) + kWarningFileName;
  std::string why;
  if (!TryWriteFileSafely(warning, std::string(kWarningText) + "\n", &why)) TraceLog(why);
  const std::string file = WaveEditorOptionsFile();
  if (!file.empty()) options->LoadFromIni(file);
  g_instance = std::move(options);
}

void SaveWaveEditorOptions() {
  const std::string file = WaveEditorOptionsFile();
  // A batch run leaves the user's settings file unchanged.
  if (!g_instance || file.empty() || IsBatchRun()) return;
  std::string why;
  if (!g_instance->SaveToIni(file, &why)) ReportSettingsWriteError(why);
}

// Frees without saving, so SaveWaveEditorOptions has to come first. The mirror keeps the last
// published values.
void FreeWaveEditorOptions() { g_instance.reset(); }
