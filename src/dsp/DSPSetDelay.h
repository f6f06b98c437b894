#pragma once
// Kernels of the designer's set-delay modules. TDSPSetDelay carries six
// parameters that the module uses for its own settings; the kernel reads none.

#include "engine/DSPBase.h"

class TDSPSetDelay : public TDSPControl {
 public:
  double Parameters[6] = {0, 0, 0, 0, 0, 0};
};

// Output := input, one sample at a time.
class TDSPSetDelayOne : public TDSPSetDelay {
 public:
  void ProcessSample() override { Output = Input; }
};
