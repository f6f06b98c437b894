#include "sequencer/SequencerMidiIn.h"

#include "base/MidiStatus.h"
#include "base/RealTime.h"
#include "sequencer/Sequencer.h"

TSequencerMidiIn::TSequencerMidiIn(TSequencer& seq, TSoundEngineClient* client) : Seq_(seq), Recorder_(client) {
  Recorder_.OnData = [this](const TSPMidiInRecord& r) { Received(r); };
  Assembler_.OnOutput = [this](TEventRecord& e, int32_t) {
    if (Current_) Route(e, *Current_);
  };
  Flag_.Handler = TPostHandler{&TSequencerMidiIn::FlagRaised, this};
}

TSequencerMidiIn::~TSequencerMidiIn() { SetActive(false); }

bool TSequencerMidiIn::SetActive(bool active) {
  if (active && !Watched_) Watched_ = WatchGuiFlag(&Flag_);
  Recorder_.SetActive(active);
  if (!active && Watched_) {
    UnwatchGuiFlag(&Flag_);
    Watched_ = false;
  }
  return Recorder_.Active();
}

void TSequencerMidiIn::Received(const TSPMidiInRecord& record) {
  ZARVO_REALTIME_SCOPE();
  const uint8_t status = static_cast<uint8_t>(record.Message & 0xFF);
  if (!midi::IsLiveInputStatus(status)) return;
  if (status == midi::kClock) {
    // The external clock moves the song here, as the tick does; it never waits for the GUI.
    TAudioLockGuard lock;
    if (Seq_.SyncMode() == 1) Seq_.MidiClockReceived();
    return;
  }
  // The stamp needs the clock's state, and ports delivering from their own
  // threads take their turns: a driver without a queue delivers off the lock.
  TAudioLockGuard lock;
  TItem* slot = Ring_.Reserve();
  if (!slot) return;
  TItem& item = *slot;
  item.Message = record.Message;
  item.Tick = Seq_.LiveInputTick(record.ArrivalUs);
  item.CountingIn = Seq_.CountingIn != 0;
  Ring_.Publish();
  RaiseGuiFlag(Flag_);
}

void TSequencerMidiIn::FlagRaised(void* object, const TPostBackRecord*) {
  static_cast<TSequencerMidiIn*>(object)->Deliver();
}

int TSequencerMidiIn::Deliver() {
  int n = 0;
  // The position is read again each time: a routed stop may wait for the
  // master in a modal loop that delivers the items after it itself.
  for (;; ++n) {
    TItem item;
    if (!Ring_.Pop(item)) break;
    Current_ = &item;
    TMidiInRecord in;
    in.Message = item.Message;
    in.Time = item.Tick;
    Assembler_.HandleShortMsg(in);
    Current_ = nullptr;
  }
  return n;
}

void TSequencerMidiIn::Route(TEventRecord& event, const TItem& item) {
  const uint8_t type = event.EventType;
  if (type >= midi::kSongPosition && type != midi::kSysEx) {
    // System messages: the external clock in sync mode 1, nothing otherwise.
    if (Seq_.SyncMode() != 1) return;
    switch (type) {
      case midi::kSongPosition:
        Seq_.SongPositionReceived(event.Data2);
        break;
      case midi::kStart:
        Seq_.SyncStartReceived();
        break;
      case midi::kContinue:
        Seq_.SyncContinueReceived();
        break;
      case midi::kStop:
        Seq_.SyncStopOrWait();
        break;
      default:
        break;
    }
    return;
  }
  if (type == midi::kSysEx) return;
  // Nothing while a recording is being set up, nor what was played during the count-in.
  if (Seq_.RecordStartPending || item.CountingIn) return;
  event.Time = item.Tick;
  Seq_.MidiInput(event, false);
}
