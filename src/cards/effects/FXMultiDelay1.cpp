/*
 * Mixes the input into four stereo delay lines, each with its own length, feedback, filter and
 * moving pan position, and couples the lines through twelve route amounts. Most control changes
 * store a scaled value or set a filter at once. Lengths instead pass through RequestedLength and
 * LengthChanged to ApplyPendingLengths at the block start, and what cannot be applied directly is
 * left to a requested rebuild. ProcessAudio then goes frame by frame: it reads the lines, mixes
 * the output and writes the new values back at the same positions. The pan gains are refreshed
 * once per millisecond of samples.
 */
#include "cards/effects/FXMultiDelay1.h"

#include <algorithm>
#include <string>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"

namespace FXMultiDelay1 {

namespace {
// The route index of "a into b" (a ≠ b, both 0..3): rows in the order of the parameters.
constexpr int32_t RouteIndex(int32_t from, int32_t to) { return from * 3 + (to < from ? to : to - 1); }
}  // namespace

TFXMultiDelay1::TFXMultiDelay1() : TIdentifiedCard(4) {
  // The card sizes its four lines itself, through UpdateLineLength and ApplyPendingLengths.
  UsesBaseLine = false;
}

void TFXMultiDelay1::DeclareParams() {
  TSynthCardDelay::DeclareParams();
  UseMixParams(kDry, kWet);
  const int32_t m = kMainPanel;
  static const std::array<std::string, 4> n{"1", "2", "3", "4"};
  // If the parameter table does not reach the last index, no rows are declared and no defaults
  // loaded, so Descriptor is not asked for an index that does not exist.
  if (!IsParamIndex(kParamCount - 1)) return;
  const TParamRow main[] = {
      {.Index = kUnit, .Name = "Length Unit",
       .Description = "Determines the length unit to use. Either length in milliseconds or Length * milliseconds per tick",
       .Kind = TParamKind::LengthUnit, .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 1,
       .Control = 25, .Panel = m, .X = 36, .Y = 36, .Caption = "Unit", .Options = 34},
      WetOutRow(kWet, m, 146, 36, 65, true),
      DryOutRow(kDry, m, 190, 36, 35, true),
  };
  DeclareParamRows(main, std::size(main));
  for (int32_t k = 0; k < 4; ++k) {
    const std::string s = n[static_cast<size_t>(k)];
    // The panel numbers follow the order in which ArrangeEditor adds the panels: the main one,
    // four delays, then four filters. Changing the order there means changing these sums too.
    const int32_t d = m + 1 + k, f = m + 5 + k;
    // The rows below hold pointers into these strings, which live until the end of this pass of
    // the loop, so the rows have to be declared within it.
    const std::string length = "Length" + s, feedback = "Feedback" + s, pan = "Pan" + s,
                      panAmt = "Pan" + s + "ModAmt", panFrq = "Pan" + s + "ModFrq", filter = "Filter" + s,
                      filterType = "Filter Type" + s, cutoff = "Cutoff" + s, q = "Q" + s,
                      bandwidth = "Bandwidth" + s;
    const TParamRow line[] = {
        {.Index = kLength1 + k, .Name = length.c_str(),
         .Description = "Length of delay buffer . Meaning is variable depending on length unit selection .",
         .Kind = TParamKind::Number, .Min = 1, .Max = 4096, .Default = 90, .Control = kControlKnob, .Panel = d,
         .X = 10, .Y = 36, .Caption = "Len"},
        {.Index = kFeedback1 + k, .Name = feedback.c_str(), .Description = "Feedback amount",
         .Kind = TParamKind::Bipolar, .Min = -127, .Max = 127, .Default = 64, .Control = kControlKnob, .Panel = d,
         .X = 54, .Y = 36, .Caption = "Fbk"},
        {.Index = kPan1 + k, .Name = pan.c_str(), .Kind = TParamKind::Pan127, .Min = 0, .Max = 127, .Default = 64,
         .Control = kControlKnob, .Panel = d, .X = 10, .Y = 98, .Caption = "Pan"},
        {.Index = kPanModAmt1 + k, .Name = panAmt.c_str(), .Description = "ModAmt", .Kind = TParamKind::Normalised,
         .Min = -1000, .Max = 1000, .Default = 0, .Control = kControlKnob, .Panel = d, .X = 98, .Y = 36,
         .Caption = "ModAmt"},
        {.Index = kPanModFrq1 + k, .Name = panFrq.c_str(), .Description = "ModFrq", .Kind = TParamKind::Normalised,
         .Min = 0, .Max = 212, .Default = 176, .Control = kControlKnob, .Panel = d, .X = 142, .Y = 36,
         .Caption = "ModFrq"},
    };
    for (const TParamRow& r : line) DeclareParamRow(Descriptor(r.Index), r);
    // Routes out of line k+1 into the other three, in parameter order.
    int32_t x = 54;
    for (int32_t to = 0; to < 4; ++to) {
      if (to == k) continue;
      const std::string& t = n[static_cast<size_t>(to)];
      const std::string name = "Dly" + s + "To" + t, caption = s + ">" + t;
      // Each line has three routes and no slot for itself: k = 1 gives offsets 3, 4 and 5 for the
      // targets 0, 2 and 3, and k = 2 gives 6, 7 and 8 for 0, 1 and 3.
      const int32_t idx = kRoute12 + RouteIndex(k, to);
      DeclareParamRow(Descriptor(idx), {.Index = idx, .Name = name.c_str(), .Kind = TParamKind::Bipolar,
                                        .Min = -1000, .Max = 1000, .Default = 0, .Control = kControlKnob,
                                        .Panel = d, .X = x, .Y = 98, .Caption = caption.c_str()});
      x += 44;
    }
    const TParamRow filters[] = {
        {.Index = kFilter1 + k, .Name = filter.c_str(), .Kind = TParamKind::OnOff, .Min = 0, .Max = 1, .Default = 0,
         .Control = kControlValueList, .Panel = f, .X = 6, .Y = 24},
        {.Index = kFilterType1 + k, .Name = filterType.c_str(), .Description = "Filter type",
         .Kind = TParamKind::FilterType, .Min = 0, .Max = 50, .Default = 0, .Randomisable = true,
         .Control = kControlValueList, .Panel = f, .X = 6, .Y = 54, .Caption = "Type"},
        {.Index = kCutoff1 + k, .Name = cutoff.c_str(), .Description = kCutoffDescription,
         .Kind = TParamKind::CutoffKhz, .Min = 10, .Max = 16384, .Default = 4096, .Randomisable = true,
         .Control = kControlKnob, .Panel = f, .X = 80, .Y = 26, .Caption = "C"},
        {.Index = kQ1 + k, .Name = q.c_str(), .Description = "Filter Resonance or Q", .Kind = TParamKind::Normalised,
         .Min = 1, .Max = 1000, .Default = 1, .Randomisable = true, .Control = kControlKnob, .Panel = f, .X = 22,
         .Y = 92, .Caption = "Q"},
        {.Index = kBandwidth1 + k, .Name = bandwidth.c_str(),
         .Description = "Filter Bandwidth - for bandpass and notch filters", .Kind = TParamKind::Normalised,
         .Min = 1, .Max = 1000, .Default = 1, .Randomisable = true, .Control = kControlKnob, .Panel = f, .X = 68,
         .Y = 92, .Caption = "B"},
    };
    for (const TParamRow& r : filters) DeclareParamRow(Descriptor(r.Index), r);
  }
  LoadDefaults();
}

void TFXMultiDelay1::CtrlChanged(int32_t index) {
  TSynthCardDelay::CtrlChanged(index);
  if (index < kUnit || index >= kParamCount) return;  // dry and wet: the base
  const int32_t v = GetParamInt(index);
  // The chain below relies on the parameter groups lying in exactly this order, because each test
  // checks only where the next group starts. line() turns an index into its offset in the group,
  // so kPan1 + 2 gives 2.
  auto line = [&](int32_t first) { return static_cast<size_t>(index - first); };
  // The unit applies to the four lengths alike, so they are worked out again together.
  if (index == kUnit) UpdateTimedParams();
  else if (index < kFeedback1) UpdateLineLength(index - kLength1);
  else if (index < kPan1) LineFeedback[line(kFeedback1)] = v / 127.0;
  else if (index < kPanModAmt1) PanValue[line(kPan1)] = v / 127.0;
  else if (index < kPanModFrq1) PanModAmount[line(kPanModAmt1)] = v * 0.001;
  else if (index < kRoute12) PanPhaseInc[line(kPanModFrq1)] = NoteToFreq(v - 104) * (1.0 / 10000.0);
  else if (index < kFilter1) RouteAmount[line(kRoute12)] = v * 0.001;
  else if (index < kFilterType1) FilterOn[line(kFilter1)] = v > 0;
  else if (index < kCutoff1) {
    // A type that SetType does not accept at once is completed by ApplyPending in
    // RebuildOffThread.
    if (!LineFilter[line(kFilterType1)].SetType(v)) RequestRebuild();
  } else if (index < kQ1) LineFilter[line(kCutoff1)].SetCutoff(v);
  else if (index < kBandwidth1) LineFilter[line(kQ1)].SetResonance(v * 0.001);
  else LineFilter[line(kBandwidth1)].SetBandwidth(v * 0.001);
}

void TFXMultiDelay1::SetRateContext(TDSPRateContext* given) {
  TSynthCardDelay::SetRateContext(given);
  for (auto& f : LineFilter) f.SetRateContext(Context);
  // A negative counter makes ProcessAudio refresh the pan gains before its next frame instead of
  // finishing a millisecond counted at the old rate.
  MsCounter = -1;
}

void TFXMultiDelay1::RebuildOffThread() {
  TSynthCardDelay::RebuildOffThread();
  for (auto& f : LineFilter) f.ApplyPending();
}

void TFXMultiDelay1::UpdateTimedParams() {
  for (int32_t k = 0; k < 4; ++k) UpdateLineLength(k);
}

void TFXMultiDelay1::UpdateLineLength(int32_t k) {
  const size_t i = static_cast<size_t>(k);
  const uint32_t n = LineSamples(ParamMsToSamples(kLength1 + k, kUnit));
  RequestedLength[i].store(static_cast<int32_t>(n));
  EnsureLine(k, n);
  // The flag is raised last, so a block that sees it also finds the new length stored and the line
  // already asked for.
  LengthChanged[i].store(true);
}

void TFXMultiDelay1::ConvertProgram(int32_t program, int32_t version) {
  TSynthCardDelay::ConvertProgram(program, version);
  RoundProgramLengths(program, version, 9, kUnit, {kLength1, kLength1 + 1, kLength1 + 2, kLength1 + 3});
}

// Runs at the block start and takes over new lengths line by line. A line that cannot change yet
// keeps its old length and goes on sounding, while the others change without waiting for it.
void TFXMultiDelay1::ApplyPendingLengths() {
  bool waiting = false;
  for (int32_t k = 0; k < 4; ++k) {
    const size_t i = static_cast<size_t>(k);
    // The flag is cleared before the length is read, so a request that comes in between is not
    // lost but handled at the next block.
    if (!LengthChanged[i].exchange(false)) continue;
    const uint32_t n = LineSamples(RequestedLength[i].load());
    if (!Lines.SetLength(k, n, false)) {
      // The flag is put back so that the next block tries again.
      LengthChanged[i].store(true);
      waiting = true;
      continue;
    }
    LineLength[i] = n;
    // After shortening, the position may lie past the new end. A position still inside the line is
    // kept.
    if (LinePos[i] >= n) LinePos[i] = 0;
  }
  // One request serves however many lines are waiting.
  if (waiting) RequestRebuild();
}

void TFXMultiDelay1::UpdatePanModulation() {
  for (size_t k = 0; k < 4; ++k) {
    double& phi = PanPhase[k];
    // A parabola stands in for a sine with a period of 4: it is 0 at phi 0 and ±2, 1 at phi 1 and
    // -1 at phi -1; phi = 0.5 gives 1.5 * 0.5 = 0.75.
    const double mod = (2.0 - std::abs(phi)) * phi * PanModAmount[k];
    phi += PanPhaseInc[k];
    // Subtracting a whole period keeps phi within the range the parabola is meant for: 2.1 becomes
    // -1.9. One subtraction is enough while the increment stays below 4.
    if (phi > 2.0) phi -= 4.0;
    // Knob and modulation together can leave 0 to 1: a pan of 0.5 with full modulation at its peak
    // gives 1.5, held at 1, which is right only. The two gains add up to 1, so the centre gives
    // 0.5 on each side.
    const double p = std::clamp(PanValue[k] + mod, 0.0, 1.0);
    PanGain[k][0] = 1.0 - p;
    PanGain[k][1] = p;
  }
  MsCounter = 0;
}

void TFXMultiDelay1::ArrangeEditor(TEffectEditorLayout& layout) {
  const int32_t main = AddPanelBelowTitle(layout, "Multi-Delay", 80);
  const TEditorPanel mp = layout.Panel(main);
  const int32_t w = mp.Width / 2 - 2;
  std::array<int32_t, 4> d{};
  // The four delay panels are added before the first filter panel, which keeps their numbers
  // consecutive as DeclareParams expects.
  for (int32_t k = 0; k < 4; ++k) d[static_cast<size_t>(k)] = layout.AddPanel("Delay" + std::to_string(k + 1));
  layout.SetPanelRect(d[0], mp.Left, mp.Bottom() + 1, w, 150);
  // The panels form a two by two grid. Each rectangle is derived from one already placed, so the
  // order of these calls matters.
  layout.SetPanelRect(d[1], layout.Panel(d[0]).Right() + 2, layout.Panel(d[0]).Top, w, 150);
  layout.SetPanelRect(d[2], layout.Panel(d[0]).Left, layout.Panel(d[0]).Bottom() + 1, w, 150);
  layout.SetPanelRect(d[3], layout.Panel(d[2]).Right() + 2, layout.Panel(d[2]).Top, w, 150);
  for (int32_t k = 0; k < 4; ++k) {
    const TEditorPanel dk = layout.Panel(d[static_cast<size_t>(k)]);
    const int32_t f = layout.AddPanel("Flt", d[static_cast<size_t>(k)]);
    // The filter panel lies inside the right part of its delay panel, with a margin of 2 at the
    // top, right and bottom: 2 + 146 + 2 = 150.
    layout.SetPanelRect(f, dk.Right() - 132, dk.Top + 2, 130, 146);
  }
  layout.TitleLeft = 336;
  layout.TitleTop = 2;
  layout.TitleWidth = 120;
}

void TFXMultiDelay1::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  // Lengths have to be settled before the sizes and buffer pointers are copied below, as these
  // copies are used for the whole block.
  ApplyPendingLengths();
  TDelayBlock block;
  if (!BeginDelayBlock(block, 4)) return;
  const auto [in, out, frames, wet, dry, feedback] = block;  // each line has its own feedback
  std::array<uint32_t, 4> n{}, p{};
  std::array<double*, 4> bufL{}, bufR{};
  for (size_t k = 0; k < 4; ++k) {
    n[k] = Lines.Line(static_cast<int32_t>(k)).N;
    // The stored position is checked against the current length, since an index past the end would
    // reach outside the buffer.
    p[k] = LinePos[k] < n[k] ? LinePos[k] : 0;
    bufL[k] = Lines.Line(static_cast<int32_t>(k)).L.data();
    bufR[k] = Lines.Line(static_cast<int32_t>(k)).R.data();
  }
  const auto& r = RouteAmount;
  const int32_t perMs = Context->SamplesPerMs;
  if (MsCounter < 0) UpdatePanModulation();
  for (int32_t i = 0; i < frames; ++i) {
    // The test comes before the frame, so the new gains apply to this frame in both channels. The
    // counter runs on across blocks.
    if (MsCounter >= perMs) UpdatePanModulation();
    for (int c = 0; c < 2; ++c) {
      const std::array<double*, 4>& D = c == 0 ? bufL : bufR;
      const double x = in[2 * i + c];
      // Each position holds the value written one full line length ago; it is overwritten further
      // down in the same frame.
      double d1 = D[0][p[0]], d2 = D[1][p[1]], d3 = D[2][p[2]], d4 = D[3][p[3]];
      // The output mix has to be formed here, because the next four lines reuse d1 to d4 for the
      // sums to be written back.
      double o = PanGain[0][c] * d1 + PanGain[1][c] * d2 + PanGain[2][c] * d3 + PanGain[3][c] * d4;
      // The sums are worked out in sequence on the same variables, so d2 takes in the new d1 while
      // d1 still used the old d2. With empty lines, x = 1 and r[3] = 0.5, d1 becomes 1 and d2
      // becomes 1.5. Reordering these lines changes the sound.
      d1 = x + d1 + r[0] * d2 + r[1] * d3 + r[2] * d4;
      d2 = x + d2 + r[3] * d1 + r[4] * d3 + r[5] * d4;
      d3 = x + d3 + r[6] * d1 + r[7] * d2 + r[8] * d4;
      d4 = x + d4 + r[9] * d1 + r[10] * d2 + r[11] * d3;
      const std::array<double, 4> sums{d1, d2, d3, d4};
      for (size_t k = 0; k < 4; ++k) {
        // The feedback scales the fresh input as well as the recirculating part, so a line at 0
        // stays silent. At the default 64 (about 0.504) and with no routes or filter, an input of
        // 1 returns as 0.504, then 0.254.
        double v = sums[k] * LineFeedback[k];
        // The filter sits inside the loop, so a sound is filtered again on each pass. Left and
        // right use separate halves of the pair because each has its own signal history.
        if (FilterOn[k]) v = TFilterPair::Run(c == 0 ? LineFilter[k].L : LineFilter[k].R, v);
        // Limiting comes after the filter, so a resonant peak is held too before it enters the
        // line.
        D[k][p[k]] = ClampLineValue(v);
      }
      out[2 * i + c] = wet * o + dry * x;
    }
    for (size_t k = 0; k < 4; ++k)
      if (++p[k] >= n[k]) p[k] = 0;
    ++MsCounter;
  }
  for (size_t k = 0; k < 4; ++k) LinePos[k] = p[k];
}

}  // namespace FXMultiDelay1
