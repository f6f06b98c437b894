#pragma once
// TFX_FFTEffectBase: the base of the spectral effect cards. The stereo input
// is cut into frames of N points (8..8192, half-overlapping), each frame is
// transformed, handed to the card's SpectrumHook, transformed back and added
// through a triangle window into an output ring; the output therefore lags
// the input by exactly one frame. An optional output filter pair smooths the
// result. TFX_FFTEffect2In does the same for two stereo inputs (modulator on
// port 0, carrier on port 1) and resynthesises the first one's spectra.
//
// Every array is a fixed 8192-point field of the card: a frame-size change
// only resets positions at the next block start, and nothing allocates on the
// audio thread. Threads as TSynthcardFX; a filter type change seen on the
// audio thread is built by the card's rebuild off it.

#include <array>
#include <atomic>
#include <cstdint>

#include "cards/base/SynthCardDelayBase1.h"
#include "cards/base/SynthcardEffectBase1.h"

constexpr int32_t kFFTMaxFrame = 8192;

class TFX_FFTEffectBase : public TSynthcardFX {
 public:
  static constexpr int32_t kDry = 10, kWet = 11, kFFTSize = 12, kOsamp = 13, kFilter = 16, kFilterType = 17,
                           kCutoff = 18, kQ = 19, kBandwidth = 20, kFirstOwnParam = 21;
  using TSpectrum = std::array<double, kFFTMaxFrame + 1>;
  using TRing = std::array<double, kFFTMaxFrame>;

  TFX_FFTEffectBase();
  ~TFX_FFTEffectBase() override;
  const char* ClassName() const override { return "TFX_FFTEffectBase"; }
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void SetRateContext(TDSPRateContext* given) override;
  void ProcessAudio() override;

  // Unscaled radix-2 transform over the current frame size (+2π forward, −2π inverse).
  void TransformFFT(const double* realIn, const double* imagIn, double* realOut, double* imagOut, double angle) const;

  // Card values the spectral cards share.
  bool Zero = false;
  uint8_t Mode = 0;
  double Amt = 0.0;
  double FrqModValue = 0.0, FrqModAmt = 0.0, FrqModRate = 0.0, FrqModPhase = 0.001;
  double AmtModValue = 0.0, AmtModAmt = 0.0, AmtModRate = 0.0, AmtModPhase = 0.001;
  double Frq = 0.0, Width = 0.0;
  std::atomic<bool> SourcesDirty{true};
  bool SwapReIm = false;
  // Where a card reads a bin's parts from (the spectrum itself, or swapped).
  const double* SrcReL = nullptr;
  const double* SrcReR = nullptr;
  const double* SrcImL = nullptr;
  const double* SrcImR = nullptr;

  int32_t FrameSize = kFFTMaxFrame, HalfFrame = kFFTMaxFrame / 2;
  int32_t Hop = kFFTMaxFrame / 2, Bits = 13;
  // The current frame's spectra (the card's hook changes them in place).
  TSpectrum ReL{}, ImL{}, ReR{}, ImR{};

  double DryGain = 0.0, WetGain = 1.0;
  bool FilterOn = false;
  TFilterPair Filters;

 protected:
  // Once per frame between the forward and the inverse transforms.
  virtual void SpectrumHook() {}
  // Once per millisecond of processed frames.
  virtual void FrameTick() {}
  // Sets the source references from SwapReIm when the dirty flag is set.
  virtual void SelectSources();
  void ArrangeEditor(TEffectEditorLayout& layout) override;
  void RebuildOffThread() override;

  // Block start: the pending frame set-up; true when it ran.
  bool SetupFrameIfPending();
  // The one-sided spectrum's inverse: the upper half cleared and bins
  // 1..N/2−1 doubled, so the real part of the inverse keeps the level.
  void FoldSpectrum(double* re, double* im) const;
  // Inverse of (re, im), scaled by 1/N, windowed into ring from Pos.
  void OverlapAdd(const double* re, const double* im, TRing& ring);
  // Copies the last N inputs of ring into the transform input (imaginary 0).
  void TakeFrame(const TRing& ring);
  // Counts one processed frame; FrameTick once per millisecond.
  void CountFrame();

  int32_t Pos = 0;             // ring position of the next input and output value
  int32_t FrameCount = 0;      // frames gathered towards the next transform
  int32_t MsCount = 0;
  std::atomic<int32_t> RequestedSize{kFFTMaxFrame};
  std::atomic<bool> SetupPending{true};
  TRing InL{}, InR{}, OutL{}, OutR{};
  TRing Window{};
  TSpectrum WorkRe{}, WorkIm{}, BackRe{}, BackIm{};
  static const TSpectrum kZeros;

 private:
  void ApplyFilterParam(int32_t index, int32_t value);
};

class TFX_FFTEffect2In : public TFX_FFTEffectBase {
 public:
  TFX_FFTEffect2In();
  const char* ClassName() const override { return "TFX_FFTEffect2In"; }
  void ProcessAudio() override;

  // The carrier's spectra (input port 1) and its source references.
  TSpectrum CReL{}, CImL{}, CReR{}, CImR{};
  const double* CSrcReL = nullptr;
  const double* CSrcReR = nullptr;
  const double* CSrcImL = nullptr;
  const double* CSrcImR = nullptr;

 protected:
  void SelectSources() override;

 private:
  TRing CInL{}, CInR{};
};
