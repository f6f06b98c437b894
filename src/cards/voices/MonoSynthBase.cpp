/*
 * Runs the shared part of mono-source synth cards: it declares their parameters and editor pages,
 * turns parameter changes into ready-to-use card and voice values, and does the per-voice work for
 * each block of SamplesPerMs samples. CtrlChanged fills the fields that the block methods read, so
 * those do no parameter lookups of their own. For each voice, UpdateModEnvelope computes the LFO,
 * envelope, pitch and cutoff, and OutputVoice then shapes the voice's samples and mixes them into
 * WorkLeft and WorkRight. LFOValue, ModEnvValue and VoicePitch are single card fields rewritten
 * for each voice, so a voice's OutputVoice has to run before the next voice's UpdateModEnvelope.
 * FinishBlock closes the block once the voices are mixed.
 */
#include "cards/voices/MonoSynthBase.h"

#include <algorithm>
#include <cmath>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "dsp/DSPMathUtils.h"
#include "dsp/ValueNames.h"
#include "plugin/ParamRow.h"
#include "plugin/ParamValueText.h"

namespace {
// Turns integer parameter steps into fractions. Since it is slightly above 0.001, 1000 steps give
// 1.0000000474974513, so a result should not be compared for equality with 1.
constexpr double k001 = 0.0010000000474974513;  // the Single nearest to 0.001
constexpr float kOneOver127 = 0.007874016f;

// Timecents are logarithmic, with 0 standing for one second and 1200 for a doubling, so 1200
// becomes 2000 ms. Callers receive whole milliseconds, and fractions are lost here.
int32_t TcMs(int32_t tc) { return RoundTimecentsToMs(static_cast<float>(tc)); }
}  // namespace

// Curve 0 and any number outside 1 to 10 read as "Linear"; 2 to 10 give their own number, so 4
// reads "x4".
std::string EnvCurveName(int32_t curve) {
  if (curve == 1) return "DBScale";
  if (curve >= 2 && curve <= 10) return "x" + std::to_string(curve);
  return "Linear";
}

// The order of the names has to match the cases in DriveSample. A mode outside 0 to 3 gives an
// empty text and never reaches the array.
std::string DriveModeName(int32_t mode) {
  static const char* const kNames[] = {"Off", "Soft", "Hard", "Fold"};
  return mode >= 0 && mode <= 3 ? kNames[mode] : "";
}

// The first two shapes level off towards or at 1 and -1, while the third folds back: an input of 1
// gives 1, 2 gives about 0 and 3 gives -1. Mode 0 and unknown modes return the sample unchanged.
double DriveSample(int32_t mode, double x) {
  switch (mode) {
    case 1: return std::tanh(x);
    case 2: return std::clamp(x, -1.0, 1.0);
    case 3: return std::sin(x * 1.5707963267948966);
    default: return x;
  }
}

// ---- TMonoSynthBase ---------------------------------------------------------------------

TMonoSynthBase::TMonoSynthBase() {
  Category = kCategoryInstrument;
  Version = 1;
  Author = "Tallowmarsh";
  // Names the parameter that holds the voice count; CtrlChanged turns its edits into a polyphony
  // request.
  PolyphonyParam = kMsNumVoices;
}

// ---- TMonoSynthModBase: life -------------------------------------------------------------

TMonoSynthModBase::TMonoSynthModBase() {
  HasEditor = true;
  EditorWidth = 692;
  EditorHeight = 325;
  SizeScratch();
}

// Context must already be set, because the sizes come from it. Called from the constructor and
// again after every rate change; assign also zeroes the buffers, so nothing in them survives a
// resize.
void TMonoSynthModBase::SizeScratch() {
  const size_t n = static_cast<size_t>(Context->PaddedBlock + Context->SamplesPerMs);
  for (auto& s : Scratch_) s.assign(n, 0.0);
  // The control-rate context may be absent, in which case a fixed 256 entries are used.
  // UpdateModEnvelope lets the voice LFO write a block here, so the buffer must hold at least one
  // such block.
  LfoScratch_.assign(static_cast<size_t>(ControlRateContext ? ControlRateContext->PaddedBlock + 64 : 256), 0.0);
}

// The parameter rows store these panel numbers, so the panels have to be added before any row that
// uses them is built. ArrangePages comes last because it positions panels that the earlier calls
// have added.
void TMonoSynthModBase::PrepareInitialize() {
  TMonoSynthBase::PrepareInitialize();
  Layout = StartLayout(DisplayName, EditorWidth, EditorHeight);
  PageContainer = Layout.AddPanel("");
  MainPage = Layout.AddPanel("Main", PageContainer);
  ModEnvPage = Layout.AddPanel("Modulation Envelope", PageContainer);
  LfoPage = Layout.AddPanel("Modulation LFO", PageContainer);
  DrivePage = Layout.AddPanel("Overdrive", PageContainer);
  FilterPage = Layout.AddPanel("Filter", PageContainer);
  AddLevelPages(Layout);
  CreatePages(Layout);
  ArrangePages(Layout);
}

void TMonoSynthModBase::ArrangePages(TEffectEditorLayout& l) {
  l.SetPanelRect(PageContainer, 2, 36, l.Width - 4, l.Height - 38);
  // Panels are placed in body pixels, so the pages start at the container's corner.
  const TEditorPanel& box = l.Panel(PageContainer);
  l.SetPanelRect(MainPage, box.Left, box.Top + 2, 444, 92);
  const TEditorPanel& main = l.Panel(MainPage);
  // The subtraction cancels the main page's right edge, so this panel ends at Width - 4 however
  // wide the main page is. With a width of 692 that is 688, two pixels inside the container's edge
  // at 690.
  l.SetPanelRect(DrivePage, main.Right() + 2, main.Top, l.Width - 6 - main.Right(), 92);
}

// The filter page has a fixed width of 162 and the LFO page follows two pixels to its right at the
// same top and height. With left at 2, the filter ends at 164 and the LFO starts at 166.
void TMonoSynthModBase::ArrangeFilterAndLfo(TEffectEditorLayout& l, int32_t left, int32_t top, int32_t height,
                                            int32_t lfoWidth) {
  l.SetPanelRect(FilterPage, left, top, 162, height);
  const TEditorPanel& f = l.Panel(FilterPage);
  l.SetPanelRect(LfoPage, f.Right() + 2, f.Top, lfoWidth, height);
}

void TMonoSynthModBase::SetRateContext(TDSPRateContext* given) {
  TMonoSynthBase::SetRateContext(given);
  // Must follow the base call: the buffer sizes are taken from the rate context that has just been
  // given.
  SizeScratch();
}

