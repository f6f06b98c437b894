#pragma once
// A card for the program, bank and preset tests: 128 programs (or as many as
// asked), per-program parameters of several ranges and legacy conversion
// kinds, a global parameter of its own, non-ASCII program names, a
// controller map entry, options and two sub-preset groups. Also a scoped
// program folder under the temporary directory and state comparisons.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/DataFolderTree.h"
#include "base/Streams.h"
#include "plugin/DSPPluginX.h"

class TProgramTestCard : public TDSPPLuginX {
 public:
  static constexpr int32_t kCutoff = 10;  // 0..127, legacy kind 0
  static constexpr int32_t kTime = 11;    // timecents -13160..12000, legacy kind 1
  static constexpr int32_t kFreq = 12;    // 20..20000, legacy kind 2
  static constexpr int32_t kLevel = 13;   // -1000..1000, legacy kind 3
  static constexpr int32_t kGlobal = 14;  // global, 0..10
  static constexpr int32_t kFlat = 15;    // zero-width integer range, legacy kind 0
  static constexpr int32_t kMode = 16;    // 0..7
  static constexpr int32_t kParamCount = 17;
  static constexpr int32_t kGroupA = 1, kGroupB = 2;

  explicit TProgramTestCard(int32_t programs = 128, int32_t category = kCategoryEffect) {
    Category = category;
    DisplayName = "ProgTest";
    ModuleFileName = "ProgTest";
    Version = 7;
    ProgramCount = programs;
    SetUniqueId('P', 'r', 'g', 'T');
    SetParameterCount(kParamCount);
    Initialize();
    AddSubPresetGroup(kGroupA, "Filter");
    AddSubPresetGroupParam(kGroupA, kCutoff);
    AddSubPresetGroupParam(kGroupA, kFreq);
    AddSubPresetGroup(kGroupB, "Env");
    AddSubPresetGroupParam(kGroupB, kTime);
    AddSubPresetGroupParam(kGroupB, kLevel);
    AddSubPresetGroupParam(kGroupB, kMode);
  }
  const char* ClassName() const override { return "TProgramTestCard"; }

  void DeclareParams() override {
    TDSPPLuginX::DeclareParams();
    DeclareParam(59, Descriptor(kCutoff), "Cutoff", 1, 64, 0, 127, "Filter cutoff");
    DeclareParamFloat(0, Descriptor(kTime), "Time", 0, 0, -13160, 12000, -13160, 12000, 1, 1, "Time");
    DeclareParamFloat(0, Descriptor(kFreq), "Freq", 0, 1000, 20, 20000, 20, 20000, 1, 2, "Frequency");
    DeclareParamFloat(0, Descriptor(kLevel), "Level", 0, 0, -1000, 1000, -1000, 1000, 1, 3, "Level");
    DeclareParam(10, Descriptor(kGlobal), "Global", 0, 3, 0, 10, "A global value");
    Descriptor(kGlobal).IsGlobal = true;
    DeclareParam(10, Descriptor(kFlat), "Flat", 0, 5, 5, 5, "Zero width");
    DeclareParam(10, Descriptor(kMode), "Mode", 0, 2, 0, 7, "Mode");
    LoadDefaults();
  }

  // Distinct data everywhere the formats reach.
  void Fill(uint32_t seed = 1) {
    for (int32_t p = 0; p < static_cast<int32_t>(Programs.size()); ++p) {
      // Every fifth program blank; names with Windows-1252 letters; one of 30 characters.
      Programs[static_cast<size_t>(p)].Name =
          p % 5 == 4 ? "" : (p == 1 ? "Ärger über Öl – Straße € long name" : "Prog é" + std::to_string(p));
      for (int32_t j = 0; j < kParamCount; ++j)
        if (float* v = ProgramValueSlot(p, j))
          *v = static_cast<float>(((p * 31 + j * 7 + static_cast<int32_t>(seed)) % 97) / 96.0);
    }
    GlobalValues[kGlobal].Value = 0.25f;
    ResetCCMode = 2;
    ThemeIndex = 5;
    TempoSyncOption = 1;
    ModulationResolution = 3;
    StayOnTop = 2;
    BankName = "Bänk";
    ControllerMap().AddMapping(ctrlkind::kCC, kTargetParameter, kCutoff, 74);
    SetProgram(3);
    auto& a = *FindSubPresetGroup(kGroupA);
    a.SubPresets = {{"Bright ü", {0.9f, 0.8f}}, {"Dark", {0.1f, 0.2f}}};
    auto& b = *FindSubPresetGroup(kGroupB);
    b.SubPresets = {{"Slow", {0.7f, 0.5f, 0.25f}}};
  }
};

// The card data folder under a fresh program folder for one test.
class TScopedProgramFolder {
 public:
  TScopedProgramFolder() {
    Root = std::filesystem::temp_directory_path() /
           ("zarvo-progs-" + std::to_string(::getpid()) + "-" + std::to_string(Counter()++));
    std::filesystem::create_directories(Root);
    const char* old = std::getenv("ZARVO_HOME");
    Had = old != nullptr;
    if (old) Saved = old;
    setenv("ZARVO_HOME", Root.c_str(), 1);
    DoneDataFolderTreeUnit();
    InitPaths();
  }
  ~TScopedProgramFolder() {
    DoneDataFolderTreeUnit();
    if (Had) setenv("ZARVO_HOME", Saved.c_str(), 1);
    else unsetenv("ZARVO_HOME");
    std::error_code ec;
    std::filesystem::remove_all(Root, ec);
  }
  std::filesystem::path Root;

 private:
  static int& Counter() {
    static int n = 0;
    return n;
  }
  bool Had = false;
  std::string Saved;
};

// What the formats carry, for equality checks.
struct TProgramState {
  std::vector<std::string> Names;
  std::vector<std::vector<float>> Values;
  std::vector<float> Globals;
  bool operator==(const TProgramState&) const = default;
};

inline TProgramState StateOf(TDSPBasePlugin& card) {
  TProgramState s;
  for (int32_t p = 0; p < static_cast<int32_t>(card.Programs.size()); ++p) {
    s.Names.push_back(card.Programs[static_cast<size_t>(p)].Name);
    std::vector<float> v;
    for (int32_t j = 0; j < card.ParamCount(); ++j) v.push_back(card.GetProgramParamNormalized(p, j));
    s.Values.push_back(v);
  }
  for (const auto& g : card.GlobalValues) s.Globals.push_back(g.Value);
  return s;
}

template <class F>
inline std::vector<uint8_t> BytesOf(F&& write) {
  TMemoryStream m;
  write(m);
  return m.Bytes();
}
