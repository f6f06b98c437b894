// Oscillator presets of the universal card (".mosc"): one oscillator's 759
// values by offset and its drawn curves, saved to and loaded from a file of
// the preset folder, the clipboard file, and a menu of the folder's presets.
//
// A file is read whole before anything changes, then applied with the card
// suspended under its lock; a damaged file is refused with the reason and
// changes nothing. Files are written through the safe writer, so a failed
// save leaves an old file intact.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/DataFolderTree.h"
#include "base/FileSearch.h"
#include "base/GlobalSettings.h"
#include "base/RegularFile.h"
#include "base/SafeFileWrite.h"
#include "base/Streams.h"
#include "base/UiServices.h"
#include "cards/universal/UniversalSynth.h"

using namespace universal;
namespace fs = std::filesystem;

namespace {

constexpr char kTag[4] = {'m', 'o', 's', 'c'};
constexpr uint16_t kVersion = 1;
constexpr const char* kFilter = "Zarod-Ovi (*.mosc)";
constexpr const char* kSection = "ZARODOVI";
constexpr const char* kFolderKey = "CURRENTDIR";

std::string g_folder;  // tests: the preset folder in place of the data folder's

void WriteU16(TStream& s, uint16_t v) {
  const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
  s.WriteBuffer(b, 2);
}
void WriteI32(TStream& s, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  const uint8_t b[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
                        static_cast<uint8_t>(u >> 24)};
  s.WriteBuffer(b, 4);
}
uint32_t ReadU32(TStream& s) {
  uint8_t b[4];
  s.ReadBuffer(b, 4);
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}
void WriteFloat(TStream& s, float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  WriteI32(s, static_cast<int32_t>(u));
}

bool IsPresetFile(const fs::path& p) {
  std::string ext = p.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".mosc";
}

// Visible entries of a folder in name order (no case).
std::vector<fs::directory_entry> Entries(const std::string& folder) {
  std::vector<fs::directory_entry> list;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().rfind('.', 0) != 0) list.push_back(*it);
  auto lower = [](std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
  };
  std::sort(list.begin(), list.end(), [&](const fs::directory_entry& a, const fs::directory_entry& b) {
    return lower(a.path().filename().string()) < lower(b.path().filename().string());
  });
  return list;
}

}  // namespace

void TPAMSynth2::SetOscPresetFolder(const std::string& folder) {
  g_folder = folder;
  if (!g_folder.empty() && g_folder.back() != '/') g_folder += '/';
}

std::string TPAMSynth2::OscPresetFolder() const {
  std::string folder = g_folder;
  if (folder.empty()) {
    std::string data = GetDataFolder();
    if (data.empty()) data = ProgramFolderFromEnvironment() + "Presets/data/";
    folder = data + "mosc/";
  }
  ForceFolderPath(folder);
  return folder;
}

std::string TPAMSynth2::OscClipboardFile() const { return OscPresetFolder() + "moscClipboard.tmp"; }

int64_t TPAMSynth2::SaveOscPreset(int32_t osc, TStream& stream) {
  const int64_t start = stream.GetPosition();
  stream.WriteBuffer(kTag, 4);
  WriteU16(stream, kVersion);
  WriteI32(stream, kOscBlockSize);
  for (int32_t k = 0; k < kOscBlockSize; ++k) WriteFloat(stream, GetParamNormalized(kOscBlockFirst + kOscBlockSize * osc + k));
  SaveOscRecord(CurrentProgram, osc, stream);
  return stream.GetPosition() - start;
}

int64_t TPAMSynth2::LoadOscPreset(int32_t osc, TStream& stream) {
  const int64_t start = stream.GetPosition();
  char tag[4] = {};
  if (osc < 0 || osc >= kOscCount || stream.Read(tag, 4) != 4 || std::memcmp(tag, kTag, 4) != 0) {
    stream.SetPosition(start);
    return 0;
  }
  try {
    uint8_t version[2];
    stream.ReadBuffer(version, 2);
    const auto n = static_cast<int32_t>(ReadU32(stream));
    if (n < 0 || static_cast<int64_t>(n) * 4 > stream.Remaining())
      throw EStreamError("The oscillator preset is damaged: it holds fewer values than it says.");
    // The oscillator's values; a surplus is skipped so that the curves follow.
    std::vector<float> values(static_cast<size_t>(std::min(n, kOscBlockSize)));
    for (float& v : values) {
      const uint32_t u = ReadU32(stream);
      std::memcpy(&v, &u, 4);
    }
    stream.Seek(4 * static_cast<int64_t>(n - static_cast<int32_t>(values.size())));
    // Applied in one locked, suspended step, whoever calls: no order swap acts
    // on a half-loaded oscillator, so a preset written back reads back equal.
    Lock();
    Suspend(false);
    try {
      // The curves first: their reader changes nothing when it refuses.
      if (stream.Remaining() > 0) LoadOscRecord(CurrentProgram, osc, stream);
      for (size_t k = 0; k < values.size(); ++k)
        if (std::isfinite(values[k]))
          SetParamNormalized(kOscBlockFirst + kOscBlockSize * osc + static_cast<int32_t>(k), values[k]);
    } catch (...) {
      Resume(false);
      Unlock();
      throw;
    }
    Resume(false);
    Unlock();
  } catch (const EStreamError&) {
    stream.SetPosition(start);
    throw;
  }
  return stream.GetPosition() - start;
}

