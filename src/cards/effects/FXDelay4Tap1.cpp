/*
 * Plays four taps from one recirculating stereo line. The line's own length sets the feedback
 * period, while each tap has its own read position and gain. A changed tap time only raises a flag
 * in CtrlChanged; the next ProcessAudio picks it up through ResizeDelayBuffers and works out the
 * positions again. From then on the taps and the write position step together, and both are saved
 * at the end of the block.
 */
#include "cards/effects/FXDelay4Tap1.h"

#include "base/RealTime.h"

namespace FXDelay4Tap1 {

TFXDelay4Tap1::TFXDelay4Tap1() {
  // The four numbers are the tap time parameters, the same ones UpdateTapPositions reaches as
  // kTap1Dly + 2 * k.
  LengthParams = {kLength, 15, 17, 19, 21};
}

void TFXDelay4Tap1::DeclareParams() {
  TSynthCardDelay::DeclareParams();
  // Wet Out 40: four taps and their echoes at 65 stood 7 dB over the input.
  DeclareCommonParams(kPanel, TParamKind::Bipolar, 35, 40);
  const int32_t p = kPanel;
  const TParamRow rows[] = {
      {.Index = 15, .Name = "Tap1Dly", .Description = "Delay Time for tap",
       .Kind = TParamKind::Number, .Unit = TParamUnit::MsOrTicks, .Min = 0, .Max = 4096, .Default = 90,
       .Control = 1, .Panel = p, .X = 20, .Y = 100, .Caption = "Tap1Len"},
      {.Index = 17, .Name = "Tap2Dly", .Description = "Delay Time for tap",
       .Kind = TParamKind::Number, .Unit = TParamUnit::MsOrTicks, .Min = 0, .Max = 4096, .Default = 180,
       .Control = 1, .Panel = p, .X = 128, .Y = 100, .Caption = "Tap2Len"},
      {.Index = 19, .Name = "Tap3Dly", .Description = "Delay Time for tap",
       .Kind = TParamKind::Number, .Unit = TParamUnit::MsOrTicks, .Min = 0, .Max = 4096, .Default = 360,
       .Control = 1, .Panel = p, .X = 236, .Y = 100, .Caption = "Tap3Len"},
      {.Index = 21, .Name = "Tap4Dly", .Description = "Delay Time for tap",
       .Kind = TParamKind::Number, .Unit = TParamUnit::MsOrTicks, .Min = 0, .Max = 4096, .Default = 720,
       .Control = 1, .Panel = p, .X = 344, .Y = 100, .Caption = "Tap4Len"},
      {.Index = 16, .Name = "Tap1Out", .Description = "Tap gain",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 0, .Max = 127, .Default = 121,
       .Randomisable = true,
       .Control = 1, .Panel = p, .X = 74, .Y = 100, .Caption = "Tap1Out"},
      {.Index = 18, .Name = "Tap2Out", .Description = "Tap gain",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 0, .Max = 127, .Default = 101,
       .Randomisable = true,
       .Control = 1, .Panel = p, .X = 182, .Y = 100, .Caption = "Tap2Out"},
      {.Index = 20, .Name = "Tap3Out", .Description = "Tap gain",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 0, .Max = 127, .Default = 76,
       .Randomisable = true,
       .Control = 1, .Panel = p, .X = 290, .Y = 100, .Caption = "Tap3Out"},
      {.Index = 22, .Name = "Tap4Out", .Description = "Tap gain",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 0, .Max = 127, .Default = 63,
       .Randomisable = true,
       .Control = 1, .Panel = p, .X = 398, .Y = 100, .Caption = "Tap4Out"},
  };
  DeclareParamRows(rows, std::size(rows));
  LoadDefaults();
}

void TFXDelay4Tap1::CtrlChanged(int32_t index) {
  TSingleLineDelayBase::CtrlChanged(index);
  if (index < kTap1Dly || index >= kParamCount) return;
  // Times and gains alternate from index 15 on. Index 19 has offset 4, which is even, so it is a
  // time; index 20 has offset 5, so it sets TapGain[2], and its default of 76 gives about 0.6.
  const int32_t k = (index - kTap1Dly) / 2;
  if ((index - kTap1Dly) % 2 == 0) ResizedFlag.store(true);
  else TapGain[static_cast<size_t>(k)] = GetParamInt(index) / 127.0;
}

void TFXDelay4Tap1::ResizeDelayBuffers() {
  TSingleLineDelayBase::ResizeDelayBuffers();
  // The exchange reads and clears the flag in one step, so a change that arrives just after it
  // stays set for the next block. The base runs first because the tap positions depend on the
  // line's current length.
  if (ResizedFlag.exchange(false)) Resized = true;
  UpdateTapPositions();
}

void TFXDelay4Tap1::UpdateTapPositions() {
  if (!Resized) return;
  Resized = false;
  const int64_t n = Lines.Line(0).N;
  if (n <= 0) return;
  for (size_t k = 0; k < 4; ++k) {
    TapLength[k] = ParamMsToSamples(kTap1Dly + 2 * static_cast<int32_t>(k), kUnit);
    // The remainder keeps the sign of the dividend, so a negative result is moved up by n. With n
    // = 1000, WritePos 100 and a tap of 300, -200 becomes 800. A tap of 1300 lands on 800 too, as
    // times past the line's length wrap round.
    const int64_t p = (WritePos - static_cast<int64_t>(TapLength[k])) % n;
    TapPos[k] = p < 0 ? p + n : p;
  }
}

void TFXDelay4Tap1::ArrangeEditor(TEffectEditorLayout& layout) {
  ArrangeOnePanel(layout, "4Tap", 182);
}

void TFXDelay4Tap1::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  ResizeDelayBuffers();
  TDelayBlock block;
  if (!BeginDelayBlock(block)) return;
  const auto [in, out, frames, wet, dry, fb] = block;
  const uint32_t n = Lines.Line(0).N;
  double* dl = DelayL();
  double* dr = DelayR();
  const double g0 = TapGain[0], g1 = TapGain[1], g2 = TapGain[2], g3 = TapGain[3];
  uint32_t t0 = static_cast<uint32_t>(TapPos[0]), t1 = static_cast<uint32_t>(TapPos[1]);
  uint32_t t2 = static_cast<uint32_t>(TapPos[2]), t3 = static_cast<uint32_t>(TapPos[3]);
  // Brings saved positions inside the current line, since the loop only compares and resets after
  // each step.
  t0 %= n;
  t1 %= n;
  t2 %= n;
  t3 %= n;
  uint32_t w = static_cast<uint32_t>(WritePos);
  for (int32_t i = 0; i < frames; ++i) {
    const double inL = in[2 * i], inR = in[2 * i + 1];
    // This cell feeds only the feedback; the output hears the taps alone. All reads come before
    // the write, so a tap of length 0 plays the oldest frame, n frames back, and not the current
    // input.
    const double a = dl[w], b = dr[w];
    out[2 * i] = wet * (g0 * dl[t0] + g1 * dl[t1] + g2 * dl[t2] + g3 * dl[t3]) + dry * inL;
    out[2 * i + 1] = wet * (g0 * dr[t0] + g1 * dr[t1] + g2 * dr[t2] + g3 * dr[t3]) + dry * inR;
    WriteLineFrame(dl, dr, w, n, fb * a + inL, fb * b + inR);
    if (++t0 >= n) t0 = 0;
    if (++t1 >= n) t1 = 0;
    if (++t2 >= n) t2 = 0;
    if (++t3 >= n) t3 = 0;
  }
  WritePos = static_cast<int32_t>(w);
  // Saved together with WritePos: keeping one without the other would change every tap's delay at
  // the next block.
  TapPos = {t0, t1, t2, t3};
}

}  // namespace FXDelay4Tap1