void TMonoSynthModBase::VoiceCreated(TVoiceBase& voice) {
  // Every voice is handed the address of the same card-wide block, not one of its own.
  voice.SetParamBlock(&CardData);
}

// ---- declaration ----------------------------------------------------------------------------

void TMonoSynthModBase::DeclareParams() {
  // Calls TInstrumentCardBase directly, so a DeclareParams added to TMonoSynthBase would not run
  // from here.
  TInstrumentCardBase::DeclareParams();
  // The index of the last row decides for all of them: if the card has no such parameter, none of
  // the common rows is declared.
  if (!IsParamIndex(kMsClipScale)) return;
  // Zero milliseconds has no logarithm, so the converter chooses the timecent value that stands
  // for it. It is the default of the glide time, both delays and the envelope hold.
  const int32_t tc0 = RoundMsToTimecents(0);
  // "Main" has its row of knobs; the five anchors the cards place against.
  const TParamRow rows[] = {
      // 10-19: the card's master settings.
      {.Index = kMsGain, .Name = "Gain", .Description = "Voice gain", .Kind = TParamKind::FaderGain,
       .Unit = TParamUnit::Fader, .Min = 0, .Max = 1502, .Default = 1000, .Control = kControlKnob, .Panel = MainPage, .X = 4,
       .Y = 33, .Caption = "Gain"},
      {.Index = kMsTuneCoarse, .Name = "Tune Coarse", .Description = "Master tuning in semitones",
       .Kind = TParamKind::Number, .Unit = TParamUnit::None, .Min = -24, .Max = 24, .Default = 0, .Control = kControlKnob,
       .Panel = MainPage, .X = 44, .Y = 33, .Caption = "Crs"},
      {.Index = kMsTuneFine, .Name = "Tune Fine", .Description = "Master fine tuning in cents",
       .Kind = TParamKind::Number, .Unit = TParamUnit::None, .Min = -100, .Max = 100, .Default = 0, .Control = kControlKnob,
       .Panel = MainPage, .X = 84, .Y = 33, .Caption = "Fine"},
      {.Index = kMsLegato, .Name = "Legato", .Description = "Mono legato", .Kind = TParamKind::OnOff,
       .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 0, .Control = kControlValueList, .Panel = MainPage, .X = 200,
       .Y = 4, .Caption = "Legato", .Options = kTextLeftMiddle, .Style = 0},
      {.Index = kMsNumVoices, .Name = "NumVoices", .Description = "Number of voices", .Kind = TParamKind::Number,
       .Unit = TParamUnit::None, .Min = 1, .Max = 32, .Default = 8, .Control = kControlValueList, .Panel = MainPage, .X = 200,
       .Y = 19, .Caption = "Voices", .Options = kTextLeftMiddle, .Style = 0},
      {.Index = kMsGlideTime, .Name = "Glide Time", .Description = "Glide time from the previous note",
       .Kind = TParamKind::Timecents, .Unit = TParamUnit::None, .Min = -13160, .Max = 12000, .Default = tc0,
       .Control = kControlKnob, .Panel = MainPage, .X = 124, .Y = 33, .Caption = "Glide"},
      {.Index = kMsBendRange, .Name = "Pitchbend Range", .Description = "Pitch bend range in semitones",
       .Kind = TParamKind::Number, .Unit = TParamUnit::None, .Min = 0, .Max = 24, .Default = 2, .Control = kControlValueList,
       .Panel = MainPage, .X = 200, .Y = 34, .Caption = "Bend+", .Options = kTextLeftMiddle, .Style = 0},
      {.Index = kMsKeyVol, .Name = "Key-Vol", .Description = "MIDI key to volume",
       .Kind = TParamKind::SignedPercentOfMax, .Unit = TParamUnit::Steps, .Min = -1000, .Max = 1000, .Default = 0,
       .Control = kControlValueBox, .Panel = MainPage, .X = 322, .Y = 4, .Caption = "Key->Vol", .Options = kTextLeftMiddle, .Style = 0},
      {.Index = kMsKeySpd, .Name = "Key-Spd", .Description = "MIDI key to envelope speed",
       .Kind = TParamKind::SignedPercentOfMax, .Unit = TParamUnit::Steps, .Min = -1000, .Max = 1000, .Default = 0,
       .Control = kControlValueBox, .Panel = MainPage, .X = 322, .Y = 19, .Caption = "Key->Spd", .Options = kTextLeftMiddle, .Style = 0},
      {.Index = kMsVelSpd, .Name = "Vel-Spd", .Description = "Velocity to envelope speed",
       .Kind = TParamKind::SignedPercentOfMax, .Unit = TParamUnit::Steps, .Min = -1000, .Max = 1000, .Default = 0,
       .Control = kControlValueBox, .Panel = MainPage, .X = 322, .Y = 34, .Caption = "Vel->Spd", .Options = kTextLeftMiddle, .Style = 0},
      // 20-31: the modulation envelope.
      {.Index = kMsModEnvDelay, .Name = "ModEnvDelay", .Kind = TParamKind::Timecents, .Unit = TParamUnit::None,
       .Min = -13160, .Max = 12000, .Default = tc0, .Control = kControlKnob, .Panel = ModEnvPage, .X = 6, .Y = 36,
       .Caption = "Dly"},
      {.Index = kMsModEnvAttack, .Name = "ModEnvAttack", .Kind = TParamKind::Timecents, .Unit = TParamUnit::None,
       .Min = -13160, .Max = 12000, .Default = RoundMsToTimecents(4), .Control = kControlKnob, .Panel = ModEnvPage, .X = 46,
       .Y = 36, .Caption = "A"},
      {.Index = kMsModEnvHold, .Name = "ModEnvHold", .Kind = TParamKind::Timecents, .Unit = TParamUnit::None,
       .Min = -13160, .Max = 12000, .Default = tc0, .Control = kControlKnob, .Panel = ModEnvPage, .X = 86, .Y = 36,
       .Caption = "H"},
      {.Index = kMsModEnvDecay, .Name = "ModEnvDecay", .Kind = TParamKind::Timecents, .Unit = TParamUnit::None,
       .Min = -13160, .Max = 12000, .Default = RoundMsToTimecents(1000), .Control = kControlKnob, .Panel = ModEnvPage, .X = 126,
       .Y = 36, .Caption = "D"},
      {.Index = kMsModEnvSustain, .Name = "ModEnvSustain", .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps,
       .Min = 0, .Max = 127, .Default = 127, .Control = kControlKnob, .Panel = ModEnvPage, .X = 166, .Y = 36, .Caption = "S"},
      {.Index = kMsModEnvRelease, .Name = "ModEnvRelease", .Kind = TParamKind::Timecents, .Unit = TParamUnit::None,
       .Min = -13160, .Max = 12000, .Default = RoundMsToTimecents(256), .Control = kControlKnob, .Panel = ModEnvPage, .X = 206,
       .Y = 36, .Caption = "R"},
      {.Index = kMsModEnvSpeed, .Name = "ModEnvSpeed", .Kind = TParamKind::FaderGain, .Unit = TParamUnit::Fader,
       .Min = 0, .Max = 1502, .Default = 1000, .Control = kControlKnob, .Panel = ModEnvPage, .X = 246, .Y = 36,
       .Caption = "Spd"},
      {.Index = kMsModEnvCurve, .Name = "ModEnvCurve",
       .Description = "Selects envelope curve amount - linear is no curve", .Kind = TParamKind::Number,
       .Unit = TParamUnit::None, .Min = 0, .Max = 10, .Default = 1, .Control = kControlValueList, .Panel = ModEnvPage, .X = 160,
       .Y = 3, .Caption = "Crv", .Options = kTextLeftMiddle, .Style = 0},
      {.Index = kMsModEnvToPitch, .Name = "ModEnvToPitch", .Kind = TParamKind::SignedPercentOfMax,
       .Unit = TParamUnit::Steps, .Min = -1000, .Max = 1000, .Default = 0, .Control = kControlValueBox, .Panel = ModEnvPage,
       .X = 352, .Y = 4, .Caption = "To Pitch", .Options = kTextLeftMiddle, .Style = 0},
      {.Index = kMsModEnvToCutoff, .Name = "ModEnvToCutoff", .Kind = TParamKind::SignedPercentOfMax,
       .Unit = TParamUnit::Steps, .Min = -1000, .Max = 1000, .Default = 0, .Control = kControlValueBox, .Panel = ModEnvPage,
       .X = 352, .Y = 18, .Caption = "To Cutoff", .Options = kTextLeftMiddle, .Style = 0},
      {.Index = kMsModEnvToCutoffRange, .Name = "ModEnvToCutoffRange", .Description = "Semitones at full amount",
       .Kind = TParamKind::Number, .Unit = TParamUnit::None, .Min = 0, .Max = 120, .Default = 48, .Control = kControlValueBox,
       .Panel = ModEnvPage, .X = 352, .Y = 46, .Caption = "Cutoff Rng", .Options = kTextLeftMiddle, .Style = 0},
      {.Index = kMsModEnvToPitchRange, .Name = "ModEnvToPitchRange", .Description = "Semitones at full amount",
       .Kind = TParamKind::Number, .Unit = TParamUnit::None, .Min = 0, .Max = 48, .Default = 12, .Control = kControlValueBox,
       .Panel = ModEnvPage, .X = 352, .Y = 32, .Caption = "Pitch Rng", .Options = kTextLeftMiddle, .Style = 0},
      // 32-42: the modulation LFO.
      {.Index = kMsLfoDelay, .Name = "ModLFODelay", .Kind = TParamKind::Timecents, .Unit = TParamUnit::None,
       .Min = -13160, .Max = 12000, .Default = tc0, .Control = kControlKnob, .Panel = LfoPage, .X = 4, .Y = 36,
       .Caption = "Dly"},
      {.Index = kMsLfoWave, .Name = "ModLFOWave", .Kind = TParamKind::Waveform, .Unit = TParamUnit::Choice, .Min = 0,
       .Max = 119, .Default = kWaveSineComputed, .Control = kControlValueList, .Panel = LfoPage, .X = 4, .Y = 79, .Caption = "",
       .Options = kTextLeftMiddle, .Style = 0},
      {.Index = kMsLfoNNRst, .Name = "ModLFONNRst", .Description = "Restart the LFO at each note",
       .Kind = TParamKind::OnOff, .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 1, .Control = kControlValueList,
       .Panel = LfoPage, .X = 92, .Y = 79, .Caption = "NNRst", .Options = kTextLeftMiddle, .Style = 0},
      {.Index = kMsLfoFrq, .Name = "ModLFOFrq", .Description = "LFO frequency in Hz", .Kind = TParamKind::Hundredths,
       .Unit = TParamUnit::Hundredths, .Min = 0, .Max = 2000, .Default = 500, .Control = kControlKnob, .Panel = LfoPage, .X = 44,
       .Y = 36, .Caption = "Frq"},
      {.Index = kMsLfoAmp, .Name = "ModLFOAmp", .Kind = TParamKind::SignedPercentOfMax, .Unit = TParamUnit::Steps,
       .Min = -1000, .Max = 1000, .Default = 1000, .Control = kControlKnob, .Panel = LfoPage, .X = 84, .Y = 36,
       .Caption = "Amp"},
      {.Index = kMsLfoAbs, .Name = "ModLFOAbs", .Kind = TParamKind::Number, .Unit = TParamUnit::None, .Min = 0,
       .Max = 1, .Default = 0, .Control = kControlValueList, .Panel = LfoPage, .X = 162, .Y = 79, .Caption = "Abs", .Options = kTextLeftMiddle,
       .Style = 0},
      {.Index = kMsLfoToPitch, .Name = "ModLFOToPitch", .Kind = TParamKind::SignedPercentOfMax,
       .Unit = TParamUnit::Steps, .Min = -1000, .Max = 1000, .Default = 0, .Control = kControlValueBox, .Panel = LfoPage, .X = 184,
       .Y = 4, .Caption = "To Pitch", .Options = kTextLeftMiddle, .Style = 0},
      {.Index = kMsLfoToCutoff, .Name = "ModLFOToCutoff", .Kind = TParamKind::SignedPercentOfMax,
       .Unit = TParamUnit::Steps, .Min = -1000, .Max = 1000, .Default = 0, .Control = kControlValueBox, .Panel = LfoPage, .X = 184,
       .Y = 18, .Caption = "To Cutoff", .Options = kTextLeftMiddle, .Style = 0},
      {.Index = kMsLfoToVolume, .Name = "ModLFOToVolume", .Kind = TParamKind::SignedPercentOfMax,
       .Unit = TParamUnit::Steps, .Min = -1000, .Max = 1000, .Default = 0, .Control = kControlValueBox, .Panel = LfoPage, .X = 184,
       .Y = 60, .Caption = "To Volume", .Options = kTextLeftMiddle, .Style = 0},
      {.Index = kMsLfoToCutoffRange, .Name = "ModLFOToCutoffRange", .Description = "Semitones at full amount",
       .Kind = TParamKind::Number, .Unit = TParamUnit::None, .Min = 0, .Max = 120, .Default = 24, .Control = kControlValueBox,
       .Panel = LfoPage, .X = 184, .Y = 46, .Caption = "Cutoff Rng", .Options = kTextLeftMiddle, .Style = 0},
      {.Index = kMsLfoToPitchRange, .Name = "ModLFOToPitchRange", .Description = "Semitones at full amount",
       .Kind = TParamKind::Number, .Unit = TParamUnit::None, .Min = 0, .Max = 48, .Default = 2, .Control = kControlValueBox,
       .Panel = LfoPage, .X = 184, .Y = 32, .Caption = "Pitch Rng", .Options = kTextLeftMiddle, .Style = 0},
      // 43-47: the voice filter (type -1: off).
      {.Index = kMsFilterType, .Name = "FilterType", .Kind = TParamKind::FilterType, .Unit = TParamUnit::Choice,
       .Min = -1, .Max = 50, .Default = -1, .Control = kControlValueList, .Panel = FilterPage, .X = 44, .Y = 3, .Caption = "",
       .Options = kTextLeftMiddle, .Style = 0},
      {.Index = kMsCutoff, .Name = "Cutoff", .Description = "Cutoff as a note number", .Kind = TParamKind::Number,
       .Unit = TParamUnit::None, .Min = 0, .Max = 135, .Default = 135, .Control = kControlKnob, .Panel = FilterPage, .X = 4,
       .Y = 36, .Caption = "Cut"},
      {.Index = kMsCutoffFine, .Name = "CutoffFine", .Kind = TParamKind::Number, .Unit = TParamUnit::None,
       .Min = -100, .Max = 100, .Default = 0, .Control = kControlKnob, .Panel = FilterPage, .X = 44, .Y = 36, .Caption = "Fine"},
      {.Index = kMsQ, .Name = "Q", .Kind = TParamKind::Thousandths, .Unit = TParamUnit::PerMille, .Min = 0,
       .Max = 1000, .Default = 100, .Control = kControlKnob, .Panel = FilterPage, .X = 84, .Y = 36, .Caption = "Q"},
      {.Index = kMsBandwidth, .Name = "Bandwidth", .Kind = TParamKind::Thousandths, .Unit = TParamUnit::PerMille,
       .Min = 1, .Max = 1000, .Default = 500, .Control = kControlKnob, .Panel = FilterPage, .X = 124, .Y = 36, .Caption = "BW"},
      // 48-53: the drives.
      {.Index = kMsDistPre, .Name = "DistModePreFlt", .Kind = TParamKind::Number, .Unit = TParamUnit::None, .Min = 0,
       .Max = 3, .Default = 0, .Control = kControlValueList, .Panel = DrivePage, .X = 26, .Y = 20, .Caption = "Pre", .Options = kTextLeftMiddle,
       .Style = 0},
      {.Index = kMsPreDrive, .Name = "PreFltDrive", .Kind = TParamKind::FaderGain, .Unit = TParamUnit::Fader,
       .Min = 0, .Max = 1502, .Default = 1000, .Control = kControlKnob, .Panel = DrivePage, .X = 4, .Y = 47, .Caption = "Drv"},
      {.Index = kMsDistPost, .Name = "DistModePostFlt", .Kind = TParamKind::Number, .Unit = TParamUnit::None,
       .Min = 0, .Max = 3, .Default = 0, .Control = kControlValueList, .Panel = DrivePage, .X = 102, .Y = 20, .Caption = "Post",
       .Options = kTextLeftMiddle, .Style = 0},
      {.Index = kMsPostDrive, .Name = "PostFltDrive", .Kind = TParamKind::FaderGain, .Unit = TParamUnit::Fader,
       .Min = 0, .Max = 1502, .Default = 1000, .Control = kControlKnob, .Panel = DrivePage, .X = 84, .Y = 47, .Caption = "Drv"},
      {.Index = kMsClip, .Name = "Clip", .Kind = TParamKind::OnOff, .Unit = TParamUnit::Choice, .Min = 0, .Max = 1,
       .Default = 0, .Control = kControlValueList, .Panel = DrivePage, .X = 172, .Y = 20, .Caption = "Clip", .Options = kTextLeftMiddle,
       .Style = 0},
      {.Index = kMsClipScale, .Name = "ClipScale", .Kind = TParamKind::FaderGain, .Unit = TParamUnit::Fader, .Min = 0,
       .Max = 1502, .Default = 1000, .Control = kControlKnob, .Panel = DrivePage, .X = 164, .Y = 47, .Caption = "Lev"},
  };
  DeclareParamRows(*this, rows);
}

