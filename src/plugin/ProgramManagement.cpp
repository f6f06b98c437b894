// Operations of TDSPBasePlugin on the program table as a whole and on values
// in bulk: names, renaming, clearing, copying, defaults, shifting,
// randomising, scaling, stepping through preset files, the random preset
// command and the per-program data hooks.

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "base/FileSearch.h"
#include "base/FileUtils.h"
#include "base/UiServices.h"
#include "plugin/CardProgramUndo.h"
#include "plugin/DSPBasePlugin.h"
#include "plugin/ParamDetails.h"
#include "plugin/ParamRandomizers.h"
#include "song/xsStreamUtils.h"

namespace fs = std::filesystem;

namespace {
// The scale dialog through the UI services; the windowed program registers its window.
bool AskScaleThroughUi(TDSPBasePlugin&, const std::vector<std::string>& names, int32_t& index, double& factor) {
  TScaleParameterFields fields{names, index, "100"};
  if (!Ui().Ask(fields)) return false;
  index = fields.Index;
  const int32_t percent = ScalePercentValue(fields.Percent);
  if (!ScaleChoiceAccepted(index, percent) || index >= static_cast<int32_t>(names.size())) return false;
  factor = percent / 100.0;
  return true;
}
}  // namespace

bool (*TDSPBasePlugin::ScaleParameterAsk)(TDSPBasePlugin&, const std::vector<std::string>&, int32_t&, double&) =
    AskScaleThroughUi;

namespace {
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
bool IsBlank(const std::string& s) { return TrimControl(s).empty(); }
}  // namespace

// ---- names ---------------------------------------------------------------------------------

void TDSPBasePlugin::EnsureProgramNames() {
  if (Programs.empty()) return;
  for (const auto& p : Programs)
    if (!IsBlank(p.Name)) return;
  Programs[0].Name = "Default";
}

std::string TDSPBasePlugin::GetProgramName(int32_t index) const {
  return index >= 0 && index < static_cast<int32_t>(Programs.size()) ? Programs[static_cast<size_t>(index)].Name
                                                                      : std::string();
}

void TDSPBasePlugin::SetProgramName(int32_t index, const std::string& name) {
  if (index >= 0 && index < static_cast<int32_t>(Programs.size())) Programs[static_cast<size_t>(index)].Name = name;
}

void TDSPBasePlugin::FillProgramList(int32_t, std::vector<std::string>& list) {
  list.clear();
  for (int32_t i = 0; i < static_cast<int32_t>(Programs.size()); ++i)
    list.push_back(std::to_string(i) + "-" + TrimControl(GetProgramName(i)));
}

void TDSPBasePlugin::FillBankList(std::vector<std::string>& list) { list.push_back("0-" + BankName); }

bool TDSPBasePlugin::RenameProgram(int32_t index) {
  if (index == -1) index = CurrentProgram;
  std::string name = GetProgramName(index);
  if (!Ui().InputQuery("Rename", "Preset name", name)) return false;
  if (name.empty() &&
      !ConfirmYesNo("A blank preset name will cause the preset data to be lost after saving. Continue?"))
    return false;
  SetProgramName(index, name);
  PostRefresh2();
  return true;
}

void TDSPBasePlugin::ClearPresets() {
  if (!ConfirmYesNo("Clear Preset/s?")) return;
  for (int32_t i = 0; i < static_cast<int32_t>(Programs.size()); ++i) SetProgramName(i, "");
  SetProgramName(0, "Default");
  PostRefresh2();
}

// ---- copying -----------------------------------------------------------------------------------

bool TDSPBasePlugin::CopyProgramTo(int32_t target) {
  const int32_t count = static_cast<int32_t>(Programs.size());
  if (target < 0 || target >= count) return false;
  const std::string name = GetProgramName(CurrentProgram);
  if (target != CurrentProgram) Programs[static_cast<size_t>(target)].Values = Programs[static_cast<size_t>(CurrentProgram)].Values;
  SetProgram(target);
  SetProgramName(target, name);
  return true;
}

