/*
 * Turns a stream of stereo samples into overlapping spectra and back. Each sample goes into an
 * input ring while a finished one is taken from the output ring at the same position, Pos;
 * whenever enough samples have gathered, a frame is transformed, passed to SpectrumHook, folded
 * and added into the output ring. Controls do not touch the frame layout directly: they store a
 * requested size and raise a flag that the next block consumes before it processes anything. The
 * two-input class follows the same path with a second pair of input rings and spectra for the hook
 * to read.
 */
#include "cards/effects/FXFFTEffectBase.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "base/RealTime.h"
#include "dsp/FourierTransform.h"

namespace {
// Works as a wrap only because the ring length is a power of two. It also wraps negative
// positions: -1014 & 8191 is 7178.
constexpr int32_t kRingMask = kFFTMaxFrame - 1;
}

const TFX_FFTEffectBase::TSpectrum TFX_FFTEffectBase::kZeros{};

TFX_FFTEffectBase::TFX_FFTEffectBase() {
  Author = "Tallowmarsh";
  Version = 1;
  HasEditor = true;
  SetParameterCount(kFirstOwnParam);
  Filters.L.ShareRateContext();
  Filters.R.ShareRateContext();
}

TFX_FFTEffectBase::~TFX_FFTEffectBase() = default;

void TFX_FFTEffectBase::DeclareParams() {
  TSynthcardFX::DeclareParams();
  const int32_t eq = 2, f = 3;
  const TParamRow rows[] = {
      {.Index = kDry, .Name = "Dry Out",
       .Kind = TParamKind::Thousandths, .Unit = TParamUnit::PerMille, .Min = -1000, .Max = 1000, .Default = 0,
       .Control = kControlKnob, .Panel = eq, .X = 54, .Y = 36, .Caption = "Dry"},
      {.Index = kWet, .Name = "Wet Out",
       .Kind = TParamKind::Thousandths, .Unit = TParamUnit::PerMille, .Min = -1000, .Max = 1000, .Default = 100,
       .Control = kControlKnob, .Panel = eq, .X = 8, .Y = 36, .Caption = "Wet"},
      {.Index = kFFTSize, .Name = "FFTSize",
       .Description = "FFT Frame Size . Use smaller sizes if playback is jittery",
       .Kind = TParamKind::PowerOfTwo, .Unit = TParamUnit::None, .Min = 3, .Max = 13, .Default = 13,
       .Control = kControlValueList, .Panel = eq, .X = 100, .Y = 36, .Caption = "Size"},
      {.Index = kOsamp, .Name = "Osamp", .Description = "Only supports 2 at present",
       .Kind = TParamKind::Number, .Unit = TParamUnit::Steps, .Min = 1, .Max = 64, .Default = 2},
      {.Index = 14, .Name = "Reserved", .Description = "Do not use",
       .Kind = TParamKind::Reserved, .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 0},
      {.Index = 15, .Name = "Reserved", .Description = "Do not use",
       .Kind = TParamKind::Reserved, .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 0},
  };
  DeclareParamRows(rows, std::size(rows));
  DeclareFilterPanel({.Panel = f, .Power = kFilter, .Type = kFilterType, .Cutoff = kCutoff, .Q = kQ,
                      .Bandwidth = kBandwidth});
}

void TFX_FFTEffectBase::CtrlChanged(int32_t index) {
  TSynthcardFX::CtrlChanged(index);
  // Indexes from kFirstOwnParam on belong to the derived card, which handles them after calling
  // this method.
  if (index < kBaseParamCount || index >= kFirstOwnParam) return;
  const int32_t v = GetParamInt(index);
  switch (index) {
    // A setting of 100 is unity gain, 1000 is ten times that, and negative settings invert the
    // signal.
    case kDry: DryGain = v * 0.01; break;
    case kWet: WetGain = v * 0.01; break;
    case kFFTSize:
    case kOsamp:
      // The size is stored before the flag is raised, so a block that sees the flag also sees this
      // size or a newer one. Exponents 3..13 give 8..8192 points.
      RequestedSize.store(1 << std::clamp(GetParamInt(kFFTSize), 3, 13));
      SetupPending.store(true);
      break;
    default: ApplyFilterParam(index, v); break;
  }
}

void TFX_FFTEffectBase::ApplyFilterParam(int32_t index, int32_t value) {
  switch (index) {
    case kFilter: FilterOn = value == 1; break;
    case kFilterType:
      // A type that SetType does not take at once is left for RebuildOffThread, which applies it
      // through ApplyPending.
      if (!Filters.SetType(value)) RequestRebuild();
      break;
    case kCutoff: Filters.SetCutoff(value); break;
    case kQ: Filters.SetResonance(value * 0.001); break;
    case kBandwidth: Filters.SetBandwidth(value * 0.001); break;
    default: break;
  }
}

void TFX_FFTEffectBase::RebuildOffThread() { Filters.ApplyPending(); }

