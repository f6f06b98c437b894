/*
 * Plays one FM voice made of four sines in a chain, the first bending the phase of the second and
 * so on, then shaped, low-passed and scaled by an envelope. NoteOn and NoteOff change the shared
 * Record and leave the sound to ProcessAudio. That method calls ControlUpdate before a new note's
 * first frame and again after each SamplesPerMs frames, to refresh pitch, cutoff, gain and
 * modulation depths. ControlCounter links them: -1 means a note is waiting for its first update.
 */
#include "cards/instruments/MonoFMSynth1Osc.h"

#include <cmath>
#include <cstring>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"

namespace MonoFMSynth1Osc {

using namespace monocard;

TMonoFMSynth1Osc::TMonoFMSynth1Osc()
    : TIdentifiedCard(TUnitCardSetup{.PageCaption = "MonoFM", .PageHeight = 260, .OnePoolVoice = false}) {
  LegatoOn = true;
  OutputTrim = 0.28;  // a note at full velocity reached full scale
  Record.Envelope.ShareRateContext();
  Record.Envelope.SetUseBuffers(true);
  Record.Envelope.SetRateContext(Context);
  // Leaves Pitch at -1000, which tells NoteOn that there is no earlier note to glide from.
  KillAllVoices();
}

void TMonoFMSynth1Osc::SetRateContext(TDSPRateContext* given) {
  TSynthLayerCard::SetRateContext(given);
  Record.Envelope.SetRateContext(Context);
}

void TMonoFMSynth1Osc::DeclareParams() {
  TSynthLayerCard::DeclareParams();
  // A modulation index: a fader position stored -1000..1000, valued -1502..1502.
  constexpr auto modIndexRow = [](int32_t i, const char* name, const char* description) -> TParamRow {
    return {.Index = i, .Name = name, .Description = description, .Kind = TParamKind::FaderGain,
            .Unit = TParamUnit::Fader, .Min = -1000, .Max = 1000, .Default = 0, .OwnValueRange = true,
            .ValueMin = -1502.0f, .ValueMax = 1502.0f, .Legacy = kLegacyGainHundredths};
  };
  static constexpr TParamRow kRows[] = {
      Knob(TimecentsRow(kGlide, "Glide", -3986, 5024, "Glide time in milliseconds"), {"Glide", 36, 122}),
      Knob(GainRow(kGain, "Master gain , useful for faint instruments that need lots of volume"), {"Gain", 36, 8}),
      Knob(TuneRow(kTune, "Master tune, saves lots of manual transposing"), {"Tune", 36, 46}),
      Knob(FineRow(kFine, kFinetuneInCents), {"Fine", 36, 84}),
      Knob(BendRangeRow(kBendRange), {"Bend*", 36, 160}),
      Knob(TimecentsRow(kAttack, "Attack", -11959, 8096, "Envelope attack time"), {"A", 36, 214}),
      Knob(TimecentsRow(kDecay, "Decay", -2359, 10144, "Envelope decay time"), {"D", 36, 252}),
      Knob(SustainRow(kSustain, 110), {"S", 36, 290}),
      Knob(TimecentsRow(kRelease, "Release", -1159, 12192, "Envelope release time"), {"R", 36, 328}),
      Knob(CutoffRow(kCutoff, TParamKind::CutoffKhz, 50, 22050, 2048), {"FltC", 102, 8}),
      Knob(QRow(kQ, TParamKind::Normalised, 100), {"FltQ", 102, 46}),
      Knob(EnvAmtRow(kEnvAmt, TParamKind::Thousandths), {"FltEnv", 102, 84}),
      Knob(DistortionRow(kDistortion, TParamKind::Normalised), {"Dist", 102, 122}),
      Knob(ModAmtRow(kModAmt, TParamKind::Bipolar), {"Mod+", 102, 176}),
      Knob(ModSpdRow(kModSpd, TParamKind::Normalised), {"Mod*", 102, 218}),
      Knob(ModRstRow(kModRst), {"ModRst", 102, 260}),
      Knob({.Index = kModModAmt, .Name = "ModModAmt", .Description = "Cutoff ModModulation Amount",
            .Kind = TParamKind::Bipolar, .Unit = TParamUnit::Steps, .Min = -1000, .Max = 1000, .Default = 0},
           {"Mod++", 102, 302}),
      Knob({.Index = kModModSpd, .Name = "ModModSpd", .Description = "Cutoff ModModulation Speed",
            .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 0, .Max = 212, .Default = 123},
           {"Mod+*", 102, 344}),
      Knob({.Index = kModModRst, .Name = "ModModRst", .Description = "Reset cutoff ModModulator on new note event",
            .Kind = TParamKind::OnOff, .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 0},
           {"Mod+Rst", 102, 386}),
      Knob(modIndexRow(kMod1Amt, "Mod1Amt", "Modulation Amount"), {"Mod1+", 168, 8}),
      Knob(modIndexRow(kMod2Amt, "Mod2Amt", "Modulation Amount"), {"Mod2+", 168, 52}),
      Knob(modIndexRow(kMod3Amt, "Mod3Amt", "Modulation Amount"), {"Mod3+", 168, 96}),
      Knob(modIndexRow(kMod1ModAmt, "Mod1ModAmt", "Modulation Modulation Amount"), {"Mod1++", 168, 140}),
      Knob(modIndexRow(kMod2ModAmt, "Mod2ModAmt", "Modulation Modulation Amount"), {"Mod2++", 168, 184}),
      Knob(modIndexRow(kMod3ModAmt, "Mod3ModAmt", "Modulation Modulation Amount"), {"Mod3++", 168, 228}),
      Knob(Env1DBRow(kEnv1DB), {"DB", 36, 366}),
  };
  DeclareParamRows(*this, kRows);
}

void TMonoFMSynth1Osc::CtrlChanged(int32_t index) {
  TSynthLayerCard::CtrlChanged(index);
  if (index < kGain || index >= kParamCount || ApplyUnitParam(kUnitParams, index)) return;
  const int32_t v = GetParamInt(index);
  const double f = GetParamValue(index);
  switch (index) {
    case kGain: MasterGain = FaderToGain(f * 0.001); break;
    // Radians per control update: a speed of 125 gives 0.0006875, about 9139 updates for one
    // cycle, and 12 steps more double it.
    case kModModSpd: ModLfoIncrement = ModulatorIncrement(v); break;
    case kModModRst: ModLfoResetOnNote = v == 1; break;
    case kMod1Amt: ModAmount1 = FaderToGain(f * 0.001); break;
    case kMod2Amt: ModAmount2 = FaderToGain(f * 0.001); break;
    case kMod3Amt: ModAmount3 = FaderToGain(f * 0.001); break;
    case kMod1ModAmt: ModModAmount1 = FaderToGain(f * 0.001); break;
    case kMod2ModAmt: ModModAmount2 = FaderToGain(f * 0.001); break;
    case kMod3ModAmt: ModModAmount3 = FaderToGain(f * 0.001); break;
    case kModModAmt: ModLfoDepth = v * 0.001; break;
    case kEnv1DB: SelectWave1(static_cast<int16_t>(v)); break;
    default: break;
  }
}

// With legato on and a note still held, the envelope and the phase run on, so the tone moves to
// the new pitch without a new attack. Velocity is taken over either way.
void TMonoFMSynth1Osc::NoteOn(const TSynthCardEventData& e) {
  FMVoiceRecord& r = Record;
  const bool legato = LegatoOn && r.State == kVoiceSounding;
  r.Velocity = e.Data2 * kOver127;
  if (!legato) {
    r.Envelope.Finished = false;
    r.Envelope.Trigger(r.Velocity);
    r.Phase = 0.001;
  }
  r.State = kVoiceSounding;
  // ControlUpdate leaves the last note's number in Pitch, so the glide starts from that note even
  // when the glide towards it was still under way.
  r.GlideStart = r.Pitch;
  r.Note = e.Data1;
  if (r.GlideStart == -1000) {
    r.GlideStart = r.Note;
    r.Pitch = r.Note;
  }
  if (ModResetOnNote) ModPhase = 0.001;
  if (ModLfoResetOnNote) ModLfoPhase = 0.001;
  // Makes ProcessAudio run ControlUpdate before the next frame, and keeps that update from adding
  // to Age.
  ControlCounter = -1;
  r.Age = 0;
}

// Answers to the key of the current note. Press 60, then 64: letting go of 60 does nothing, and
// letting go of 64 releases without going back to 60.
void TMonoFMSynth1Osc::NoteOff(const TSynthCardEventData& e) {
  FMVoiceRecord& r = Record;
  if (r.State != kVoiceSounding || r.Note != e.Data1) return;
  r.Envelope.Release();
  r.State = kVoiceReleasing;
}

void TMonoFMSynth1Osc::KillAllVoices() {
  FMVoiceRecord& r = Record;
  r.State = kVoiceFree;
  r.Age = 0;
  r.Envelope.Release();
  r.Note = 48;
  r.GlideStart = 48.0;
  r.Pitch = -1000.0;
}

void TMonoFMSynth1Osc::ControlUpdate() {
  FMVoiceRecord& r = Record;
  if (ControlCounter != -1) r.Age += Context->SamplesPerMs;
  const double l1 = StepModulator();
  const double l2 = std::sin(ModLfoPhase) * ModLfoDepth;
  ModLfoPhase = WrapHundreds(ModLfoPhase + ModLfoIncrement);
  BlockHasSound = true;
  // Must run before the cutoff and the depths below, which read the envelope it has just computed.
  r.Envelope.ProcessBlock();
  // The glide is a straight line in semitones, with Age counted in samples: from 48 to 60 with a
  // GlideStep of 1/480, an Age of 240 gives 54.
  double p = r.Age < GlideSamples ? r.Age * GlideStep * (r.Note - r.GlideStart) + r.GlideStart : r.Note;
  p += TuningTotal + BendSemitones;
  // Stores the note without glide, tuning or bend, since NoteOn takes it as the next glide's start
  // and tuning and bend are added anew at each update.
  r.Pitch = r.Note;
  Filter.SetLowPass(EnvelopeCutoff(r.Envelope, l1), Damping, *Context);
  r.PhaseIncrement = PitchIncrement(p, *Context);
  r.Gain = r.Velocity * MasterGain;
  const double e0 = r.Envelope.OutputBuffer[0];
  const double l2e = l2 * e0;
  // With e0 0.5, l2 0.2, ModAmount1 1 and ModModAmount1 0.5 the depth is 0.5 + 0.05 = 0.55. The
  // depths follow the envelope, so the tone gets plainer as a note dies away.
  r.ModIndex1 = e0 * ModAmount1 + l2e * ModModAmount1;
  r.ModIndex2 = e0 * ModAmount2 + l2e * ModModAmount2;
  r.ModIndex3 = e0 * ModAmount3 + l2e * ModModAmount3;
  ControlCounter = 0;
}

void TMonoFMSynth1Osc::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  BlockHasSound = false;
  TailsOver = true;
  const int32_t n = BlockFrames();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  // Cleared before the test for a free voice, so a silent card hands on zeros and not an earlier
  // block. Each frame has two samples.
  std::memset(out, 0, static_cast<size_t>(2 * n) * sizeof(double));
  FMVoiceRecord& r = Record;
  if (r.State == kVoiceFree) return;
  if (ControlCounter == -1) ControlUpdate();
  BlockHasSound = true;
  const int32_t spm = Context->SamplesPerMs;
  const TCurveRoutine curve = CurveRoutines[0];
  // The curve reads the envelope's contour and the velocity (its gate level)
  // scales after it: through the dB curve a moderate touch sank some 34 dB
  // under a full one. At full velocity the gate is 1 and nothing changes.
  const double gate = r.Envelope.GateLevel;
  // A gate of 0 can't be divided by, and from 1 up there is nothing to undo, so both cases use 1.
  // With a gate of 0.5 and an envelope sample of 0.4 the curve sees 0.8, and its result is halved
  // afterwards.
  const bool underGate = gate > 0.0 && gate < 1.0;
  const double g = underGate ? gate : 1.0, gInv = underGate ? 1.0 / gate : 1.0;
  double p = r.Phase;
  for (int32_t i = 0; i < n; ++i) {
    if (ControlCounter >= spm) {
      // Phase counts cycles, so taking off whole hundreds leaves the sines unchanged: 103.25
      // becomes 3.25.
      r.Phase = WrapHundreds(p);
      ControlUpdate();
      p = r.Phase;
    }
    ++ControlCounter;
    const double s1 = std::sin(kTwoPi * p);
    const double s2 = std::sin(kTwoPi * (p + r.ModIndex1 * s1));
    const double s3 = std::sin(kTwoPi * (p + r.ModIndex2 * s2));
    double v = std::sin(kTwoPi * (p + r.ModIndex3 * s3));
    p += r.PhaseIncrement;
    if (std::fabs(v) > ShapeThreshold) v = 2.0 * SignSmallInt(v);
    const double y = Filter.Step(v);
    double e = r.Envelope.OutputBuffer[i] * gInv;
    curve(e);
    const double o = r.Gain * y * (e * g);
    out[2 * i] = o;
    out[2 * i + 1] = o;
  }
  r.Phase = WrapHundreds(p);
  if (r.Envelope.Finished) {
    r.State = kVoiceFree;
    ControlCounter = -1;
  }
  // The ceiling is 15.8 up to a MasterGain of 1 and grows with it above that: a gain of 2 allows
  // 31.6.
  monocard::LimitPeaks(out, 2 * n, monocard::OutputCeiling(MasterGain));
}

}  // namespace MonoFMSynth1Osc
