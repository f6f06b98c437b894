/*
 * Calls follow a fixed order: build the rig, wire inputs with Level or AddModule, Compile, then
 * Run as often as needed. Successive runs continue from the same state. The free functions below
 * measure the samples that Run returns.
 */
#pragma once
// A small design around one module under test: levels pushed into its inputs,
// its output wired to the design output, blocks rendered and read back.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "../support/RecordingHost.h"
#include "../support/TestModules.h"
#include "designer/DesignMaster.h"
#include "designer/modules/SourceModuleCommon.h"

namespace designer_test {

// Master keeps a pointer to Host, and Host one to Context, so both are declared first and outlive
// it. A rig must stay where it was built. Out and Module belong to the master's list.
struct TModuleRig {
  TRecordingHost Host;
  TDSPRateContext Context;
  std::unique_ptr<TSPMaster> Master;
  TOutputChannelSum* Out = nullptr;
  TSPBase* Module = nullptr;

  TModuleRig(std::unique_ptr<TSPBase> module, int32_t rate = 44100, int32_t block = 44) {
    RegisterTestModules();
    UpdateRateContext(Context, rate, block);
    Host.Context = &Context;
    Master = std::make_unique<TSPMaster>(&Host);
    Out = Add<TOutputChannelSum>(*Master->List(), 1);
    TProcessorInfo info;
    info.TypeCode = 0;
    info.New = true;
    Module = Master->List()->AdoptProcessor(std::move(module), info);
    // The first output feeds both channels, so reading the left one is enough. A module without
    // outputs stays unwired.
    if (Module->OutputCount() > 0) {
      Out->ConnectInput(0, 0, Module);
      Out->ConnectInput(1, 0, Module);
    }
  }

  // A level wired to an input; compile afterwards.
  TTestLevel* Level(int input, double value) {
    auto* l = Add<TTestLevel>(*Master->List(), kLevelCode);
    l->Value = value;
    Module->ConnectInput(input, 0, l);
    return l;
  }

  // Another module of this group in the design.
  TSPBase* AddModule(int32_t code) {
    TProcessorInfo info;
    info.New = true;
    return Master->List()->AdoptProcessor(NewSourceAndFilterModule(code), info);
  }

  void Compile() { Master->Recompile(); }

  // Renders blocks and answers the left channel.
  std::vector<double> Run(int blocks) {
    std::vector<double> left;
    const int32_t n = Master->Context->BlockSize;
    for (int b = 0; b < blocks; ++b) {
      Master->ProcessBlock(n);
      // The output block interleaves left and right, so left samples sit at even places. They are
      // copied out before the next block is rendered.
      for (int32_t k = 0; k < n; ++k) left.push_back(Out->OutputBlock()[2 * k]);
    }
    return left;
  }
};

inline double Peak(const std::vector<double>& x, size_t from = 0) {
  double p = 0.0;
  for (size_t i = from; i < x.size(); ++i) p = std::max(p, std::fabs(x[i]));
  return p;
}

// Averages the distance between rising zero crossings, placing each one between samples by linear
// interpolation: from -1 to 3 it lies a quarter of the way. Crossings at 100, 200 and 300 at 44100
// Hz give 2 / (200 / 44100) = 441. Fewer than two crossings give 0.
inline double FrequencyByCrossings(const std::vector<double>& x, double rate, size_t from = 0) {
  std::vector<double> rising;
  for (size_t i = std::max<size_t>(from, 1); i < x.size(); ++i)
    if (x[i - 1] < 0.0 && x[i] >= 0.0)
      rising.push_back(static_cast<double>(i - 1) + (-x[i - 1]) / (x[i] - x[i - 1]));
  if (rising.size() < 2) return 0.0;
  return (static_cast<double>(rising.size()) - 1.0) / ((rising.back() - rising.front()) / rate);
}

// Full-scale DC gives 0 dB. The tiny addend keeps the logarithm finite on silence, which reads
// -3000 dB. There must be at least one sample from the given start on.
inline double RmsDb(const std::vector<double>& x, size_t from) {
  double s = 0.0;
  for (size_t i = from; i < x.size(); ++i) s += x[i] * x[i];
  return 10.0 * std::log10(s / static_cast<double>(x.size() - from) + 1e-300);
}

}  // namespace designer_test
