#pragma once
// Single-input processing modules: the multi-shaper, the threshold
// distortion and the one-sample set delay. Critical only when fed by a
// critical source; otherwise a pushed value is computed and passed on.

#include <cstdint>
#include <string>
#include <vector>

#include "designer/CuSignalProcessor.h"
#include "designer/ModuleCodes.h"

class TSPShaper : public TCuSignalProcessor {
 public:
  TSPShaper();
  void SetInputValue(TSPStreamData& d) override;
  void ClearInputValue(int input) override;
  bool UnwiredInputsPlayDefaults() const override { return false; }
};

class TSPMultiShaper1 : public TSPShaper {
 public:
  static constexpr TModuleIdentity kModule = ModuleIdentity(mcMultiShaper1);
  TSPMultiShaper1();
  void CreateVoiceKernel(int voice) override;
};

class TSPDistortion1 : public TCuSignalProcessor {
 public:
  static constexpr TModuleIdentity kModule = ModuleIdentity(mcDistortion1);
  TSPDistortion1();
  void PrecomputeNonCritical() override;
  void SetInputValue(TSPStreamData& d) override;
  void ClearInputValue(int input) override;
  bool UnwiredInputsPlayDefaults() const override { return false; }
  void CreateVoiceKernel(int voice) override;
  void ConfigureVoiceKernel(int voice) override;
  void SetRateContext(TDSPRateContext* given) override;

 private:
  // Inputs without a source read these: the neutral settings, a block long.
  void EnsureNeutralBlock();
  std::vector<double> Neutral_[6];
};

class TSPSetDelay : public TCuSignalProcessor {
 public:
  TSPSetDelay();
  void GetData(TSPStreamData& d) override;
  void PrecomputeNonCritical() override;
  void SetInputValue(TSPStreamData& d) override;
  void LoadFromStream(TStream& s, const std::string& designVersion) override;
  void SaveToStream(TStream& s) const override;

  // Cut to 36 characters; the value is the text's leading number.
  void SetInitialText(const std::string& text);

  float InitialValue = 0.0f;
  std::string InitialText = "0";
};

class TSPSetDelayOne : public TSPSetDelay {
 public:
  static constexpr TModuleIdentity kModule = ModuleIdentity(mcSetDelayOne);
  TSPSetDelayOne();
  void CreateVoiceKernel(int voice) override;
  void ConfigureVoiceKernel(int voice) override;
};
