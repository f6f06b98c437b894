#pragma once
// Sample and buffer signals: change how the chain above them is pulled (one
// sample at a time, or one block at a time) without changing the signal.

#include <cstdint>

#include "designer/CuSignalProcessor.h"
#include "designer/ModuleCodes.h"
#include "designer/modules/SourceModuleCommon.h"

// Passes its input block through when the compiled list runs it.
class TDSPPassThrough : public TDSPControl {
 public:
  void ProcessSample() override { Output = Input; }
};
class TDSPBufSig : public TDSPPassThrough {};

class TSPSignalBase : public TCuSignalProcessor {
 public:
  TSPSignalBase();
  void LinkInputBuffers() override;
  bool UnwiredInputsPlayDefaults() const override { return false; }
  const double* InputDefaultSignal(int) const { return ConstantSignal(0.0); }
};

class TSPSampleSignal : public TSPSignalBase {
 public:
  static constexpr TModuleIdentity kModule = ModuleIdentity(mcSampleSignal);
  TSPSampleSignal();
  void CreateVoiceKernel(int voice) override;
  void GetDataChunk(TSPStreamChunk& c) override;
};

class TSPBufferSignal : public TSPSignalBase {
 public:
  static constexpr TModuleIdentity kModule = ModuleIdentity(mcBufferSignal);
  TSPBufferSignal();
  void CreateVoiceKernel(int voice) override;
  void GetData(TSPStreamData& d) override;

  int16_t ReadPosition[kMaxDesignVoices] = {};
};
