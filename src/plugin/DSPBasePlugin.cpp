/*
 * Holds a plug-in's parameter values, programs and controller map, and passes changes on to the
 * hooks that act on them. Values are stored normalised from 0 to 1 and reached through
 * ProgramValueSlot, which picks either the program's own value or the one shared by all programs;
 * descriptors supply the real range. Setters for the current program store first and then call
 * CtrlChanged. Setup has an order: the identity forms the table key, SetParamInfoCount acquires
 * the table, and SetProgramCount then fills the programs with its defaults. A program change is
 * applied by the next BeginProcess, or at once inside a batch lock.
 */
#include "plugin/DSPBasePlugin.h"

#include <cmath>
#include <limits>

#include "base/DataFolderTree.h"
#include "base/FileSearch.h"
#include "base/NumberHelpers.h"
#include "base/UiServices.h"
#include "song/xsStreamUtils.h"

TPluginOptions& PluginOptions() {
  static TPluginOptions options;
  return options;
}

namespace {
std::string g_helpFile;
}  // namespace

const std::string& PluginHelpFile() { return g_helpFile; }

// Leaves the path empty when the data root is unset or doesn't exist. The constructor copies the
// path, so a plug-in made before this call keeps the empty one.
void InitPluginHelpFile() {
  const std::string root = DataFolders().DataRoot;
  if (root.empty() || !IsExistingFolder(root)) return;
  const std::string folder = root + (root.back() == '/' ? "" : "/") + "help/";
  ForceFolderPath(folder);
  g_helpFile = folder + "Zarvo.chm";
}

