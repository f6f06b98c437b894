// The card's additions to the plug-in's chunks (the card block after the
// plug-in chunk, the sub-preset block after each program), its preset
// folders, and its sub-preset groups with their files.

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "base/FileSearch.h"
#include "base/FileUtils.h"
#include "base/SafeFileWrite.h"
#include "base/UiServices.h"
#include "plugin/DSPPluginX.h"
#include "song/xsStreamUtils.h"

namespace fs = std::filesystem;

namespace {

// What ReadProgramExtra hands to ApplyProgramExtra. HasBlock stays false for a program-only read
// or when ReadSubPresetBlock finds no block, and the card's sub-preset lists are then left as they
// are.
struct TCardProgramExtra : TProgramExtra {
  bool HasBlock = false;
  std::vector<TStoredSubPresetGroup> Groups;
};

// The error_code form of is_regular_file is used, so a missing or unreadable path gives false
// rather than an exception.
bool IsFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// Works byte by byte. The cast to unsigned char is needed because tolower is undefined for
// negative char values.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool IsSequencerGroup(const std::string& name) {
  const std::string n = Lower(TrimControl(name));
  return n == "sequencer1" || n == "sequencer2";
}

const char* kNotForGroup = "That sub-preset file is not for this sub-preset group.";
const char* kBankNotForGroup = "The sub-preset bank is not for this sub-preset group.";
const char* kSpiFilter = "Zarvo Sub-Preset(*.spi)|*.spi";
const char* kSpfFilter = "Zarvo Sub-Presets(*.spf)|*.spf";

}  // namespace

// ---- card block --------------------------------------------------------------------------

int64_t TDSPPLuginX::SavePluginChunk(TStream& s) {
  // The base chunk goes first and the card block follows it directly. The returned count is the
  // base chunk's alone and leaves the card block out, and LoadPluginChunk counts the same way.
  const int64_t n = TDSPBasePlugin::SavePluginChunk(s);
  WriteTag(s, "dXPx");
  WriteInt16(s, 1);
  WriteByte(s, static_cast<uint8_t>(StayOnTop));
  return n;
}

int64_t TDSPPLuginX::LoadPluginChunk(TStream& s) {
  const int64_t n = TDSPBasePlugin::LoadPluginChunk(s);
  const int64_t pos = s.GetPosition();
  // Seven bytes are the whole block: 4 for the tag, 2 for the version and 1 for StayOnTop. The
  // version is read only to step over it.
  if (s.Remaining() >= 7 && ReadTag(s, "dXPx")) {
    ReadInt16(s);
    StayOnTop = ReadByte(s);
  } else {
    // A chunk without the card block is accepted. ReadTag may have moved the stream, so it goes
    // back to where the base chunk ended and whatever follows is read from its start.
    s.SetPosition(pos);
  }
  return n;
}

// ---- sub-presets after each program ----------------------------------------------------------

int64_t TDSPPLuginX::WriteProgramExtra(int32_t program, TStream& s, bool programOnly) {
  (void)program;
  // Must agree with ReadProgramExtra, which reads no block under the same flag. If only one side
  // changed, the reader would take other data for the block.
  if (programOnly) return 0;
  return WriteSubPresetBlock(s, SubPresetGroups);
}

// Only parses into a separate object. Nothing on the card changes until ApplyProgramExtra is
// called with the result.
std::unique_ptr<TProgramExtra> TDSPPLuginX::ReadProgramExtra(TStream& s, bool programOnly) {
  auto extra = std::make_unique<TCardProgramExtra>();
  if (!programOnly) extra->HasBlock = ReadSubPresetBlock(s, extra->Groups);
  return extra;
}