void TFX_FFTEffectBase::SetRateContext(TDSPRateContext* given) {
  TSynthcardFX::SetRateContext(given);
  Filters.SetRateContext(Context);
}

void TFX_FFTEffectBase::ArrangeEditor(TEffectEditorLayout& layout) {
  const int32_t eq = AddPanelBelowTitle(layout, "EQ", 80);
  const int32_t f = layout.AddPanel("Filter", eq);
  layout.SetPanelRect(f, 186, layout.Panel(eq).Top + 2, 276, 76);
  layout.TitleLeft = 336;
  layout.TitleWidth = 120;
}

void TFX_FFTEffectBase::SelectSources() {
  // Testing and clearing in one step means that a change flagged after this point is picked up by
  // the next block.
  if (!SourcesDirty.exchange(false)) return;
  SrcReL = SwapReIm ? ImL.data() : ReL.data();
  SrcReR = SwapReIm ? ImR.data() : ReR.data();
  SrcImL = SwapReIm ? ReL.data() : ImL.data();
  SrcImR = SwapReIm ? ReR.data() : ImR.data();
}

// Restarts the framing from empty rings, so the wet signal is silent for one full frame after a
// size change. For 8 points the window becomes 0, 0.25, 0.5, 0.75, 1, 0.75, 0.5, 0.25; entries 1
// and 5, a hop of 4 apart, add up to 1.
bool TFX_FFTEffectBase::SetupFrameIfPending() {
  // The flag is cleared before the size is read. A size requested in between leaves the flag
  // raised again, and the next block repeats the set-up.
  if (!SetupPending.exchange(false)) return false;
  FrameSize = std::min(RequestedSize.load(), kFFTMaxFrame);
  HalfFrame = FrameSize / 2;
  Bits = NumberOfBitsNeeded(FrameSize);
  Hop = FrameSize / 2;  // oversampling 2, whatever "Osamp" holds
  Pos = FrameCount = MsCount = 0;
  for (TRing* r : {&InL, &InR, &OutL, &OutR}) r->fill(0.0);
  // Triangle: the halves of two frames a hop apart sum to 1.
  for (int32_t k = 0; k < FrameSize; ++k)
    Window[k] = k < HalfFrame ? static_cast<double>(k) / HalfFrame : 1.0 - static_cast<double>(k - HalfFrame) / HalfFrame;
  return true;
}

void TFX_FFTEffectBase::TransformFFT(const double* realIn, const double* imagIn, double* realOut, double* imagOut,
                                     double angle) const {
  FourierTransformBits(FrameSize, Bits, realIn, imagIn, realOut, imagOut, angle);
}

void TFX_FFTEffectBase::TakeFrame(const TRing& ring) {
  // Pos is one past the newest value.
  const int32_t start = Pos - FrameSize;
  for (int32_t k = 0; k < FrameSize; ++k) WorkRe[k] = ring[(start + k) & kRingMask];
}

// A real input has equal energy in bins k and N-k. A cosine of level 1 in bin 3 of an 8-point
// frame puts 4 in bins 3 and 5; clearing bin 5 and doubling bin 3 to 8 gives the cosine back at
// level 1 after the division by N. Bin 0 has no mirror and is not doubled.
void TFX_FFTEffectBase::FoldSpectrum(double* re, double* im) const {
  for (int32_t k = 1; k < HalfFrame; ++k) {
    re[k] *= 2.0;
    im[k] *= 2.0;
  }
  std::fill(re + HalfFrame, re + FrameSize, 0.0);
  std::fill(im + HalfFrame, im + FrameSize, 0.0);
}

void TFX_FFTEffectBase::OverlapAdd(const double* re, const double* im, TRing& ring) {
  // Only the real part is used afterwards; the one-sided spectrum leaves an imaginary part that is
  // dropped.
  TransformFFT(re, im, BackRe.data(), BackIm.data(), -2.0 * M_PI);
  const double scale = 1.0 / FrameSize;
  // Added from the next output position: the output lags by one frame.
  for (int32_t k = 0; k < FrameSize; ++k) ring[(Pos + k) & kRingMask] += BackRe[k] * scale * Window[k];
}

void TFX_FFTEffectBase::CountFrame() {
  // At 48 samples per millisecond every 48th frame ticks, whatever the block or FFT size. Context
  // has to be set by the time audio runs.
  if (++MsCount >= Context->SamplesPerMs) {
    MsCount = 0;
    FrameTick();
  }
}

