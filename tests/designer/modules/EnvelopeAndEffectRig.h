#pragma once
// A design of one module under test: levels (pushed values) or an impulse on
// its inputs, its output into the output sum, run block by block.

#include <memory>
#include <vector>

#include "designer/CardSums.h"
#include "designer/DesignMaster.h"
#include "designer/support/RecordingHost.h"
#include "designer/support/TestModules.h"

namespace designer_test {

// Always critical: 1 at the first sample it ever renders, then 0.
class TImpulseKernel : public TDSPControl {
 public:
  void ProcessBlockFrom() override {
    for (int32_t i = 0; i < Context->BlockSize; ++i) OutputBuffer[i] = Fired++ == 0 ? 1.0 : 0.0;
  }
  void ProcessVoiceSample() override { OutputBuffer[CurrentVoiceIndex] = Fired++ == 0 ? 1.0 : 0.0; }
  int64_t Fired = 0;
};

class TTestImpulse : public TSPAlwaysCritical {
 public:
  TTestImpulse() { SetPortCounts(0, 1); }
  void CreateVoiceKernel(int voice) override { Kernels[voice] = std::make_unique<TImpulseKernel>(); }
};

struct TModuleRig {
  TRecordingHost Host;
  TDSPRateContext Context;
  std::unique_ptr<TSPMaster> Master;
  TCuSignalProcessor* Module = nullptr;
  TOutputChannelSum* Out = nullptr;
  std::vector<TTestLevel*> Levels;  // by input; null where nothing is connected

  // values[i] NaN: input i stays unconnected.
  TModuleRig(int32_t code, const std::vector<double>& values, int32_t rate = 44100, int32_t block = 44,
             bool impulse = false) {
    RegisterTestModules();
    UpdateRateContext(Context, rate, block);
    Host.Context = &Context;
    Master = std::make_unique<TSPMaster>(&Host);
    TSPList& l = *Master->List();
    Out = Add<TOutputChannelSum>(l, 1);
    Module = Add<TCuSignalProcessor>(l, code);
    Levels.assign(values.size(), nullptr);
    for (size_t i = 0; i < values.size(); ++i) {
      if (values[i] != values[i]) continue;
      auto* level = Add<TTestLevel>(l, kLevelCode);
      level->Value = values[i];
      Module->ConnectInput(static_cast<int>(i), 0, level);
      Levels[i] = level;
    }
    if (impulse) {
      TProcessorInfo info;
      info.New = true;
      Impulse = l.AdoptProcessor(std::make_unique<TTestImpulse>(), info);
      Module->ConnectInput(0, 0, Impulse);
    }
    Out->ConnectInput(0, 0, Module);
    Master->Recompile();
  }

  TSPBase* Impulse = nullptr;

  std::vector<double> Run(size_t samples) {
    std::vector<double> y;
    const int32_t n = Context.BlockSize;
    while (y.size() < samples) {
      Master->ProcessBlock(n);
      for (int32_t k = 0; k < n; ++k) y.push_back(Out->OutputBlock()[2 * k]);
    }
    y.resize(samples);
    return y;
  }
};

}  // namespace designer_test
