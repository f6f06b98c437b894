#pragma once
// Live MIDI from the engine's input ports to the song object. Where the engine
// hands a message over (under the audio lock, often on the audio thread) it is
// only stamped with the song tick it arrived at and queued; the GUI thread
// then assembles the events and gives them to the sequencer as the main
// window routes them: sync messages to the sync handlers, the rest to
// `TSequencer::MidiInput` at their stamped tick. The external clock alone
// moves the song where it arrives, as the clock's tick does.

#include <array>
#include <atomic>
#include <cstdint>

#include "audio/Recorders.h"
#include "base/SingleProducerRing.h"
#include "engine/AudioLock.h"
#include "sequencer/MidiMessageHandler.h"

class TSequencer;

class TSequencerMidiIn {
 public:
  // client: the engine client the MIDI destination is registered with.
  TSequencerMidiIn(TSequencer& seq, TSoundEngineClient* client);
  ~TSequencerMidiIn();
  TSequencerMidiIn(const TSequencerMidiIn&) = delete;
  TSequencerMidiIn& operator=(const TSequencerMidiIn&) = delete;

  // GUI thread. Starts or stops taking input; true when it runs.
  bool SetActive(bool active);
  bool Active() const { return Recorder_.Active(); }
  // GUI thread: passes on what has been queued (the raised flag calls it too).
  int Deliver();
  // Messages lost because the queue was full.
  uint64_t Dropped() const { return Ring_.Dropped(); }

  static constexpr size_t kCapacity = 1024;

 private:
  struct TItem {
    uint32_t Message = 0;
    int32_t Tick = 0;
    bool CountingIn = false;
  };
  // Delivery thread, audio lock held: stamps and queues; never allocates.
  void Received(const TSPMidiInRecord& record);
  void Route(TEventRecord& event, const TItem& item);
  static void FlagRaised(void* object, const TPostBackRecord*);

  TSequencer& Seq_;
  TDSEMidiRecorder Recorder_;
  TMidiMessageHandler Assembler_;
  TSingleProducerRing<TItem, kCapacity> Ring_;
  TGuiFlag Flag_;
  bool Watched_ = false;
  const TItem* Current_ = nullptr;  // GUI thread: the item being assembled
};
