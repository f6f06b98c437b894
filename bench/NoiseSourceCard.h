#pragma once
// A noise card for the effect benchmarks to feed: white noise at Level, which
// falls by Decay each frame (1.0 keeps it steady).
#include <cstdint>

#include "plugin/DSPPluginX.h"

class TNoiseSource : public TDSPPLuginX {
 public:
  TNoiseSource() {
    Category = kCategoryInstrument;
    SetParameterCount(kBaseParamCount);
    Initialize();
  }
  bool Process() override {
    double* out = AudioOutputs[0]->OutputSum->OutputBlock();
    for (int32_t i = 0; i < 2 * BlockFrames(); ++i) {
      Seed = Seed * 6364136223846793005ull + 1442695040888963407ull;
      out[i] = Level * (static_cast<double>(Seed >> 11) * (2.0 / 9007199254740992.0) - 1.0);
      if (i & 1) Level *= Decay;
    }
    Sounding = OutputSounding = true;
    return true;
  }
  uint64_t Seed = 1;
  double Level = 0.5, Decay = 1.0;
};