namespace {
// A plug-in's own mode wins unless it is 0, which means the program-wide option applies. Suspend
// acts on mode 1 and Resume on mode 2.
int32_t ResetMode(int32_t own) { return own != 0 ? own : PluginOptions().ResetCCXMode; }

// Converting an out-of-range double to an integer is undefined, so values from 9.2e18 up, just
// below the 64-bit limit, are pinned to the largest integer and likewise at the negative end. NaN
// and infinities give 0.
int64_t RoundTo64(double x) {
  if (!std::isfinite(x)) return 0;
  const double r = std::nearbyint(x);
  if (r >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (r <= -9.2e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(r);
}
}  // namespace

TDSPBasePlugin::TDSPBasePlugin() {
  HelpFile = PluginHelpFile();
  InitMidiInState(MidiState);
  FreePrograms();
  Map_ = std::make_unique<TParamCtrlMap>(this);
}

void (*TDSPBasePlugin::ControllerMapWindowShow)(TDSPBasePlugin&, int32_t, int32_t) = nullptr;
void (*TDSPBasePlugin::ControllerMapWindowClose)(TDSPBasePlugin&) = nullptr;

// Returns false while no window function is installed; the pointer starts as null.
bool TDSPBasePlugin::ShowControllerMapDialog(int32_t parameter, int32_t kind) {
  if (!ControllerMapWindowShow) return false;
  ControllerMapWindowShow(*this, parameter, kind);
  return true;
}

TDSPBasePlugin::~TDSPBasePlugin() {
  // The window is closed and pending posts are cancelled while the object is still whole, so
  // neither can reach a plug-in that is gone. The map loses its owner before it is freed, and the
  // parameter table is released last.
  if (ControllerMapWindowClose) ControllerMapWindowClose(*this);
  CancelPostsOf(PostHandler());
  FreePrograms();
  Map_->SetOwner(nullptr);
  Map_.reset();
  TDSPBasePlugin::SetParamInfoCount(0);
}

// ---- identity ------------------------------------------------------------------

void TDSPBasePlugin::SetUniqueId(char a, char b, char c, char d) {
  // The first character lands in the top byte: 'A', 'B', 'C', 'D' give 0x41424344. Going through
  // uint8_t keeps a negative char from spreading its sign bits over the other bytes.
  UniqueId = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24 |
                                  static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16 |
                                  static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8 | static_cast<uint8_t>(d));
  IdChars = {a, b, c, d};
  UpdateIdText();
}

// The key is used when the table is first acquired, so the name and id must be set before that.
void TDSPBasePlugin::UpdateIdText() { TableKey = "abcde" + DisplayName + std::to_string(UniqueId) + ClassName(); }

// ---- parameter table ---------------------------------------------------------------

void TDSPBasePlugin::SetParameterCount(int32_t count) {
  // Sets the count only, with negatives taken as 0. Storage follows separately, in
  // SetParamInfoCount for the table and in SetProgramCount for the programs.
  ParameterCount = count < 0 ? 0 : count;
  ParameterCountCopy = ParameterCount;
}

void TDSPBasePlugin::SetParamInfoCount(int32_t count) {
  if (count > 0) {
    // Once a table is held, its own key is used again, so a later change of TableKey doesn't move
    // the plug-in to another table.
    TableItem = TableItem ? ParamsInfoManager().Acquire(TableItem->Key, count, false)
                          : ParamsInfoManager().Acquire(TableKey, count, true);
    GlobalValues.resize(static_cast<size_t>(count));
    ParameterInfoCount = count;
    return;
  }
  // A count of 0 or less gives the table back. TableItem is cleared so that a second call releases
  // nothing.
  if (TableItem) ParamsInfoManager().Release(TableItem->Key);
  TableItem = nullptr;
  GlobalValues.clear();
  ParameterInfoCount = 0;
}

// Fills only the shared global values; programs get their defaults in SetProgramCount.
void TDSPBasePlugin::LoadDefaults() {
  for (int32_t i = 0; i < ParameterInfoCount; ++i)
    if (TableItem && i < TableItem->Count()) GlobalValues[static_cast<size_t>(i)].Value = Descriptor(i).DefaultNorm;
}

// Null for any index without storage, which the getters turn into 0 and the setters into no
// action. The pointer is valid only until GlobalValues, Programs or the program's values are
// resized.
float* TDSPBasePlugin::ProgramValueSlot(int32_t program, int32_t i) {
  if (!IsParamIndex(i) || !TableItem || i >= TableItem->Count() || static_cast<size_t>(i) >= GlobalValues.size())
    return nullptr;
  // Global parameters have one value for all programs, so the program number isn't even checked
  // for them.
  if (Descriptor(i).IsGlobal) return &GlobalValues[static_cast<size_t>(i)].Value;
  if (program < 0 || program >= static_cast<int32_t>(Programs.size())) return nullptr;
  auto& values = Programs[static_cast<size_t>(program)].Values;
  if (i >= static_cast<int32_t>(values.size())) return nullptr;
  return &values[static_cast<size_t>(i)];
}

float* TDSPBasePlugin::ValueSlot(int32_t i) { return ProgramValueSlot(CurrentProgram, i); }

// ---- values ----------------------------------------------------------------------

float TDSPBasePlugin::GetParamNormalized(int32_t i) {
  const float* v = ValueSlot(i);
  return v ? *v : 0.0f;
}

float TDSPBasePlugin::GetParamValue(int32_t i) {
  const float* v = ValueSlot(i);
  if (!v) return 0.0f;
  const TParamDescriptor& d = Descriptor(i);
  // Computed in double: a range of -10 to 30 with a stored 0.25 gives -10 + 40 * 0.25 = 0.
  return static_cast<float>(d.MinValue + (static_cast<double>(d.MaxValue) - d.MinValue) * *v);
}

int32_t TDSPBasePlugin::GetParamInt(int32_t i) {
  const float* v = ValueSlot(i);
  if (!v) return 0;
  const TParamDescriptor& d = Descriptor(i);
  return RoundToInt(d.MinValue + (static_cast<double>(d.MaxValue) - d.MinValue) * *v);
}

int32_t TDSPBasePlugin::GetParamKind(int32_t i) {
  return IsParamIndex(i) && TableItem && i < TableItem->Count() ? Descriptor(i).Kind : 0;
}

void TDSPBasePlugin::SetParamValue(int32_t i, double x) {
  // NaN would pass both range checks below, since comparisons with it are false, and end up in the
  // program.
  if (std::isnan(x)) return;
  float* slot = ValueSlot(i);
  if (!slot) return;
  const TParamDescriptor& d = Descriptor(i);
  if (x < d.MinValue) x = d.MinValue;
  else if (x > d.MaxValue) x = d.MaxValue;
  *slot = static_cast<float>(NormalisedInRange(x, d.MinValue, d.MaxValue));
  // Comes after the store, so that CtrlChanged reads the new value.
  CtrlChanged(i);
}

void TDSPBasePlugin::SetParamNormalized(int32_t i, double x) {
  if (std::isnan(x)) return;
  float* slot = ValueSlot(i);
  if (!slot) return;
  if (x < 0) x = 0;
  else if (x > 1) x = 1;
  *slot = static_cast<float>(x);
  CtrlChanged(i);
}

// Stores without calling CtrlChanged, even when the program is the current one, so the caller must
// see to any refresh.
void TDSPBasePlugin::SetProgramParamValue(int32_t program, int32_t i, double x) {
  if (std::isnan(x)) return;
  float* slot = ProgramValueSlot(program, i);
  if (!slot) return;
  const TParamDescriptor& d = Descriptor(i);
  if (x < d.MinValue) x = d.MinValue;
  else if (x > d.MaxValue) x = d.MaxValue;
  *slot = static_cast<float>(NormalisedInRange(x, d.MinValue, d.MaxValue));
}

float TDSPBasePlugin::GetProgramParamNormalized(int32_t program, int32_t i) {
  const float* v = ProgramValueSlot(program, i);
  return v ? *v : 0.0f;
}

int32_t TDSPBasePlugin::GetProgramParamInt(int32_t program, int32_t i) {
  const float* v = ProgramValueSlot(program, i);
  if (!v) return 0;
  const TParamDescriptor& d = Descriptor(i);
  return RoundToInt(d.MinValue + (static_cast<double>(d.MaxValue) - d.MinValue) * *v);
}

void TDSPBasePlugin::AddToProgramParam(int32_t program, int32_t i, int32_t delta) {
  if (!ProgramValueSlot(program, i)) return;
  const TParamDescriptor& d = Descriptor(i);
  // The sum is made in double, so a large delta can't overflow an int. In a range of 0 to 10, a
  // value of 8 plus 5 gives 13 and is stored as 10.
  double v = static_cast<double>(GetProgramParamInt(program, i)) + delta;
  if (d.MinValue > v) v = RoundToInt(d.MinValue);
  else if (v > d.MaxValue) v = RoundToInt(d.MaxValue);
  SetProgramParamValue(program, i, v);
}

int32_t TDSPBasePlugin::ParamMsToSamples(int32_t valueParam, int32_t syncParam) {
  double ms = GetParamValue(valueParam);
  // The time is scaled by the tempo only if the sync parameter reads exactly 1. For example, 10 ms
  // at 44.1 samples per ms gives 441 samples.
  if (GetParamInt(syncParam) == 1) ms *= TempoFactor;
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(RoundTo64(ms * Context->SamplesPerMs))));
}

