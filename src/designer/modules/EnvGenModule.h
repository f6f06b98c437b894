#pragma once
// The section envelope module: gate, speed and anti-click inputs, then one
// start/end/length triple per on section and per release section. The
// section counts are own data; changing them rebuilds the inputs.

#include <cstdint>
#include <string>

#include "designer/CuSignalProcessor.h"
#include "designer/ModuleCodes.h"

class TDSPEnvGen;

class TSPEnvGen : public TSPAlwaysCritical {
 public:
  static constexpr TModuleIdentity kModule = ModuleIdentity(mcEnvGen);
  TSPEnvGen();

  void UpdateKernelInputFlags() override;
  void LinkInputBuffers() override;
  bool UnwiredInputsPlayDefaults() const override { return false; }
  void SetInputBuffer(double* buffer, int input, int voice) override;
  void ForwardRefresh() override;
  void CreateVoiceKernel(int voice) override;
  void ConfigureVoiceKernel(int voice) override;
  void LoadFromStream(TStream& s, const std::string& designVersion) override;
  void SaveToStream(TStream& s) const override;

  // Store a count as given; ForwardRefresh applies it.
  void SetOnSectionCount(int32_t n) { OnSectionCount = n; }
  void SetReleaseSectionCount(int32_t n) { ReleaseSectionCount = n; }
  // Counts held in 1..kMaxEnvGenSections, then inputs added, dropped and relabelled.
  void RebuildPorts();
  TDSPEnvGen* EnvKernel(int voice) const;

  int32_t OnSectionCount = 2;
  int32_t ReleaseSectionCount = 1;
};