// The LFO page has a column of value boxes at x 184, and DeclareSourceMixRows adds one more at y
// 74, where the default row at y 79 would run into it. A wide page moves the row right, to 258,
// 346 and 416; otherwise it drops to y 93. The three parameters must be declared first, since
// their descriptors are looked up here.
void TMonoSynthModBase::PlaceLfoRowClearOfColumn(bool widePage) {
  // The row keeps its spacing: the wave at 4, "NNRst" at 92, "Abs" at 162.
  const int32_t shift = widePage ? 254 : 0, top = widePage ? 79 : 93;
  PlaceControl(Descriptor(kMsLfoWave), 25, LfoPage, 4 + shift, top, 0, "", 34);
  PlaceControl(Descriptor(kMsLfoNNRst), 25, LfoPage, 92 + shift, top, 0, "NNRst", 34);
  PlaceControl(Descriptor(kMsLfoAbs), 25, LfoPage, 162 + shift, top, 0, "Abs", 34);
}

// The parameter numbers come from the group, so each card can keep these eight controls at its own
// indices while names, ranges and positions stay the same. ApplyEnvContGroup must be given the
// same group to recognise them.
void TMonoSynthModBase::DeclareEnvContGroup(const TEnvContGroup& g) {
  const TParamRow rows[] = {
      {.Index = g.Amount, .Name = "EnvContAmt", .Description = "Envelope continue factor",
       .Kind = TParamKind::FaderGain, .Unit = TParamUnit::Fader, .Min = 0, .Max = 1502, .Default = 0, .Control = kControlValueBox,
       .Panel = MainPage, .X = 64, .Y = 76, .Caption = "EC", .Options = kTextLeftMiddle, .Style = 0},
      {.Index = g.Vel, .Name = "VelToEnvCont", .Description = "Velocity to Env continue",
       .Kind = TParamKind::FaderGain, .Unit = TParamUnit::Fader, .Min = -1502, .Max = 1502, .Default = 0,
       .Control = kControlValueBox, .Panel = MainPage, .X = 138, .Y = 76, .Caption = "VC", .Options = kTextLeftMiddle, .Style = 0},
      {.Index = g.Key, .Name = "KeyToEnvCont", .Description = "MIDI Key to Env continue",
       .Kind = TParamKind::FaderGain, .Unit = TParamUnit::Fader, .Min = -1502, .Max = 1502, .Default = 0,
       .Control = kControlValueBox, .Panel = MainPage, .X = 212, .Y = 76, .Caption = "KC", .Options = kTextLeftMiddle, .Style = 0},
      {.Index = g.ModWheel, .Name = "MDWToEnvCont", .Description = "MOD Wheel to Env continue",
       .Kind = TParamKind::FaderGain, .Unit = TParamUnit::Fader, .Min = -1502, .Max = 1502, .Default = 0,
       .Control = kControlValueBox, .Panel = MainPage, .X = 286, .Y = 76, .Caption = "MC", .Options = kTextLeftMiddle, .Style = 0},
      {.Index = g.XFade, .Name = "EnvContXFadeLen", .Description = "Env continue xfade length",
       .Kind = TParamKind::FaderGain, .Unit = TParamUnit::Fader, .Min = 0, .Max = 1502, .Default = 328, .Control = kControlValueBox,
       .Panel = MainPage, .X = 360, .Y = 76, .Caption = "EXF", .Options = kTextLeftMiddle, .Style = 0},
      {.Index = g.Pattern, .Name = "LegatoPattern", .Description = "Legato pattern", .Kind = TParamKind::AltIndex,
       .Unit = TParamUnit::Choice, .Min = 0, .Max = 127, .Default = 0, .Control = kControlValueList, .Panel = MainPage, .X = 322,
       .Y = 64, .Caption = "LGTP", .Options = kTextLeftMiddle, .Style = 0},
      {.Index = g.Mode, .Name = "LegatoMode", .Description = "Legato mode", .Kind = TParamKind::TransformMode,
       .Unit = TParamUnit::Choice, .Min = 0, .Max = 127, .Default = 1, .Control = kControlValueList, .Panel = MainPage, .X = 322,
       .Y = 49, .Caption = "LGT*", .Options = kTextLeftMiddle, .Style = 0},
      {.Index = g.XNN, .Name = "XNNMode", .Description = "Oscillator wave reset mode",
       .Kind = TParamKind::RestartMode, .Unit = TParamUnit::Choice, .Min = 0, .Max = 64, .Default = 0, .Control = kControlValueList,
       .Panel = MainPage, .X = 200, .Y = 49, .Caption = "NN?", .Options = kTextLeftMiddle, .Style = 0},
  };
  DeclareParamRows(*this, rows);
}

