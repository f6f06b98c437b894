#pragma once
// TDSPMixer: sums signal x level pairs. Channel 2j is input j's signal,
// channel 2j+1 its level. SetInputCount allocates (GUI thread); the process
// routines do not.

#include <memory>
#include <vector>

#include "engine/DSPBase.h"

class TDSPMixer : public TDSPControl {
 public:
  ~TDSPMixer() override;
  // Channel count := 2n, at least 4; every value and buffer zeroed.
  void SetInputCount(int n);
  // Fills channel `index`'s block buffer with x (nothing for an index outside).
  void SetChannelBuffer(int index, double x);
  void FreeChannels();
  void ProcessBlock() override;
  void ProcessSample() override;
  int ChannelCount() const { return Count; }

  int Count = 0;
  std::vector<double> Values;
  std::vector<std::unique_ptr<double[]>> Buffers;
  int32_t BufferLength = 0;
};
