#pragma once
// Periodic oscillator modules: the two wave-number oscillators and the
// single-waveform, pulse-width and FM oscillators over the inner oscillator
// classes. Always critical, one kernel per voice, no own data.

#include <cstdint>
#include <memory>

#include "designer/CuSignalProcessor.h"
#include "designer/ModuleRegistry.h"
#include "designer/modules/SourceModuleCommon.h"
#include "dsp/oscillators/DSPBaseOscillator.h"
#include "dsp/oscillators/DSPOscillator.h"

class TSPOscillator : public TSPAlwaysCritical {
 public:
  TSPOscillator();
  void LinkInputBuffers() override;
  bool UnwiredInputsPlayDefaults() const override { return false; }
  // The block a voice kernel reads from an input without a wire.
  virtual const double* InputDefaultSignal(int input) const;

  double DefaultWave = 6.0;  // played when a wave-number oscillator's Wave input has no source
};

// The wave-number kernel, rendering one block from the pushed pitch, amplitude and wave.
class TDesignWaveKernel : public TDSPOscillator {
 public:
  void ProcessVoiceSample() override;
};

// Five inputs; the compact member has three.
class TSPWaveNumberOscillator : public TSPOscillator {
 public:
  static constexpr TModuleIdentity kModule = ModuleIdentity(mcWaveNumberOscillator);
  explicit TSPWaveNumberOscillator(bool compact = false);
  void CreateVoiceKernel(int voice) override;
  void SetInputValue(TSPStreamData& d) override;
  void ClearInputValue(int input) override;
  TDesignWaveKernel* WaveKernel(int voice) const { return static_cast<TDesignWaveKernel*>(Kernel(voice)); }

  bool Compact = false;
};

class TSPCompactWaveNumberOscillator : public TSPWaveNumberOscillator {
 public:
  static constexpr TModuleIdentity kModule = ModuleIdentity(mcCompactWaveNumberOscillator);
  TSPCompactWaveNumberOscillator() : TSPWaveNumberOscillator(true) {}
};

// How a single-waveform kernel takes its inputs.
enum class TOscInputMode { Plain, FM, FMPulse, Pulse };

using TInnerOscFactory = std::unique_ptr<TDSPBaseOscillator> (*)();

class TSPXOscillator : public TSPOscillator {
 public:
  TSPXOscillator(TInnerOscFactory factory, TOscInputMode mode);
  void CreateVoiceKernel(int voice) override;
  void SetInputValue(TSPStreamData& d) override;
  const double* InputDefaultSignal(int input) const override;
  TDSPBaseOscillator* OscKernel(int voice) const { return static_cast<TDSPBaseOscillator*>(Kernel(voice)); }

  TInnerOscFactory Factory;
  TOscInputMode Mode;
};

class TCustomSPFMoscillator : public TSPXOscillator {
 public:
  explicit TCustomSPFMoscillator(TInnerOscFactory factory, TOscInputMode mode = TOscInputMode::FM);
};

class TSPFMPWOscillator1 : public TCustomSPFMoscillator {
 public:
  explicit TSPFMPWOscillator1(TInnerOscFactory factory);
};

class TSPPulseOscillator : public TSPXOscillator {
 public:
  explicit TSPPulseOscillator(TInnerOscFactory factory);
};

// The single-waveform, FM, pulse-width FM and pulse oscillators by type code; null for other codes.
std::unique_ptr<TSPBase> CreateOscillatorModule(int32_t typeCode);
template <TModuleCode Code>
using TSPOscillatorMember = TFamilyMember<&CreateOscillatorModule, Code>;