// Builds one row for a modulation amount running both ways from a default of 0. The row is only
// returned; the caller still has to pass it to DeclareParamRows.
TParamRow TMonoSynthModBase::ModAmountRow(int32_t index, const char* name, int32_t page, int32_t x, int32_t y,
                                          const char* caption) {
  return {.Index = index, .Name = name, .Kind = TParamKind::FaderGain, .Unit = TParamUnit::Fader, .Min = -1000,
          .Max = 1000, .Default = 0, .Control = kControlValueBox, .Panel = page, .X = x, .Y = y, .Caption = caption, .Options = kTextLeftMiddle,
          .Style = 0};
}

// The mix knob starts in the middle, at 500 of 1000. Its two modulation amounts take the next free
// place in the value columns of the envelope and LFO pages; on the LFO page this calls for
// PlaceLfoRowClearOfColumn.
void TMonoSynthModBase::DeclareSourceMixRows(int32_t mix, int32_t envToMix, int32_t lfoToMix) {
  const TParamRow rows[] = {
      {.Index = mix, .Name = "OscMix", .Description = "Osc Mix", .Kind = TParamKind::Normalised,
       .Unit = TParamUnit::Steps, .Min = 0, .Max = 1000, .Default = 500, .Control = kControlKnob, .Panel = MainPage, .X = 380,
       .Y = 20, .Caption = "OscMix"},
      ModAmountRow(envToMix, "ModEnvToOscMix", ModEnvPage, 352, 60, "To Osc Mix"),
      ModAmountRow(lfoToMix, "ModLFOToOscMix", LfoPage, 184, 74, "To Osc Mix"),
  };
  DeclareParamRows(*this, rows);
}