// Stored groups are matched to the card's by Id, not by position. A card group that the block
// doesn't mention keeps its sub-presets; one that it does mention has its list replaced.
void TDSPPLuginX::ApplyProgramExtra(int32_t, TProgramExtra& extra) {
  auto* e = dynamic_cast<TCardProgramExtra*>(&extra);
  if (!e || !e->HasBlock) return;
  for (auto& stored : e->Groups) {
    TSubPresetGroup* g = FindSubPresetGroup(stored.Id);
    if (!g) continue;  // a group this card lacks: read and dropped
    g->SubPresets.clear();
    for (auto& p : stored.SubPresets) {
      // Fits the values to the group's present parameters. With 5 parameters, a stored 7 loses its
      // last 2, while a stored 3 gets its last 2 from the card's current values.
      if (p.Values.size() > g->Params.size()) p.Values.resize(g->Params.size());
      for (size_t k = p.Values.size(); k < g->Params.size(); ++k) p.Values.push_back(GetParamNormalized(g->Params[k]));
      g->SubPresets.push_back(std::move(p));
    }
  }
}

// ---- folders --------------------------------------------------------------------------------------

std::string TDSPPLuginX::GetPresetFolder() {
  const std::string data = GetDataFolder();
  if (data.empty()) return {};
  // A card without a module file name uses its display name, so the folder still has a stem.
  // MakeValidFileName is applied in both cases.
  const std::string stem = ModuleFileName.empty() ? DisplayName : ExtractFileTitle(ModuleFileName);
  const std::string folder =
      data + (GetCategory() == kCategoryInstrument ? "instr/" : "fx/") + MakeValidFileName(stem) + "/";
  ForceFolderPath(folder);
  return folder;
}

// The path holds the group's name but nothing of the card, so cards with the same data folder and
// a group of the same name share these files, the copydata.dtx clipboard included.
std::string TDSPPLuginX::GetSubPresetFolder(const std::string& groupName) {
  const std::string data = GetDataFolder();
  if (data.empty()) return {};
  // The group named Seq64 keeps its files under Seq64x; other names are used as they are.
  const std::string folder = data + "SubPresets/" + (groupName == "Seq64" ? std::string("Seq64x") : groupName) + "/";
  ForceFolderPath(folder);
  return folder;
}

// ---- groups -------------------------------------------------------------------------------------------

void TDSPPLuginX::AddSubPresetGroup(int32_t id, const std::string& name) {
  // Ids aren't checked for duplicates. FindSubPresetGroup returns the first match, so a second
  // group with the same id could not be reached through it.
  TSubPresetGroup g;
  g.Id = id;
  g.Name = name;
  SubPresetGroups.push_back(std::move(g));
}

// The group must have been added first, otherwise the call does nothing. The order of these calls
// matters: value k of a sub-preset belongs to Params[k], in memory and in files alike.
void TDSPPLuginX::AddSubPresetGroupParam(int32_t id, int32_t param) {
  if (TSubPresetGroup* g = FindSubPresetGroup(id)) g->Params.push_back(static_cast<int16_t>(param));
}

// The pointer goes into the SubPresetGroups vector, so adding a group can invalidate it. Callers
// look it up afresh by id instead of keeping it.
TSubPresetGroup* TDSPPLuginX::FindSubPresetGroup(int32_t id) {
  for (auto& g : SubPresetGroups)
    if (g.Id == id) return &g;
  return nullptr;
}

void TDSPPLuginX::ClearAllSubPresets() {
  for (auto& g : SubPresetGroups) g.SubPresets.clear();
}

void TDSPPLuginX::ClearSubPresets(int32_t groupId) {
  if (TSubPresetGroup* g = FindSubPresetGroup(groupId)) g->SubPresets.clear();
}

bool TDSPPLuginX::ClearSubPresetsAsk(int32_t groupId) {
  // An unknown group returns false before the question is asked.
  if (!FindSubPresetGroup(groupId) || !ConfirmYesNo("Clear these sub-presets?")) return false;
  ClearSubPresets(groupId);
  return true;
}

void TDSPPLuginX::LoadDefaultSubPresets() {
  for (auto& g : SubPresetGroups) {
    const std::string file = GetSubPresetFolder(g.Name) + MakeValidFileName(g.Name) + ".spf";
    // A group without a default file keeps its list and shows no message. With a file, the list is
    // replaced because clearing is true.
    if (IsFile(file)) LoadSubPresetBankFile(g.Id, file, true, true);
  }
}