// ---- programs ----------------------------------------------------------------------

void TDSPBasePlugin::SetProgram(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(Programs.size())) return;
  CurrentProgram = static_cast<int16_t>(index);
  // BeginProcess sees this flag and applies the new program's parameters. Inside a batch they are
  // also applied right here, and no GUI refresh is posted.
  ProgramPending = true;
  if (BatchLockDepth == 0) PostRefresh();
  else RefreshAllParams();
}

void TDSPBasePlugin::SetProgramCount(bool clearNames) {
  if (ProgramCount < 1) ProgramCount = 1;
  // CurrentProgram is an int16_t, so 32767 is the highest count at which each index fits.
  if (ProgramCount > 32767) ProgramCount = 32767;
  Programs.resize(static_cast<size_t>(ProgramCount));
  for (auto& p : Programs) {
    const size_t old = p.Values.size();
    p.Values.resize(static_cast<size_t>(ParameterCount), 0.0f);
    // Only values added by this resize get defaults; existing ones are kept. Without a table the
    // new ones stay 0, so the table should be acquired first.
    for (size_t i = old; i < p.Values.size(); ++i)
      if (TableItem && i < static_cast<size_t>(TableItem->Count())) p.Values[i] = TableItem->Table[i].DefaultNorm;
    if (clearNames) p.Name.clear();
  }
  if (CurrentProgram >= ProgramCount) CurrentProgram = 0;
}

void TDSPBasePlugin::FreePrograms() {
  for (auto& p : Programs) {
    p.Name.clear();
    p.Values.clear();
  }
  Programs.clear();
}

// ---- processing ---------------------------------------------------------------------

void TDSPBasePlugin::BeginProcess() {
  Processing = true;
  if (ProgramPending) {
    // Cleared before the refresh, so a program change made during it sets the flag again and is
    // picked up by the next block.
    ProgramPending = false;
    RefreshAllParams();
  }
  TimeInfoFlags[0] = 0;
  UpdateTimeInfo();
}

