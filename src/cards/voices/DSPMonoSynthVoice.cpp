/*
 * Starts a note in two phases. NoteOn clears or takes over the filter, LFO and envelope state and
 * leaves a mark on each envelope; InitNoteValues then reads the marks, applies the note's time
 * factors and restarts or re-positions the envelopes. The derived voices run the base step first
 * and then treat their own oscillators, strings or FM engine by a legato byte or a key sync.
 * Release and reset go to the envelopes, so the sound ends through their release stages.
 */
#include "cards/voices/DSPMonoSynthVoice.h"

#include <algorithm>
#include <cmath>

#include "base/RealTime.h"
#include "dsp/DSPMathUtils.h"

void SetupMonoEnvelope(TEnvStages& env) {
  env.SetStageMode(1);
  InitOpEnvelope(env);  // the operator envelopes share the voice layout
  env.Recalculate();
}

// ---- TDSPMonoSynthVoice ----------------------------------------------------------

TDSPMonoSynthVoice::TDSPMonoSynthVoice() {
  SetupMonoEnvelope(AmpEnv);
  SetupMonoEnvelope(FilterEnv);
  AmpEnv.SetRateContext(Context);
  FilterEnv.SetRateContext(Context);
  VoiceLfo.SetRateContext(ControlRateContext);
  VoiceFilter.ShareRateContext();
  VoiceFilter.SetRateContext(Context);
}

TDSPMonoSynthVoice::~TDSPMonoSynthVoice() = default;

void TDSPMonoSynthVoice::SetRateContext(TDSPRateContext* given) {
  // The base call comes first because it settles Context and ControlRateContext, which the lines
  // below pass on. The derived voices keep the same order for their own objects.
  TVoiceBase::SetRateContext(given);
  AmpEnv.SetRateContext(Context);
  FilterEnv.SetRateContext(Context);
  VoiceFilter.SetRateContext(Context);
  VoiceLfo.SetRateContext(ControlRateContext);
}

double TDSPMonoSynthVoice::EnvFactor() const {
  // The cast is unchecked: CardParams must be null or point to a TMonoVoiceCardData.
  const auto* data = static_cast<const TMonoVoiceCardData*>(CardParams);
  return data ? data->EnvFactor : 1.0;
}

// Divides the age by the block size and rounds: an age of 1000 with blocks of 64 gives 15.625, so
// 16. Without a usable block size the position is 0, the start of the course.
int32_t TDSPMonoSynthVoice::AgeInBlocks(int32_t age) const {
  const int32_t block = Context->BlockSize;
  if (block <= 0) return 0;
  return dsp::RoundToInt(age * (1.0 / block));
}

void TDSPMonoSynthVoice::StartEnvelope(TEnvStages& env, TEnvStages* source, TEnvMark& mark, uint8_t mode,
                                       const TVoiceNoteStart& note, int32_t sourceAge) {
  // Clearing the mark first means that a mode other than 0, 1 or 2 leaves it empty, and
  // ScaleEnvelope then does not touch the envelope.
  mark = TEnvMark{};
  switch (mode) {
    case 0:
      mark.Restart = true;
      break;
    case 1:
      mark.Continue = true;
      mark.Position = AgeInBlocks(sourceAge);
      // The source can be env itself, since SourceOf falls back to the starting voice when the
      // record names no suitable one.
      env.CopyStateFrom(source, mark.Position, note);
      break;
    case 2:
      // A restart that glides from the source's levels.
      mark.Restart = true;
      env.CopyLevelsFrom(source, 0, note);
      break;
    default:
      break;  // the envelope runs on
  }
}

