/*
 * Gives each note a voice record, marks the record released on note-off and ages it by the samples
 * played. NoteOn picks by State and Age, which NoteOff, AdvanceVoices and AllNotesOff keep
 * current. Reduction ticks raise Finished once they reach the limit, and the next note taking that
 * voice clears it.
 */
#include "designer/DesignVoices.h"

#include <algorithm>
#include <limits>

void TSPVoice::SetNote(int16_t note) {
  if (note != Note) {
    NoteChanged = 0;
    Note = note;
  }
}

void TSPVoice::ReductionTick() {
  ++ReductionCount;
  if (ReductionCount >= ReductionLimit) Finished = 1;
}

void TSPVoice::SetRateContext(TDSPRateContext* given) {
  TDSPBaseControl::SetRateContext(given);
  SamplesPerMs = static_cast<int16_t>(given ? given->SamplesPerMs : Context->SamplesPerMs);
}

TSPVoices::TSPVoices() {
  for (auto& v : Voices_) v.ShareRateContext();
}

void TSPVoices::SetMaxVoices(int32_t n) {
  n = std::clamp(n, 1, kVoices);
  if (n != MaxVoices_) {
    // The maximum goes in first because SetVoiceCount clamps against it.
    MaxVoices_ = n;
    SetVoiceCount(n);
  }
}

void TSPVoices::SetVoiceCount(int32_t n) {
  n = std::clamp(n, 1, MaxVoices_);
  if (n != VoiceCount_) {
    VoiceCount_ = n;
    // All ten voices are released and finished, so none above the new count stays gated.
    AllNotesOff(true);
  }
}

int TSPVoices::NoteOn(int16_t note, int16_t velocity, uint8_t channel) {
  // The oldest free voice, a free voice of age 0 included; else the oldest one.
  int pick = -1;
  // The strict comparison gives ties to the lowest index: free voices aged 0, 500 and 500 yield
  // voice 1.
  int32_t best = -1;
  for (int i = 0; i < VoiceCount_; ++i)
    if (Voices_[i].State == 128 && Voices_[i].Age > best) {
      best = Voices_[i].Age;
      pick = i;
    }
  if (pick < 0) {
    pick = 0;
    best = Voices_[0].Age;
    for (int i = 1; i < VoiceCount_; ++i)
      if (Voices_[i].Age > best) {
        best = Voices_[i].Age;
        pick = i;
      }
  }
  TSPVoice& v = Voices_[pick];
  v.SetNote(note);
  v.Velocity = velocity / 127.0;
  v.NoteOnVelocity = v.Velocity;
  v.Channel = channel;
  v.Age = 0;
  v.State = 144;
  v.Finished = 0;
  v.ReductionCount = 0;
  return 1;
}

int TSPVoices::NoteOff(int16_t note, int16_t velocity) {
  for (int i = 0; i < VoiceCount_; ++i) {
    TSPVoice& v = Voices_[i];
    // Only the first gated voice with this note is released, so two note-ons of note 60 need two
    // note-offs.
    if (v.Note == note && v.State == 144) {
      v.Velocity = velocity / 127.0;
      v.Age = 0;
      v.State = 128;
      break;
    }
  }
  return 1;
}

void TSPVoices::AdvanceVoices(int32_t samples) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  for (int i = 0; i < MaxVoices_; ++i) {
    int32_t& age = Voices_[i].Age;
    // Comparing with kMax - samples avoids the overflow that adding first could cause.
    age = samples > 0 && age > kMax - samples ? kMax : age + std::max(samples, 0);
  }
}

void TSPVoices::AllNotesOff(bool finish) {
  for (auto& v : Voices_) {
    v.Velocity = 0.0;
    v.NoteOnVelocity = 0.0;
    v.State = 128;
    v.Age = 0;
    if (finish) v.Finished = 1;
  }
}

void TSPVoices::SetRateContext(TDSPRateContext* given) {
  TDSPBaseControl::SetRateContext(given);
  for (auto& v : Voices_) v.SetRateContext(given);
}