void TDSPPLuginX::PickSubPreset(int32_t groupId, int32_t index) {
  TSubPresetGroup* g = FindSubPresetGroup(groupId);
  if (!g || index < 0 || index >= static_cast<int32_t>(g->SubPresets.size())) return;
  const TSubPreset& p = g->SubPresets[static_cast<size_t>(index)];
  // SaveSubPresetHere and SaveSubPresetToDisk offer this name as the first suggestion in their
  // prompt.
  g->CurrentName = p.Name;
  // One lock spans all the parameters, so audio code that takes the same lock can't run between
  // two of them and hear half a sub-preset.
  TAudioLockGuard lock;
  for (size_t k = 0; k < g->Params.size() && k < p.Values.size(); ++k) SetParamNormalized(g->Params[k], p.Values[k]);
}

// Returns the index where the sub-preset now stands, or -1 for an unknown group or a blank name. A
// sub-preset of the same name is overwritten in place, so the others keep their indexes.
int32_t TDSPPLuginX::StoreSubPreset(int32_t groupId, const std::string& name) {
  TSubPresetGroup* g = FindSubPresetGroup(groupId);
  if (!g || TrimControl(name).empty()) return -1;
  TSubPreset p;
  p.Name = CutTo8BitLength(name, kSubPresetNameLength);
  {
    // The lock is held only while the values are read, which makes them one consistent snapshot.
    // The list is changed after it is released.
    TAudioLockGuard lock;
    for (int16_t param : g->Params) p.Values.push_back(GetParamNormalized(param));
  }
  for (size_t i = 0; i < g->SubPresets.size(); ++i)
    if (SameSubPresetName(g->SubPresets[i].Name, name)) {
      g->SubPresets[i] = std::move(p);
      return static_cast<int32_t>(i);
    }
  g->SubPresets.push_back(std::move(p));
  return static_cast<int32_t>(g->SubPresets.size()) - 1;
}

bool TDSPPLuginX::SaveSubPresetHere(int32_t groupId) {
  TSubPresetGroup* g = FindSubPresetGroup(groupId);
  if (!g) return false;
  std::string name = g->CurrentName;
  if (!Ui().InputQuery("Save Sub Preset", "Name...", name) || name.empty()) return false;
  return StoreSubPreset(groupId, name) >= 0;
}

bool TDSPPLuginX::SaveSubPresetToDisk(int32_t groupId) {
  TSubPresetGroup* g = FindSubPresetGroup(groupId);
  if (!g) return false;
  std::string name = g->CurrentName;
  if (!Ui().InputQuery("Save Sub Preset", "Name...", name) || name.empty()) return false;
  // The sub-preset enters the card's list before the file dialog opens, so it stays there even
  // when that dialog is cancelled and the method returns false.
  const int32_t index = StoreSubPreset(groupId, name);
  if (index < 0) return false;
  std::string file = GetSubPresetFolder(g->Name) + MakeValidFileName(name);
  if (!Ui().SaveFileDialog("Save Sub-Preset", kSpiFilter, file)) return false;
  // The check ignores case: "Bass" becomes "Bass.spi", "Bass.SPI" stays as it is, and "Bass.txt"
  // becomes "Bass.txt.spi".
  if (Lower(ExtensionOf(file)) != "spi") file += ".spi";
  return SaveSubPresetFile(groupId, index, file);
}

bool TDSPPLuginX::SaveSubPresetFile(int32_t groupId, int32_t index, const std::string& path) {
  TSubPresetGroup* g = FindSubPresetGroup(groupId);
  if (!g || index < 0 || index >= static_cast<int32_t>(g->SubPresets.size())) return false;
  try {
    WriteFileSafely(path, [&](TStream& s) {
      // The group's id goes into the record; LoadSubPresetFile compares it to decide whether the
      // file suits the group.
      WriteSubPresetRecord(s, static_cast<int16_t>(g->Id), g->SubPresets[static_cast<size_t>(index)]);
    });
    return true;
  } catch (const std::exception& e) {
    ShowErrorMessage(e.what());
    return false;
  }
}