void TDSPMonoSynthVoice::ScaleEnvelope(TEnvStages& env, double scale, TEnvMark& mark) {
  // An unmarked envelope keeps the time scales of the note it is still playing.
  if (!mark.Restart && !mark.Continue) return;
  const double k = EnvFactor();
  const double s = TimeScaling();
  // The attack follows the card factor k but not the note's scaling s, hold and decay follow s but
  // not k, and the release follows both. With scale 2, k 1.5 and s 0.5, stage 1 gets 3, stages 2
  // and 3 get 1 and stage 5 gets 1.5.
  auto factors = [&] {
    env.Stage(1).SetTimeScale(static_cast<float>(scale * k));
    env.Stage(2).SetTimeScale(static_cast<float>(scale * s));
    env.Stage(3).SetTimeScale(static_cast<float>(scale * s));
    env.Stage(5).SetTimeScale(static_cast<float>(s * k * scale));
    env.Recalculate();
  };
  if (mark.Continue && env.State == TEnvStages::esRunning) {
    // Continuing: the course in force is re-timed at the same position.
    factors();
    // The position is set after the stages are recalculated, so that it is looked up in the new
    // times and not in the old ones.
    env.SetPosition(mark.Position);
  } else {
    // A restart, or a course to continue that had ended: start afresh (with
    // the glide from the source's levels when one was taken).
    env.Idle();
    env.Trigger();
    factors();
    // Triggered again now that the stages carry this note's factors, so the start is not left on
    // the times of the note before.
    env.Trigger();
  }
  env.ApplyPendingStart();
  // A mark is used once: a further InitNoteValues without a NoteOn between leaves the running
  // envelopes alone.
  mark = TEnvMark{};
}

void TDSPMonoSynthVoice::NoteOn(TVoiceNoteStart& note) {
  ZARVO_REALTIME_SCOPE();
  TVoiceBase::NoteOn(note);
  if (note.PreviousState == kVoiceFree) RunValues.fill(0.0);
  // A non-zero byte keeps the filter's history, so a legato note carries on without a break in the
  // filter's state.
  if (note.Retrigger[kMonoKeepFilterByte] == 0) VoiceFilter.ClearBuffers();
  // Modes other than 0 and 1 leave the LFO running with its present phase and frequency.
  const uint8_t lfoMode = note.Retrigger[kMonoLfoLegatoByte];
  if (lfoMode == 0)
    SyncOscillators();
  else if (lfoMode == 1)
    CopyFromSourceVoice(note);
  const uint8_t mode = note.Retrigger[kMonoEnvLegatoByte];
  // Never null, as SourceOf returns this voice when the cast of the record's source fails; the
  // source's members can therefore be read without a test.
  TDSPMonoSynthVoice* source = SourceOf<TDSPMonoSynthVoice>(note);
  if (mode == 0) FreshStart = true;
  StartEnvelope(AmpEnv, &source->AmpEnv, AmpMark, mode, note, source->Age);
  StartEnvelope(FilterEnv, &source->FilterEnv, FilterMark, mode, note, source->Age);
}

void TDSPMonoSynthVoice::SyncOscillators() {
  // With key sync off the LFO runs on freely, even when the note asks for a phase sync.
  if (LfoKeySync) VoiceLfo.ResetPhase();
}

void TDSPMonoSynthVoice::CopyFromSourceVoice(const TVoiceNoteStart& note) {
  auto* source = dynamic_cast<TDSPMonoSynthVoice*>(note.SourceVoice);
  // Without another mono voice to copy from, the LFO stays as it is.
  if (!source || source == this) return;
  VoiceLfo.SetFrequency(source->VoiceLfo.GetFrequency());
  VoiceLfo.CopyPhaseFrom(&source->VoiceLfo);
}

void TDSPMonoSynthVoice::NoteOff() {
  TVoiceBase::NoteOff();
  AmpEnv.Release();
  FilterEnv.Release();
}

void TDSPMonoSynthVoice::ResetVoice() {
  TVoiceBase::ResetVoice();
  AmpEnv.Release();
  FilterEnv.Release();
}

void TDSPMonoSynthVoice::FadeOut() {
  TVoiceBase::FadeOut();
  // State is read after the base call, so the envelope is faded only if the voice is still in use
  // by then. The filter envelope is left to run.
  if (State != kVoiceFree) AmpEnv.FadeOut();
}

void TDSPMonoSynthVoice::RestartOscillators() { VoiceLfo.ResetPhase(); }

void TDSPMonoSynthVoice::InitNoteValues() {
  // Must come before the scaling, which reads the note's ModFactor through TimeScaling.
  TVoiceBase::InitNoteValues();
  FreshStart = false;
  ScaleEnvelope(AmpEnv, AmpEnvScale, AmpMark);
  ScaleEnvelope(FilterEnv, FilterEnvScale, FilterMark);
}

// ---- oscillator voices ------------------------------------------------------------

TDSPMonoSynthVoice1Osc::TDSPMonoSynthVoice1Osc() { Osc2.SetRateContext(Context); }

void TDSPMonoSynthVoice1Osc::SetRateContext(TDSPRateContext* given) {
  TDSPMonoSynthVoice::SetRateContext(given);
  Osc2.SetRateContext(Context);
}

