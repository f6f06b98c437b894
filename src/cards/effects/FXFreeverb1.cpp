/*
 * Turns stereo input into reverb: each channel passes an optional two-pole filter and a fixed
 * gain, runs through its own network and is mixed with the dry signal. Parameter and rate changes
 * set simple values or raise flags. ProcessAudio begins with ResizeDelayBuffers, which consumes
 * the flags and brings networks, filter coefficients and feedback weights up to date, so that
 * these stay constant through a block. The filter history and the smoothed feedback value are kept
 * per channel and carry over from block to block.
 */
#include "cards/effects/FXFreeverb1.h"

#include <algorithm>
#include <cmath>

#include "base/RealTime.h"

namespace FXFreeverb1 {

TFXFreeverb1::TFXFreeverb1() : TIdentifiedCard(0) {
  // The delay memory sits in the two networks, so the base class's own line is not used.
  UsesBaseLine = false;
  LeftReverb.ShareRateContext();
  RightReverb.ShareRateContext();
}

void TFXFreeverb1::DeclareParams() {
  TSynthcardReverb::DeclareParams();
  UseMixParams(kDry, kWet);
  const int32_t p = 2, f = 3;
  const TParamRow rows[] = {
      DryOutRow(kDry, p, 62, 40, 100, true),
      WetOutRow(kWet, p, 16, 40, 65, true),
      {.Index = kRoom, .Name = "Roomsize",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 0, .Max = 1000, .Default = 638,
       .Control = 1, .Panel = p, .X = 108, .Y = 40, .Caption = "Room"},
      {.Index = kDamp, .Name = "Damp",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 0, .Max = 1000, .Default = 67,
       .Control = 1, .Panel = p, .X = 154, .Y = 40, .Caption = "Damp"},
      {.Index = kFreeze, .Name = "Freeze", .Description = "Freezes the reverberation",
       .Kind = TParamKind::OnOff, .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 0,
       .Control = 25, .Panel = p, .X = 110, .Y = 4, .Caption = "Freeze", .Options = 34},
      {.Index = kSpread, .Name = "StSpread", .Description = "Length difference of right channel reverberation times",
       .Kind = TParamKind::Number, .Unit = TParamUnit::Steps, .Min = 0, .Max = kFreeverbMaxSpread, .Default = 23,
       .Control = 1, .Panel = p, .X = 200, .Y = 40, .Caption = "Spread"},
      {.Index = kFeedback, .Name = "Feedback", .Description = "ReverbOut->ReverbIn",
       .Kind = TParamKind::Thousandths, .Unit = TParamUnit::PerMille, .Min = -1000, .Max = 1000, .Default = 0,
       .Control = 1, .Panel = p, .X = 246, .Y = 40, .Caption = "Fbk"},
      {.Index = kFbkDamp, .Name = "FbkDamp", .Description = "Feedback signal high frequency damping.",
       .Kind = TParamKind::SignedPercentOfMax, .Unit = TParamUnit::Steps, .Min = 0, .Max = 1000, .Default = 100},
  };
  DeclareParamRows(rows, std::size(rows));
  DeclareFilterPanel({.Panel = f, .Power = kFilter, .Type = kFilterType, .Cutoff = kCutoff, .Q = kQ,
                      .PowerDescription = "Turn filter on/off", .TypeDescription = "Filtertype", .TypeMax = 1,
                      .CutoffDefault = 522, .QDescription = "Resonance", .QKind = TParamKind::PercentOfRange,
                      .QMax = 1300, .QDefault = 100});
  // The defaults come from the rows declared above, so they load last.
  LoadDefaults();
}

void TFXFreeverb1::CtrlChanged(int32_t index) {
  TSynthcardReverb::CtrlChanged(index);
  if (index < kBaseParamCount) return;
  const int32_t v = GetParamInt(index);
  switch (index) {
    case kRoom:
    case kDamp:
    case kFreeze:
    // These four share one flag: ResizeDelayBuffers rereads them together at the next block start,
    // so several changes between two blocks cost one update.
    case kSpread: ResizePending.store(true); break;
    // The knob's ±1000 becomes ±0.01, so 500 gives 0.005. ProcessAudio takes an exact 0 as the
    // case without feedback.
    case kFeedback: MixValues[kMixFeedback] = v * 0.001 * 0.01; break;
    case kFbkDamp: FbkDampChanged.store(true); break;
    case kFilter: FilterSwitch = v == 1; break;
    case kFilterType:
    case kCutoff:
    case kQ: FilterChanged.store(true); break;
    default: break;
  }
}

void TFXFreeverb1::SetRateContext(TDSPRateContext* given) {
  // The base goes first because the networks are handed its Context. The feedback weights do not
  // depend on the rate, so their flag is left alone.
  TSynthcardReverb::SetRateContext(given);
  ResizePending.store(true);
  FilterChanged.store(true);
  LeftReverb.SetRateContext(Context);
  RightReverb.SetRateContext(Context);
}

void TFXFreeverb1::ResizeDelayBuffers() {
  // exchange clears the flag before the parameters are read, so a change that arrives during the
  // update raises it again and is picked up at the next block.
  if (ResizePending.exchange(false)) {
    const double room = GetParamInt(kRoom) * 0.001, damp = GetParamInt(kDamp) * 0.001;
    const double mode = GetParamInt(kFreeze);
    LeftReverb.SetDamp(damp);
    LeftReverb.SetRoomSize(room);
    LeftReverb.SetMode(mode);
    // Within the reserved room: the lines resize in place.
    RightReverb.StereoSpread = std::clamp(GetParamInt(kSpread), 0, kFreeverbMaxSpread);
    RightReverb.SetDamp(damp);
    RightReverb.SetRoomSize(room);
    RightReverb.SetMode(mode);
    // The spread has to be set before this call, which brings the right network's lines to their
    // new lengths.
    RightReverb.ApplyBufferSizes();
  }
  if (FilterChanged.exchange(false)) ComputeFilter();
  if (FbkDampChanged.exchange(false)) {
    // One-pole smoothing weights that add up to 1: the default 100 gives 0.1 for the new output
    // and 0.9 for the old state. At 1000 the state simply follows the output; smaller values dull
    // the return more.
    NewWeight = GetParamInt(kFbkDamp) * 0.001;
    OldWeight = 1.0 - NewWeight;
  }
}

// Computes two-pole coefficients by the bilinear transform. Dividing by the leading term (B0)
// makes the gain 1 at zero frequency for the low-pass and at half the rate for the high-pass. r is
// the damping: a Q of 100 gives 1.2, 1000 gives 0.3, and a smaller r raises a stronger peak near
// the cutoff.
void TFXFreeverb1::ComputeFilter() {
  constexpr double pi = static_cast<double>(3.1415927f);
  // The rate is a divisor below, so a value that is not positive is replaced.
  const double rate = Context->SampleRate > 0 ? Context->SampleRate : 44100;
  const double ms = Context->SamplesPerMs;
  const double cutoff = GetParamInt(kCutoff);
  const double r = 1.3 - GetParamInt(kQ) * 0.001;
  // Unlike std::clamp this has a defined result when lo exceeds hi, which a very low rate can
  // cause: values under lo give lo, others give hi.
  const auto clampLowFirst = [](double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); };
  if (GetParamInt(kFilterType) == 0) {
    // Low-pass: measuring down from half the rate inverts the tangent, since tan(pi/2 - a) = 1 /
    // tan(a), so a higher cutoff gives a smaller c. The limit of 50 keeps c above zero.
    const double v = clampLowFirst(rate / 2 - cutoff, 50.0, rate / 2 - 20.0 * ms);
    const double c = std::tan(pi * v / rate);
    B0 = 1.0 / (1.0 + r * c + c * c);
    B1 = 2.0 * B0;
    B2 = B0;
    A1 = 2.0 * (1.0 - c * c) * B0;
    A2 = (1.0 - r * c + c * c) * B0;
  } else {
    const double v = clampLowFirst(cutoff, 25.0, rate / 2);
    const double c = std::tan(pi * v / rate);
    B0 = 1.0 / (1.0 + r * c + c * c);
    B1 = -2.0 * B0;
    B2 = B0;
    A1 = 2.0 * (c * c - 1.0) * B0;
    A2 = (1.0 - r * c + c * c) * B0;
  }
}

