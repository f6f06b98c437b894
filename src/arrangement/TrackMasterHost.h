#pragma once
// What the track master needs of the song object that owns it, beyond what
// every song context answers: the song's lists, its time base, the play
// positions and the transport. The sequencer implements it and hands itself
// to the track master it creates.

#include <cstdint>

#include "song/SongServices.h"

class TTempoList;
class TMeterKeys;
class TMarkers;
class TSysXBanks;

class TTrackMasterHost : public TSongContext {
 public:
  // The song's lists; they live as long as the track master.
  virtual TTempoList& SongTempoList() = 0;
  virtual TMeterKeys& SongMeterKeys() = 0;
  virtual TMarkers& SongMarkers() = 0;
  virtual TSysXBanks& SongSysXBanks() = 0;
  // Ticks per quarter note; the track master rescales the song before it sets a new one.
  virtual void SetTpqn(int16_t tpqn) = 0;
  // The song's bank-select method (0: the program's default), stored in the arrangement chunk.
  virtual uint8_t SongBankSelectMethod() const = 0;
  virtual void SetBankSelectMethod(uint8_t method) = 0;
  // Tells the song's views that the data changed (posted, GUI thread).
  virtual void PostDataChanged() = 0;
  // Posted back after the clock wrapped the loop: the wrap is acknowledged and
  // a loop lengthened for the wrap is announced (GUI thread).
  virtual void LoopWrapHandled() = 0;
  // Stops the transport (GUI thread).
  virtual bool Stop() = 0;
  // Play positions in ticks with their fraction, read on the clock's thread:
  // the song position, and the one MIDI-port tracks play at (it starts late by
  // the audio output latency when synth tracks play).
  virtual double PlayTicks() const = 0;
  virtual double MidiPortTicks() const = 0;
  // Ticks added to the times of MIDI-port tracks.
  virtual double MidiPortTickOffset() const = 0;
};
