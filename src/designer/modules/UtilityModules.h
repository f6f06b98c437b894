#pragma once
// Pitch and frequency conversion, clipper, quantizer, relays, the multi-section
// relay and the diatonic tuner. Critical only when a critical source feeds
// them; otherwise they compute when a value is pushed in.

#include <cstdint>
#include <memory>
#include <string>

#include "designer/CuSignalProcessor.h"
#include "designer/ModuleRegistry.h"

using TUtilityKernelMaker = std::unique_ptr<TDSPControl> (*)();

class TSPUtilityModule : public TCuSignalProcessor {
 public:
  TSPUtilityModule(int32_t typeCode, int inputs, TUtilityKernelMaker maker);
  void CreateVoiceKernel(int voice) override;
  void PrecomputeNonCritical() override;
  void SetInputValue(TSPStreamData& d) override;
  void ClearInputValue(int input) override;
  bool UnwiredInputsPlayDefaults() const override { return false; }

 private:
  TUtilityKernelMaker Maker_;
};

// Sections of On/Off inputs switched by one input against a threshold.
class TSPMultiRelay : public TCuSignalProcessor {
 public:
  // Each section adds two inputs and one output; more than this is refused.
  static constexpr int16_t kMaxSections = 32;
  explicit TSPMultiRelay(bool syncRelay);
  void CreateVoiceKernel(int voice) override;
  void KernelsCreated() override;
  void UpdateKernelInputFlags() override;
  bool GetOutputBuffer(double*& buffer, int output, int voice) override;
  void SetInputBuffer(double* buffer, int input, int voice) override;
  void LinkInputBuffers() override;
  bool UnwiredInputsPlayDefaults() const override { return false; }
  void PrecomputeNonCritical() override;
  void SetInputValue(TSPStreamData& d) override;
  void ForwardRefresh() override;
  void LoadFromStream(TStream& s, const std::string& designVersion) override;
  void SaveToStream(TStream& s) const override;
  static int16_t ClampSections(int32_t n);

  uint8_t Sync = 0;
  int16_t SectionCount = 1;

 private:
  void RunAndPush(int voice);
};

std::unique_ptr<TSPBase> CreateUtilityModule(int32_t typeCode);
template <TModuleCode Code>
using TSPUtility = TFamilyMember<&CreateUtilityModule, Code>;
