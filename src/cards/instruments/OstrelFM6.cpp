/*
 * Turns the cells of a 6 x 6 modulation matrix and four FM settings into parameters, and renders a
 * voice's six oscillators from them. CtrlChanged converts each changed parameter into R, KeyToFM,
 * FMAmount, FMMode or FMOuts, and RenderOwnPass reads those once per pass. The voice's Y carries
 * the oscillators' last outputs from one pass to the next, so feedback has no gap at a pass
 * boundary. The overrides for declaring, changing, resetting, upgrading and randomising parameters
 * call TSorvaneCore first and then apply this card's own part.
 */
#include "cards/instruments/OstrelFM6.h"

#include <algorithm>
#include <cmath>

#include "base/NumberHelpers.h"
#include "cards/voices/PooledCardMaker.h"
#include "plugin/ParamDescriptor.h"
#include "plugin/ParamRow.h"
#include "plugin/ParamRandomizers.h"

using namespace xsp;

namespace OstrelFM6 {

namespace {
std::string Num(const char* prefix, int32_t n, const char* suffix) { return prefix + std::to_string(n) + suffix; }

// The random patch's routings: cells "from->to", in the order they are drawn.
struct TRouting {
  // Number of cells in use. The rest of the 15 pairs are zero-filled, and a {0, 0} pair would
  // address Cell(0, 0) = 190 - 6 - 1 = 183, ahead of the matrix, so a loop has to stop at Count.
  int8_t Count;
  int8_t Cells[15][2];
};
// In each pair the source number is higher than the target's, so no random routing forms a loop,
// and each of oscillators 2 to 6 has a path down to oscillator 1. The first entry holds all 15
// such pairs.
constexpr TRouting kRoutings[TOstrelFM6::kRoutingCount] = {
    {15, {{6, 1}, {6, 2}, {6, 3}, {6, 4}, {6, 5}, {5, 1}, {5, 2}, {5, 3}, {5, 4}, {4, 1}, {4, 2}, {4, 3}, {3, 1}, {3, 2}, {2, 1}}},
    {5, {{6, 5}, {5, 2}, {4, 3}, {3, 1}, {2, 1}}},
    {5, {{6, 4}, {5, 4}, {4, 1}, {3, 1}, {2, 1}}},
    {7, {{6, 5}, {6, 4}, {6, 3}, {5, 2}, {4, 3}, {3, 1}, {2, 1}}},
    {5, {{6, 5}, {5, 4}, {4, 3}, {3, 2}, {2, 1}}},
    {6, {{6, 5}, {5, 4}, {4, 3}, {4, 1}, {3, 2}, {2, 1}}},
    {5, {{6, 1}, {5, 1}, {4, 1}, {3, 1}, {2, 1}}},
    {5, {{6, 2}, {5, 2}, {4, 2}, {3, 2}, {2, 1}}},
    {10, {{6, 5}, {6, 4}, {6, 3}, {6, 2}, {6, 1}, {5, 4}, {5, 3}, {4, 1}, {3, 2}, {2, 1}}},
    {5, {{6, 3}, {5, 3}, {4, 2}, {3, 2}, {2, 1}}},
    {5, {{6, 2}, {5, 2}, {4, 1}, {3, 1}, {2, 1}}},
    {7, {{6, 4}, {5, 4}, {4, 3}, {4, 2}, {4, 1}, {3, 1}, {2, 1}}}};
}  // namespace

std::unique_ptr<TDSPPLuginX> TOstrelFM6::Create(TDSPRateContext* context) { return MakePooledCard<TOstrelFM6>(context); }

// The FM amount is registered under its parameter number, the same index at which RenderOwnPass
// reads its modulation from M.
TOstrelFM6::TOstrelFM6() : TIdentifiedCard(6, false, true) { AddNamedModTarget(kFMAmt, "FM-Amt"); }

// The state is tested before the base call, so it is the one the voice had when it was taken. A
// voice that was still sounding keeps Y, and its feedback runs on from the last sample.
void TFmVoice::NoteOn(TVoiceNoteStart& note) {
  // A voice taken while free starts without the last note's modulators.
  if (State == kVoiceFree) Y.fill(0.0);
  xsp::TXSPVoice<6>::NoteOn(note);
}

std::unique_ptr<TVoiceBase> TOstrelFM6::CreateVoice(int16_t) {
  auto v = std::make_unique<TFmVoice>();
  v->SetFilterOption(FilterOption);
  return v;
}

// ---- parameters ------------------------------------------------------------------------------

bool TOstrelFM6::DeclareCardParams() {
  TSorvaneCore::DeclareCardParams();
  // No inherited parameter keeps a flag; the matrix sets its own.
  for (int32_t i = 0; i < ParamCount(); ++i) Descriptor(i).Flags = 0;
  for (int32_t a = 1; a <= 6; ++a)
    for (int32_t b = 1; b <= 6; ++b) {
      // The chain 2->1, 3->2 ... is what the random button may change.
      const std::string name = Num("OSC", a, Num("->OSC", b, "").c_str());
      // Cells lie source by source: Cell(2, 1) is 190 + 6 + 0 = 196 and Cell(6, 6) is 225, the
      // last of the 36. This runs after the flags are cleared, which would otherwise wipe the
      // Randomisable mark.
      DeclareParamRow(Descriptor(Cell(a, b)),
                      {.Name = name.c_str(), .Description = "Oscillator routing", .Kind = TParamKind::FaderGain,
                       .Min = -10000, .Max = 10000, .Default = 0, .Randomisable = a == b + 1, .OwnValueRange = true,
                       .ValueMin = -1502.0f, .ValueMax = 1502.0f, .Legacy = kLegacyGainThousandths});
    }
  const TParamRow rows[] = {
      {.Index = kKeyToFM, .Name = "KeyToFM", .Kind = TParamKind::Thousandths, .Min = -1000, .Max = 1000,
       .Default = -250},
      {.Index = kFMAmt, .Name = "FMAmt", .Kind = TParamKind::FaderGain, .Min = -1502, .Max = 1502, .Default = 1000},
      {.Index = kFMMode, .Name = "FMMode", .Kind = TParamKind::ModeM1M3Alt, .Min = 0, .Max = 64, .Default = 0},
      {.Index = kFMOuts, .Name = "FMOuts", .Kind = TParamKind::OneToFour, .Min = 0, .Max = 16, .Default = 0},
  };
  DeclareParamRows(*this, rows);
  return true;
}

void TOstrelFM6::CtrlChanged(int32_t index) {
  TSorvaneCore::CtrlChanged(index);
  if (index >= kMatrix && index < kMatrix + 36) {
    // Splits the number back into source and target: 196 gives c = 6, so R[1][0], oscillator 2
    // into oscillator 1.
    const int32_t c = index - kMatrix;
    R[static_cast<size_t>(c / 6)][static_cast<size_t>(c % 6)] = FaderToGain(GetParamValue(index) * 0.001);
    return;
  }
  switch (index) {
    case kKeyToFM: KeyToFM = GetParamInt(index) * 0.001; break;
    case kFMAmt: FMAmount = FaderToGain(GetParamValue(index) * 0.001); break;
    case kFMMode: FMMode = static_cast<int16_t>(GetParamInt(index)); break;
    case kFMOuts: FMOuts = static_cast<int16_t>(GetParamInt(index)); break;
    default: break;
  }
}

std::string TOstrelFM6::ParamValueText(int32_t index, double value) const {
  // NaN is shown as choice 0, since it has no integer to round to. Numbers outside 0 to 3 give an
  // empty text for the two FM selectors.
  const int32_t n = std::isnan(value) ? 0 : RoundToInt(value);
  if (index == kFMMode) {
    static const char* const kModes[] = {"Default", "M1", "M2", "M3"};
    return n >= 0 && n <= 3 ? kModes[n] : "";
  }
  if (index == kFMOuts) return n >= 0 && n <= 3 ? std::to_string(n + 1) : "";
  return TSorvaneCore::ParamValueText(index, value);
}

void TOstrelFM6::ResetParamGroup(int32_t group) {
  TSorvaneCore::ResetParamGroup(group);
  // Group 4 adds only the 36 cells; the amount, key tracking, mode and outputs are not reset here.
  if (group == 4)
    for (int32_t i = kMatrix; i < kMatrix + 36; ++i) ResetParam(i);
}

void TOstrelFM6::UpdateDependentParams(int32_t program, int32_t version) {
  TSorvaneCore::UpdateDependentParams(program, version);
  if (version < 12) {
    // Set to 0 and not to the default of -250: with 0 the key factor in RenderOwnPass is 1 for
    // every key, so an old program gets no key tracking of its FM depth.
    SetProgramParamValue(program, kKeyToFM, 0);
    for (int32_t i : {kFMAmt, kFMMode, kFMOuts}) ResetParamToDefault(program, i);
  }
}

void TOstrelFM6::GenerateRandomPatch(TRandomizerSettings& s) {
  TSorvaneCore::GenerateRandomPatch(s);
  if (s.CallerValue == -1) return;
  // Every cell is cleared first, the diagonal included, so nothing of the former matrix stays
  // under the drawn routing.
  for (int32_t i = kMatrix; i < kMatrix + 36; ++i) SetParamValue(i, 0);
  const double r = s.CallerValue == 1 ? 2.0 : 1.25;
  const TRouting& routing = kRoutings[PatchRandom.Int(kRoutingCount)];
  for (int32_t c = 0; c < routing.Count; ++c)
    SetParamValue(Cell(routing.Cells[c][0], routing.Cells[c][1]), GainToFader(PatchRandom.Between(-r, r)));
}

// ---- editor data -----------------------------------------------------------------------------

void TOstrelFM6::CreateSPGUIBackground() {
  TSorvaneCore::CreateSPGUIBackground();
  PlaceSubPanel("Mod", -1);
}

void TOstrelFM6::BuildSPGuiControls() {
  TSorvaneCore::BuildSPGuiControls();
  for (int32_t i = kMatrix; i < kMatrix + 36; ++i) PlaceSubPanel("Mod", i);
  for (int32_t i : {kFMAmt, kKeyToFM, kFMMode, kFMOuts}) PlaceSubPanel("Mod", i);
}

// ---- render ----------------------------------------------------------------------------------

bool TOstrelFM6::RenderOwnPass(TXSPVoice<6>& voice, int32_t pass) {
  // Valid because CreateVoice makes only TFmVoice objects.
  auto& v = static_cast<TFmVoice&>(voice);
  // The envelopes are read at the last sample of the pass, the point the ramps head for. A pass
  // has to hold at least one sample, or the index would wrap.
  const double e1 = v.Env1Buf[static_cast<size_t>(pass - 1)], e2 = v.Env2Buf[static_cast<size_t>(pass - 1)];
  // Level ramps of all six, pan ramps of the heard ones.
  std::array<double, 6> level{}, dlevel{};
  for (size_t k = 0; k < 6; ++k) {
    const TOscSettings& s = Osc[k];
    // The returned value is the step per sample, and the ramp starts from LevelPrev as it stands
    // after the call, so the two lines keep this order.
    dlevel[k] = v.SmoothParameter(v.Level[k], v.LevelPrev[k], (s.EnvLevel[0] * e1 + s.EnvLevel[1] * e2) * A[k]);
    level[k] = v.LevelPrev[k];
  }
  // FMOuts 0 gives one heard oscillator and 3 gives four; other values fall back to one, so the
  // count stays within the four pan slots of the voice.
  const size_t heard = FMOuts >= 1 && FMOuts <= 3 ? static_cast<size_t>(1 + FMOuts) : 1;
  std::array<double, 4> pl{}, pr{}, dpl{}, dpr{};
  for (size_t k = 0; k < heard; ++k) {
    // Linear panning: the two gains add up to 1, so P = 0.5 gives 0.5 on each side.
    dpl[k] = v.SmoothParameter(v.PanL[k], v.PanLPrev[k], 1.0 - P[k]);
    dpr[k] = v.SmoothParameter(v.PanR[k], v.PanRPrev[k], P[k]);
    pl[k] = v.PanLPrev[k];
    pr[k] = v.PanRPrev[k];
  }
  // The matrix scaled by the FM index once per pass: W[to][from].
  const double index = (1.0 + KeyToFM * v.NoteValues.KeyOffset) * (1.0 + M[static_cast<size_t>(kFMAmt)]) * FMAmount;
  const bool absCells = FMMode == 2 || FMMode == 3, absOutputs = FMMode == 1 || FMMode == 3;
  // Stored by target, so each sum below reads one row. With KeyToFM -0.25, a KeyOffset of 1, no
  // modulation and FMAmount 1, the index is 0.75 and a cell of 2.0 weighs 1.5.
  std::array<std::array<double, 6>, 6> W;
  for (size_t a = 0; a < 6; ++a)
    for (size_t b = 0; b < 6; ++b) W[b][a] = index * (absCells ? std::fabs(R[a][b]) : R[a][b]);
  std::array<TDSPBaseOscillator*, 6> inner;
  for (int32_t k = 0; k < 6; ++k) inner[static_cast<size_t>(k)] = v.Osc(k).InnerOscillator();
  std::array<double, 6> y = v.Y;
  for (int32_t j = 0; j < pass; ++j) {
    // Only the modulators are rectified: y is overwritten with fresh signed outputs below, and
    // those are what is heard and saved.
    if (absOutputs)
      for (double& x : y) x = std::fabs(x);
    std::array<double, 6> u;
    for (size_t b = 0; b < 6; ++b)
      u[b] = W[b][0] * y[0] + W[b][1] * y[1] + W[b][2] * y[2] + W[b][3] * y[3] + W[b][4] * y[4] + W[b][5] * y[5];
    // Steps start only when all six sums are ready, so each connection delays by one sample: a
    // change in oscillator 6 reaches oscillator 1 through the chain 6->5->4->3->2->1 five samples
    // later.
    for (size_t b = 0; b < 6; ++b) {
      inner[b]->TickWithPhaseOffset(u[b]);
      y[b] = level[b] * inner[b]->Output;
      level[b] += dlevel[b];
    }
    double l = 0.0, r = 0.0;
    for (size_t k = 0; k < heard; ++k) {
      l += pl[k] * y[k];
      r += pr[k] * y[k];
      pl[k] += dpl[k];
      pr[k] += dpr[k];
    }
    v.OutL[static_cast<size_t>(j)] = l;
    v.OutR[static_cast<size_t>(j)] = r;
  }
  v.Y = y;
  return true;
}

}  // namespace OstrelFM6
