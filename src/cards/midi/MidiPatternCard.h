#pragma once
// TMidiPatternCard: what the three step-pattern cards (MIDI Arp, MIDI Mod,
// MIDI Riff) share. Each held key starts a TDSPStepSequencerVoice whose
// sequencer the card ticks once per millisecond of the block, at the song's
// tempo; the card turns the notes it starts into MIDI notes on the key's
// channel and keeps each note's off in the voice's fixed ring until it is due.
//
// What the cards assume of the sequencer's outputs after a tick: NoteStarted
// with NoteValue (the offset from the key) for a note starting now; GateEnd
// not -1 when the running note ends now; GlideMark or Cut not -1 when the new
// note replaces notes still sounding (their offs then go right after the new
// note on); LevelOffset added to velocity x 127; StepBend; Mod1..Mod3 with
// ModOff[k] while the step's lane k is "Off" (-1): nothing is sent for it.
//
// Sequencer settings reach every voice's sequencer through ApplySetting,
// the step lanes through ApplyLane. A voice stopped at once, or the card
// going inactive, sends the voice's pending offs first; notes passed straight
// through (sequencer off) remember where their on went, so the off follows it.
//
// Threads: ticks, events and sends on the audio thread under the audio lock,
// allocating nothing; the pool is built on the GUI thread.

#include <cstdint>

#include "cards/midi/MidiRoutingCard.h"
#include "cards/voices/DSPStepSequencerVoice.h"

class TMidiPatternCard : public TSynthcardMidiBase {
 public:
  // Sequencer settings by kind, as the cards map their parameters onto them.
  enum class TSetting {
    Steps, Length, LengthFine, Swing, Glide, Octaves, Unit, Mode, PitchMode, ArpChord, ArpMode, ArpChance, Diatonic,
    DiatonicChance, KeySignature, ArpOffset, DiatonicMode, Overlap, EnvAttack, EnvDecay, EnvSustain, EnvRelease
  };
  // Step lanes of the sequencer: level, pitch, length scale, glide scale, bend, step mods 1-3.
  enum TLane : int32_t { kLevel, kPitch, kLenScale, kGlideScale, kBend, kMod1, kMod2, kMod3, kLaneCount };

  TMidiPatternCard();
  const char* ClassName() const override { return "TMidiPatternCard"; }

  std::unique_ptr<TVoiceBase> CreateVoice(int16_t index) override;
  void FlushVoice(TVoiceBase& voice) override;
  void AllNotesOff(int channel) override;
  void Reset(int channel) override;
  // UpdateVoiceCount, the song clock, then every busy voice once per
  // millisecond: envelope, sequencer tick, TickVoice.
  void ProcessAudio() override;

  // value: the parameter's whole value; real: its value as a real.
  void ApplySetting(TSetting kind, int32_t value, double real);
  // A lane step (0..31) value, with the bend lane's -100..100 scaled to -8192..8191.
  void ApplyLane(int32_t lane, int32_t step, int32_t value);
  // The sequencer switch: every sequencer follows; turning it off resets the card.
  void SetSequencerOn(bool on);

  bool SequencerOn = true;
  double EnvelopeMix = 0.0;
  TMidiNoteRoutes Routes;  // notes passed straight through

 protected:
  // What one tick of one busy voice sends (env: the envelope scale).
  virtual void TickVoice(TDSPStepSequencerVoice& v, double env) = 0;
  // A note passed straight through (sequencer off): the copy as it leaves
  // (velocity x gain, key + tune); its off follows where it went.
  void PassNote(const TSynthCardEventData& event, bool passOn, double gain);
  // The pending-off ring: full sends its oldest first.
  void AddPendingOff(TDSPStepSequencerVoice& v, const TDelayEvent& e);
  // 0 due (slot measured, at a note end), 1 ending with the running note, 2 all, 3 waiting.
  void ReleaseNotes(TDSPStepSequencerVoice& v, int32_t mode);
  // The note a voice starts: key + offset + tune, clamped; the sequencer learns it.
  int16_t StartedKey(TDSPStepSequencerVoice& v, double extra = 0.0);
  // A note the sequencer started: its on now, the offs of notes it replaces
  // (glide or cut) right after, its own off pending until the note ends.
  void SendStartedNote(TDSPStepSequencerVoice& v, int16_t key, int16_t velocity);
  // The voice's envelope has run out: every pending off, then the voice is free.
  void EndPatternVoice(TDSPStepSequencerVoice& v);
  template <class F>
  void ForEachVoice(F&& f) {
    for (auto& p : Voices) f(static_cast<TDSPStepSequencerVoice&>(*p));
  }
  bool PassFilterOption = true;
};