void TDSPBasePlugin::EndProcess() { Processing = false; }

void TDSPBasePlugin::RefreshAllParams() {
  Suspend(true);
  Lock();
  try {
    for (int32_t i = 0; i < ParameterCount; ++i)
      if (i != 2 && i != 3) CtrlChanged(i);
  } catch (...) {
    // The lock and the suspend count must be undone on an exception too, or the plug-in would stay
    // locked and suspended.
    Unlock();
    Resume(true);
    throw;
  }
  Unlock();
  Resume(true);
}

void TDSPBasePlugin::Suspend(bool) {
  ++SuspendCount;
  if (ResetMode(ResetCCMode) == 1) ResetAllChannels();
}

void TDSPBasePlugin::Resume(bool) {
  --SuspendCount;
  Lock();
  try {
    ParamsApplied();
  } catch (...) {
    Unlock();
    throw;
  }
  Unlock();
  if (ResetMode(ResetCCMode) == 2) ResetAllChannels();
  // Runs after the lock is released, unlike ParamsApplied, which runs under it.
  AfterResume();
}

void TDSPBasePlugin::ResetAllChannels() {
  Lock();
  try {
    for (int c = 0; c < 16; ++c) ResetControllers(c);
  } catch (...) {
    Unlock();
    throw;
  }
  Unlock();
}

void TDSPBasePlugin::LockBatch() {
  Lock();
  // The depth is raised after locking and lowered before unlocking, so it changes only while the
  // lock is held. SetProgram reads it to choose between an immediate refresh and a posted one.
  ++BatchLockDepth;
}

void TDSPBasePlugin::UnlockBatch() {
  --BatchLockDepth;
  Unlock();
}

// ---- GUI hand-off ----------------------------------------------------------------------

TPostHandler TDSPBasePlugin::PostHandler() { return MakePostHandler<TDSPBasePlugin, &TDSPBasePlugin::OnPost>(this); }

void TDSPBasePlugin::PostRefresh() { PostToGui(PostHandler(), 1000, nullptr, 0.0f, 0.0f); }
void TDSPBasePlugin::PostRefresh2() { PostToGui(PostHandler(), 1001, nullptr, 0.0f, 0.0f); }

// Ids 1000 and 1001 are those sent by PostRefresh and PostRefresh2; others are ignored.
void TDSPBasePlugin::OnPost(const TPostBackRecord* record) {
  if (record->MessageId == 1000) ParamsRefreshed();
  else if (record->MessageId == 1001) ProgramsRefreshed();
}

// ---- controller map ---------------------------------------------------------------------

void TDSPBasePlugin::ResetControllerMap() {
  // The new map is filled without an owner, away from the one in use. If InitControllerMap throws,
  // the current map stays in force.
  auto fresh = std::make_unique<TParamCtrlMap>(nullptr);
  fresh->BeginUpdate();
  try {
    InitControllerMap(*fresh);
  } catch (...) {
    fresh->EndUpdate();
    throw;
  }
  fresh->EndUpdate();
  InstallControllerMap(std::move(fresh));
}

void TDSPBasePlugin::AddDefaultNrpnMaps(TParamCtrlMap& map) {
  // Every own parameter gets a number, the last one included.
  if (DefaultNrpnMaps) AddMappings(map, ctrlkind::kNRPN, kTargetParameter, 10, ParameterCount);
}

// The end is exclusive: 10 and 12 map parameters 10 and 11. It stops early, without an error, when
// no free number is left for the kind.
void TDSPBasePlugin::AddMappings(TParamCtrlMap& map, int kind, uint8_t targetKind, int32_t first, int32_t end) {
  for (int32_t i = first; i < end; ++i) {
    const int32_t number = map.NextFreeNumber(kind);
    if (number < 0) break;
    map.AddMapping(kind, targetKind, i, number);
  }
}

void TDSPBasePlugin::AddNrpnMapping(int32_t parameter) {
  // This edits the map in use rather than a fresh copy, so finding the number and adding the
  // mapping happen under one audio lock.
  TAudioLockGuard lock;
  const int32_t number = Map_->NextFreeNumber(ctrlkind::kNRPN);
  if (number >= 0) Map_->AddMapping(ctrlkind::kNRPN, kTargetParameter, parameter, number);
}