bool TDSPPLuginX::SaveSubPresetBankFile(int32_t groupId, const std::string& path) {
  TSubPresetGroup* g = FindSubPresetGroup(groupId);
  if (!g) return false;
  try {
    WriteFileSafely(path, [&](TStream& s) { WriteSubPresetGroupRecord(s, *g); });
    return true;
  } catch (const std::exception& e) {
    ShowErrorMessage(e.what());
    return false;
  }
}

namespace {
// Accepts the four ids starting at base: for base 100, 100 to 103. A base below 1 accepts none.
bool ForeignIdAllowed(int32_t base, int32_t id) { return base >= 1 && id >= base && id < base + 4; }
}  // namespace

bool TDSPPLuginX::LoadSubPresetFile(int32_t groupId, const std::string& path, bool checking, bool replaceByName,
                                    int32_t* loadedIndex) {
  TSubPresetGroup* g = FindSubPresetGroup(groupId);
  if (!g) return false;
  TSubPreset p;
  int16_t storedId = 0;
  try {
    // The file is read into locals first, so a failed read or a refused id leaves the group
    // untouched.
    TFileStream f(path, TFileMode::OpenRead);
    if (!ReadSubPresetRecord(f, storedId, p, g->Params.size())) throw EStreamError("not a sub-preset file");
  } catch (const std::exception& e) {
    ShowErrorMessage("Cannot load \"" + path + "\": " + e.what());
    return false;
  }
  if (storedId != g->Id && checking && !ForeignIdAllowed(SubPresetGroupBase, storedId)) {
    ShowInfoMessage(kNotForGroup);
    return false;
  }
  {
    TAudioLockGuard lock;
    for (size_t k = p.Values.size(); k < g->Params.size(); ++k) p.Values.push_back(GetParamNormalized(g->Params[k]));
  }
  int32_t index = -1;
  // Without replaceByName, or with no matching name, the sub-preset is appended. If several
  // entries share the name, the last one is replaced.
  if (replaceByName)
    for (size_t i = 0; i < g->SubPresets.size(); ++i)
      if (SameSubPresetName(g->SubPresets[i].Name, p.Name)) index = static_cast<int32_t>(i);
  if (index >= 0) g->SubPresets[static_cast<size_t>(index)] = std::move(p);
  else {
    g->SubPresets.push_back(std::move(p));
    index = static_cast<int32_t>(g->SubPresets.size()) - 1;
  }
  if (loadedIndex) *loadedIndex = index;
  // Loading a single sub-preset also applies it to the parameters; loading a bank only fills the
  // list.
  PickSubPreset(groupId, index);
  return true;
}

bool TDSPPLuginX::LoadSubPresetBankFile(int32_t groupId, const std::string& path, bool clearing, bool checking) {
  TSubPresetGroup* g = FindSubPresetGroup(groupId);
  if (!g) return false;
  TStoredSubPresetGroup stored;
  try {
    TFileStream f(path, TFileMode::OpenRead);
    if (!ReadSubPresetGroupRecord(f, stored)) throw EStreamError("not a sub-preset bank");
  } catch (const std::exception& e) {
    ShowErrorMessage("Cannot load \"" + path + "\": " + e.what());
    return false;
  }
  if (stored.Id != g->Id && checking) {
    // Banks may pass between the two sequencer groups although their ids differ: one saved from
    // Sequencer1 loads into Sequencer2 if this card has both.
    const TSubPresetGroup* other = FindSubPresetGroup(stored.Id);
    const bool sequencers = other && IsSequencerGroup(other->Name) && IsSequencerGroup(g->Name);
    if (!sequencers && !ForeignIdAllowed(SubPresetGroupBase, stored.Id)) {
      ShowInfoMessage(kBankNotForGroup);
      return false;
    }
  }
  TAudioLockGuard lock;
  if (clearing) g->SubPresets.clear();
  for (auto& p : stored.SubPresets) {
    if (p.Values.size() > g->Params.size()) p.Values.resize(g->Params.size());
    for (size_t k = p.Values.size(); k < g->Params.size(); ++k) p.Values.push_back(GetParamNormalized(g->Params[k]));
    g->SubPresets.push_back(std::move(p));
  }
  return true;
}

