/*
 * Turns the card's parameters into one prepared note record and plays drums from it, summed to the
 * same signal left and right and passed on to the base's output stages. CtrlChanged keeps
 * Settings, Volume and DrumShare in step with the knobs through RecomputeSettings; NoteOn copies
 * Settings, adds the velocity gain and starts an idle slot. ProcessAudio pulls samples from the
 * slots that are not idle, and the drum's own state decides when a slot is free again. A changed
 * pitch or envelope knob therefore reaches the next note, while the gain fader also acts on drums
 * already sounding.
 */
#include "cards/instruments/InstrDrumTamdor1.h"

#include <cmath>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "plugin/ParamRow.h"

namespace InstrDrumTamdor1 {

using namespace monocard;

namespace {
// Two pi rounded to single precision and held as a double, about 1.7e-7 above the double value.
// Both angle steps in RecomputeSettings use it, so another value would shift the sweep's pitch
// slightly.
constexpr double kTwoPiSingle = 6.2831854820251465;
// An empty segment's step is never used; 0 keeps NaN and infinities out of the record.
double StepOver(double amount, double length) { return length > 0 ? amount / length : 0.0; }
}  // namespace

TInstrDrumTamdor1::TInstrDrumTamdor1() {
  HasEditor = true;
  EditorWidth = kIdentity.EditorWidth;
  EditorHeight = kIdentity.EditorHeight;
  ChainPageBase = kFirstChainPage;
  for (TSlot& s : Slots) s.Drum.SetRateContext(Context);
  Settings.SweepTime = 1.0;
  Settings.Osc2Time = 1.0;
}

void TInstrDrumTamdor1::PrepareInitialize() { MapChainSlotsFrom(kFirstChainParam); }

void TInstrDrumTamdor1::SetRateContext(TDSPRateContext* given) {
  TVoicePoolCardBase::SetRateContext(given);
  // The base call comes first because the drums are given Context, the base's member, and not the
  // argument itself.
  for (TSlot& s : Slots) s.Drum.SetRateContext(Context);
}

void TInstrDrumTamdor1::DeclareParams() {
  TVoicePoolCardBase::DeclareParams();
  // Leaves before any row is declared when parameter 344, the last of the effect chain, is not a
  // valid index. The rows and the chain groups are thus added together or not at all.
  if (!IsParamIndex(kParamCount - 1)) return;
  // Value lists in a row at the top, knobs in a row under them.
  static constexpr int32_t p = kDrumPage;
  static constexpr TParamRow kRows[] = {
      {.Index = kGain, .Name = "Gain", .Description = "Gain",
       .Kind = TParamKind::FaderGain, .Unit = TParamUnit::Fader, .Min = 0, .Max = 1502, .Default = 350,
       .Randomisable = true, .Control = kControlKnob, .Panel = p, .X = 8, .Y = 42, .Caption = "Gain"},
      {.Index = kStartFrq, .Name = "Start Frq", .Description = "Start Frequency in hertz",
       .Kind = TParamKind::Hertz, .Unit = TParamUnit::Hz, .Min = 40, .Max = 4096, .Default = 200, .Randomisable = true,
       .Control = kControlKnob, .Panel = p, .X = 273, .Y = 42, .Caption = "StartF"},
      {.Index = kEndFrq, .Name = "End Frq", .Description = "End Frequency in hertz",
       .Kind = TParamKind::Hertz, .Unit = TParamUnit::Hz, .Min = 10, .Max = 1024, .Default = 44, .Randomisable = true,
       .Control = kControlKnob, .Panel = p, .X = 326, .Y = 42, .Caption = "EndF"},
      {.Index = kFrqDecay, .Name = "Frq Decay", .Description = "Frequency down speed in milliseconds",
       .Kind = TParamKind::Milliseconds, .Unit = TParamUnit::Ms, .Min = 10, .Max = 300, .Default = 65,
       .Randomisable = true, .Control = kControlKnob, .Panel = p, .X = 379, .Y = 42, .Caption = "F-Dcy"},
      {.Index = kStartAmp, .Name = "Start Amp (1)", .Description = "Starting Amplitude . Only compatible with 1",
       .Kind = TParamKind::PercentOfRange, .Unit = TParamUnit::Steps, .Min = 0, .Max = 32767, .Default = 10000,
       .Randomisable = true, .Control = kControlKnob, .Panel = p, .X = 61, .Y = 42, .Caption = "StartA"},
      {.Index = kEndAmp, .Name = "End Amp (1)",
       .Description = "Ending Amplitude . Only works when compatible is set to 1",
       .Kind = TParamKind::PercentOfRange, .Unit = TParamUnit::Steps, .Min = 0, .Max = 32767, .Default = 2000,
       .Randomisable = true, .Control = kControlKnob, .Panel = p, .X = 114, .Y = 42, .Caption = "EndA"},
      {.Index = kLength, .Name = "Length", .Description = "Duration of the note (ms)",
       .Kind = TParamKind::Milliseconds, .Unit = TParamUnit::Ms, .Min = 10, .Max = 500, .Default = 110,
       .Randomisable = true, .Control = kControlKnob, .Panel = p, .X = 220, .Y = 42, .Caption = "Len"},
      {.Index = kVolume, .Name = "Volume", .Description = "Volume",
       .Kind = TParamKind::PercentOfRange200, .Unit = TParamUnit::Steps, .Min = 0, .Max = 32767, .Default = 16383,
       .Randomisable = true, .Control = kControlKnob, .Panel = p, .X = 167, .Y = 42, .Caption = "XVol"},
      {.Index = kDecMode, .Name = "Dec Mode", .Description = "Decrement Mode",
       .Kind = TParamKind::Number, .Unit = TParamUnit::Choice, .Min = 0, .Max = 3, .Default = 1, .Randomisable = true,
       .Control = kControlValueList, .Panel = p, .X = 212, .Y = 6, .Caption = "Dec Mode", .Options = kTextLeftMiddle},
      {.Index = kCompatible, .Name = "Compatible(1/2)", .Description = "Compatible with version",
       .Kind = TParamKind::OnOff, .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 0, .Randomisable = true,
       .Control = kControlValueList, .Panel = p, .X = 96, .Y = 6, .Caption = "Compat", .Options = kTextLeftMiddle},
      {.Index = kNNf, .Name = "NNf", .Description = "New Note Function",
       .Kind = TParamKind::Number, .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 0, .Randomisable = true,
       .Control = kControlValueList, .Panel = p, .X = 318, .Y = 6, .Caption = "NNA", .Options = kTextLeftMiddle},
      {.Index = kAttackUpTo, .Name = "Attack up to (2)",
       .Description = "Attack from 0/100 to x/100. Only for comaptible = 2",
       .Kind = TParamKind::Number, .Unit = TParamUnit::Percent, .Min = 0, .Max = 99, .Default = 2, .Randomisable = true,
       .Control = kControlKnob, .Panel = p, .X = 432, .Y = 42, .Caption = "Atk"},
      {.Index = kDecayUpTo, .Name = "Decay up to (2)",
       .Description = "Decay from Attack to x/100 . Only for compatible = 2",
       .Kind = TParamKind::Number, .Unit = TParamUnit::Percent, .Min = 1, .Max = 100, .Default = 63,
       .Randomisable = true, .Control = kControlKnob, .Panel = p, .X = 485, .Y = 42, .Caption = "Dcy"},
      {.Index = kSustainVolume, .Name = "Sustain Volume (2)", .Description = "Sustain Volume at Decay-End Pos",
       .Kind = TParamKind::Number, .Unit = TParamUnit::Percent, .Min = 0, .Max = 100, .Default = 55,
       .Randomisable = true, .Control = kControlKnob, .Panel = p, .X = 538, .Y = 42, .Caption = "Sus"},
      {.Index = kMix, .Name = "Drum&&Thump Mix", .Description = "Mix of Drum and Thump Signals",
       .Kind = TParamKind::PercentOfRange, .Unit = TParamUnit::Steps, .Min = -100, .Max = 100, .Default = 0,
       .Randomisable = true, .Control = kControlKnob, .Panel = p, .X = 591, .Y = 42, .Caption = "Mix"},
      {.Index = kThumpLength, .Name = "Thump Length", .Description = "Thump Length",
       .Kind = TParamKind::Milliseconds, .Unit = TParamUnit::Ms, .Min = 1, .Max = 60, .Default = 10,
       .Randomisable = true, .Control = kControlKnob, .Panel = p, .X = 644, .Y = 42, .Caption = "ThumpL"},
      {.Index = kThumpFreq, .Name = "Thump Freq", .Description = "Thump Frequency",
       .Kind = TParamKind::Hertz, .Unit = TParamUnit::Hz, .Min = 10, .Max = 6000, .Default = 187, .Randomisable = true,
       .Control = kControlKnob, .Panel = p, .X = 697, .Y = 42, .Caption = "ThumpF"},
      {.Index = kReserved, .Name = "Reserved", .Description = "Do not use",
       .Kind = TParamKind::Number, .Unit = TParamUnit::None, .Min = 0, .Max = 1, .Default = 0, .Randomisable = true},
  };
  DeclareParamRows(*this, kRows);
  AddChainSubPresetGroups();
}

TEffectEditorLayout TInstrDrumTamdor1::BuildEditorLayout() {
  TEffectEditorLayout layout = StartLayout(GetDisplayName(), EditorWidth, EditorHeight);
  if (!HasEditor) return layout;
  const TEditorPanel title = layout.TitlePanel();
  // The order of these calls fixes the panel numbers: this panel has to become number 2, which the
  // rows' Panel field and SetPanelRect refer to through kDrumPage. The chain's pages follow it.
  layout.AddPanel("Drum");
  layout.SetPanelRect(kDrumPage, title.Left, title.Bottom() + 1, title.Width, 94);
  AddChainPages(layout, kDrumPage);
  layout.TitleWidth = 120;
  // A title 120 wide that starts 122 before the right edge leaves a margin of 2.
  layout.TitleLeft = title.Width - 122;
  return layout;
}

// Every change of a drum parameter rebuilds the whole record from the
// current values, so it never depends on the order of changes. Segment ends
// are whole samples (the drum compares its sample count with them).
void TInstrDrumTamdor1::RecomputeSettings() {
  auto P = [&](int32_t i) { return static_cast<double>(GetParamInt(i)); };
  const double rate = Context->SampleRate;
  DrumNoteRecord& s = Settings;
  const int32_t mix = GetParamInt(kMix);
  double thumpAmplitude;
  // The mix turns down one side only. At 0 both parts are full; at 50 the drum has a share of 50
  // and the thump stays at 32767; at -50 the drum stays at 100 and the thump gets 50 * 327.67 =
  // 16383.5.
  if (mix > 0) {
    DrumShare = 100 - mix;
    thumpAmplitude = 32767;
  } else {
    DrumShare = 100;
    thumpAmplitude = (mix + 100) * 327.67;
  }
  const double M = DrumShare;
  // Radians per sample at the start of the sweep: 200 Hz at a rate of 44100 gives about 0.0285.
  s.BaseFactor = P(kStartFrq) * kTwoPiSingle / rate;
  s.SweepTime = P(kFrqDecay) * rate * 0.001;
  // Change of that angle step for each sample of the sweep, negative when the end frequency is the
  // lower one. From 200 to 44 Hz over 65 ms at 44100, SweepTime is 2866.5 samples and the factor
  // is about -7.75e-6.
  s.SweepFactor = StepOver((P(kEndFrq) - P(kStartFrq)) * kTwoPiSingle, rate * s.SweepTime);
  s.SweepMode = static_cast<int16_t>(GetParamInt(kDecMode));
  const double L = std::round(P(kLength) * rate / 1000.0);
  s.ReleaseTime = L;
  // With 0 the envelope is a single straight line over the whole note, with no attack. At the
  // defaults and a rate of 44100, L is 4851 samples and the level falls from 10000 by (10000 -
  // 2000) * 100 / (100 * 4851), about 1.649 a sample, to reach 2000 at the end.
  if (GetParamInt(kCompatible) == 0) {
    s.AttackEnd = 0;
    s.AttackStep = 0;
    s.InitialLevel = P(kStartAmp) * M / 100.0;
    s.Decay1End = L;
    s.Decay1Step = StepOver((P(kStartAmp) - P(kEndAmp)) * M, 100.0 * L);
    s.Decay2Step = 0;
  } else {
    // Three segments here: up to full, down to the sustain level, then down to 0 at L. With attack
    // 2, decay 63, sustain 55 and L = 4851 they end at samples 97, 3056 and 4851, and the two
    // falls take about 4.98 and 10.04 a sample.
    const double full = M * 327.67;
    if (P(kAttackUpTo) != 0) {
      // At least one sample, since the next line divides by it and a small percentage of a short
      // note could round to 0.
      s.AttackEnd = std::max(1.0, std::round(P(kAttackUpTo) * L / 100.0));
      s.AttackStep = full / s.AttackEnd;
      s.InitialLevel = 0;
    } else {
      s.AttackEnd = 0;
      s.AttackStep = 0;
      s.InitialLevel = full;
    }
    // An attack set later than the decay end leaves no room for the first fall, so it gets one
    // sample straight after the attack. When both percentages are equal the segment is normally
    // empty and StepOver makes its step 0.
    s.Decay1End = P(kAttackUpTo) > P(kDecayUpTo) ? s.AttackEnd + 1 : std::round(P(kDecayUpTo) * L / 100.0);
    const double sustain = P(kSustainVolume) * 3.2767 * M;
    s.Decay1Step = StepOver((327.67 - P(kSustainVolume) * 3.2767) * M, s.Decay1End - s.AttackEnd);
    s.Decay2Step = StepOver(sustain, L - s.Decay1End);
  }
  s.Osc2Time = P(kThumpLength) * rate / 1000.0;
  s.Osc2Level = thumpAmplitude;
  s.Osc2Decrement = StepOver(thumpAmplitude, s.Osc2Time);
  s.Osc2Factor = P(kThumpFreq);
  s.Osc2Rate = Context->SampleRate;
  Volume = P(kVolume) / 32767.0;
}

void TInstrDrumTamdor1::CtrlChanged(int32_t index) {
  TVoicePoolCardBase::CtrlChanged(index);
  // The gain is a level for the voices and not part of the note record, so it skips the rebuild.
  // The parameter counts in thousandths: the default 350 goes into FaderToGain as 0.35.
  if (index == kGain) {
    VoiceParams.Level = static_cast<float>(FaderToGain(GetParamValue(kGain) * 0.001));
    // Tells the voices of the new level; ProcessAudio also reads VoiceParams.Level itself at each
    // block.
    NotifyVoices();
  } else if (index >= kStartFrq && index < kReserved && index != kNNf) {
    RecomputeSettings();
  }
}

// Programs from before version 12 have no values for the last two chain parameters.
void TInstrDrumTamdor1::UpdateDependentParams(int32_t program, int32_t version) {
  TVoicePoolCardBase::UpdateDependentParams(program, version);
  // The resets come after the base's own update, so the defaults are what remains in parameters
  // 343 and 344.
  if (version >= 12) return;
  ResetParamToDefault(program, kParamCount - 2);
  ResetParamToDefault(program, kParamCount - 1);
}

void TInstrDrumTamdor1::NoteOn(const TSynthCardEventData& e) {
  for (TSlot& slot : Slots) {
    // The first idle slot in array order is taken; a drum that still sounds is never cut short for
    // a new note.
    if (slot.Drum.State != TDrum::dsIdle) continue;
    slot.VelocityFactor = e.Data2 * kOver127;
    slot.Key = e.Data1;
    // A copy, because the gain belongs to this note alone and Settings serves the following ones.
    DrumNoteRecord r = Settings;
    // Both branches share a factor of 1/256: 8388352 is 32767 * 256, and 0.00390625 is 1/256.
    // Start Amp scales the note in the first case and the Volume knob in the second, so Volume has
    // no effect here while kCompatible is 0.
    r.Gain = GetParamInt(kCompatible) == 0 ? GetParamInt(kStartAmp) * slot.VelocityFactor / 8388352.0
                                           : Volume * slot.VelocityFactor * 0.00390625;
    slot.Drum.NoteOn(e.Data1, r);
    slot.Drum.Sounding = true;
    return;
  }
}

void TInstrDrumTamdor1::NoteOff(const TSynthCardEventData& e) {
  for (TSlot& slot : Slots)
    if (slot.Key == e.Data1 && slot.Drum.State != TDrum::dsIdle) {
      slot.Drum.Release();
      return;
    }
}

bool TInstrDrumTamdor1::MaySleep() const {
  for (const TSlot& s : Slots)
    if (s.Drum.State != TDrum::dsIdle) return false;
  return true;
}

void TInstrDrumTamdor1::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  const int32_t n = BlockFrames();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  // The output block holds left and right interleaved, hence 2 * n values for n frames.
  for (int32_t i = 0; i < 2 * n; ++i) out[i] = 0.0;
  for (int32_t i = 0; i < n; ++i) WorkLeft[i] = WorkRight[i] = 0.0;
  BlockHasSound = false;
  const double gain = VoiceParams.Level;
  for (TSlot& slot : Slots) {
    // The state is tested once a block, so a drum that ends midway is still asked for the
    // remaining samples.
    if (slot.Drum.State == TDrum::dsIdle) continue;
    BlockHasSound = true;
    for (int32_t j = 0; j < n; ++j) {
      const double x = slot.Drum.NextSample() * gain;
      WorkLeft[j] += x;
      WorkRight[j] += x;
    }
    // Refreshed after the loop, when the drum may have ended within this block.
    slot.Drum.Sounding = slot.Drum.State != TDrum::dsIdle;
  }
  // The work buffers must be complete before these stages run, and the limiter comes last because
  // it works on the finished output block. Its ceiling follows the gain fader.
  RenderBlock();
  RenderOutputStage();
  monocard::LimitPeaks(out, 2 * n, monocard::OutputCeiling(VoiceParams.Level));
}

}  // namespace InstrDrumTamdor1
