#pragma once
// TDSPStepSequencerVoice: a voice of the MIDI step sequencers (the
// arpeggiator's voice pool). It sounds nothing itself: it owns a
// TDSPMIDIStepSequencer that the card advances once per block and reads,
// and its first envelope (Env1) is the arpeggiator's small envelope, whose
// end (EnvelopeEnded) frees the voice. The card keeps its strum queue and
// pending note-offs in fixed rings reserved with the voice.
//
// Threads: NoteOn/NoteOff/ResetVoice and the rings run on the rendering
// thread or under the audio lock, without allocating.

#include <array>
#include <cstdint>

#include "cards/voices/DSPSynthVoice.h"
#include "song/RackLinks.h"
#include "synthesis/DSPMIDIStepSequencer.h"

// One queued event: a strum note waiting for its delay, or a pending note-off.
struct TDelayEvent {
  float Time = 0.0f;    // tick position when queued
  float Delay = 0.0f;   // ticks
  TSynthCardEventData Event;
  int32_t Value = 0;
  int32_t RecordIndex = -1;  // step record, -1 none
};

// A fixed ring in queue order; Push fails (false) when full.
template <size_t N>
class TDelayEventRing {
 public:
  bool Push(const TDelayEvent& e) {
    if (Count == N) return false;
    Items[(Head + Count) % N] = e;
    ++Count;
    return true;
  }
  size_t Size() const { return Count; }
  bool Empty() const { return Count == 0; }
  bool Full() const { return Count == N; }
  static constexpr size_t Capacity() { return N; }
  // i counts from the oldest.
  TDelayEvent& operator[](size_t i) { return Items[(Head + i) % N]; }
  const TDelayEvent& operator[](size_t i) const { return Items[(Head + i) % N]; }
  TDelayEvent PopOldest() {
    TDelayEvent e = Items[Head];
    Head = (Head + 1) % N;
    --Count;
    return e;
  }
  void Clear() { Head = Count = 0; }
  // Removes every entry for which take(entry) answers true, in order, handing
  // each to take first; the others keep their order.
  template <class F>
  void TakeIf(F&& take) {
    size_t kept = 0;
    for (size_t i = 0; i < Count; ++i) {
      TDelayEvent e = Items[(Head + i) % N];
      if (!take(e)) Items[(Head + kept++) % N] = e;
    }
    Count = kept;
  }

 private:
  std::array<TDelayEvent, N> Items{};
  size_t Head = 0, Count = 0;
};

struct TMarpStepRecord {
  float Start = 0.0f;
  uint8_t Ended = 0;
  float Length = 0.0f;
};

class TDSPStepSequencerVoice : public TDSPEnvVoice {
 public:
  static constexpr size_t kQueueSize = 128;
  static constexpr size_t kStepRecords = 64;

  TDSPStepSequencerVoice();

  // Start mode (Retrigger[kNoteStartSequencers]): 0 restarts the sequencer
  // when enabled; 1 or 2 copies the source voice's; other values restart it
  // when enabled and set to retrigger.
  void NoteOn(TVoiceNoteStart& note) override;
  void ResetVoice() override;
  void SetRateContext(TDSPRateContext* given) override;
  void SetTempo(float bpm) override { Sequencer.SetTempo(bpm); }
  void SetPlayState(int32_t state) override { Sequencer.SetPlayState(state); }
  void ApplySharedData(void* data) override { Sequencer.SetSharedData(data); }
  // The arpeggiator's envelope has run out after a release.
  bool EnvelopeEnded() const;

  TDSPMIDIStepSequencer Sequencer;
  TDelayEventRing<kQueueSize> StrumQueue;
  TDelayEventRing<kQueueSize> PendingOffs;
  std::array<TMarpStepRecord, kStepRecords> StepRecords{};
  int32_t RecordPosition = 0;
  std::array<TSynthCardEventData, 3> LastSent{};  // controller, RPN, NRPN
  int16_t SoundingKey = 0;
  double GlideSource = 0.0;
};
