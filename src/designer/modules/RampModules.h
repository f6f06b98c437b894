#pragma once
// The ramp oscillator: one period drawn from a chain of straight ramps, played
// directly from its ramp inputs or, when those are constants, from band-limited
// tables (one per octave zone) built by Fourier transform.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "designer/CuSignalProcessor.h"
#include "designer/ModuleCodes.h"
#include "designer/modules/SourceModuleCommon.h"
#include "engine/AudioLock.h"

class TSPMaster;

class TDSPRampOsc : public TDSPControl {
 public:
  static constexpr int kZones = 9;
  struct TRamp {
    const double* A;
    const double* B;
    const double* T;
  };
  struct TNoteEntry {
    int32_t Low = 0, High = 0, Zone = 0;
    double LowWeight = 0.0, HighWeight = 0.0;
  };

  TDSPRampOsc();
  // GUI thread (these allocate).
  void SetRampCount(int32_t n) { RampCount = n <= 0 ? 1 : n; }
  void SetTableLength(int32_t n);
  void SetOversample(double x) { Oversample = x; }
  void SetBandlimited(bool on) { Bandlimited = on; }
  void RebuildRamps();
  void BuildTables();

  // Audio thread.
  void ProcessBlockFrom() override;
  void ProcessVoiceSample() override;  // the direct ramp routine
  void PlayBlended();
  void PlayZone();

  double PrevSync = 0.0;
  double Increment = 0.0;
  double Phase = 0.0;
  double Level = 0.0;
  int32_t RampCount = 1;
  bool Bandlimited = false;
  int32_t TableLength = 2048;
  double Oversample = 2.0;
  std::vector<double> Tables[10];
  double ZoneFactor[kZones] = {};
  TNoteEntry NoteTable[257];
  int32_t BuiltLength = 0;
  std::vector<TRamp> Ramps;
  TSPMaster* Master = nullptr;

 private:
  // Phase, FM and sync for sample i; answers the position in the period.
  double StepPhase(int32_t i, bool direct);
  double ReadTable(int z, double pos) const;
  const TNoteEntry& NoteFor(double hz) const;
};

class TSPRampOsc : public TSPAlwaysCritical {
 public:
  static constexpr TModuleIdentity kModule = ModuleIdentity(mcRampOscillator);
  // Each ramp is three inputs and a record per voice; files cannot ask for more.
  static constexpr int32_t kMaxRampCount = 64;
  TSPRampOsc();
  ~TSPRampOsc() override;
  void CreateVoiceKernel(int voice) override;
  void ConfigureVoiceKernel(int voice) override;
  void UpdateKernelInputFlags() override;
  void SetInputBuffer(double* buffer, int input, int voice) override;
  void LinkInputBuffers() override;
  bool UnwiredInputsPlayDefaults() const override { return false; }
  void SetInputValue(TSPStreamData& d) override;
  void ForwardRefresh() override;
  void LoadFromStream(TStream& s, const std::string& designVersion) override;
  void SaveToStream(TStream& s) const override;

  void SetRampCount(int32_t n) { RampCount = n; }
  void SetBandlimited(bool on) { Bandlimited = on; }
  void SetBlend(bool on) { Blend = on; }
  void SetTableLength(int32_t n) { TableLength = n; }
  void SetOversampleText(const std::string& text);
  TDSPRampOsc* RampKernel(int voice) const { return static_cast<TDSPRampOsc*>(Kernel(voice)); }
  // GUI thread: builds the tables asked for on the audio thread.
  void BuildPendingTables(const TPostBackRecord* record = nullptr);

  bool Bandlimited = true;
  bool Blend = true;
  int32_t TableLength = 2048;
  int32_t RampCount = 1;
  float Oversample = 2.0f;
  std::string OversampleText = "2";

 private:
  // The checks of the properties refresh, also run on every read.
  void ClampSettings();
  void RebuildPorts();
  std::atomic<bool> PendingBuild_[kMaxDesignVoices];
};