void TDSPMonoSynthVoice1Osc::NoteOn(TVoiceNoteStart& note) {
  TDSPMonoSynthVoice::NoteOn(note);
  Osc2.KeySync(note);
}

TDSPMonoSynthVoice2Osc::TDSPMonoSynthVoice2Osc() { Osc3.SetRateContext(Context); }

void TDSPMonoSynthVoice2Osc::SetRateContext(TDSPRateContext* given) {
  TDSPMonoSynthVoice1Osc::SetRateContext(given);
  Osc3.SetRateContext(Context);
}

void TDSPMonoSynthVoice2Osc::NoteOn(TVoiceNoteStart& note) {
  // The base call has already started the envelopes and synced Osc2 when Osc3 follows.
  TDSPMonoSynthVoice1Osc::NoteOn(note);
  Osc3.KeySync(note);
}

TDSPMonoSynthVoiceXOsc::TDSPMonoSynthVoiceXOsc() { SetOscillatorCount(1); }

void TDSPMonoSynthVoiceXOsc::SetOscillatorCount(int32_t n) {
  // All slots are emptied first, so the old oscillators and their settings are lost even if the
  // count stays the same. Slots from OscCount upwards stay null, which is why the other loops stop
  // at OscCount. A request for 0 gives 1 oscillator, and one for 40 gives 33.
  for (auto& osc : Oscillators) osc.reset();
  OscCount = std::clamp(n, 1, kMaxOscillators);
  for (int32_t i = 0; i < OscCount; ++i) {
    Oscillators[static_cast<size_t>(i)] = std::make_unique<TDSPOscillator>();
    Oscillators[static_cast<size_t>(i)]->SetRateContext(Context);
  }
}

void TDSPMonoSynthVoiceXOsc::SetRateContext(TDSPRateContext* given) {
  TDSPMonoSynthVoice::SetRateContext(given);
  for (int32_t i = 0; i < OscCount; ++i) Oscillators[static_cast<size_t>(i)]->SetRateContext(Context);
}

void TDSPMonoSynthVoiceXOsc::NoteOn(TVoiceNoteStart& note) {
  TDSPMonoSynthVoice::NoteOn(note);
  for (int32_t i = 0; i < OscCount; ++i) Oscillators[static_cast<size_t>(i)]->KeySync(note);
}

// ---- plucked voices ---------------------------------------------------------------

TDSPMonoPluckVoice::TDSPMonoPluckVoice() { PluckString.SetRateContext(Context); }

void TDSPMonoPluckVoice::SetRateContext(TDSPRateContext* given) {
  TDSPMonoSynthVoice::SetRateContext(given);
  PluckString.SetRateContext(Context);
}

// Mode 0 excites the string anew; modes 1 and 2 take the source's vibration. With no source, or in
// another mode, the string rings on untouched.
void TDSPMonoPluckVoice::StartString(TDSPPluckedString& string, const TDSPPluckedString* source, uint8_t mode) {
  if (mode == 0)
    string.Pluck();
  else if ((mode == 1 || mode == 2) && source)
    string.CopyStateFrom(source);
}

// A noise burst's fundamental swells and fades as the loop's averaging turns
// it against the two taps; placed, it is at its full a quarter second in, when
// the burst's upper harmonics have died down (left to chance, a note could
// start near a fade and sound an octave up).
constexpr double kPluckFundamentalAtFull = 0.25;

void TDSPMonoPluckVoice::NoteOn(TVoiceNoteStart& note) {
  TDSPMonoSynthVoice::NoteOn(note);
  // Unlike SourceOf, this cast has no fallback to the present voice: null tells StartString that
  // there is nothing to copy.
  auto* source = dynamic_cast<TDSPMonoPluckVoice*>(note.SourceVoice);
  StartString(PluckString, source ? &source->PluckString : nullptr, note.Retrigger[kMonoPluckLegatoByte]);
  if (note.Retrigger[kMonoPluckLegatoByte] == 0 && !TwoStrings) PluckString.PlaceFundamental(kPluckFundamentalAtFull);
}

TDSPMonoPluckVoice2::TDSPMonoPluckVoice2() {
  TwoStrings = true;
  PluckString2.SetRateContext(Context);
}

void TDSPMonoPluckVoice2::SetRateContext(TDSPRateContext* given) {
  TDSPMonoPluckVoice::SetRateContext(given);
  PluckString2.SetRateContext(Context);
}

