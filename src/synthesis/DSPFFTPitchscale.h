#pragma once
// Phase-vocoder pitch scaler for one channel: Hann-windowed frames, every
// analysis bin's magnitude and true frequency moved by the pitch factor,
// resynthesised with accumulated phases and overlap-added. The FIFOs are
// Latency (FrameSize − HopSize) apart, and an output sample is complete one
// hop after its last frame, so the output lags the input by FrameSize; at
// factor 1 it is the input at 3/2 (the squared window's overlap). A frame
// runs every HopSize input samples, whatever the block boundaries.
//
// Threads: made and configured (setters, rate context) on the GUI thread;
// ProcessInput and ProcessSamples run on the audio thread. Every working
// array is a fixed field sized for 8192-point frames, so nothing allocates
// while running (the object is about 700 KB: make it on the heap).

#include <array>
#include <cstdint>

#include "engine/DSPBase.h"

class TDSP_FFT_Pitchscale : public TDSPControl {
 public:
  static constexpr int32_t kMaxFrame = 8192;

  TDSP_FFT_Pitchscale();

  // Inherited, then FreqPerBin from the context's rate.
  void SetRateContext(TDSPRateContext* given) override;
  // Frames per frame length; below 1 taken as 1. Set it before the frame size.
  void SetOversampling(int32_t n);
  // A power of two from 2 to 8192 (others rounded down into that range);
  // derives hop, latency and scales from it and the current oversampling
  // (the hop is at least 1 sample). FreqPerBin waits for the rate setter.
  void SetFrameSize(int32_t n);
  // Frequency factor (2 = an octave up). A negative or non-finite factor is
  // taken as 0: every output bin then reads analysis bin 0.
  void SetPitchShift(double factor);

  // One block of the context's block size from InputBuffer into OutputBuffer
  // (own buffers, SetUseBuffers(true) before the rate context).
  virtual void ProcessInput();
  // The same on any n samples; in and out may not overlap.
  void ProcessSamples(const double* in, double* out, int32_t n);
  // In place on FFTWork's first FrameSize complex values (sign −1 forward,
  // +1 inverse), unscaled.
  virtual void FFT(int32_t sign);

  // Analysis and synthesis of the frame in InFIFO into OutAccum (window,
  // forward transform, per-bin mapping, inverse, overlap-add).
  void ProcessFrame();

  double FreqPerBin = 0.0, InvFreqPerBin = 0.0;
  double PhaseAdvance = 0.0;
  double Log2Frame = 0.0;
  double InvFrameSize = 0.0;
  int32_t Oversampling = 4;
  int32_t Latency = 0;
  int32_t HopSize = 0;
  int32_t FrameSize = 0, DoubleFrame = 0, HalfFrame = 0;
  double OutScale = 0.0;
  double InvOversampling = 0.0;
  double PitchShift = 0.0, InvPitchShift = 0.0;
  int32_t FifoPos = -1;
  int32_t ClearFlag = -1;

  std::array<double, kMaxFrame + 1> InFIFO{}, OutFIFO{};
  std::array<float, 2 * (kMaxFrame + 1)> FFTWork{};  // interleaved (re, im)
  std::array<double, kMaxFrame / 2 + 1> LastPhase{}, SumPhase{};
  std::array<double, 2 * kMaxFrame + 1> OutAccum{};
  std::array<double, kMaxFrame + 1> AnaFreq{}, AnaMagn{}, SynFreq{}, SynMagn{};
  // The Hann window of the current frame size, computed once per size.
  std::array<double, kMaxFrame> Window{};
};
