#pragma once
// Mono reverb network: eight lowpass-damped feedback combs in parallel into
// four allpass stages in series. Lengths are fixed sample counts plus the
// stereo spread; the rate does not change them.
//
// Threads: built on the GUI thread. Each line reserves room for spreads up to
// kFreeverbMaxSpread, so ApplyBufferSizes within it allocates nothing; the
// setters, ProcessSample and the runs are real-time safe.

#include <cstdint>
#include <vector>

#include "engine/DSPBase.h"

constexpr int32_t kFreeverbMaxSpread = 512;

class TDSPFreeverbFilter : public TDSPControl {
 public:
  // Resizes in place: samples that fit are kept, new entries are 0, an index
  // past the new end restarts at 0. A size below 1 is taken as 1.
  void SetBufferSize(int32_t size);
  void SetDamp(double value) {
    Damp1 = value;
    Damp2 = 1.0 - value;
  }
  void SetFeedback(double value) { Feedback = value; }
  // Every sample and the lowpass state to 0, without resizing.
  void Clear();

  double Feedback = 0.0;
  double LowpassState = 0.0;
  double Damp1 = 0.0;
  double Damp2 = 0.0;
  std::vector<double> Buffer;
  int32_t BufferSize = 0;
  int32_t BufferIndex = 0;
};

class TDSPComb : public TDSPFreeverbFilter {
 public:
  void ProcessSample() override;
};

class TDSPAllpass : public TDSPFreeverbFilter {
 public:
  void ProcessSample() override;
};

class TDSPFreeverb : public TDSPControl {
 public:
  static constexpr int kCombs = 8;
  static constexpr int kAllpasses = 4;
  static constexpr int32_t kCombLengths[kCombs] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
  static constexpr int32_t kAllpassLengths[kAllpasses] = {556, 441, 341, 225};

  TDSPFreeverb();

  // Every line to its length plus StereoSpread (the owner sets the spread first).
  void ApplyBufferSizes();
  void SetDamp(double x);
  void SetRoomSize(double x);
  void SetMode(double x);
  // Empties every line in place.
  void Clear();
  void ProcessSample() override;
  void Recalculate() override;
  // Before a block of frames samples: brings in what it will touch (the
  // lines' next stretches and the network itself).
  void PrefetchBlock(int32_t frames) const;
  // n samples at once, each as ProcessSample takes Input and gives Output:
  // the same values, each line stepped through the run in turn.
  void ProcessBlock(const double* in, double* out, int32_t n);
  // n samples with a return from the output: sample i takes
  // in[i] + feedback × state, and then state := out[i] × newWeight + state ×
  // oldWeight; step by step, as ProcessSample, the fields in locals meanwhile.
  void ProcessBlockFed(const double* in, double* out, int32_t n, double feedback, double newWeight,
                       double oldWeight, double& state);

  TDSPComb Combs[kCombs];
  TDSPAllpass Allpasses[kAllpasses];
  double RoomSize = 0.0;
  double Damping = 0.0;
  double Mode = 0.0;
  double CombFeedback = 0.0;
  double CombDamping = 0.0;
  int32_t StereoSpread = 0;
};
