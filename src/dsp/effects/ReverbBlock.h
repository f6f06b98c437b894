#pragma once
// TDSPReverbX: the reverb block. The stereo input, summed to mono, runs
// through a pre-delay with feedback and up to two filters into two banks of
// eight damped feedback combs and four all-passes (one bank per output).
// Comb and all-pass lengths come from one of six fixed sets or from random
// values (mode 0), scaled by the size and the rate; comb gains follow the
// decay time.
//
// Threads: the lines are allocated by AllocateBuffers and by SetMode and
// SetSize, each set's comb and all-pass lines exactly as long as the set
// needs (with lines on demand, only once the block is switched on);
// SetPreDelay only indexes a line allocated for the longest pre-delay.
// ProcessStereo never allocates; without lines it passes the dry signal.

#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/MultiModeFilter.h"
#include "dsp/effects/EffectSupport.h"
#include "dsp/effects/StereoEffect.h"

class TDSPReverbX : public TDSPStereoEffect {
 public:
  static constexpr int kCombs = 16;
  static constexpr int kAllpasses = 8;

  TDSPReverbX();
  ~TDSPReverbX() override;

  void SetRateContext(TDSPRateContext* given) override;
  void AllocateBuffers() override;
  void FreeBuffers() override;
  void ProcessStereo(double* left, double* right) override;
  void ClearState() override;

  void SetTime(double x);      // 0..127
  void SetDamp(double x);      // 0..127
  void SetPreDelay(double x);  // 0..127
  void SetFeedback(double x);  // -0.985..0.985
  void SetSize(double x);      // 0..127, 0 means 64
  void SetMode(uint8_t mode);  // 0..6
  void SetDepth1(uint8_t combs);      // 0..8
  void SetDepth2(uint8_t allpasses);  // 0..4
  void SetFilter1On(bool on) { Filter1On = on; }
  void SetFilter2On(bool on) { Filter2On = on; }
  // The owner's silent-block counter; null restores the shared zero counter.
  void SetSilenceCounter(const int32_t* counter);
  bool HasLines() const { return Built && !Pool.empty(); }
  // Samples held by the comb and all-pass lines.
  size_t LineRoom() const { return Pool.size(); }

  double CombGain[kCombs] = {};
  double CombState[kCombs] = {};
  int32_t CombLength[kCombs] = {};
  int32_t AllpassLength[kAllpasses] = {};
  int32_t CombPosition[kCombs] = {};
  int32_t AllpassPosition[kAllpasses] = {};
  double TimeValue = 0.0;
  double PreDelayValue = 0.0;
  double PreDelayFeedback = 0.0;
  double DampValue = 0.0;
  double SizeValue = 64.0;
  double DampCoefficient = 0.0;
  double SizeFactor = 1.0;
  int32_t AllpassCount = 4;
  int32_t CombCount = 8;
  int32_t PreDelayLength = 2;
  int32_t PreDelayPosition = 0;
  bool Filter1On = false;
  bool Filter2On = false;
  uint8_t Mode = 0;
  std::unique_ptr<TDSPMultiFilter> Filter1, Filter2;

 private:
  void BuildLines() override;
  void BuildSet();
  void SizeLines();
  void ComputePreDelayLength();
  void ComputeGains();
  double* CombLine(int k) { return Pool.data() + CombOffset[k]; }
  double* AllpassLine(int j) { return Pool.data() + AllpassOffset[j]; }

  const int32_t* SilenceCounter;
  bool Built = false;
  size_t PoolUsed = 0;
  // Values of the pool a render may have written since it was last cleared
  // (all beyond are zero), and whether the pre-delay line may hold any.
  size_t PoolDirty_ = 0;
  bool PreDelayDirty_ = false;
  size_t CombOffset[kCombs] = {};
  size_t AllpassOffset[kAllpasses] = {};
  std::vector<double> Pool, PreDelayLine, MonoBuffer;
  fx::TEffectRandom Random;
};