void TDSPBasePlugin::InstallControllerMap(std::unique_ptr<TParamCtrlMap> map) {
  if (!map) return;
  map->SetOwner(this);
  {
    TAudioLockGuard lock;
    // After the swap, the local pointer holds the old map. Only the swap and ControllerMapChanged
    // run under the lock, which keeps the audio wait short.
    Map_.swap(map);
    ControllerMapChanged();
  }
  ControllerMapModified();
  map->SetOwner(nullptr);
  map.reset();  // the old map, freed outside the lock
}

int64_t TDSPBasePlugin::LoadControllerMap(TStream& stream, std::string* problem) {
  auto fresh = std::make_unique<TParamCtrlMap>(nullptr);
  const int64_t n = fresh->ReadFromStream(stream);
  if (problem) *problem = fresh->ReadProblem();
  // Installs whenever something was read, even if a problem is reported. LoadControllerMapFile is
  // stricter and also requires that there be no problem.
  if (n > 0) InstallControllerMap(std::move(fresh));
  return n;
}

int64_t TDSPBasePlugin::LoadControllerMapFile(const std::string& path, std::string* problem) {
  auto fresh = std::make_unique<TParamCtrlMap>(nullptr);
  const int64_t n = fresh->LoadFromFile(path);
  if (problem) *problem = fresh->ReadProblem();
  // A damaged file loses nothing: the map in force stays.
  if (n > 0 && fresh->ReadProblem().empty()) InstallControllerMap(std::move(fresh));
  // Installing moves the pointer away and leaves it null, so a map still held here means that
  // nothing was installed, and the result is 0.
  return fresh ? 0 : n;
}

bool TDSPBasePlugin::LoadControllerMapDialog() {
  std::string path, problem;
  if (!ChooseControllerMapFile(false, path)) return false;
  const bool ok = LoadControllerMapFile(path, &problem) > 0;
  if (!problem.empty()) ShowErrorMessage(path + ": " + problem);
  return ok;
}

// Prefers the short name, then the caption, then "Reserved". Only an index outside the table gives
// an empty string.
std::string TDSPBasePlugin::MapParamName(int32_t index) const {
  if (!IsParamIndex(index) || !TableItem || index >= TableItem->Count()) return {};
  const TParamDescriptor& d = Descriptor(index);
  if (!d.ShortName.empty()) return d.ShortName;
  if (!d.Caption.empty()) return d.Caption;
  return "Reserved";
}

// ---- MIDI controller state -------------------------------------------------------------

void TDSPBasePlugin::ControllerChanged(int, int index) {
  if (!ConversionOn || index < 0 || index >= kControllerNameCount) return;
  const double v = MidiState.ControllerValues[static_cast<size_t>(index)];
  double c;
  switch (MidiState.ControllerKinds[static_cast<size_t>(index)]) {
    case 1: c = 2 * v - 1; break;
    // Takes the value as decibels from -60 to 20 and turns it into a gain: 0 gives 0.001, 0.75
    // gives 1 and 1 gives 10.
    case 2: c = std::pow(10.0, (80 * v - 60) / 20); break;
    default: c = v; break;
  }
  MidiState.ControllerFactors[static_cast<size_t>(index)] = static_cast<float>(c);
}

void TDSPBasePlugin::ResetControllers(int channel) {
  InitMidiInState(MidiState);
  ConversionOn = false;
  try {
    for (int i = 0; i < kControllerNameCount; ++i) ControllerChanged(channel, i);
  } catch (...) {
    ConversionOn = true;
    throw;
  }
  ConversionOn = true;
}

// ---- hooks ----------------------------------------------------------------------------------

std::string TDSPBasePlugin::GetInputName(int32_t port, int32_t channel) const {
  return "Input " + std::to_string(port) + ":" + std::to_string(channel);
}

// The result is empty without a presets folder and otherwise ends in a slash, so callers append
// names directly: "/p" gives "/p/data/".
std::string TDSPBasePlugin::GetDataFolder() const {
  std::string presets = TrimControl(DataFolders().PresetsFolder);
  if (presets.empty()) return {};
  if (presets.back() != '/') presets += '/';
  const std::string folder = presets + "data/";
  ForceFolderPath(folder);
  return folder;
}