// Returns true when the index belongs to the group, so a caller can go on to its own parameters on
// false. The value is read before the index is compared, so the index has to be one that
// GetParamInt accepts.
bool TMonoSynthModBase::ApplyEnvContGroup(const TEnvContGroup& g, int32_t index) {
  const int32_t v = GetParamInt(index);
  // Worked out for every index but used only by the five gain fields. A value of 1000 enters
  // FaderToGain as about 1. The last three parameters use the raw integer, and their declared
  // ranges, at most 127, fit in a byte.
  const double gain = FaderToGain(v * k001);
  if (index == g.Amount) EnvContAmt = gain;
  else if (index == g.Vel) VelToEnvCont = gain;
  else if (index == g.Key) KeyToEnvCont = gain;
  else if (index == g.ModWheel) MDWToEnvCont = gain;
  else if (index == g.XFade) EnvContXFadeLen = gain;
  else if (index == g.Pattern) LegatoPattern = static_cast<uint8_t>(v);
  else if (index == g.Mode) LegatoMode = static_cast<uint8_t>(v);
  else if (index == g.XNN) WaveResetMode = static_cast<uint8_t>(v);
  else return false;
  return true;
}

void TMonoSynthModBase::ResetInProgram(int32_t program, std::initializer_list<int32_t> indices) {
  for (int32_t i : indices) ResetParamToDefault(program, i);
}