bool TDSPBasePlugin::CopyProgramDialog(int32_t target) {
  const int32_t count = static_cast<int32_t>(Programs.size());
  if (target == -2) {
    int32_t found = -1;
    for (int32_t k = 0; k < count; ++k) {
      const int32_t i = (CurrentProgram + k) % count;
      if (Programs[static_cast<size_t>(i)].Name.empty()) {
        found = i;
        break;
      }
    }
    if (found < 0) {
      ShowInfoMessage("No empty program found. Choose an index.");
      return CopyProgramDialog(-1);
    }
    target = found;
  } else if (target == -1) {
    std::string text = std::to_string(CurrentProgram == count - 1 ? CurrentProgram - 1 : CurrentProgram + 1);
    if (!Ui().InputQuery("Copy Preset", "Where", text)) return false;
    const std::string t = TrimControl(text);
    char* end = nullptr;
    const long v = t.empty() ? -1 : std::strtol(t.c_str(), &end, 10);
    if (t.empty() || *end != 0 || v == -1) {
      ShowInfoMessage("Must be a number from 0 to " + std::to_string(count - 1));
      return false;
    }
    target = v < -2 || v > 1000000 ? -3 : static_cast<int32_t>(v);
  }
  if (target < 0 || target >= count || CurrentProgram >= count) return false;
  TAudioLockGuard lock;
  return CopyProgramTo(target);
}

// ---- defaults, shifting --------------------------------------------------------------------------------

void TDSPBasePlugin::ResetParamToDefault(int32_t program, int32_t i) {
  TAudioLockGuard lock;
  if (float* slot = ProgramValueSlot(program, i)) *slot = Descriptor(i).DefaultNorm;
}

void TDSPBasePlugin::ResetParam(int32_t i) {
  TAudioLockGuard lock;
  if (IsParamIndex(i) && TableItem && i < TableItem->Count()) SetParamNormalized(i, Descriptor(i).DefaultNorm);
}

void TDSPBasePlugin::ResetParamRange(int32_t first, int32_t count) {
  TAudioLockGuard lock;
  for (int32_t i = first; i < first + count; ++i) ResetParam(i);
}

void TDSPBasePlugin::ResetAllParams() {
  TAudioLockGuard lock;
  for (int32_t i = 0; i < ParameterCount; ++i) ResetParam(i);
  ResetProgramData(CurrentProgram, true);
}

void TDSPBasePlugin::ShiftParamValues(int32_t program, int32_t source, int32_t destination, int32_t count) {
  TAudioLockGuard lock;
  for (int32_t k = count - 1; k >= 0; --k) {
    float* to = ProgramValueSlot(program, destination + k);
    const float* from = ProgramValueSlot(program, source + k);
    if (to && from) *to = *from;
  }
}

// ---- randomising and scaling ------------------------------------------------------------------------------

void TDSPBasePlugin::RandomizeParam(int32_t i, float centre, float spread) {
  double v = centre + spread * (2 * RandomUnit() - 1);
  v = std::clamp(v, 0.0, 1.0);
  SetParamNormalized(i, v);
}

void TDSPBasePlugin::RandomizeParams(int32_t first, int32_t count, float centre, float spread) {
  ReseedProgramRandom();
  for (int32_t i = first; i < first + count; ++i) RandomizeParam(i, centre, spread);
}

void TDSPBasePlugin::ScaleParameter(int32_t index, double factor) {
  if (!IsParamIndex(index)) return;
  // The stored values are scaled in place, no program is selected on the way,
  // so one short hold covers every program; the current one re-applies at the
  // next block. A global value is one value: it is scaled once, not once per program.
  const bool global = Descriptor(index).IsGlobal;
  int32_t remembered;
  Lock();
  remembered = CurrentProgram;
  for (int32_t p = 0; p < static_cast<int32_t>(Programs.size()); ++p) {
    if (float* slot = ProgramValueSlot(p, index)) *slot = static_cast<float>(std::clamp(*slot * factor, 0.0, 1.0));
    if (global) break;
  }
  ProgramPending = true;
  Unlock();
  SetProgram(remembered);
}

