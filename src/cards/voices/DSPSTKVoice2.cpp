/*
 * Runs two instrument models in one voice: NoteOn strikes them at a provisional 440 Hz, and
 * InitNoteValues then tunes each through its own tuner. The static variant strikes them in
 * InitNoteValues instead, at a pitch that may follow the key only in part.
 */
#include "cards/voices/DSPSTKVoice2.h"

#include <cmath>

#include "base/NumberHelpers.h"

double ClampModelFrequency(double hz, double rate) {
  // Written as a negation so that NaN also ends up at 1 Hz. At a rate of 44100 the upper limit is
  // 19845 Hz.
  if (!(hz >= 1.0)) return 1.0;
  const double top = rate > 0.0 ? 0.45 * rate : 20000.0;
  return hz > top ? top : hz;
}

TDSPSTK_Voice2::TDSPSTK_Voice2() = default;
TDSPSTK_Voice2::~TDSPSTK_Voice2() = default;

double TDSPSTK_Voice2::Rate() const { return Context ? Context->SampleRate : 44100.0; }

void TDSPSTK_Voice2::NoteOn(TVoiceNoteStart& note) {
  xsp::TXSPVoice<2>::NoteOn(note);
  if (!StrikeOnNote) return;
  // Legato on a sounding voice keeps the models going; the free-only mode
  // strikes only a voice that was free.
  const bool strike = StrikeMode ? note.PreviousState == kVoiceFree : note.StartCase != 3;
  if (!strike) return;
  for (auto& m : Models)
    if (m) m->NoteOn(440.0, StrikeOffset + Velocity);
}

void TDSPSTK_Voice2::InitNoteValues() {
  xsp::TXSPVoice<2>::InitNoteValues();
  for (int32_t i = 0; i < 2; ++i) {
    TDSPDiatonicTune1& t = Tune(i);
    t.Input = Note;
    t.ProcessSample();
    // A note start may have moved the model (a strike restarts it at 440 Hz).
    ModelHz[static_cast<size_t>(i)] = 0.0;
    TuneModel(i, ClampModelFrequency(NoteToFreq(t.Output), Rate()));
  }
}

void TDSPSTK_Voice2::UpdateVelocityScaling() {
  xsp::TXSPVoice<2>::UpdateVelocityScaling();
  const TVoiceParamBlock& p = *VoiceParams;
  // Replaces the base's gain with key scaling alone; velocity acts through the strength of the
  // strike.
  VelocityGain = static_cast<float>(KeyScaleFactor(12.0f * p.KeyScaling, NoteValues.KeyOffset));
  TargetAmplitude = p.Level * VelocityGain;
}

void TDSPSTK_Voice2::ResetVoice() {
  xsp::TXSPVoice<2>::ResetVoice();
  for (auto& m : Models)
    if (m) m->NoteOff(0.5 * Velocity);
}

void TDSPSTK_Voice2::SetModel(int32_t n, std::unique_ptr<TDSPSTK_Instrmnt> m) {
  // A model follows the voice's rate record.
  if (m) {
    m->ShareRateContext();
    m->SetRateContext(Context);
  }
  // The voice takes ownership and the slot's former model is destroyed; a null pointer empties the
  // slot, which the loops over the models allow for.
  Models[static_cast<size_t>(n)] = std::move(m);
}

void TDSPSTK_Voice2::SetRateContext(TDSPRateContext* given) {
  xsp::TXSPVoice<2>::SetRateContext(given);
  for (auto& m : Models)
    if (m) m->SetRateContext(Context);
}

void TDSPSTK_Voice2Static::InitNoteValues() {
  TDSPSTK_Voice2::InitNoteValues();
  for (int32_t i = 0; i < 2; ++i) {
    TDSPDiatonicTune1& t = Tune(i);
    t.Input = Note + PitchOffset;
    t.ProcessSample();
    const size_t s = static_cast<size_t>(i);
    // Key tracking scales the distance from note 60: with centre 60 and tracking 0.5, note 72
    // sounds as 66. With tracking 0 each key gives the centre note.
    const double note = CentreNote[s] + (t.Output - 60.0) * KeyTracking[s];
    const double hz = ClampModelFrequency(NoteToFreq(note), Rate());
    ModelHz[s] = hz;
    // Each call strikes the model again, so this must run once per note.
    if (TDSPSTK_Instrmnt* m = Model(i)) m->NoteOn(hz, Velocity);
  }
}
