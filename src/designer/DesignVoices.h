#pragma once
// A design's own voice allocator: ten voice records of note state. Notes and
// the block advance run on the audio thread and allocate nothing; counts are
// set on the GUI thread while the master holds processing.

#include <cstdint>

#include "engine/DSPBase.h"

struct TSynthCardEventData;

class TSPVoice : public TDSPBaseControl {
 public:
  void SetNote(int16_t note);
  // A voice-reduction module found the voice silent.
  void ReductionTick();
  void SetRateContext(TDSPRateContext* given) override;

  int32_t Spare = 48;
  int32_t Finished = 1;
  int32_t NoteChanged = 0;
  int16_t Note = 48;
  double Velocity = 0.0;
  int32_t Age = 0;  // samples since the last note-on or note-off; stops at its maximum
  uint8_t Channel = 0;
  uint8_t State = 128;  // 144 on, 128 off
  int16_t SamplesPerMs = 0;
  int16_t ReductionCount = 0;
  int16_t ReductionLimit = 0;
  double NoteOnVelocity = 0.0;
};

class TSPVoices : public TDSPBaseControl {
 public:
  static constexpr int kVoices = 10;
  TSPVoices();

  // Both clamp to 1..10 (a design header may hold any int32).
  void SetMaxVoices(int32_t n);
  void SetVoiceCount(int32_t n);
  int32_t MaxVoices() const { return MaxVoices_; }
  int32_t VoiceCount() const { return VoiceCount_; }

  // Audio thread. note 0..127, velocity read as a signed 16-bit value.
  int NoteOn(int16_t note, int16_t velocity, uint8_t channel);
  int NoteOff(int16_t note, int16_t velocity);
  void AdvanceVoices(int32_t samples);
  void AllNotesOff(bool finish);
  void SetRateContext(TDSPRateContext* given) override;

  TSPVoice& Voice(int i) { return Voices_[i]; }
  const TSPVoice& Voice(int i) const { return Voices_[i]; }

 private:
  int32_t MaxVoices_ = 1;
  int32_t VoiceCount_ = 1;
  TSPVoice Voices_[kVoices];
};