void TFXFreeverb1::ArrangeEditor(TEffectEditorLayout& layout) {
  ArrangeWithFilterPanel(layout, "FreeVerb", 92, 246, 80);
}

void TFXFreeverb1::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  ResizeDelayBuffers();
  OutputSounding = true;
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const int32_t frames = BlockFrames();
  TDSPFreeverb* nets[2] = {&LeftReverb, &RightReverb};
  LeftReverb.PrefetchBlock(frames);
  RightReverb.PrefetchBlock(frames);
  const double wet = MixValues[kMixWet], dry = MixValues[kMixDry], fb = MixValues[kMixFeedback];
  // Each channel a stretch at a time: its network's input waits only for its
  // own output. Without feedback the input does not wait at all, and the
  // network runs each line through the stretch in turn (the feedback term
  // would add only a zero, whose sign no line keeps; a state gone infinite
  // takes the step by step way, where it makes the input NaN).
  const bool unfed =
      fb == 0.0 && std::isfinite(FeedbackState[0]) && std::isfinite(FeedbackState[1]);
  // Stretches of at most 64 frames fit the stack buffers: 150 frames run as 64, 64 and 22.
  constexpr int32_t kRun = 64;
  double netIn[kRun], netOut[kRun];
  for (int32_t start = 0; start < frames; start += kRun) {
    const int32_t n = std::min(kRun, frames - start);
    for (int ch = 0; ch < 2; ++ch) {
      // Left and right samples alternate, so a channel is every second value from its own offset.
      const double* x = in + 2 * start + ch;
      double* o = out + 2 * start + ch;
      for (int32_t i = 0; i < n; ++i) {
        double y = x[2 * i];
        if (FilterSwitch) {
          TFilterState& s = FilterState[ch];
          y = B0 * x[2 * i] + B1 * s.X1 + B2 * s.X2 - A1 * s.Y1 - A2 * s.Y2;
          // The history moves only after y is computed, and the older value is shifted before the
          // newer one overwrites it.
          s.X2 = s.X1;
          s.X1 = x[2 * i];
          s.Y2 = s.Y1;
          s.Y1 = y;
        }
        netIn[i] = kNetworkInputGain * y;
      }
      if (unfed) {
        nets[ch]->ProcessBlock(netIn, netOut, n);
        // The smoothed state is tracked even while nothing is fed back, so raising the feedback
        // later starts from the current output and not from an old value.
        double state = FeedbackState[ch];
        for (int32_t i = 0; i < n; ++i) state = netOut[i] * NewWeight + state * OldWeight;
        FeedbackState[ch] = state;
      } else {
        nets[ch]->ProcessBlockFed(netIn, netOut, n, fb, NewWeight, OldWeight, FeedbackState[ch]);
      }
      // The dry part is the unfiltered input; the pre-filter acts on the wet path alone.
      for (int32_t i = 0; i < n; ++i) o[2 * i] = netOut[i] * wet + x[2 * i] * dry;
    }
  }
  CheckSilence(out);
}

}  // namespace FXFreeverb1