// The base mappings come first, then the common sound parameters, then the card's own list. A card
// has to fill CardNrpnParams before this runs for its entries to reach the map.
void TMonoSynthModBase::InitControllerMap(TParamCtrlMap& map) {
  TMonoSynthBase::InitControllerMap(map);
  // Not through AddNrpnMapping: that edits the map in force, this one is built aside.
  for (int32_t p : {kMsModEnvAttack, kMsModEnvDecay, kMsModEnvSustain, kMsModEnvRelease, kMsModEnvToCutoff, kMsLfoFrq,
                    kMsLfoAmp, kMsLfoToPitch, kMsLfoToCutoff, kMsLfoToVolume, kMsCutoff, kMsCutoffFine, kMsQ})
    AddMappings(map, ctrlkind::kNRPN, kTargetParameter, p, p + 1);
  for (int32_t p : CardNrpnParams) AddMappings(map, ctrlkind::kNRPN, kTargetParameter, p, p + 1);
}

// Brings a program saved by an older version up to date by resetting parameters to their defaults.
// The tests add up: version 10 passes through all three, version 20 resets only the crossfade
// length, and version 27 or later changes nothing.
void TMonoSynthModBase::UpdateDependentParams(int32_t program, int32_t version) {
  TMonoSynthBase::UpdateDependentParams(program, version);
  // Without a group nothing is reset, and that includes the wave pairs below.
  if (!VersionedEnvCont) return;
  const TEnvContGroup& g = *VersionedEnvCont;
  // Only the second member of each pair is reset, the one WaveParamText reads as the bank; the
  // wave number itself is kept.
  if (version < 12)
    for (const auto& pair : WavePairs) ResetParamToDefault(program, pair.second);
  if (version < 19) ResetInProgram(program, {g.XNN, g.Amount, g.Vel, g.Key, g.ModWheel, g.XFade, g.Pattern, g.Mode});
  if (version < 27) ResetInProgram(program, {g.XFade});
}

// The kind is written into the profile's settings and stays there after the call, so later users
// of the same profile see it. The order of the parameter indices matters: release comes before
// sustain.
void TMonoSynthModBase::RandomizeEnvelopeOf(TRandomProfile& p, int32_t kind, int32_t attack, int32_t decay,
                                            int32_t release, int32_t sustain) {
  p.Settings.EnvelopeKind = kind;
  RandomizeEnvelope(*this, attack, decay, p.Settings, release, sustain);
}

// ---- parameter changes -------------------------------------------------------------------

void TMonoSynthModBase::UpdateDerived() {
  // In semitones: coarse 2 with fine -50 gives 1.5. It is stored before UpdateTuning is called.
  FineTune = GetParamInt(kMsTuneCoarse) + GetParamInt(kMsTuneFine) * 0.01;
  UpdateTuning();
  // Each depth is amount times range, in semitones at full modulation: an amount of 500 with a
  // range of 48 gives 24. A range of 0 switches the route off whatever the amount.
  ModEnvToPitch = GetParamInt(kMsModEnvToPitch) * k001 * GetParamInt(kMsModEnvToPitchRange);
  ModEnvToCutoff = GetParamInt(kMsModEnvToCutoff) * k001 * GetParamInt(kMsModEnvToCutoffRange);
  LfoToPitch = GetParamInt(kMsLfoToPitch) * k001 * GetParamInt(kMsLfoToPitchRange);
  LfoToCutoff = GetParamInt(kMsLfoToCutoff) * k001 * GetParamInt(kMsLfoToCutoffRange);
  // A note number with a fraction, so 60 with fine 25 is 60.25. It becomes a frequency only after
  // modulation has been added, which keeps the modulation in semitones.
  CutoffNote = GetParamInt(kMsCutoff) + GetParamInt(kMsCutoffFine) * 0.01;
}

// The voice's FilterEnv is the modulation envelope and drives pitch as well as cutoff. Stages 0 to
// 3 and 5 get lengths in milliseconds; stage 4 gets none, since sustain is set as a level, with
// 127 as full scale.
void TMonoSynthModBase::ApplyModEnvParam(TDSPMonoSynthVoice& v, int32_t index, int32_t value) {
  TEnvStages& e = v.FilterEnv;
  switch (index) {
    case kMsModEnvDelay: e.Stage(0).SetLength(TcMs(value)); break;
    case kMsModEnvAttack: e.Stage(1).SetLength(TcMs(value)); break;
    case kMsModEnvHold: e.Stage(2).SetLength(TcMs(value)); break;
    case kMsModEnvDecay: e.Stage(3).SetLength(TcMs(value)); break;
    case kMsModEnvSustain: e.SetLevelScale(value * kOneOver127); break;
    case kMsModEnvRelease: e.Stage(5).SetLength(TcMs(value)); break;
    case kMsModEnvSpeed: v.FilterEnvScale = static_cast<float>(FaderToGain(value * k001)); break;
    case kMsModEnvCurve: e.SetStageMode(value); break;
    // Leaves before Recalculate, so an index that is not an envelope parameter does not disturb
    // the envelope.
    default: return;
  }
  e.Recalculate();
}

// A negative type is not passed to the filter, which then keeps its previous type; FilterOn is
// what stops it from being used. Resonance and bandwidth go to the filter object present at that
// moment and are skipped if there is none.
void TMonoSynthModBase::ApplyFilterParam(TDSPMonoSynthVoice& v, int32_t index) {
  if (index == kMsFilterType) {
    const int32_t type = GetParamInt(kMsFilterType);
    if (type >= 0) v.VoiceFilter.SetFilterType(type);
    v.VoiceFilter.ForwardBuffers = true;
  } else if (TDSPCustomFilter* f = v.VoiceFilter.GetFilter()) {
    if (index == kMsQ) f->SetResonance(GetParamInt(kMsQ) * k001);
    else if (index == kMsBandwidth) f->SetBandwidth(GetParamInt(kMsBandwidth) * k001);
  }
}

