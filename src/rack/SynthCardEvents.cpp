// What the cards tell the rack: host messages to every card, card
// notifications, the queue of card reports the GUI thread delivers, and the
// recording of card events into the armed track's clip.
#include "rack/Synth.h"

#include <algorithm>
#include <cmath>

#include "designer/DesignWindows.h"
#include "engine/AudioLock.h"
#include "sequencer/Sequencer.h"
#include "song/EventRecord.h"
#include "song/Pattern.h"
#include "song/SequencerTrack.h"
#include "song/TrackClip.h"
#include "song/TrackList.h"
#include "plugin/HostMessages.h"

// Listed cards get the message first, in list order, and the sampler card last, because it sits in
// a slot of its own outside CardList. The cards' answers are discarded; CanStop is the call that
// reads them.
void TSynth::BroadcastHostMessage(int32_t message, int32_t value1, int32_t value2, int32_t value3) {
  for (const auto& s : CardList)
    if (TDSPPLuginX* c = s->Card()) c->HostMessage(message, nullptr, value1, value2, value3);
  if (SamplerSlot && SamplerSlot->Card()) SamplerSlot->Card()->HostMessage(message, nullptr, value1, value2, value3);
}

// A card objects by answering exactly 0, and the first objection ends the poll, so later cards are
// not asked. Slots without a card have no say, so an empty rack can stop.
bool TSynth::CanStop() {
  TAudioLockGuard lock;
  for (const auto& s : CardList)
    if (TDSPPLuginX* c = s->Card(); c && c->HostMessage(kHostCanStop, nullptr, 0, 0, 0) == 0) return false;
  return true;
}

// The plain function form of CardNotify: data must be the TSynth itself. The last double is
// dropped.
void TSynth::NotifyThunk(void* data, TDSPPLuginX* card, int32_t message, int32_t value, double x, double y,
                         double) {
  static_cast<TSynth*>(data)->CardNotify(card, message, value, x, y, nullptr);
}

// Turns a card's notification into a record or a flag. The answer is 1 on every path, also for
// messages that are ignored, so a card cannot tell from it whether its report was kept.
int32_t TSynth::CardNotify(TDSPPLuginX* card, int32_t message, int32_t value, double a, double b, void* data) {
  (void)data;
  if (Destroying || !card) return 1;
  TCardEventRecord r;
  r.CardId = card->RackId;
  // The slot's id wins over the card's own RackId, because RecordEvent later looks the card up by
  // slot id.
  if (TSynthCardSlot* s = SlotOf(card)) r.CardId = s->Id;
  r.Message = message;
  r.Value1 = value;
  r.A = a;
  r.B = b;
  switch (message) {
    case kNotifyProgramChanged:
      // ReadConfig sets this flag while it loads cards, so the program changes that loading causes
      // are not reported.
      if (CardNotifyProgramSuppressed) break;
      r.Kind = kCardEventProgram;
      QueueCardEvent(r);
      break;
    case kNotifyParamSet:
      // Here a is a flag and b the parameter index, both sent as doubles. Rounding instead of
      // truncating makes a b of 6.9999 parameter 7.
      if (std::nearbyint(a) != 0) {
        r.Kind = kCardEventParam;
        r.Param = static_cast<int32_t>(std::nearbyint(b));
        QueueCardEvent(r);
      }
      break;
    case kNotifyParam:  // 2070: the card passes the parameter index as its value
      r.Kind = kCardEventParam;
      r.Param = value;
      QueueCardEvent(r);
      break;
    case kNotifyKey:  // 2072: card MIDI (status, data1, data2 in A, B and the value); a shown key has no status
      // Only a value in the status byte range passes: a = 0x90, b = 60 and value = 100 become the
      // MIDI event 144, 60, 100.
      if (a < 0x80 || a > 0xFF) break;
      r.Kind = kCardEventMidi;
      r.Midi = TSynthCardEventData{static_cast<int16_t>(a), static_cast<int16_t>(b), static_cast<int16_t>(value), 0};
      QueueCardEvent(r);
      break;
    case kNotifyWiring:  // 2076: with or without a panel, the process order must follow
      // Only a flag is set here; RenderAudio rebuilds the process list and the output list before
      // it renders its next slice.
      RoutingDirty = true;
      break;
    case kNotifyMakeActive:  // 2077: a card's window came forward; the PC keyboard plays that card
      SetActiveCard(r.CardId);
      break;
    default: break;
  }
  return 1;
}

// One thread at a time may push. Head and tail count up without being reduced to the capacity, so
// their unsigned difference is the fill level even after the tail wraps: tail 5 and head
// 4294967294 mean 7 records. A full ring refuses the new record and keeps the old ones.
bool TCardEventRing::Push(const TCardEventRecord& record) {
  const uint32_t tail = Tail_.load(std::memory_order_relaxed);
  if (tail - Head_.load(std::memory_order_acquire) == kCardEventQueueCapacity) return false;
  Slots_[tail % kCardEventQueueCapacity] = record;
  // The release store comes after the slot is written, so a reader that sees the new tail also
  // sees the whole record.
  Tail_.store(tail + 1, std::memory_order_release);
  return true;
}

// The reader's half, for one thread at a time; equal counters mean an empty ring, and record is
// then left as it was.
bool TCardEventRing::Pop(TCardEventRecord& record) {
  const uint32_t head = Head_.load(std::memory_order_relaxed);
  if (head == Tail_.load(std::memory_order_acquire)) return false;
  record = Slots_[head % kCardEventQueueCapacity];
  // The head moves only after the copy, otherwise Push could overwrite the slot while it is being
  // read.
  Head_.store(head + 1, std::memory_order_release);
  return true;
}

