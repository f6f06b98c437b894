#pragma once
// Kernels of the designer's set-delay modules. TDSPSetDelay carries six
// parameters that the module uses for its own settings; the kernel reads none.

#include "engine/DSPBase.h"

class TDSPSetDelay : public TDSPControl {
 public:
  double Parameters[6] = {0, 0, 0, 0, 0, 0};
};

// Outputs the stored value, then stores the input: one sample late.
class TDSPSetDelayOne : public TDSPSetDelay {
 public:
  void ProcessSample() override {
    Output = Stored;
    Stored = Input;
  }
  double Stored = 0.0;
};
