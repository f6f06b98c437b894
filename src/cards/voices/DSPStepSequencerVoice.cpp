/*
 * Carries the envelope voice's note start, reset and rate change on to the voice's own sequencer
 * and event rings. The inherited step runs first each time, so Context is up to date before the
 * sequencer receives it.
 */
#include "cards/voices/DSPStepSequencerVoice.h"

TDSPStepSequencerVoice::TDSPStepSequencerVoice() { Sequencer.SetRateContext(Context); }

void TDSPStepSequencerVoice::NoteOn(TVoiceNoteStart& note) {
  TDSPEnvVoice::NoteOn(note);
  const uint8_t mode = note.Retrigger[kNoteStartSequencers];
  if (mode == 1 || mode == 2) {
    auto* source = dynamic_cast<TDSPStepSequencerVoice*>(note.SourceVoice);
    // With no source of this type, or the voice itself as source, the sequencer runs on from where
    // it is.
    if (source && source != this) Sequencer.CopyStateFrom(source->Sequencer);
  } else if (Sequencer.Enabled && (mode == 0 || Sequencer.RetriggerOnNote)) {
    Sequencer.Recalculate();
    Sequencer.Restart();
  }
}

void TDSPStepSequencerVoice::ResetVoice() {
  TDSPEnvVoice::ResetVoice();
  StrumQueue.Clear();
  PendingOffs.Clear();
  RecordPosition = 0;
  StepRecords.fill(TMarpStepRecord{});
}

void TDSPStepSequencerVoice::SetRateContext(TDSPRateContext* given) {
  TDSPEnvVoice::SetRateContext(given);
  Sequencer.SetRateContext(Context);
}

bool TDSPStepSequencerVoice::EnvelopeEnded() const { return Env1.Finished; }
