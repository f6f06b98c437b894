// Small per-sample blocks of compiled designer chains: pitch/frequency
// conversion, quantiser, relays (gates and selectors), multi-output relay and
// switches. x1, x2, x3 below are the linked inputs Inputs[0..2].
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/DSPMathControls.h"
#include "engine/DSPBase.h"

class TDSPPitchToFrequency : public TDSPControl {
 public:
  void ProcessSample() override;
  void ProcessBlockFrom() override;
  void ProcessVoiceSample() override;
};

class TDSPFrequencyToPitch : public TDSPControl {
 public:
  void ProcessSample() override;
  void ProcessBlockFrom() override;
  void ProcessVoiceSample() override;
};

// Rounds operand A to a multiple of the step B (ties to the even multiple).
class TDSPQuantize : public TDSPMathControlTwoOperands {
 public:
  TDSPQuantize();
  void Recalculate() override;
  void ProcessSample() override;
  void ProcessBlockFrom() override;
  void ProcessVoiceSample() override;
};

// Gate: A when B > 0 (linked: x2 when x1 > 0).
class TDSPRelay1 : public TDSPMathControlTwoOperands {
 public:
  void Recalculate() override {}
  void ProcessSample() override;
  void ProcessBlock() override;
  void ProcessBlockFrom() override;
  void ProcessVoiceSample() override;
};

// Base of the blocks that own only an output buffer.
class TDSPOutputOnlyControl : public TDSPControl {
 public:
  ~TDSPOutputOnlyControl() override;
  void AllocateBuffers() override;
  void FreeBuffers() override;
  void InitBufferRefs() override;

 private:
  std::unique_ptr<double[]> OwnOutput;
};

// Selector: x2 when x1 > 0, else x3 (linked modes only).
class TDSPRelay2 : public TDSPOutputOnlyControl {
 public:
  void ProcessBlock() override {}
  void ProcessSample() override {}
  void ProcessBlockFrom() override;
  void ProcessVoiceSample() override;
};

class TDSPSwitch : public TDSPOutputOnlyControl {
 public:
  void ProcessSample() override { Output = Input; }
  void SetInputCount(int32_t n);
  std::vector<double> Values;  // the owning module's; not read here
};

class TDSPMultiSwitch : public TDSPControl {
 public:
  ~TDSPMultiSwitch() override;
  void AllocateBuffers() override;
  void FreeBuffers() override {}
  void ProcessSample() override {}
  void ProcessBlockFrom() override;
  void ProcessVoiceSample() override;
  void SetSize(int16_t positions, int16_t channels);
  // Links flat input k to InputLinks[k div ChannelCount][k mod ChannelCount].
  void LinkInput(int32_t k, double* buffer);

  int16_t Position = 0;
  int16_t PositionCount = 0;
  int16_t ChannelCount = 0;
  std::vector<std::vector<double*>> InputLinks;
  std::vector<std::unique_ptr<double[]>> Outputs;

 private:
  int32_t OutputLength = 0;
};

// For each output k, selects between SourceLinks[2k] (x1 > x2) and SourceLinks[2k + 1].
class TDSPMultiRelay : public TDSPControl {
 public:
  ~TDSPMultiRelay() override;
  void AllocateBuffers() override;
  void FreeBuffers() override;
  void InitBufferRefs() override {}
  void ProcessBlock() override {}
  void ProcessBlockFrom() override;
  void ProcessVoiceSample() override;
  virtual bool SelectsByLevel() { return false; }
  // Selects the first source only where x1 has just risen above x2.
  virtual void ProcessBlockCrossing();
  virtual void ProcessVoiceCrossing();
  // Output 0 only (installed by the module for one output without crossing).
  void ProcessBlockSingle();
  void ProcessVoiceSingle();
  void SetOutputCount(int32_t n);

  double PreviousInput = 0.0;
  std::vector<double*> SourceLinks;
  std::vector<std::unique_ptr<double[]>> Outputs;
  int32_t OutputCount = 0;

 private:
  void EnsureOutputs();
  int32_t OutputLength = 0;
};

class TDSPMultiRelayLevel : public TDSPMultiRelay {};
