#include "cards/effects/FXFreeverb1.h"

#include <algorithm>
#include <cmath>

namespace FXFreeverb1 {

TSCReverb3::TSCReverb3() : TIdentifiedCard(0) {
  UsesBaseLine = false;
  LeftReverb.ShareRateContext();
  RightReverb.ShareRateContext();
}

void TSCReverb3::DeclareParams() {
  TSynthcardReverb::DeclareParams();
  const int32_t p = 2, f = 3;
  const TEffectParamRow rows[] = {
      DryOutRow(kDry, p, 62, 40, 35, true),
      WetOutRow(kWet, p, 16, 40, 65, true),
      {kRoom, "Roomsize", "", 59, 0, 1000, 638, 0, 1, p, 108, 40, "Room", 0},
      {kDamp, "Damp", "", 59, 0, 1000, 67, 0, 1, p, 154, 40, "Damp", 0},
      {kFreeze, "Freeze", "Freezes the reverberation", 11, 0, 1, 0, 0, 25, p, 110, 4, "Freeze", 34},
      {kSpread, "StSpread", "Length difference of right channel reverberation times", 8, 0, kFreeverbMaxSpread, 23, 0, 1,
       p, 200, 40, "Spread", 0},
      {kFeedback, "Feedback", "ReverbOut->ReverbIn", 83, -1000, 1000, 0, 0, 1, p, 246, 40, "Fbk", 0},
      {kFbkDamp, "FbkDamp", "Feedback signal high frequency damping.", 53, 0, 1000, 100, 0, -1, p, 0, 0, nullptr, 0},
      {kFilter, "Filter", "Turn filter on/off", 11, 0, 1, 0, 0, 25, f, 66, 24, "Filter Power", 34},
      {kFilterType, "Filter Type", "Filtertype", 39, 0, 1, 0, 0, 25, f, 66, 48, "Filter Type", 34},
      {kCutoff, "Cutoff", kCutoffDescription, 49, 10, 16384, 522, 0, 1, f, 144, 26, "C", 0},
      {kQ, "Q", "Resonance", 34, 1, 1300, 100, 0, 1, f, 190, 26, "Q", 0},
  };
  DeclareParamRows(rows, std::size(rows));
  LoadDefaults();
}

void TSCReverb3::CtrlChanged(int32_t index) {
  TSynthcardReverb::CtrlChanged(index);
  if (index < kBaseParamCount) return;
  const int32_t v = GetParamInt(index);
  switch (index) {
    case kDry: MixValues[1] = v * 0.01; break;
    case kWet: MixValues[0] = v * 0.01; break;
    case kRoom:
    case kDamp:
    case kFreeze:
    case kSpread: ResizePending.store(true); break;
    case kFeedback: MixValues[2] = v * 0.001 * 0.01; break;
    case kFbkDamp: FbkDampChanged.store(true); break;
    case kFilter: FilterSwitch = v == 1; break;
    case kFilterType:
    case kCutoff:
    case kQ: FilterChanged.store(true); break;
    default: break;
  }
}

void TSCReverb3::SetRateContext(TDSPRateContext* given) {
  TSynthcardReverb::SetRateContext(given);
  ResizePending.store(true);
  FilterChanged.store(true);
  LeftReverb.SetRateContext(Context);
  RightReverb.SetRateContext(Context);
}

void TSCReverb3::ResizeDelayBuffers() {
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
    RightReverb.ApplyBufferSizes();
  }
  if (FilterChanged.exchange(false)) ComputeFilter();
  if (FbkDampChanged.exchange(false)) {
    NewWeight = GetParamInt(kFbkDamp) * 0.001;
    OldWeight = 1.0 - NewWeight;
  }
}

void TSCReverb3::ComputeFilter() {
  constexpr double pi = static_cast<double>(3.1415927f);
  const double rate = Context->SampleRate > 0 ? Context->SampleRate : 44100;
  const double ms = Context->SamplesPerMs;
  const double cutoff = GetParamInt(kCutoff);
  const double r = 1.3 - GetParamInt(kQ) * 0.001;
  const auto clampLowFirst = [](double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); };
  if (GetParamInt(kFilterType) == 0) {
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

void TSCReverb3::ArrangeEditor(TEffectEditorLayout& layout) {
  ArrangeWithFilterPanel(layout, "FreeVerb", 92, 246, 80);
}

void TSCReverb3::ProcessAudio() {
  ResizeDelayBuffers();
  OutputSounding = true;
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const int32_t frames = BlockFrames();
  TDSPFreeverb* nets[2] = {&LeftReverb, &RightReverb};
  for (int32_t i = 0; i < frames; ++i) {
    const double wet = MixValues[0], dry = MixValues[1], fb = MixValues[2];
    for (int ch = 0; ch < 2; ++ch) {
      const double x = in[2 * i + ch];
      double y = x;
      if (FilterSwitch) {
        TFilterState& s = FilterState[ch];
        y = B0 * x + B1 * s.X1 + B2 * s.X2 - A1 * s.Y1 - A2 * s.Y2;
        s.X2 = s.X1;
        s.X1 = x;
        s.Y2 = s.Y1;
        s.Y1 = y;
      }
      TDSPFreeverb& net = *nets[ch];
      net.Input = kNetworkInputGain * y + fb * FeedbackState[ch];
      net.ProcessSample();
      out[2 * i + ch] = net.Output * wet + x * dry;
      FeedbackState[ch] = net.Output * NewWeight + FeedbackState[ch] * OldWeight;
    }
  }
  CheckSilence(out);
}

}  // namespace FXFreeverb1