bool TDSPBasePlugin::ScaleParameterDialog() {
  std::vector<std::string> names;
  for (int32_t i = 0; i < ParameterCount; ++i)
    names.push_back(IsParamIndex(i) && TableItem && i < TableItem->Count() ? Descriptor(i).ShortName : "");
  int32_t index = names.empty() ? -1 : 0;
  double factor = 1.0;
  if (!ScaleParameterAsk || !ScaleParameterAsk(*this, names, index, factor)) return false;
  if (index < 0 || factor < 0) return false;
  ScaleParameter(index, factor);
  return true;
}

// ---- preset files ------------------------------------------------------------------------------------------

std::vector<std::string> TDSPBasePlugin::PresetFileList(const std::string& folderIn) {
  std::vector<std::string> result;
  if (folderIn.empty()) return result;
  const std::string folder = folderIn.back() == '/' ? folderIn : folderIn + "/";
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return result;
  std::vector<std::string> subs, files;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    if (e.is_directory(ec)) subs.push_back(name);
    else if (Lower(e.path().extension().string()) == ".fxp") files.push_back(name);
  }
  // Names equal but for case keep a fixed order, the one the preset-files menu shows.
  auto byName = [](const std::string& a, const std::string& b) {
    const std::string la = Lower(a), lb = Lower(b);
    return la != lb ? la < lb : a < b;
  };
  std::sort(subs.begin(), subs.end(), byName);
  std::sort(files.begin(), files.end(), byName);
  for (const auto& s : subs) {
    auto inner = PresetFileList(folder + s + "/");
    result.insert(result.end(), inner.begin(), inner.end());
  }
  for (const auto& f : files) result.push_back(folder + f);
  return result;
}

void TDSPBasePlugin::StepPresetFile(int32_t direction) {
  ReseedProgramRandom();
  const auto list = PresetFileList(GetPresetFolder());
  const int32_t n = static_cast<int32_t>(list.size());
  if (n == 0) return;
  int32_t next;
  if (direction < 0) next = PresetFileIndex - 1 < 0 ? n - 1 : PresetFileIndex - 1;
  else if (direction == 0) next = RandomInt(n);
  else next = PresetFileIndex + 1 >= n ? 0 : PresetFileIndex + 1;
  if (next >= n || next < 0) next = n - 1;
  PresetFileIndex = next;
  LoadProgramFileFrom(list[static_cast<size_t>(next)]);
  SetModified();
}

