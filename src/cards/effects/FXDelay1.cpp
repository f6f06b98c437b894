/*
 * Runs a stereo ring delay with an optional filter in its feedback path. Each ring cell is read
 * before it is overwritten, so the delay is one full trip round the ring, and WritePos carries the
 * place from block to block. The Beat selector reaches the same parameters as the knobs, through
 * BeatMenuClick.
 */
#include "cards/effects/FXDelay1.h"

#include <string>

#include "base/RealTime.h"

namespace FXDelay1 {

void TFXDelay1::DeclareParams() {
  TSynthCardDelay::DeclareParams();
  // The input whole: at 35% the echoes could not make up the lost level.
  DeclareCommonParams(kDelayPanel, TParamKind::Normalised, 100);
  DeclareFilterPanel({.Panel = kFilterPanel, .Power = kFilter, .Type = kFilterType, .Cutoff = kCutoff, .Q = kQ,
                      .Bandwidth = kBandwidth, .Randomisable = true});
  LoadDefaults();
}

void TFXDelay1::CtrlChanged(int32_t index) {
  TSingleLineDelayBase::CtrlChanged(index);
  if (index >= kBaseParamCount) ApplyFilterParam(kFilterParams, index, GetParamInt(index));
}

void TFXDelay1::ArrangeEditor(TEffectEditorLayout& layout) {
  const int32_t delay = AddPanelBelowTitle(layout, "Delay", 102);
  const int32_t filter = layout.AddPanel("Feedback Filter", delay);
  layout.SetPanelRect(filter, 186, layout.Panel(delay).Top + 2, 276, 76);
  layout.TitleLeft = 336;
  layout.TitleWidth = 120;
  TEditorSelector beat;
  beat.Caption = "Beat";
  beat.Panel = delay;
  beat.Left = 8;
  beat.Top = 83;
  for (int32_t n = 1; n <= 24; ++n) {
    beat.Items.push_back(std::to_string(n));
    beat.Tags.push_back(250 * n);
  }
  // The callback holds a bare pointer to this card, so the selector must not be used after the
  // card is gone.
  beat.OnChoose = [this](int32_t tag) { BeatMenuClick(tag); };
  layout.Selectors.push_back(beat);
}

void TFXDelay1::BeatMenuClick(int32_t tag) {
  Lock();
  try {
    SetParamValue(kUnit, 1);
    // Item 4 has tag 1000 and gives a length of 120 ticks. Unit and length change under one lock,
    // which is released even if a setter throws.
    SetParamValue(kLength, static_cast<float>(tag * 0.001 * 120));
  } catch (...) {
    Unlock();
    throw;
  }
  Unlock();
  PostRefresh();
}

void TFXDelay1::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  ResizeDelayBuffers();
  TDelayBlock block;
  if (!BeginDelayBlock(block)) return;
  const auto [in, out, frames, wet, dry, fb] = block;
  const uint32_t n = Lines.Line(0).N;
  double* dl = DelayL();
  double* dr = DelayR();
  const bool filter = FilterSwitch;
  uint32_t w = static_cast<uint32_t>(WritePos);
  for (int32_t i = 0; i < frames; ++i) {
    const double inL = in[2 * i], inR = in[2 * i + 1];
    // The output takes the ring cell itself, while the sum goes back through feedback and filter.
    // At feedback 0.5 with the filter off, an impulse returns at 0.5, 0.25 and 0.125, each times
    // wet.
    double sl = inL + dl[w], sr = inR + dr[w];
    out[2 * i] = wet * dl[w] + dry * inL;
    out[2 * i + 1] = wet * dr[w] + dry * inR;
    sl *= fb;
    sr *= fb;
    if (filter) {
      sl = TFilterPair::Run(Filters.L, sl);
      sr = TFilterPair::Run(Filters.R, sr);
    }
    WriteLineFrame(dl, dr, w, n, sl, sr);
  }
  WritePos = static_cast<int32_t>(w);
}

}  // namespace FXDelay1
