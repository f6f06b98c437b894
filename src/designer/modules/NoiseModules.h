/*
 * Declares oscillator modules that keep settings of their own and read and write them through
 * LoadFromStream and SaveToStream. The white-noise module builds on a base that discards pushed
 * input values and adds a seed, an averaging count and a random flag. The sawtooth adds only its
 * type code and constructor to TSPAAOscillator, which keeps a text form beside each numeric
 * setting.
 */
#pragma once
// Oscillator modules with own data: the seeded white-noise table player and
// the band-limited (antialiased) sawtooth.

#include <cstdint>
#include <string>

#include "designer/ModuleCodes.h"
#include "designer/modules/OscillatorModules.h"
#include "dsp/oscillators/ComputedOscillators.h"
#include "dsp/oscillators/NoiseOscillators.h"

class TSPNoiseOscillator : public TSPOscillator {
 public:
  TSPNoiseOscillator();
  void UpdateKernelInputFlags() override;
  // Pushed values are dropped here, and ClearInputValue does nothing either, so a derived module
  // that needs them must override both.
  void SetInputValue(TSPStreamData&) override {}
  void ClearInputValue(int) override {}
};

class TSPWhiteNoiseOscillator : public TSPNoiseOscillator {
 public:
  static constexpr TModuleIdentity kModule = ModuleIdentity(mcWhiteNoiseOscillator);
  // More draws per value only make the table slower to build; the cap keeps a
  // hostile file from stalling a compile.
  static constexpr int32_t kMaxNoiseAverage = 256;
  TSPWhiteNoiseOscillator();
  void CreateVoiceKernel(int voice) override;
  void ConfigureVoiceKernel(int voice) override;
  void LoadFromStream(TStream& s, const std::string& designVersion) override;
  void SaveToStream(TStream& s) const override;
  // The cast is unchecked: CreateVoiceKernel has to supply a TNoiseOscillator or a class derived
  // from it.
  TNoiseOscillator* NoiseKernel(int voice) const { return static_cast<TNoiseOscillator*>(Kernel(voice)); }

  int32_t RandomSeed = 1;
  int32_t NoiseAverage = 1;
  bool PureRandom = true;
};

class TSPAAOscillator : public TSPXOscillator {
 public:
  static constexpr size_t kTextLimit = 36;
  explicit TSPAAOscillator(TInnerOscFactory factory);
  void ForwardRefresh() override;
  void ConfigureVoiceKernel(int voice) override;
  void LoadFromStream(TStream& s, const std::string& designVersion) override;
  void SaveToStream(TStream& s) const override;
  void SetNyquistText(const std::string& text);
  void SetCutoffText(const std::string& text);

  // Number and text start out equal; a change to one default needs the same change in the other.
  float NyquistAttenuation = 0.5f;
  std::string NyquistText = "0.5";
  float IntegratorCutoff = 0.0001f;
  std::string CutoffText = "0.0001";
};

class TSPSawAAOscillator : public TSPAAOscillator {
 public:
  static constexpr TModuleIdentity kModule = ModuleIdentity(mcSawAAOscillator);
  TSPSawAAOscillator();
};