void TSynth::QueueCardEvent(const TCardEventRecord& record) {
  // Only a recording sequencer wants parameter and MIDI reports; program changes always go.
  if (record.Kind != kCardEventProgram && !(Sequencer && Sequencer->Recording && Sequencer->Playing.load())) return;
  TCardEventRecord r = record;
  // The value is taken now, since the parameter may have moved on by the time the GUI thread
  // delivers the record.
  if (r.Kind == kCardEventParam) {
    if (TDSPPLuginX* c = CardObject(r.CardId); c && c->IsParamIndex(r.Param)) {
      r.Value = c->GetParamNormalized(r.Param);
      r.HasValue = true;
    }
  }
  r.Time = Sequencer ? Sequencer->SongPosition() : 0;
  bool kept = false;
  // Each ring allows a single writer. The audio lock already keeps its holders apart, so they push
  // without touching the mutex; all other threads share the second ring and take turns through it.
  if (AudioLockHeldByThisThread()) {
    kept = AudioEvents_.Push(r);
  } else {
    const std::lock_guard<std::mutex> writer(OtherEventWriters_);
    kept = OtherEvents_.Push(r);
  }
  if (!kept) DroppedEvents_.fetch_add(1, std::memory_order_relaxed);
}

// The second ring is read only when the first is empty, so records from different rings may arrive
// out of time order; each carries its own Time for that reason. The result counts every record
// taken out, also those RecordEvent then drops.
int32_t TSynth::DeliverCardEvents() {
  int32_t n = 0;
  for (;;) {
    TCardEventRecord r;
    if (!AudioEvents_.Pop(r) && !OtherEvents_.Pop(r)) break;
    ++n;
    if (r.Kind == kCardEventProgram) {
      if (OnCardNotify) OnCardNotify(r);
    } else {
      RecordEvent(r);
    }
  }
  return n;
}

// Turns a queued record into a song event. The card may have left the rack since the record was
// queued, in which case the record is dropped.
void TSynth::RecordEvent(const TCardEventRecord& r) {
  TSynthCardSlot* slot = SlotById(r.CardId);
  TDSPPLuginX* card = slot ? slot->Card() : nullptr;
  if (!card) return;
  TEventRecord e;
  e.Time = r.Time;
  if (r.Kind == kCardEventParam) {
    if (!card->IsParamIndex(r.Param)) return;
    TParamXInfo& info = card->GlobalValues[static_cast<size_t>(r.Param)];
    int32_t range = 127;
    // A negative number means unassigned. NRPN is preferred to RPN and RPN to a controller; the
    // first two give a 14-bit value, a controller 7 bits.
    if (info.Nrpn >= 0) {
      e.EventType = 21;
      e.Data1 = info.Nrpn;
      range = 16383;
    } else if (info.Rpn >= 0) {
      e.EventType = 20;
      e.Data1 = info.Rpn;
      range = 16383;
    } else if (info.Cc >= 0) {
      e.EventType = 176;
      e.Data1 = info.Cc;
    } else {
      // The first recording of an unmapped parameter gives it a number (here, on the GUI thread).
      int32_t number = card->ControllerMap().AddAtFreeNrpn(kTargetParameter, r.Param);
      e.EventType = 21;
      if (number < 0) {
        number = card->ControllerMap().AddAtFreeRpn(kTargetParameter, r.Param);
        e.EventType = 20;
      }
      if (number < 0) number = 16383;
      // Once the number is stored in the card's parameter info, the next recording of this
      // parameter takes one of the branches above and adds no second mapping.
      TAudioLockGuard lock;
      (e.EventType == 21 ? info.Nrpn : info.Rpn) = static_cast<int16_t>(number);
      e.Data1 = number;
      range = 16383;
    }
    const double v = (r.HasValue ? r.Value : card->GetParamNormalized(r.Param)) * 100.0;
    // A normalized 0.25 is 25 percent: 4095.75 rounds to 4096 for an NRPN or RPN, and 31.75 to 32
    // for a controller. The clamp holds values outside 0 to 1 at the ends.
    e.Data2 = std::clamp(static_cast<int32_t>(std::nearbyint(range / 100.0 * v)), 0, range);
  } else {
    e.EventType = static_cast<uint8_t>(r.Midi.Status);
    e.Data1 = r.Midi.Data1;
    e.Data2 = r.Midi.Data2;
  }
  // The listener is called before the track is looked up, so it hears the event even when no track
  // records it. Param is -1 for plain MIDI.
  if (OnRecordEvent) {
    TCardEventRecord out = r;
    out.Midi = TSynthCardEventData{static_cast<int16_t>(e.EventType), static_cast<int16_t>(e.Data1),
                                   static_cast<int16_t>(e.Data2), 0};
    out.Param = r.Kind == kCardEventParam ? r.Param : -1;
    OnRecordEvent(out);
  }
  if (!Sequencer || !Sequencer->Tracks) return;
  TSequencerTrack* track = Sequencer->Tracks->FindByOutput(&slot->Link, 0);
  if (!track) return;
  TTrackClip* clip = track->RecordClip();
  if (!clip || !clip->Pattern) return;
  // The event is made only after the last early return, so no path leaves one behind without
  // handing it to the pattern.
  TEventRecord* added = NewEvent();
  *added = e;
  // Pattern events count from the pattern's start: song position 5000 in a clip starting at 4800
  // is stored as 200.
  added->Time = static_cast<int32_t>(r.Time - clip->PatternStart);
  added->Channel = track->MIDIChannel;
  clip->Pattern->AddRecorded(added);
}