// Works in two steps. The first switch stores card-wide values and returns, so those edits cost no
// walk over the voices. Whatever breaks out of it goes on to UpdateDerived and then to each voice.
// Parameters from kMsFirstCardParam on are left to the card.
void TMonoSynthModBase::CtrlChanged(int32_t index) {
  TMonoSynthBase::CtrlChanged(index);
  if (index < kMsGain || index >= kMsFirstCardParam || !IsParamIndex(index)) return;
  const int32_t v = GetParamInt(index);
  switch (index) {
    case kMsGain:
      VoiceParams.Level = static_cast<float>(FaderToGain(v * k001));
      NotifyVoices();
      return;
    case kMsLegato: LegatoOn = v != 0; return;
    case kMsNumVoices:
      // Only records a request and raises a flag; the voice list is not resized here. A value
      // below 1 or equal to the present polyphony makes no request.
      if (v >= 1 && v != Polyphony) {
        RequestedPolyphony = v;
        PolyphonyChanged = true;
      }
      return;
    case kMsGlideTime: GlideMs = TcMs(v); return;
    case kMsBendRange:
      BendRange = v;
      UpdatePitchBend();
      return;
    case kMsKeyVol: VoiceParams.KeyScaling = static_cast<float>(v * k001); return;
    case kMsKeySpd: VoiceParams.KeyMod = static_cast<float>(v * k001); return;
    case kMsVelSpd: VoiceParams.VelocityMod = static_cast<float>(v * k001); return;
    case kMsLfoDelay: LfoDelayMs = TcMs(v); return;
    case kMsLfoAbs: LfoAbs = v != 0; return;
    case kMsLfoToVolume: LfoToVolume = v * k001; return;
    case kMsDistPre: PreMode = v; return;
    case kMsPreDrive: PreDrive = FaderToGain(v * k001); return;
    case kMsDistPost: PostMode = v; return;
    case kMsPostDrive: PostDrive = FaderToGain(v * k001); return;
    case kMsClip: ClipOn = v != 0; return;
    case kMsClipScale: ClipLevel = FaderToGain(v * k001); return;
    // Breaks instead of returning, because the new type must also reach each voice's filter in the
    // loop below.
    case kMsFilterType: FilterOn = v >= 0; break;
    default: break;
  }
  UpdateDerived();
  for (auto& p : Voices) {
    auto* voice = dynamic_cast<TDSPMonoSynthVoice*>(p.get());
    // The cast gives null for an empty slot as well as for a voice of another type, and both are
    // skipped.
    if (!voice) continue;
    // The range test relies on the envelope parameters being numbered in one unbroken run from
    // delay to curve. Release is handled here and again in the switch below.
    if (index >= kMsModEnvDelay && index <= kMsModEnvCurve) ApplyModEnvParam(*voice, index, GetParamInt(index));
    switch (index) {
      case kMsModEnvRelease:
        // Without a volume envelope of its own the card's volume release follows this one.
        if (!SeparateVolumeEnvelope) {
          // The factor is applied to whole milliseconds and the product is rounded again: 200 ms
          // with a factor of 1.5 gives 300.
          voice->AmpEnv.Stage(5).SetLength(dsp::RoundToInt(TcMs(GetParamInt(index)) * VolumeReleaseFactor));
          voice->AmpEnv.Recalculate();
        }
        break;
      case kMsLfoWave: voice->VoiceLfo.SetWave(GetParamInt(index)); break;
      case kMsLfoNNRst: voice->LfoKeySync = GetParamInt(index) != 0; break;
      // The parameter counts hundredths of a hertz, so 500 is 5 Hz.
      case kMsLfoFrq: voice->VoiceLfo.SetFrequency(GetParamInt(index) * 0.01); break;
      case kMsLfoAmp: voice->VoiceLfo.SetAmplitude(GetParamInt(index) * k001); break;
      case kMsFilterType: case kMsQ: case kMsBandwidth: ApplyFilterParam(*voice, index); break;
      default: break;
    }
  }
}

// ---- value texts ----------------------------------------------------------------------------

std::string TMonoSynthModBase::WaveParamText(int32_t index, int32_t wave) const {
  for (const auto& [waveParam, bankParam] : WavePairs) {
    if (waveParam != index) continue;
    // GetParamInt is called through a non-const pointer because this method is const; the card's
    // value is only read.
    auto* self = const_cast<TMonoSynthModBase*>(this);
    std::string name = valuenames::WaveformName(self->GetParamInt(bankParam), wave);
    if (name.size() > kParamValueTextLength) name.resize(kParamValueTextLength);
    return name;
  }
  return "Undefined!";
}

// First finds which parameter the controller addresses; if there is none, the base class answers.
// Parameters with special texts are handled here, and the rest go to the base with the original
// arguments, not the looked-up ones.
bool TMonoSynthModBase::GetParamDisplay(int32_t type, int32_t number, double value, std::string& text) const {
  int32_t index = 0;
  double v = 0;
  if (!LookupControllerParam(type, number, value, index, v))
    return TMonoSynthBase::GetParamDisplay(type, number, value, text);
  // NaN cannot be turned into an integer, so it is shown as 0; for a drive mode that reads "Off".
  const int32_t r = std::isnan(v) ? 0 : RoundToInt(v);
  if (Descriptor(index).Kind == KindNumber(TParamKind::XspWaveform)) {
    text = WaveParamText(index, r);
    return true;
  }
  switch (index) {
    case kMsModEnvCurve: text = EnvCurveName(r); return true;
    case kMsLfoAbs: text = r != 0 ? "Abs" : "Bipolar"; return true;
    case kMsDistPre: case kMsDistPost: text = DriveModeName(r); return true;
    case kMsFilterType:
      // Only the negative type has its text here; the real filter types fall through to the base
      // class.
      if (r < 0) {
        text = "Off";
        return true;
      }
      break;
    default: break;
  }
  return TMonoSynthBase::GetParamDisplay(type, number, value, text);
}

// ---- per voice and block -------------------------------------------------------------------

void TMonoSynthModBase::RefreshParamControls(int32_t a, int32_t b, int32_t c) {
  for (int32_t i : {a, b, c})
    if (i >= 0) RefreshParamDisplay(i, false);
}

// Smooths from block to block, not along the block: each target sample keeps its earlier value and
// moves towards the source sample at the same position. With factor 0.25, a target of 0 and a
// steady source of 1, it reaches 0.25, then 0.4375. Both buffers must hold SamplesPerMs values.
void TMonoSynthModBase::SmoothBlock(double* target, const double* source, double factor) const {
  const int32_t n = Context->SamplesPerMs;
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    target[i] += (source[i] - target[i]) * factor;
    target[i + 1] += (source[i + 1] - target[i + 1]) * factor;
    target[i + 2] += (source[i + 2] - target[i + 2]) * factor;
    target[i + 3] += (source[i + 3] - target[i + 3]) * factor;
  }
  // Handles what is left when the block is not a multiple of four: with 50 samples the loop above
  // stops at 48 and this one does the last two.
  for (; i < n; ++i) target[i] += (source[i] - target[i]) * factor;
}

