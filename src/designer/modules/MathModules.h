#pragma once
// Math modules: one- and two-input functions over the maths kernels, the
// constant, and the adder and multiplier with a chosen number of inputs.
// Built and edited on the GUI thread; pulls and pushes run on the audio thread.

#include <cstdint>
#include <memory>
#include <string>

#include "designer/CuSignalProcessor.h"
#include "designer/ModuleRegistry.h"

class TDSPControl;

using TMathKernelMaker = std::unique_ptr<TDSPControl> (*)();

// One- and two-input members: the kernel does the arithmetic, the module only
// names ports and recomputes when a pushed value arrives while not critical.
class TSPMathModule : public TCuSignalProcessor {
 public:
  TSPMathModule(int32_t typeCode, bool twoInputs, TMathKernelMaker maker);
  bool UnwiredInputsPlayDefaults() const override { return false; }
  void CreateVoiceKernel(int voice) override;
  void SetInputValue(TSPStreamData& d) override;
  void PrecomputeNonCritical() override;
  bool TwoInputs() const { return TwoInputs_; }

 private:
  void RunAndPush(int voice);
  TMathKernelMaker Maker_;
  bool TwoInputs_;
};

// Makes the member of a type code (multiply, divide ... subtract 2); null for other codes.
std::unique_ptr<TSPBase> CreateMathModule(int32_t typeCode);
template <TModuleCode Code>
using TSPMath = TFamilyMember<&CreateMathModule, Code>;

// A fixed value typed by the user; no kernels, one own output block.
class TSPConstant : public TCuSignalProcessor {
 public:
  static constexpr TModuleIdentity kModule = ModuleIdentity(mcConstant);
  static constexpr size_t kMaxTextLength = 36;
  TSPConstant();
  bool UnwiredInputsPlayDefaults() const override { return false; }
  void SetValueText(const std::string& text);  // the properties dialog: cut, parsed, caption set
  void ForwardRefresh() override;
  void GetData(TSPStreamData& d) override;
  void GetDataChunk(TSPStreamChunk& c) override;
  void PrecomputeNonCritical() override;
  void LoadFromStream(TStream& s, const std::string& designVersion) override;
  void SaveToStream(TStream& s) const override;

  float Value = 1.0f;
  std::string ValueText = "1";
};

// Sum or product of a property-set number of inputs.
class TSPMultiOp : public TCuSignalProcessor {
 public:
  // The kernels link at most this many inputs; the properties dialog's count is clamped to 0..kMaxInputs.
  static constexpr int16_t kMaxInputs = 32;
  explicit TSPMultiOp(bool multiply);
  void CreateVoiceKernel(int voice) override;
  void KernelsCreated() override;
  void LinkInputBuffers() override;
  bool UnwiredInputsPlayDefaults() const override { return false; }
  void SetInputBuffer(double* buffer, int input, int voice) override;
  void SetInputValue(TSPStreamData& d) override;
  void PrecomputeNonCritical() override;
  void ForwardRefresh() override;
  void LoadFromStream(TStream& s, const std::string& designVersion) override;
  void SaveToStream(TStream& s) const override;
  void SetInputCountProperty(int32_t n) { InputCountProperty = ClampCount(n); }
  static int16_t ClampCount(int32_t n);

  int16_t InputCountProperty = 2;

 private:
  void RunAndPush(int voice);
  bool Multiply_;
};

// The adder or the multiplier by type code; null for other codes.
std::unique_ptr<TSPBase> CreateMultiOpModule(int32_t typeCode);
template <TModuleCode Code>
using TSPMultiOpMember = TFamilyMember<&CreateMultiOpModule, Code>;