void TPAMSynth2::SaveOscPresetFile(int32_t osc, const std::string& fileName) {
  WriteFileSafely(fileName, [this, osc](TStream& s) { SaveOscPreset(osc, s); });
}

int64_t TPAMSynth2::LoadOscPresetFile(int32_t osc, const std::string& fileName) {
  std::error_code ec;
  if (!fs::exists(fileName, ec)) return 0;
  std::string problem;
  int64_t read = 0;
  try {
    // Read whole, with the audio running; applied below in one locked step.
    TMemoryStream bytes(ReadRegularFile(fileName));
    Lock();
    Suspend(false);
    try {
      read = LoadOscPreset(osc, bytes);
    } catch (const EStreamError& e) {
      problem = e.what();
    }
    Resume(false);
    Unlock();
  } catch (const EStreamError& e) {
    problem = e.what();
  }
  if (!problem.empty()) {
    ShowErrorMessage(fileName + ": " + problem);
    return 0;
  }
  PostEditorRefresh();
  return read;
}

void TPAMSynth2::OscPresetCommand(int32_t command, int32_t osc) {
  if (osc < 0 || osc >= kOscCount) return;
  MenuOsc = osc;
  const std::string folder = OscPresetFolder();
  try {
    switch (command) {
      case 0:
      case 1: {
        std::string file = ReadGlobalString(kSection, kFolderKey, folder);
        const bool ok = command == 0 ? Ui().OpenFileDialog("Load Oscillator", kFilter, file)
                                     : Ui().SaveFileDialog("Save Oscillator", kFilter, file);
        if (!ok || file.empty()) return;
        fs::path p(file);
        if (command == 1 && p.extension().empty()) p += ".mosc";
        WriteGlobalString(kSection, kFolderKey, p.parent_path().string() + "/");
        if (command == 0) {
          LoadOscPresetFile(osc, p.string());
          RedrawEditor();
        } else {
          SaveOscPresetFile(osc, p.string());
        }
        break;
      }
      case 2: SaveOscPresetFile(osc, OscClipboardFile()); break;
      case 3: LoadOscPresetFile(osc, OscClipboardFile()); RedrawEditor(); break;
      default: break;
    }
  } catch (const EStreamError& e) {
    ShowErrorMessage(e.what());
  }
}

namespace {
// The presets of a folder and its visible subfolders; empty subfolders are left out.
TMenuModel PresetFolderMenu(const std::string& folder, const std::function<void(const std::string&)>& load) {
  TMenuModel m;
  const std::vector<fs::directory_entry> list = Entries(folder);
  std::error_code ec;
  for (const fs::directory_entry& e : list)
    if (e.is_directory(ec)) {
      TMenuModel sub = PresetFolderMenu(e.path().string(), load);
      if (!sub.Empty()) m.AddSub(e.path().filename().string(), std::move(sub));
    }
  for (const fs::directory_entry& e : list)
    if (e.is_regular_file(ec) && IsPresetFile(e.path()))
      m.Add(e.path().stem().string(), [load, f = e.path().string()] { load(f); });
  return m;
}
}  // namespace

TMenuModel TPAMSynth2::BuildOscPresetMenu(int32_t osc) {
  MenuOsc = osc;
  TMenuModel m;
  m.AddSub("Presets", PresetFolderMenu(OscPresetFolder(), [this, osc](const std::string& f) {
    LoadOscPresetFile(osc, f);
    RedrawEditor();
  }));
  m.AddSeparator();
  const char* const kCommands[] = {"Load", "Save", "Copy", "Paste"};
  for (int32_t c = 0; c < 4; ++c) m.Add(kCommands[c], [this, c, osc] { OscPresetCommand(c, osc); });
  std::error_code ec;
  if (!fs::exists(OscClipboardFile(), ec)) {
    m.Items.back().Enabled = false;
    m.Items.back().Hint = "Copy an oscillator first.";
  }
  return m;
}