// Runs once per voice and block, before OutputVoice, which reads LFOValue and advances Age. Called
// twice for one block, it would move the LFO and the envelope on twice.
void TMonoSynthModBase::UpdateModEnvelope(TDSPMonoSynthVoice& voice) {
  ZARVO_REALTIME_SCOPE();
  const int32_t perMs = std::max(Context->SamplesPerMs, 1);
  // Age counts samples, so the delay is converted from milliseconds. Until it has passed, the LFO
  // is not advanced at all and contributes 0.
  if (voice.Age >= LfoDelayMs * perMs) {
    voice.VoiceLfo.ProcessBuffer(LfoScratch_.data());
    // The last sample of the LFO's block stands for the whole block. The LFO has its own context,
    // so its block length may differ from the card's; the lower limit of 1 keeps the index from
    // going below 0.
    const int32_t last = std::max(voice.VoiceLfo.Context->SamplesPerMs, 1) - 1;
    double l = LfoScratch_[static_cast<size_t>(last)];
    if (LfoAbs) {
      l = std::fabs(l);
      // Taking the absolute value would lose the direction of a negative amplitude, so the sign is
      // put back: -0.3 or 0.3 with a negative amplitude both become -0.3.
      if (voice.VoiceLfo.GetAmplitude() < 0) l = -l;
    }
    LFOValue = l;
  } else {
    LFOValue = 0.0;
  }
  // No buffer is passed; the call moves the envelope on, and only its resulting Gain is used.
  voice.FilterEnv.ProcessMono(nullptr);
  ModEnvValue = voice.FilterEnv.Gain;
  double pitch = voice.Note;
  const double glideSamples = GlideMs * perMs;
  // Glides in a straight line over note numbers. From 60 to 72 in 100 ms at 48 samples per
  // millisecond, the glide lasts 4800 samples, and at age 1200 the pitch is 63. The test above
  // also prevents a division by a zero glide time.
  if (glideSamples > 0 && voice.Age < glideSamples)
    pitch = voice.GlideFrom + (voice.Note - voice.GlideFrom) * (voice.Age / glideSamples);
  // All terms are in semitones, so they can simply be added.
  VoicePitch = pitch + LfoToPitch * LFOValue + ModEnvToPitch * ModEnvValue + BendSemitones + TuningTotal;
  voice.Pitch = VoicePitch;
  if (FilterOn)
    if (TDSPCustomFilter* f = voice.VoiceFilter.GetFilter()) {
      const double note = CutoffNote + LfoToCutoff * LFOValue + ModEnvToCutoff * ModEnvValue;
      // Deep modulation can push the note far outside the usual range; the limits keep the
      // frequency above zero and at most 22050 Hz.
      f->SetCutoff(std::clamp(NoteToFreq(note), 0.001, 22050.0));
    }
}

// Gives the gain to reach by the end of the next block. A gap under 0.001 is reported as constant
// and needs no ramp; one under 0.01 is closed within the block. Otherwise the share covered grows
// as the gap shrinks: from 0 towards 0.5 it goes to 0.25, then 0.4375.
double MonoGainStep(double last, double target, bool& constant) {
  const double diff = target - last;
  const double a = std::fabs(diff);
  constant = a < 0.001;
  if (constant || a < 0.01) return target;
  if (a <= 0.8) return last + diff * (1.0 - a);
  // The share 1 - a would reach zero at a gap of 1 and turn negative beyond it, so larger gaps
  // move by a fixed fifth. Both rules give 0.2 at a gap of 0.8, so the change between them is
  // smooth.
  return last + 0.2 * diff;
}

void TMonoSynthModBase::RunDrive(int32_t mode, double gain, double* block, int32_t n) const {
  // With the drive off the block is untouched, and the drive gain is not applied either.
  if (mode <= 0 || mode > 3) return;
  for (int32_t i = 0; i < n; ++i) block[i] = DriveSample(mode, block[i] * gain);
}

// The order sets the sound: drive, filter, second drive, clip, then volume. The block is changed
// in place. With add false the voice overwrites the work buffers, so only the first voice of a
// block may use it; later ones must add.
void TMonoSynthModBase::OutputVoice(TDSPMonoSynthVoice& voice, double* block, bool add) {
  ZARVO_REALTIME_SCOPE();
  const int32_t n = Context->SamplesPerMs;
  RunDrive(PreMode, PreDrive, block, n);
  if (FilterOn) voice.VoiceFilter.ProcessBuffer(block);
  RunDrive(PostMode, PostDrive, block, n);
  if (ClipOn)
    for (int32_t i = 0; i < n; ++i) block[i] = std::clamp(block[i], -ClipLevel, ClipLevel);
  voice.AmpEnv.ProcessMono(nullptr);
  const double level = voice.AmpEnv.Gain;
  // The LFO scales the volume around 1: a depth of 0.5 at LFO -1 halves it. A depth of 2 there
  // would give -1 times the volume, and the lower limit of 0 prevents that inverted signal.
  const double target =
      std::max(0.0, (1.0 + (CcValue(92) + LfoToVolume) * LFOValue) * voice.TargetAmplitude * level);
  const double last = voice.Amplitude;
  bool constant = false;
  const double now = MonoGainStep(last, target, constant);
  // Spreads the gain change evenly over the block, since one jump could be heard as a click. The
  // step is added before each sample is scaled, so the last one lands on the new gain: from 0 to
  // 0.48 over 48 samples runs 0.01, 0.02 up to 0.48.
  const double step = constant || n <= 0 ? 0.0 : (now - last) / n;
  double g = constant ? now : last;
  for (int32_t i = 0; i < n; ++i) {
    g += step;
    const double s = block[i] * g;
    if (add) {
      WorkLeft[i] += s;
      WorkRight[i] += s;
    } else {
      WorkLeft[i] = s;
      WorkRight[i] = s;
    }
  }
  // Stores the computed gain, not the summed g, so rounding from the steps does not build up and
  // the next ramp starts where this one was meant to end.
  voice.Amplitude = now;
  voice.Age += n;
  voice.FirstBlockMark = 0;
  if (voice.State == kVoiceReleasing) voice.ReleaseAge += n;
  // Kept to the end, so the voice's last block is already mixed and its counters updated before it
  // is given up.
  if (voice.AmpEnv.State == TEnvStages::esIdle) EndVoice(voice);
}

// Called once after the voices, with rendered telling whether any of them wrote to the work
// buffers. If none did, they still hold the previous block, so they are cleared first. Both later
// stages run in either case, on silence if need be.
void TMonoSynthModBase::FinishBlock(bool rendered) {
  BlockHasSound = rendered;
  if (!rendered) {
    const size_t n = static_cast<size_t>(Context->SamplesPerMs);
    std::fill_n(WorkLeft, n, 0.0);
    std::fill_n(WorkRight, n, 0.0);
  }
  RenderBlock();
  RenderOutputStage();
}