void TDSPMonoPluckVoice2::NoteOn(TVoiceNoteStart& note) {
  TDSPMonoPluckVoice::NoteOn(note);
  auto* source = dynamic_cast<TDSPMonoPluckVoice2*>(note.SourceVoice);
  StartString(PluckString2, source ? &source->PluckString2 : nullptr, note.Retrigger[kMonoPluckLegatoByte]);
  // A string that was taken over or rings on keeps its phase; only newly plucked ones are placed
  // below.
  if (note.Retrigger[kMonoPluckLegatoByte] != 0) return;
  // Two noise bursts at one pitch summed their fundamentals at a random phase,
  // and about one note in seven nearly lost it (it sounded an octave up): both
  // come to their full together.
  PluckString.PlaceFundamental(kPluckFundamentalAtFull);
  PluckString2.PlaceFundamental(kPluckFundamentalAtFull);
}

// ---- FM voices --------------------------------------------------------------------

template <class Engine, int Ops, int LegatoByte>
TDSPMonoVoiceFM<Engine, Ops, LegatoByte>::TDSPMonoVoiceFM() {
  FMEngine.SetRateContext(Context);
  // Only the three-operator voice starts its scales at 1; the card sets the others.
  if constexpr (Ops == 3) OpEnvScale.fill(1.0);
}

template <class Engine, int Ops, int LegatoByte>
void TDSPMonoVoiceFM<Engine, Ops, LegatoByte>::SetRateContext(TDSPRateContext* given) {
  TDSPMonoSynthVoice::SetRateContext(given);
  FMEngine.SetRateContext(Context);
}

template <class Engine, int Ops, int LegatoByte>
void TDSPMonoVoiceFM<Engine, Ops, LegatoByte>::NoteOn(TVoiceNoteStart& note) {
  TDSPMonoSynthVoice::NoteOn(note);
  auto* source = SourceOf<TDSPMonoVoiceFM>(note);
  const uint8_t mode = note.Retrigger[kMonoEnvLegatoByte];
  // The engine must hold three operator envelopes whatever Ops is, as all three are started here;
  // release, reset and scaling reach just the first Ops of them.
  for (size_t k = 0; k < 3; ++k)
    StartEnvelope(FMEngine.OpEnv[k], &source->FMEngine.OpEnv[k], OpMarks[k], mode, note, source->Age);
  // In the one- and two-operator voices a non-zero mode lets the engine run on. The three-operator
  // voice copies the engine state, but only from another voice of its own type: if the cast fails,
  // source is this voice and the copy is skipped.
  const uint8_t fmMode = note.Retrigger[LegatoByte];
  if (fmMode == 0) {
    FMEngine.Reset();
  } else if constexpr (Ops == 3) {
    if ((fmMode == 1 || fmMode == 2) && note.SourceVoice && source != this) FMEngine.CopyStateFrom(&source->FMEngine);
  }
}

template <class Engine, int Ops, int LegatoByte>
void TDSPMonoVoiceFM<Engine, Ops, LegatoByte>::NoteOff() {
  TDSPMonoSynthVoice::NoteOff();
  for (size_t k = 0; k < Ops; ++k) FMEngine.OpEnv[k].Release();
}

template <class Engine, int Ops, int LegatoByte>
void TDSPMonoVoiceFM<Engine, Ops, LegatoByte>::ResetVoice() {
  TDSPMonoSynthVoice::ResetVoice();
  for (size_t k = 0; k < Ops; ++k) FMEngine.OpEnv[k].Release();
}

template <class Engine, int Ops, int LegatoByte>
void TDSPMonoVoiceFM<Engine, Ops, LegatoByte>::InitNoteValues() {
  TDSPMonoSynthVoice::InitNoteValues();
  // With one or two operators OpEnvScale begins at 0, which would bring the scaled stage times to
  // 0, so the card has to fill it before this runs.
  for (size_t k = 0; k < Ops; ++k) ScaleEnvelope(FMEngine.OpEnv[k], OpEnvScale[k], OpMarks[k]);
}

// The template's bodies are in this source file, so these instantiations supply the code for the
// header's extern declarations. A new engine needs a line in both places.
template class TDSPMonoVoiceFM<TDSPFMX1, 1, kMonoFM1LegatoByte>;
template class TDSPMonoVoiceFM<TDSPFMX2, 2, kMonoFM2LegatoByte>;
template class TDSPMonoVoiceFM<TDSPFMX, 3, kMonoFM3LegatoByte>;
