/*
 * Hands the rate context and each step on to the three oscillators, and decides at note start
 * whether the arpeggiator's clock runs on, is copied from another voice or returns to zero.
 */
#include "cards/voices/DSPMidiVoice.h"

void TDSPMidiVoice::SetRateContext(TDSPRateContext* given) {
  TDSPEnvVoice::SetRateContext(given);
  for (auto& o : Oscillators) o.SetRateContext(Context);
}

void TDSPMidiVoice::StepOscillators() {
  for (auto& o : Oscillators) o.ProcessSample();
}

void TDSPArpeggiatorVoice::NoteOn(TVoiceNoteStart& note) {
  TDSPMidiVoice::NoteOn(note);
  const uint8_t kind = note.StartCase;
  auto* source = dynamic_cast<TDSPArpeggiatorVoice*>(note.SourceVoice);
  if (note.Legato && note.PreviousState == kVoiceSounding && (!source || source == this)) return;
  // When the source is this very voice, its clock and step already hold the right values, so the
  // copy is skipped.
  if (kind >= 6 && kind <= 8 && source) {
    if (source != this) {
      Time = source->Time;
      NextStepTime = source->NextStepTime;
      Third = source->Third;
      Step = source->Step;
      Releasing = source->Releasing;
    }
    return;
  }
  Time = NextStepTime = 0.0;
  Third = 0.0f;
  Step = 0;
  Releasing = false;
}