void TFX_FFTEffectBase::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  // Set-up comes before the first ring access, because it moves Pos and clears the rings.
  SetupFrameIfPending();
  SelectSources();
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const int32_t frames = BlockFrames();
  for (int32_t i = 0; i < frames; ++i) {
    const double xl = in[2 * i], xr = in[2 * i + 1];
    InL[Pos] = xl;
    InR[Pos] = xr;
    double yl = OutL[Pos], yr = OutR[Pos];
    // The filter works on the resynthesised signal only; the dry part is added after it.
    if (FilterOn) {
      yl = TFilterPair::Run(Filters.L, yl);
      yr = TFilterPair::Run(Filters.R, yr);
    }
    out[2 * i] = WetGain * yl + DryGain * xl;
    out[2 * i + 1] = WetGain * yr + DryGain * xr;
    // OverlapAdd adds to what is in the ring, so a slot has to be emptied once played or it would
    // sound again on the next lap.
    OutL[Pos] = OutR[Pos] = 0.0;
    // Pos moves on before the transform, as TakeFrame expects it one past the newest sample and
    // OverlapAdd starts at the next slot to be played.
    Pos = (Pos + 1) & kRingMask;
    if (++FrameCount >= FrameSize) {
      // Keeps half a frame in the count: with 8 points the first transform comes after 8 samples
      // and then one follows every 4.
      FrameCount -= Hop;
      TakeFrame(InL);
      TransformFFT(WorkRe.data(), kZeros.data(), ReL.data(), ImL.data(), 2.0 * M_PI);
      TakeFrame(InR);
      TransformFFT(WorkRe.data(), kZeros.data(), ReR.data(), ImR.data(), 2.0 * M_PI);
      SpectrumHook();
      FoldSpectrum(ReL.data(), ImL.data());
      FoldSpectrum(ReR.data(), ImR.data());
      OverlapAdd(ReL.data(), ImL.data(), OutL);
      OverlapAdd(ReR.data(), ImR.data(), OutR);
    }
    CountFrame();
  }
  CheckSilence(out);
}

// ---- two inputs ----------------------------------------------------------------------------------

TFX_FFTEffect2In::TFX_FFTEffect2In() {
  AudioInputCount = 2;
  // The ports are built from the count set above, and they have to exist before they can be named.
  BuildPorts();
  AudioInputs[0]->Name = "Input signal for modulator";
  AudioInputs[1]->Name = "Input signal for carrier";
}

void TFX_FFTEffect2In::SelectSources() {
  // Only looks at the flag, since the base method clears it. Clearing it here would make the base
  // skip its own pointers.
  if (!SourcesDirty.load()) return;
  TFX_FFTEffectBase::SelectSources();
  CSrcReL = SwapReIm ? CImL.data() : CReL.data();
  CSrcReR = SwapReIm ? CImR.data() : CReR.data();
  CSrcImL = SwapReIm ? CReL.data() : CImL.data();
  CSrcImR = SwapReIm ? CReR.data() : CImR.data();
}

void TFX_FFTEffect2In::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  // The shared set-up clears only the base's rings, so the carrier's are cleared here to keep old
  // samples out of the first new frame.
  if (SetupFrameIfPending()) {
    CInL.fill(0.0);
    CInR.fill(0.0);
  }
  SelectSources();
  const double* mod = AudioInputs[0]->InputSum->MixBlock();
  const double* car = AudioInputs[1]->InputSum->MixBlock();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const int32_t frames = BlockFrames();
  for (int32_t i = 0; i < frames; ++i) {
    InL[Pos] = mod[2 * i];
    InR[Pos] = mod[2 * i + 1];
    CInL[Pos] = car[2 * i];
    CInR[Pos] = car[2 * i + 1];
    double yl = OutL[Pos], yr = OutR[Pos];
    if (FilterOn) {
      yl = TFilterPair::Run(Filters.L, yl);
      yr = TFilterPair::Run(Filters.R, yr);
    }
    // The output is the resynthesised signal alone; neither input is mixed in and the dry and wet
    // gains are not applied.
    out[2 * i] = yl;
    out[2 * i + 1] = yr;
    OutL[Pos] = OutR[Pos] = 0.0;
    Pos = (Pos + 1) & kRingMask;
    if (++FrameCount >= FrameSize) {
      FrameCount -= Hop;
      TakeFrame(InL);
      TransformFFT(WorkRe.data(), kZeros.data(), ReL.data(), ImL.data(), 2.0 * M_PI);
      TakeFrame(InR);
      TransformFFT(WorkRe.data(), kZeros.data(), ReR.data(), ImR.data(), 2.0 * M_PI);
      TakeFrame(CInL);
      TransformFFT(WorkRe.data(), kZeros.data(), CReL.data(), CImL.data(), 2.0 * M_PI);
      TakeFrame(CInR);
      TransformFFT(WorkRe.data(), kZeros.data(), CReR.data(), CImR.data(), 2.0 * M_PI);
      // All four spectra are ready at this point, so the hook can combine carrier and modulator.
      // Only what it leaves in ReL, ImL, ReR and ImR is heard, because the carrier's arrays are
      // not transformed back.
      SpectrumHook();
      FoldSpectrum(ReL.data(), ImL.data());
      FoldSpectrum(ReR.data(), ImR.data());
      OverlapAdd(ReL.data(), ImL.data(), OutL);
      OverlapAdd(ReR.data(), ImR.data(), OutR);
    }
    CountFrame();
  }
  CheckSilence(out);
}
