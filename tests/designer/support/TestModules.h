#pragma once
// Stand-in modules for designer tests and benchmarks until the module
// library exists: a sine oscillator (always critical, wave-table reader on
// wave 6), multiply and add over the maths kernels, a never-critical level,
// and small listeners for the master's module lists.

#include <cstdint>
#include <memory>
#include <string>

#include "designer/CuSignalProcessor.h"
#include "designer/ProcessorList.h"
#include "designer/DesignVoices.h"
#include "designer/ModuleRegistry.h"
#include "dsp/DSPMathControls.h"
#include "dsp/DSPWaveTables.h"
#include "song/xsStreamUtils.h"

namespace designer_test {

// Type codes the tests register their stand-ins under.
constexpr TModuleCode kSineCode = mcSineOscillator;
constexpr TModuleCode kMultiplyCode = mcMultiply2;
constexpr TModuleCode kAddCode = mcAdd2;
constexpr TModuleCode kLevelCode = mcConstant;
constexpr TModuleCode kControllerCode = mcMidiController;
constexpr TModuleCode kRpnCode = mcMidiRpn;
constexpr TModuleCode kNrpnCode = mcMidiNrpn;
constexpr TModuleCode kReductionCode = mcVoiceReduction;
constexpr TModuleCode kMeterCode = mcVUMeter;

// A stand-in class registered under a code in place of the module of that code.
template <class T, TModuleCode Code>
struct TStandIn {
  static constexpr TModuleIdentity kModule = ModuleIdentity(Code);
  static std::unique_ptr<TSPBase> Create() { return std::make_unique<T>(); }
};

class TSineKernel : public TDSPControl {
 public:
  TSineKernel() {
    const double* t = GetWaveTable(kWaveSine, Length_);
    Reader.SetTable(t, Length_);
  }
  void SetFrequency(double hz) {
    Frequency = hz;
    Reader.SetIncrement(hz * Length_ / Context->SampleRate);
  }
  void ProcessBlockFrom() override { Reader.Render(OutputBuffer, Context->BlockSize); }
  void ProcessVoiceSample() override { Reader.Render(OutputBuffer + CurrentVoiceIndex, 1); }
  TWaveTableReader Reader;
  double Frequency = 440.0;

 private:
  int32_t Length_ = 0;
};

class TTestSine : public TSPAlwaysCritical {
 public:
  TTestSine() {
    SetPortCounts(0, 1);
    TypeLabel = Caption = "Sine";
  }
  void CreateVoiceKernel(int voice) override { Kernels[voice] = std::make_unique<TSineKernel>(); }
  void KernelsCreated() override {
    for (int v = 0; v < VoiceCount; ++v) static_cast<TSineKernel*>(Kernels[v].get())->SetFrequency(Frequency);
  }
  void LoadFromStream(TStream& s, const std::string&) override { Frequency = ReadExtended(s); }
  void SaveToStream(TStream& s) const override { WriteExtended(s, Frequency); }
  double Frequency = 440.0;
};

class TLevelKernel : public TDSPControl {
 public:
  void ProcessBlockFrom() override {
    for (int32_t i = 0; i < Context->PaddedBlock; ++i) OutputBuffer[i] = Value;
    Output = Value;
  }
  void ProcessVoiceSample() override { OutputBuffer[CurrentVoiceIndex] = Value; }
  double Value = 0.0;
};

class TTestLevel : public TSPNeverCritical {
 public:
  TTestLevel() {
    SetPortCounts(0, 1);
    TypeLabel = Caption = "Level";
  }
  void CreateVoiceKernel(int voice) override {
    auto k = std::make_unique<TLevelKernel>();
    k->Value = Value;
    Kernels[voice] = std::move(k);
  }
  // A moved control: the new value is pushed at once.
  void SetLevel(double v) {
    Value = v;
    for (auto& k : Kernels)
      if (k) static_cast<TLevelKernel*>(k.get())->Value = v;
    PrecomputeNonCritical();
  }
  void LoadFromStream(TStream& s, const std::string&) override { Value = ReadExtended(s); }
  void SaveToStream(TStream& s) const override { WriteExtended(s, Value); }
  double Value = 0.0;
};

template <class KernelClass>
class TTestMath : public TCuSignalProcessor {
 public:
  explicit TTestMath(const char* label) {
    SetPortCounts(2, 1);
    TypeLabel = Caption = label;
  }
  void CreateVoiceKernel(int voice) override { Kernels[voice] = std::make_unique<KernelClass>(); }
};

// A never-critical module listening to one MIDI number (controller, RPN or NRPN).
class TTestListener : public TSPNeverCritical {
 public:
  TTestListener() { SetPortCounts(0, 1); }
  int32_t ListenedNumber() const override { return Number; }
  void PrecomputeNonCritical() override { ++Refreshes; }
  int32_t Number = 0;
  int Refreshes = 0;
};

// Registers with the master's idle list and finishes every voice it is told to.
class TTestReduction : public TSPAlwaysCritical {
 public:
  TTestReduction() { SetPortCounts(1, 1); }
  bool RegisterVoiceReduction() override {
    if (!Voices) return false;
    for (int v = 0; v < TSPVoices::kVoices; ++v) ++Voices->Voice(v).ReductionLimit;
    return true;
  }
  void CheckVoices() override {
    ++Checks;
    if (Voices) Voices->Voice(0).ReductionTick();
  }
  int Checks = 0;
};

class TTestMeter : public TSPNeverCritical {
 public:
  TTestMeter() { SetPortCounts(1, 0); }
  void RefreshMeter() override { ++Refreshes; }
  int Refreshes = 0;
};

class TTestMultiply : public TTestMath<TDSPMultiply2> {
 public:
  TTestMultiply() : TTestMath("Multiply2") {}
};

class TTestAdd : public TTestMath<TDSPAdd2> {
 public:
  TTestAdd() : TTestMath("Add2") {}
};

inline void RegisterTestModules() {
  TModuleRegistry& r = DesignerModules();
  r.Register<TStandIn<TTestSine, kSineCode>>();
  r.Register<TStandIn<TTestMultiply, kMultiplyCode>>();
  r.Register<TStandIn<TTestAdd, kAddCode>>();
  r.Register<TStandIn<TTestLevel, kLevelCode>>();
  r.Register<TStandIn<TTestListener, kControllerCode>>();
  r.Register<TStandIn<TTestListener, kRpnCode>>();
  r.Register<TStandIn<TTestListener, kNrpnCode>>();
  r.Register<TStandIn<TTestReduction, kReductionCode>>();
  r.Register<TStandIn<TTestMeter, kMeterCode>>();
}

// Adds a processor of a registered code to a list (no compile).
template <class T = TSPBase>
T* Add(TSPList& list, int32_t code) {
  TProcessorInfo info;
  info.TypeCode = code;
  info.New = true;
  if (!list.CreateProcessor(info)) return nullptr;
  return dynamic_cast<T*>(info.Processor);
}

}  // namespace designer_test
