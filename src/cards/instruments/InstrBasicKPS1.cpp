/*
 * Turns notes into plucked strings: CtrlChanged converts parameters into working values, NoteOn
 * claims a voice record and marks it, and the string itself is filled later, on the audio path.
 * ProcessAudio walks the voices in use and RenderVoice mixes each into WorkLeft and WorkRight,
 * calling UpdateString about once a millisecond for pitch and, on a fresh note, for the pluck. A
 * ControlCounter of -1 is the signal from NoteOn to RenderVoice that this first update is due.
 * ActiveVoices gates rendering, so each change of State to or from kVoiceFree has to keep it in
 * step. The filter memory and FeedbackSign pass from voice to voice, which makes the order of the
 * voices part of the sound.
 */
#include "cards/instruments/InstrBasicKPS1.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "cards/instruments/MonoCardSupport.h"
#include "plugin/ParamRow.h"
#include "synthesis/DSPPluckedString.h"

namespace InstrBasicKPS1 {

namespace {
// Parameter 18's factor is held in single precision: 1000 gives slightly more than 1.
constexpr double kProbabilityFactor = static_cast<double>(0.001f);
constexpr double kOver127 = 1.0 / 127.0;

// x reduced into 0 <= x < n; any step, however large, lands inside the string.
double WrapInto(double x, int32_t n) {
  // The result must index the string directly, so both rounding cases end at 0: a tiny negative x
  // plus len can round up to len itself, and a NaN fails x >= 0. An ordinary case is x = -25.6
  // with n = 256: the floor is -1 and the result 230.4.
  const double len = n;
  if (x >= 0.0 && x < len) return x;
  x -= len * std::floor(x / len);
  return x >= len || !(x >= 0.0) ? 0.0 : x;
}

// Linear interpolation at pos, the next of the last sample being sample 0.
double ReadString(const TVStringVoice& v, double pos) {
  // pos must already lie in 0 <= pos < N, which WrapInto ensures for both heads. With N = 256 and
  // pos = 255.25 the result is three quarters of sample 255 and one quarter of sample 0; with N =
  // 1 both reads hit sample 0.
  const int32_t i = static_cast<int32_t>(pos);
  const int32_t next = i + 1 >= v.N ? 0 : i + 1;
  const double f = pos - i;
  return v.String[static_cast<size_t>(i)] + (v.String[static_cast<size_t>(next)] - v.String[static_cast<size_t>(i)]) * f;
}
}  // namespace

TInstrBasicKPS1::TInstrBasicKPS1() {
  HasEditor = true;
  EditorWidth = kIdentity.EditorWidth;
  EditorHeight = kIdentity.EditorHeight;
  ChainPageBase = kFirstChainPage;
  FeedbackSign = 1;
  for (int32_t i = 0; i < kStringVoices; ++i) {
    TVStringVoice& v = StringVoices[static_cast<size_t>(i)];
    v.Index = static_cast<int16_t>(i);
    v.Age = 0;
    v.State = kVoiceFree;
    v.Envelope.ShareRateContext();
    // RenderVoice reads the contour from the envelope's OutputBuffer, a whole block at a time, so
    // buffers are switched on for every voice.
    v.Envelope.SetUseBuffers(true);
    v.Envelope.SetRateContext(Context);
    v.Exciter.SetRateContext(Context);
    v.Exciter.SetAmplitude(1.0);
    v.ControlCounter = -1;
  }
  OutputTrim = kOutputTrim;
  // LastStarted has to point at a record before the first note, because NoteOn reads its
  // CurrentNote without a null check. The value -1000 there means there is no earlier note to
  // glide from.
  LastStarted = &StringVoices[0];
  LastStarted->CurrentNote = -1000;
  StringVoicesInUse = 5;
  KillAllVoices();
}

void TInstrBasicKPS1::PrepareInitialize() { MapChainSlotsFrom(kFirstChainParam); }

void TInstrBasicKPS1::SetRateContext(TDSPRateContext* given) {
  // The loop hands on the member Context and not the argument, so the base call has to come first.
  // All twelve voices get it, including those beyond the current Voices setting.
  TVoicePoolCardBase::SetRateContext(given);
  for (TVStringVoice& v : StringVoices) {
    v.Envelope.SetRateContext(Context);
    v.Exciter.SetRateContext(Context);
  }
}

// Declares the card's own parameters, 10 to 40, after the base's. Rows with OwnValueRange give
// their default in the ValueMin to ValueMax scale: the envelope times are timecents, 1200 to a
// doubling counted from one second, so -2359 is about 256 ms, -1159 about 512 ms and -13160 about
// half a millisecond.
void TInstrBasicKPS1::DeclareParams() {
  TVoicePoolCardBase::DeclareParams();
  if (!IsParamIndex(kParamCount - 1)) return;
  static constexpr TParamRow kRows[] = {
      {.Index = kGain, .Name = "Gain", .Description = "Master Gain", .Kind = TParamKind::FaderGain,
       .Unit = TParamUnit::Fader, .Min = 0, .Max = 1000, .Default = 1000, .OwnValueRange = true, .ValueMin = 0.0f,
       .ValueMax = 1502.0f, .Legacy = kLegacyGainHundredths, .Control = kControlKnob, .Panel = kMainPage, .X = 8, .Y = 36, .Caption = "Gain"},
      {.Index = kAttack, .Name = "Env Attack", .Description = "Envelope attack time", .Kind = TParamKind::Timecents,
       .Min = 0, .Max = 8096, .Default = -13160, .OwnValueRange = true, .ValueMin = -13160.0f, .ValueMax = 12000.0f,
       .Legacy = kLegacyMsToTimecents, .Control = kControlKnob, .Panel = kEnvPage, .X = 8, .Y = 36, .Caption = "Atk"},
      {.Index = kDecay, .Name = "Env Decay", .Description = "Envelope decay time", .Kind = TParamKind::Timecents,
       .Min = 0, .Max = 8096, .Default = -2359, .OwnValueRange = true, .ValueMin = -13160.0f, .ValueMax = 12000.0f,
       .Legacy = kLegacyMsToTimecents, .Control = kControlKnob, .Panel = kEnvPage, .X = 51, .Y = 36, .Caption = "Dcy"},
      {.Index = kRelease, .Name = "Env Release", .Description = "Envelope release time",
       .Kind = TParamKind::Timecents, .Min = 0, .Max = 8096, .Default = -1159, .OwnValueRange = true,
       .ValueMin = -13160.0f, .ValueMax = 12000.0f, .Legacy = kLegacyMsToTimecents, .Control = kControlKnob, .Panel = kEnvPage, .X = 137, .Y = 36,
       .Caption = "Rel"},
      {.Index = kEnvCurve, .Name = "Env1DB",
       .Description = "Selects a curve to use for the envelope. Linear is straight line up or down, DB Log is DB scaled "
                      "level. Use DBLog for more natural sounding instrument.",
       .Kind = TParamKind::Curve, .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 1, .OwnValueRange = true,
       .ValueMin = 0.0f, .ValueMax = 255.0f, .Legacy = kLegacyValueRange, .Control = kControlValueList, .Panel = kEnvPage, .X = 68, .Y = 4,
       .Caption = "Mode", .Options = kTextLeftMiddle},
      {.Index = kTune, .Name = "Tune", .Description = "Master Tune", .Kind = TParamKind::TwoDecimals, .Min = -36,
       .Max = 36, .Default = 0, .Control = kControlKnob, .Panel = kMainPage, .X = 51, .Y = 36, .Caption = "Tune"},
      {.Index = kFine, .Name = "Fine", .Description = "Finetune in cents. ( A cent is 1 hundredth of a semi-tone )",
       .Kind = TParamKind::FineTune, .Unit = TParamUnit::Cents, .Min = -100, .Max = 100, .Default = 0, .Control = kControlKnob,
       .Panel = kMainPage, .X = 94, .Y = 36, .Caption = "Fine"},
      {.Index = kFirstNote, .Name = "Use first note envelopes", .Description = "", .Kind = TParamKind::OnOff,
       .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 0, .Control = kControlValueList, .Panel = kEnvPage, .X = 178,
       .Y = 4, .Caption = "1stEnv", .Options = kTextLeftMiddle},
      {.Index = kVoices, .Name = "Voices", .Description = "Number of Voices", .Kind = TParamKind::Number, .Min = 1,
       .Max = 12, .Default = 3, .Control = kControlKnob, .Panel = kMainPage, .X = 137, .Y = 36, .Caption = "Voices"},
      {.Index = kGlide, .Name = "Glide", .Description = "Glide time in milliseconds",
       .Kind = TParamKind::Milliseconds, .Unit = TParamUnit::Ms, .Min = 0, .Max = 800, .Default = 0, .Control = kControlKnob,
       .Panel = kMainPage, .X = 180, .Y = 36, .Caption = "Glide"},
      {.Index = kBendRange, .Name = "Pitchbend Range",
       .Description = "Pitchbend Range in semi-tones. Half up, half down", .Kind = TParamKind::CoarseTune,
       .Unit = TParamUnit::Semitones, .Min = 1, .Max = 36, .Default = 2, .Control = kControlKnob, .Panel = kMainPage, .X = 223,
       .Y = 36, .Caption = "BendX"},
      {.Index = kLength, .Name = "String Length", .Description = "Changes tone of string", .Kind = TParamKind::Number,
       .Min = 4, .Max = 1500, .Default = 256, .Control = kControlKnob, .Panel = kStringPage, .X = 51, .Y = 38, .Caption = "Len"},
      {.Index = kProbability, .Name = "Probability", .Description = "Probability that sample gets filtered",
       .Kind = TParamKind::Number, .Min = 0, .Max = 1000, .Default = 1000, .Randomisable = true, .Control = kControlKnob,
       .Panel = kStringPage, .X = 8, .Y = 38, .Caption = "F1"},
      {.Index = kSustainLevel, .Name = "Env Sustain",
       .Description = "ENVELOPE SUSTAIN LEVEL - Scales to between 0 and 1.", .Kind = TParamKind::Number, .Min = 0,
       .Max = 127, .Default = 112, .Control = kControlKnob, .Panel = kEnvPage, .X = 94, .Y = 36, .Caption = "Sus"},
      {.Index = kExciteWave, .Name = "ExciteWave", .Description = "Waveform type for string exciter",
       .Kind = TParamKind::Waveform, .Unit = TParamUnit::Choice, .Min = 0, .Max = 127, .Default = 28, .Control = kControlValueList,
       .Panel = kExcitePage, .X = 88, .Y = 4, .Caption = "Wave", .Options = kTextLeftMiddle},
      {.Index = kExciteFrq, .Name = "ExciteFrq", .Description = "Frequency exciter is set to before excitation",
       .Kind = TParamKind::LfoNote, .Unit = TParamUnit::Note, .Min = -33, .Max = 128, .Default = 12, .Control = kControlKnob,
       .Panel = kExcitePage, .X = 8, .Y = 36, .Caption = "Frq"},
      {.Index = kExcitePhase, .Name = "ExcitePhase", .Description = "Start phase of the excitation",
       .Kind = TParamKind::Hundredths, .Unit = TParamUnit::Hundredths, .Min = 1, .Max = 100, .Default = 12,
       .Control = kControlKnob, .Panel = kExcitePage, .X = 51, .Y = 36, .Caption = "Phs"},
      {.Index = kPosition, .Name = "Position", .Description = "Position where string gets excited",
       .Kind = TParamKind::PercentOfRange, .Unit = TParamUnit::Steps, .Min = 0, .Max = 1000, .Default = 150,
       .Control = kControlKnob, .Panel = kStringPage, .X = 94, .Y = 38, .Caption = "Pos"},
      {.Index = kWindowAmp, .Name = "PosWndAmp",
       .Description = "Force that string gets excited with . Like how hard you hit the string with a plectrum",
       .Kind = TParamKind::PercentOfRange200, .Unit = TParamUnit::Steps, .Min = 0, .Max = 1000, .Default = 500,
       .Control = kControlKnob, .Panel = kStringPage, .X = 137, .Y = 38, .Caption = "Wnd"},
      {.Index = kUsePos, .Name = "UsePos", .Description = "Applies the position envelope to the excitation impulse",
       .Kind = TParamKind::OnOff, .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 0, .Control = kControlValueList,
       .Panel = kStringPage, .X = 198, .Y = 4, .Caption = "UsePos", .Options = kTextLeftMiddle},
      {.Index = kFeedback, .Name = "Feedback", .Description = "Feedback of string back into string",
       .Kind = TParamKind::SignedPercentOfMax, .Unit = TParamUnit::Steps, .Min = -1000, .Max = 1000, .Default = 0,
       .Control = kControlKnob, .Panel = kStringPage, .X = 180, .Y = 38, .Caption = "Fbk"},
      {.Index = kRevShift, .Name = "RevShift", .Description = "Shift initial phase of reverse wave by \"n\" samples",
       .Kind = TParamKind::Number, .Min = -128, .Max = 127, .Default = 0, .Randomisable = true, .Control = kControlKnob,
       .Panel = kStringPage, .X = 352, .Y = 38, .Caption = "-Shft"},
      {.Index = kForShift, .Name = "ForShift",
       .Description = "Shift initial phase of forward moving wave by \"n\" samples", .Kind = TParamKind::Number,
       .Min = -128, .Max = 127, .Default = 0, .Randomisable = true, .Control = kControlKnob, .Panel = kStringPage, .X = 395,
       .Y = 38, .Caption = "+Shft"},
      {.Index = kForAmt, .Name = "ForAmt", .Description = "Amount of forward wave",
       .Kind = TParamKind::PercentOfRange, .Unit = TParamUnit::Steps, .Min = 0, .Max = 1000, .Default = 1000,
       .Control = kControlKnob, .Panel = kStringPage, .X = 481, .Y = 38, .Caption = "+Amt"},
      {.Index = kRevAmt, .Name = "RevAmt", .Description = "Amount of reverse wave",
       .Kind = TParamKind::PercentOfRange, .Unit = TParamUnit::Steps, .Min = 0, .Max = 1000, .Default = 1000,
       .Control = kControlKnob, .Panel = kStringPage, .X = 438, .Y = 38, .Caption = "-Amt"},
      {.Index = kForPan, .Name = "ForPan", .Description = "Set pan position between left speaker and right speaker.",
       .Kind = TParamKind::Pan127, .Unit = TParamUnit::Steps, .Min = 0, .Max = 127, .Default = 64,
       .Randomisable = true, .Control = kControlKnob, .Panel = kStringPage, .X = 567, .Y = 38, .Caption = "+Pan"},
      {.Index = kRevPan, .Name = "RevPan", .Description = "Set pan position between left speaker and right speaker.",
       .Kind = TParamKind::Pan127, .Unit = TParamUnit::Steps, .Min = 0, .Max = 127, .Default = 64,
       .Randomisable = true, .Control = kControlKnob, .Panel = kStringPage, .X = 524, .Y = 38, .Caption = "-Pan"},
      {.Index = kDetune, .Name = "Detune", .Description = "Detune amount of second wave in string .",
       .Kind = TParamKind::FineTune, .Unit = TParamUnit::Cents, .Min = -100, .Max = 100, .Default = 0, .Control = kControlKnob,
       .Panel = kStringPage, .X = 309, .Y = 38, .Caption = "Detune"},
      {.Index = kSustain, .Name = "Sustain", .Description = "If this is off , then the string will not sustain",
       .Kind = TParamKind::OnOff, .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 0, .Control = kControlValueList,
       .Panel = kStringPage, .X = 98, .Y = 4, .Caption = "Sustain", .Options = kTextLeftMiddle},
      {.Index = kClip, .Name = "Clip", .Description = "Distortion threshold . (Clamped to twice clipping value)",
       .Kind = TParamKind::Hundredths, .Unit = TParamUnit::Hundredths, .Min = 0, .Max = 1000, .Default = 999,
       .Control = kControlKnob, .Panel = kStringPage, .X = 223, .Y = 38, .Caption = "Clip"},
      {.Index = kFilterAmt, .Name = "FltAmt", .Description = "String filter feedback .",
       .Kind = TParamKind::Hundredths, .Unit = TParamUnit::Hundredths, .Min = -500, .Max = 500, .Default = 50,
       .Control = kControlKnob, .Panel = kStringPage, .X = 266, .Y = 38, .Caption = "Flt"},
  };
  DeclareParamRows(*this, kRows);
  // Names the parameter that holds the polyphony; CtrlChanged reads the count back through
  // GetPolyphony.
  PolyphonyParam = kVoices;
}

TEffectEditorLayout TInstrBasicKPS1::BuildEditorLayout() {
  TEffectEditorLayout layout = StartLayout(GetDisplayName(), EditorWidth, EditorHeight);
  if (!HasEditor) return layout;
  const TEditorPanel title = layout.TitlePanel();
  // Panels are addressed by number, so the order of the AddPanel calls must agree with
  // kContainerPage to kStringPage: the container first, then Main, Env1, Excite and String.
  layout.AddPanel("");
  layout.SetPanelRect(kContainerPage, title.Left, title.Bottom() + 1, title.Width, 172);
  const TEditorPanel box = layout.Panel(kContainerPage);
  layout.AddPanel("Main", kContainerPage);
  layout.AddPanel("Env1", kContainerPage);
  layout.AddPanel("Excite", kContainerPage);
  layout.AddPanel("String", kContainerPage);
  layout.SetPanelRect(kMainPage, box.Left, box.Top + 1, 280, 80);
  const TEditorPanel main = layout.Panel(kMainPage);
  layout.SetPanelRect(kEnvPage, main.Right() + 1, main.Top, 260, 80);
  const TEditorPanel env = layout.Panel(kEnvPage);
  // The Excite page takes whatever width the Main and Env1 pages leave in the row, so widening
  // either of them narrows it.
  layout.SetPanelRect(kExcitePage, env.Right() + 1, main.Top, box.Right() - env.Right() - 1, 80);
  layout.SetPanelRect(kStringPage, box.Left, main.Bottom() + 1, box.Width, 88);
  // The effect area: the chain's pages 20 pixels under the container. The
  // card keeps no sub-preset groups, so its pages carry no "Preset" buttons.
  AddChainPages(layout, kContainerPage);
  layout.SubPresetButtons.clear();
  layout.TitleWidth = 120;
  layout.TitleLeft = title.Width - 122;
  return layout;
}

void TInstrBasicKPS1::CtrlChanged(int32_t index) {
  // The base sees every index first; the switch below then handles just 10 to 40, since the effect
  // chain's parameters start at 41.
  TVoicePoolCardBase::CtrlChanged(index);
  if (index < kGain || index > kEnvCurve || !IsParamIndex(index)) return;
  const int32_t v = GetParamInt(index);
  // Per-voice settings go to all twelve records, not just those in use, so a voice brought in by a
  // higher Voices setting already has the current envelope and exciter values.
  auto all = [&](auto&& f) {
    for (TVStringVoice& s : StringVoices) f(s);
  };
  switch (index) {
    case kGain: MasterGain = FaderToGain(GetParamValue(kGain) * 0.001); break;
    case kTune:
    case kFine:
      // Both parameters are read again whichever one moved, so neither overwrites the other: Tune
      // 3 with Fine -25 gives 2.75 semitones.
      FineTune = GetParamInt(kTune) + GetParamInt(kFine) * 0.01;
      UpdateTuning();
      break;
    case kFirstNote: FirstNoteMode = v > 0; break;
    case kVoices: StringVoicesInUse = std::clamp(GetPolyphony(), 1, kStringVoices); break;
    // Kept in samples because UpdateString compares it with Age: 100 ms at 48 samples per
    // millisecond is 4800.
    case kGlide: GlideTime = v * Context->SamplesPerMs; break;
    case kBendRange:
      BendRange = v;
      UpdatePitchBend();
      break;
    // The length is given for 44100 Hz and scaled to the running rate. The filter point moves one
    // sample per frame, so this keeps its trip round the string equally long in time: 256 samples
    // at 44100 Hz and 512 at 88200 Hz both take about 5.8 ms. The top setting, 1500, reaches
    // kStringCapacity at 176400 Hz.
    case kLength: StringLength = v * static_cast<double>(Context->SampleRate) / 44100.0; break;
    case kProbability: Probability = v * kProbabilityFactor; break;
    case kAttack: {
      const double ms = TimecentsToMs(static_cast<float>(GetParamValue(index)));
      all([&](TVStringVoice& s) { s.Envelope.SetAttack(ms); });
      break;
    }
    case kDecay: {
      const double ms = TimecentsToMs(static_cast<float>(GetParamValue(index)));
      all([&](TVStringVoice& s) { s.Envelope.SetDecay(ms); });
      break;
    }
    case kRelease: {
      const double ms = TimecentsToMs(static_cast<float>(GetParamValue(index)));
      all([&](TVStringVoice& s) { s.Envelope.SetRelease(ms); });
      break;
    }
    case kSustainLevel: all([&](TVStringVoice& s) { s.Envelope.SetSustain(v * kOver127); }); break;
    case kExciteWave: all([&](TVStringVoice& s) { s.Exciter.SetWave(v); }); break;
    case kExciteFrq: {
      const double hz = NoteToFreq(v) * 10.0;
      all([&](TVStringVoice& s) { s.Exciter.SetFrequency(hz); });
      break;
    }
    case kExcitePhase: ExcitePhase = v * 0.01; break;
    case kPosition: Position = v * 0.001; break;
    // The window's peak gain, from 0 to 10; the default 500 gives 5.0.
    case kWindowAmp: WindowAmp = v * 0.01; break;
    case kUsePos: UsePosition = v > 0; break;
    // Even full travel is a small share of the filter memory: 1000 becomes 0.001 and -1000 becomes
    // -0.001.
    case kFeedback: Feedback = v * 0.000001; break;
    case kRevShift: RevShift = static_cast<int16_t>(v); break;
    case kForShift: ForShift = static_cast<int16_t>(v); break;
    case kForAmt: ForAmount = v * 0.001; break;
    case kRevAmt: RevAmount = v * 0.001; break;
    case kForPan:
      // A linear pan whose two sides add up to 1: the default 64 gives about 0.504 right and 0.496
      // left.
      ForPanRight = v / 127.0;
      ForPanLeft = 1.0 - ForPanRight;
      break;
    case kRevPan:
      RevPanRight = v / 127.0;
      RevPanLeft = 1.0 - RevPanRight;
      break;
    case kDetune: Detune = v * 0.01; break;
    case kSustain: SustainOn = v == 1; break;
    case kClip: Clip = v * 0.01; break;
    // The share of the step towards the neighbouring sample. The default 50 gives 0.5, a plain
    // average of the two; the ends of the range reach -5 and 5, well outside an average.
    case kFilterAmt: FilterAmount = v * 0.01; break;
    case kEnvCurve: SelectWave1(static_cast<int16_t>(v)); break;
    default: break;
  }
}

// Programs from before version 12 have no values for the last two chain parameters.
void TInstrBasicKPS1::UpdateDependentParams(int32_t program, int32_t version) {
  TVoicePoolCardBase::UpdateDependentParams(program, version);
  if (version >= 12) return;
  ResetParamToDefault(program, kParamCount - 2);
  ResetParamToDefault(program, kParamCount - 1);
}

// Goes by position in the array, not by age, and passes over releasing voices. NoteOn uses it to
// choose the string that a first-note start copies.
int32_t TInstrBasicKPS1::FirstHeldVoice() const {
  for (int32_t i = 0; i < StringVoicesInUse; ++i)
    if (StringVoices[static_cast<size_t>(i)].State == kVoiceSounding) return i;
  return -1;
}

// Starts a note in three stages: look for a free voice or one to take over, prepare its string and
// envelope, then mark it sounding. The string is not filled here; ExcitePending leaves that to
// UpdateString in the next render.
void TInstrBasicKPS1::NoteOn(const TSynthCardEventData& e) {
  const int32_t n = StringVoicesInUse;
  if (n < 1) return;
  int32_t maxAge = 0, victim = -1, released = -1;
  bool freeSeen = false, anyHeld = false;
  for (int32_t i = 0; i < n; ++i) {
    const TVStringVoice& v = StringVoices[static_cast<size_t>(i)];
    if (v.State == kVoiceSounding) anyHeld = true;
    if (v.State == kVoiceFree) {
      freeSeen = true;
      // One free voice makes stealing unnecessary, so the candidates are dropped. The scan still
      // runs to the end because anyHeld must take in every voice in use.
      victim = released = -1;
      continue;
    }
    if (freeSeen) continue;
    // Finds the oldest voice, the later one on equal ages. A releasing voice is noted when it is
    // the oldest met so far, and it is then preferred to a held one: with voice 0 releasing at age
    // 300 and voice 1 held at age 500, voice 0 is taken, though voice 1 is older.
    if (v.Age >= maxAge) {
      maxAge = v.Age;
      victim = i;
      if (v.State == kVoiceReleasing) released = i;
    }
  }
  bool stoleHeld = false, stoleReleased = false;
  if (!freeSeen) {
    if (released >= 0) {
      StringVoices[static_cast<size_t>(released)].State = kVoiceFree;
      stoleReleased = true;
    } else if (victim >= 0) {
      StringVoices[static_cast<size_t>(victim)].State = kVoiceFree;
      stoleHeld = true;
      // Taking a voice lowers the count here because the end of the method raises it again for the
      // new note; without this ActiveVoices would grow with each steal.
      --ActiveVoices;
    } else {
      return;
    }
    if (stoleReleased) --ActiveVoices;
  }
  int32_t slot = -1;
  for (int32_t i = 0; i < n && slot < 0; ++i)
    if (StringVoices[static_cast<size_t>(i)].State == kVoiceFree) slot = i;
  if (slot < 0) return;
  TVStringVoice& v = StringVoices[static_cast<size_t>(slot)];
  v.Velocity = e.Data2 * kOver127;
  // anyHeld dates from before the steal. If a held voice was taken, the inner block is skipped:
  // the voice keeps its own string, heads and envelope running and just changes key, with no new
  // pluck.
  if (FirstNoteMode && anyHeld) {
    if (!stoleHeld) {
      // The claimed slot is marked free at this point, so the search can't return it as its own
      // source.
      const int32_t s = FirstHeldVoice();
      if (s >= 0 && s != slot) {
        const TVStringVoice& src = StringVoices[static_cast<size_t>(s)];
        v.ForwardPos = src.ForwardPos;
        v.ReversePos = src.ReversePos;
        // Copies the whole array by value, without allocating. N and the three positions go with
        // it, as positions are valid only for the length they were wrapped to.
        v.String = src.String;
        v.N = src.N;
        v.FilterPos = src.FilterPos;
        v.FilterStep = src.FilterStep;
        v.ForwardStep = src.ForwardStep;
        v.ReverseStep = src.ReverseStep;
        // A pending pluck would make UpdateString overwrite the string just copied.
        v.ExcitePending = false;
        TDSPADSR& env = v.Envelope;
        env.Finished = false;
        // GateLevel has to follow this note's own velocity, not the source's, because RenderVoice
        // divides the contour by it and multiplies it back in.
        env.Gate = env.GateLevel = v.Velocity;
        env.Counter = 0;
        if (stoleReleased) env.StartFrom(src.Envelope);
        else env.ClearOutput();
      }
    }
  } else {
    // KillAllVoices leaves Finished set, and RenderVoice frees a voice whose flag is up, so it is
    // cleared before the envelope is triggered.
    v.Envelope.Finished = false;
    v.Envelope.Trigger(v.Velocity);
    v.ExcitePending = true;
  }
  v.State = kVoiceSounding;
  // Must be read before LastStarted moves to this voice. After KillAllVoices the mark -1000 makes
  // the glide start at the note's own key, so that there is none.
  v.GlideStart = LastStarted->CurrentNote == -1000 ? e.Data1 : LastStarted->CurrentNote;
  v.Key = e.Data1;
  v.ControlCounter = -1;
  v.Age = 0;
  LastStarted = &v;
  ++ActiveVoices;
}

// Releases one voice per call, the first held one with this key, so a key sounding on two voices
// needs two note-offs. The voice stays in ActiveVoices until its envelope has finished, which
// keeps its tail rendered.
void TInstrBasicKPS1::NoteOff(const TSynthCardEventData& e) {
  for (int32_t i = 0; i < StringVoicesInUse; ++i) {
    TVStringVoice& v = StringVoices[static_cast<size_t>(i)];
    if (v.State != kVoiceSounding || v.Key != e.Data1) continue;
    v.Envelope.Release();
    v.State = kVoiceReleasing;
    return;
  }
}

void TInstrBasicKPS1::KillAllVoices() {
  // Covers all twelve records, so voices above the current Voices setting are stopped too.
  for (TVStringVoice& v : StringVoices) {
    v.State = kVoiceFree;
    v.Age = 0;
    v.Envelope.Release();
    v.Envelope.ClearOutput();
    v.Envelope.Finished = true;
    v.Key = 48;
    v.GlideStart = 48.0;
    v.CurrentNote = 48.0;
  }
  ActiveVoices = 0;
  // Has to follow the loop, which has just written 48 into this same field.
  if (LastStarted) LastStarted->CurrentNote = -1000;
}

bool TInstrBasicKPS1::MaySleep() const {
  // A releasing voice also keeps the card awake, so its tail isn't cut short.
  for (const TVStringVoice& v : StringVoices)
    if (v.State != kVoiceFree) return false;
  return true;
}

// The voice's control step: moves the age and glide on, fills the string if a pluck is pending,
// and sets both head steps. It runs between blocks, so within one block the pitch is constant.
void TInstrBasicKPS1::UpdateString(TVStringVoice& v) {
  const int32_t spm = Context->SamplesPerMs;
  // The first update after a note-on leaves Age at 0, so the glide begins exactly at GlideStart;
  // each later one adds a millisecond's worth of samples.
  if (v.ControlCounter != -1) v.Age += spm;
  double p = v.Key;
  // The glide is linear in semitones. From 48 to key 60 with GlideTime 4800, age 1200 gives 48 +
  // 0.25 * 12 = 51. A GlideTime of 0 fails the test, as Age isn't negative, so there is no
  // division by zero.
  if (v.Age < GlideTime) p = v.GlideStart + (static_cast<double>(v.Age) / GlideTime) * (v.Key - v.GlideStart);
  p += TuningTotal + BendSemitones;
  // Stores the target key, not the gliding pitch, so a note struck in mid-glide starts its own
  // glide from the key and not from where the pitch had got to.
  v.CurrentNote = v.Key;
  const int32_t rate = Context->SampleRate;
  if (v.ExcitePending) {
    v.ExcitePending = false;
    // N is fixed for the life of the pluck: a later change of Length doesn't resize a string that
    // is sounding. The lower bound keeps at least one sample to read, the upper one keeps the fill
    // inside the array.
    v.N = std::clamp(RoundToInt(StringLength), 1, kStringCapacity);
    v.FilterStep = 1.0;
    v.ForwardStep = NoteRatioForFreq(rate, p, StringLength);
    v.ReverseStep = NoteRatioForFreq(rate, p + Detune, StringLength);
    // The shifts count head steps, not string samples: with a step of 2.56, a shift of -10 is
    // -25.6 samples, which WrapInto turns into 230.4 on a string of 256. With UsePosition on,
    // Position adds at most one further step.
    v.ForwardPos = ForShift * v.ForwardStep + (UsePosition ? v.ForwardStep * Position : 0.0);
    v.ReversePos = RevShift * v.ReverseStep + (UsePosition ? v.ReverseStep * Position : 0.0);
    v.ForwardPos = WrapInto(v.ForwardPos, v.N);
    v.ReversePos = WrapInto(v.ReversePos, v.N);
    // Position also sets where the filter point begins, whether or not UsePosition is on: 0.15 of
    // 256 is 38.4. A Position of 1.0 would land on N and wraps to 0.
    v.FilterPos = WrapInto(v.N * Position, v.N);
    v.Exciter.SetStartPhase(ExcitePhase);
    v.Exciter.ResetPhase();
    // Fills the first N samples; what lies beyond them is left from earlier notes and isn't read,
    // as every position is wrapped to N.
    for (int32_t i = 0; i < v.N; ++i) {
      v.Exciter.ProcessSample();
      v.String[static_cast<size_t>(i)] = v.Exciter.Output;
    }
    // A noise burst's lowest harmonics are the held note: levelled, so notes
    // of one velocity sound alike and the string holds no offset.
    LevelNoisePluck(v.String.data(), v.N, WhiteNoiseVariance(v.Exciter), Probability + 0.0001, FilterAmount, rate);
    if (UsePosition) {
      const double P = v.N * Position;
      for (int32_t i = 0; i < v.N; ++i) {
        // A triangle with its peak at P. For N = 200 and Position 0.15, P is 30: sample 15 gets
        // 0.5, sample 30 gets 1 and sample 115 gets 0.5 again, all times WindowAmp. Neither end
        // divides by zero: at P = 0 the rising side is not used, and at P = N the falling side is
        // not.
        const double w = i < P ? i / P : 1.0 - (i - P) / (v.N - P);
        v.String[static_cast<size_t>(i)] *= w * WindowAmp;
      }
    }
  }
  // Worked out anew at each update so that a sounding string follows glide, bend, tuning and
  // detune; the pluck above needed the steps earlier, for its shifts. A step of 2.56 takes a head
  // round 256 samples in 100 frames, 441 Hz at a rate of 44100.
  v.ForwardStep = NoteRatioForFreq(rate, p, StringLength);
  v.ReverseStep = NoteRatioForFreq(rate, p + Detune, StringLength);
  v.ControlCounter = 0;
}

void TInstrBasicKPS1::RenderVoice(TVStringVoice& v, int32_t frames, double& m) {
  const int32_t spm = Context->SamplesPerMs;
  // A new note has to be set up before anything below reads its length, steps or string.
  if (v.ControlCounter == -1) UpdateString(v);
  v.Envelope.ProcessBlock();
  double* env = v.Envelope.OutputBuffer;
  const TCurveRoutine curve = CurveRoutines[0];
  // The curve reads the envelope's contour and the velocity (its gate level)
  // scales after it: through the dB curve a moderate touch sank some 30 dB
  // under a full one. At full velocity nothing changes.
  const double gate = v.Envelope.GateLevel;
  // A gate of 0 takes the plain branch, which avoids dividing by zero; at 1 the scaling would
  // change nothing. With gate 0.5 and an envelope value of 0.44, the curve is given 0.88 and its
  // result is halved.
  if (gate > 0.0 && gate < 1.0) {
    const double gInv = 1.0 / gate;
    for (int32_t j = 0; j < frames; ++j) {
      env[j] *= gInv;
      curve(env[j]);
      env[j] *= gate;
    }
  } else {
    for (int32_t j = 0; j < frames; ++j) curve(env[j]);
  }
  // Checked once per block, so updates fall on block edges: with blocks of 32 frames and 48
  // samples per millisecond the counter reads 32, then 64, and the third block updates.
  if (v.ControlCounter >= spm) UpdateString(v);
  v.ControlCounter += frames;
  const int32_t n = v.N;
  // The small addition keeps the threshold above zero, so even a Probability of 0 lets an
  // occasional sample through to the filter.
  const double threshold = Probability + 0.0001;
  double fp = v.ForwardPos, rp = v.ReversePos;
  for (int32_t j = 0; j < frames; ++j) {
    const double a = MasterGain * env[j];
    if (Random.Next() < threshold) {
      const int32_t w = std::min(static_cast<int32_t>(v.FilterPos), n - 1);
      // The sample behind the filter point, with the last one standing behind sample 0. The point
      // has usually just rewritten it, so the smoothing feeds on its own result as it goes round.
      const int32_t q = w == 0 ? n - 1 : w - 1;
      const double sw = v.String[static_cast<size_t>(w)];
      // With FilterAmount 0.5, a sample of 0.2 behind which lies 0.6 becomes 0.4; with 0 the
      // sample stays as it is.
      const double y = sw + (v.String[static_cast<size_t>(q)] - sw) * FilterAmount;
      // The memory enters by its size alone, and its direction comes from Feedback and
      // FeedbackSign. With m = 0.4, Feedback 0.001 and sign -1, the new value is y - 0.0004. m is
      // a reference, so the next voice in the block goes on from it.
      m = std::fabs(m) * Feedback * FeedbackSign + y;
      // Passing the threshold jumps to twice its value and doesn't stop at it: with Clip 0.5, a
      // value of 0.6 is stored as 1.0. With Clip 0 every filtered sample becomes zero, which
      // empties the string.
      if (std::fabs(m) > Clip) m = (m > 0 ? 1.0 : -1.0) * Clip * 2.0;
      v.String[static_cast<size_t>(w)] = m;
    }
    // Wrapped by floor: a bent-up top note steps several strings per sample.
    fp = WrapInto(fp + v.ForwardStep, n);
    // This head steps backwards, so its position regularly falls below zero and relies on
    // WrapInto's handling of negatives.
    rp = WrapInto(rp - v.ReverseStep, n);
    const double F = ForAmount * ReadString(v, fp);
    const double R = RevAmount * ReadString(v, rp);
    v.FilterPos += v.FilterStep;
    if (v.FilterPos >= n) {
      // The two choices differ in the fraction alone: a point that started at 38.4 on 256 samples
      // arrives at 256.4 and goes on from 0.0 with SustainOn, or from 0.4 without.
      v.FilterPos = SustainOn ? 0.0 : v.FilterPos - n;
      // Turns once per trip of each voice's filter point. All voices share the sign, so one
      // string's trip also changes the feedback of the others.
      FeedbackSign = static_cast<int8_t>(-FeedbackSign);
    }
    WorkLeft[j] += a * (R * RevPanLeft + F * ForPanLeft);
    WorkRight[j] += a * (R * RevPanRight + F * ForPanRight);
  }
  v.ForwardPos = fp;
  v.ReversePos = rp;
  // Looked at after the mix, so the block in which the envelope ends is still heard before the
  // voice becomes free for NoteOn.
  if (v.Envelope.Finished) {
    v.State = kVoiceFree;
    if (ActiveVoices > 0) --ActiveVoices;
  }
}

void TInstrBasicKPS1::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  if (NoiseSeed.Due(RackId)) {
    Random.Seed(monocard::CardSeed(kIdentity.Unit, RackId));
    // Each voice's index is added to its seed, plus one to set it apart from the card's own
    // generator, so that the voices don't draw the same noise.
    for (TVStringVoice& v : StringVoices) v.Exciter.SeedNoise(monocard::CardSeed(kIdentity.Unit, RackId, 1 + v.Index));
  }
  const int32_t frames = BlockFrames();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  std::memset(out, 0, static_cast<size_t>(2 * frames) * sizeof(double));
  BlockHasSound = false;
  // The filter memory starts each block at zero and is then handed through the voices in turn.
  double memory = 0.0;
  bool rendered = false;
  if (ActiveVoices >= 1) {
    for (int32_t i = 0; i < StringVoicesInUse; ++i) {
      TVStringVoice& v = StringVoices[static_cast<size_t>(i)];
      if (v.State == kVoiceFree) continue;
      // The work buffers are cleared once, before the first voice adds to them. With no voice to
      // render, the clearing further down does it, so RenderBlock is not given the last block's
      // samples.
      if (!rendered) {
        std::memset(WorkLeft, 0, static_cast<size_t>(frames) * sizeof(double));
        std::memset(WorkRight, 0, static_cast<size_t>(frames) * sizeof(double));
        BlockHasSound = rendered = true;
      }
      RenderVoice(v, frames, memory);
    }
  }
  if (!rendered) {
    std::memset(WorkLeft, 0, static_cast<size_t>(frames) * sizeof(double));
    std::memset(WorkRight, 0, static_cast<size_t>(frames) * sizeof(double));
  }
  RenderBlock();
  RenderOutputStage();
  // Runs last, over both channels. The limits are divided by the trim because they are meant for
  // the level after it: 0.6 / 2.5 = 0.24 and 0.97 / 2.5 = 0.388 here.
  monocard::SoftKnee(out, 2 * frames, 0.6 / kOutputTrim, 0.97 / kOutputTrim);
}

}  // namespace InstrBasicKPS1