void TDSPBasePlugin::PresetCategoryClick(int32_t t) {
  const int32_t program = CurrentProgram;
  std::vector<uint8_t> before = CardProgramImage(*this, program);
  ReseedProgramRandom();
  TRandomizerSettings s;
  s.Type = t;
  s.PSpecialSelectors = 0;
  s.PEnvelopeDelay = 0;
  s.PFrequency = s.PAmount = s.POffset = s.PBalance = s.PSelectors = 1;
  s.PStage4 = s.PStage5 = 0;
  auto pick = [](int k, std::initializer_list<std::pair<int, int>> cases, int other) {
    for (auto c : cases)
      if (c.first == k) return c.second;
    return other;
  };
  static const int kinds8[14] = {0, 1, 2, 5, 9, 10, 6, 3, 18, 19, 20, 21, 7, 8};
  if (t == 0) {
    s.SectionKind = 0;
    s.EnvelopeKindA = s.EnvelopeKindB = 0;
  } else if (t == 1) {
    s.EnvelopeKindA = s.EnvelopeKindB = 0;
    s.SectionKind = pick(RandomInt(6), {{1, 2}, {2, 5}, {3, 3}, {4, 18}}, 1);
    s.PSpecialSelectors = static_cast<float>(RandomUnit());
  } else if (t == 2) {
    s.EnvelopeKindA = s.EnvelopeKindB = 0;
    s.SectionKind = pick(RandomInt(9), {{1, 10}, {2, 8}, {4, 11}, {5, 9}}, 5);
    s.PSpecialSelectors = static_cast<float>(RandomUnit());
  } else if (t == 3) {
    s.EnvelopeKindA = s.EnvelopeKindB = 0;
    s.SectionKind = pick(RandomInt(6), {{1, 12}, {2, 13}}, 14);
    s.PSpecialSelectors = static_cast<float>(RandomUnit());
    if (RandomUnit() < 0.5) {
      s.EnvelopeTimeKind = pick(RandomInt(7), {{1, 1}, {2, 2}}, 0);
      s.PEnvelopeDelay = static_cast<float>(RandomUnit() * 0.1);
    }
    if (RandomUnit() < 0.5) s.CallerValue = 0;
  } else if (t == 4) {
    s.EnvelopeKindA = s.EnvelopeKindB = 0;
  } else if (t >= 5 && t <= 7) {
    s.EnvelopeTimeKind = t - 5;
    s.PEnvelopeDelay = static_cast<float>(RandomUnit() * (t == 5 ? 0.05 : t == 6 ? 0.1 : 0.2));
  } else if (t >= 8 && t <= 21) {
    s.SectionKind = kinds8[t - 8];
  } else if (t >= 23 && t <= 26) {
    s.SectionKind = 11 + (t - 23);
  } else if (t == 27) {
    s.SectionKind = 15;
    s.PSelectors = 0;
  } else if (t >= 28 && t <= 30) {
    s.SectionKind = 15;
    s.PFrequency = s.PAmount = s.PSelectors = 0;
  } else if (t >= 31 && t <= 33) {
    s.SectionKind = 15;
    s.PFrequency = s.PAmount = s.PBalance = s.PSelectors = 0;
  } else if (t >= 34 && t <= 37) {
    s.SectionKind = 15;
    s.PFrequency = s.PAmount = s.POffset = s.PSelectors = 0;
  } else if (t == 38 || t == 39) {
    s.CallerValue = t - 38;
  } else if (t >= 40 && t <= 42) {
    s.SectionKind = 15;
    s.PFrequency = t == 41 ? 0.0f : 1.0f;
    s.PAmount = t == 40 ? 0.0f : 1.0f;
    s.POffset = s.PBalance = s.PSelectors = 0;
  }
  GeneratePreset(s);
  SetModified();
  const TCardProgramUndoLink& undo = CardProgramUndoLink();
  if (!undo.Record || before.empty()) return;
  std::vector<uint8_t> after = CardProgramImage(*this, program);
  if (after != before) undo.Record(*this, "Random Patch", program, std::move(before), std::move(after));
}

TCardProgramUndoLink& CardProgramUndoLink() {
  static TCardProgramUndoLink link;
  return link;
}

// ---- per-program data hooks -------------------------------------------------------------------------------

void TDSPBasePlugin::InitAllProgramData() {
  for (int32_t i = 0; i < 128; ++i) InitProgramData(i);
}

void TDSPBasePlugin::ClearAllProgramData() {
  for (int32_t i = 0; i < 128; ++i) ClearProgramData(i);
}

void TDSPBasePlugin::ResetProgramData(int32_t index, bool notify) {
  ClearProgramData(index);
  InitProgramData(index);
  if (notify) ParamsApplied();
}

void TDSPBasePlugin::ResetAllProgramData() {
  for (int32_t i = 0; i < static_cast<int32_t>(Programs.size()); ++i) ResetProgramData(i, false);
  ParamsApplied();
}