bool TDSPPLuginX::LoadSubPresetDialog(int32_t groupId) {
  TSubPresetGroup* g = FindSubPresetGroup(groupId);
  if (!g) return false;
  // The variable goes in as the folder where the dialog starts and comes back as the chosen file.
  std::string file = GetSubPresetFolder(g->Name);
  if (!Ui().OpenFileDialog("Load Sub-Preset", kSpiFilter, file)) return false;
  return LoadSubPresetFile(groupId, file, true, true);
}

bool TDSPPLuginX::LoadSubPresetBankDialog(int32_t groupId) {
  TSubPresetGroup* g = FindSubPresetGroup(groupId);
  if (!g) return false;
  std::string file = GetSubPresetFolder(g->Name);
  if (!Ui().OpenFileDialog("Open Sub-Presets Bank", kSpfFilter, file)) return false;
  // Answering no still loads the bank, with its sub-presets appended to the existing ones.
  const bool clearing = ConfirmYesNo("Clear existing sub-presets for the group?");
  return LoadSubPresetBankFile(groupId, file, clearing, true);
}

bool TDSPPLuginX::SaveSubPresetBankDialog(int32_t groupId) {
  TSubPresetGroup* g = FindSubPresetGroup(groupId);
  if (!g) return false;
  std::string file = GetSubPresetFolder(g->Name) + MakeValidFileName(g->Name) + ".spf";
  if (!Ui().SaveFileDialog("Save Sub-Preset Bank", kSpfFilter, file)) return false;
  return SaveSubPresetBankFile(groupId, file);
}

bool TDSPPLuginX::CopySubPreset(int32_t groupId) {
  TSubPresetGroup* g = FindSubPresetGroup(groupId);
  if (!g) return false;
  std::vector<float> values;
  {
    TAudioLockGuard lock;
    for (int16_t param : g->Params) values.push_back(GetParamNormalized(param));
  }
  try {
    // The clipboard is a file in the group's folder, so it outlives the card and can be pasted
    // into another card that uses the same folder. Each copy replaces the previous one.
    WriteFileSafely(GetSubPresetFolder(g->Name) + "copydata.dtx",
                    [&](TStream& s) { WriteSubPresetClipboard(s, values); });
    return true;
  } catch (const std::exception& e) {
    ShowErrorMessage(e.what());
    return false;
  }
}

bool TDSPPLuginX::CanPasteSubPreset(int32_t groupId) {
  TSubPresetGroup* g = FindSubPresetGroup(groupId);
  return g && IsFile(GetSubPresetFolder(g->Name) + "copydata.dtx");
}

bool TDSPPLuginX::PasteSubPreset(int32_t groupId) {
  TSubPresetGroup* g = FindSubPresetGroup(groupId);
  if (!g || !CanPasteSubPreset(groupId)) return false;
  std::vector<float> values;
  try {
    TFileStream f(GetSubPresetFolder(g->Name) + "copydata.dtx", TFileMode::OpenRead);
    // The parameter count is passed in so that only a copy of matching size is taken, which the
    // indexing of Params below relies on. Unlike the file loaders, a failed paste shows no
    // message.
    if (!ReadSubPresetClipboard(f, g->Params.size(), values)) return false;
  } catch (const std::exception&) {
    return false;  // another version or size: ignored
  }
  TAudioLockGuard lock;
  for (size_t k = 0; k < values.size(); ++k) SetParamNormalized(g->Params[k], values[k]);
  return true;
}
