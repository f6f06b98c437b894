/*
 * Adapts one sequencer to the time-link interface: queries copy the caller's record into the
 * sequencer's own record type, call it and copy the results back. Attached as a view for its whole
 * lifetime, it passes sequencer messages unchanged to the registered receivers.
 */
#include "sequencer/SequencerTimeLink.h"

#include <algorithm>

#include "sequencer/SequencerPosition.h"
#include "sequencer/TempoMap.h"
#include "song/MeterKeys.h"

// Message numbers are only cast on their way through, so a receiver testing for the loop message
// needs both constants equal.
static_assert(kSongTimeLoopMessage == static_cast<uint32_t>(WM_SEQ_LOOP));

TSequencerTimeLink::TSequencerTimeLink(TSequencer& sequencer) : Sequencer_(sequencer) {
  Sequencer_.AttachView(this);
}

TSequencerTimeLink::~TSequencerTimeLink() { Sequencer_.DetachView(this); }

// Seeding r from rec means a field the sequencer leaves unset keeps the caller's value.
void TSequencerTimeLink::TicksToBarBeatTick(int32_t ticks, TTimePosition& rec) {
  TBarBeatTick r;
  r.Bar = rec.Bar;
  r.Beat = static_cast<uint8_t>(rec.Beat);
  r.Tick = rec.Tick;
  r.Ticks = rec.Ticks;
  Sequencer_.TicksToBarBeatTick(ticks, r);
  rec.Bar = r.Bar;
  rec.Beat = static_cast<int8_t>(r.Beat);
  rec.Tick = r.Tick;
  rec.Ticks = r.Ticks;
}

// Without meter keys, out stays untouched, so the caller must fill it beforehand.
void TSequencerTimeLink::GetBarByNumber(int32_t bar, TTimeBarRecord& out) {
  if (!Sequencer_.MeterKeys || Sequencer_.MeterKeys->Count() == 0) return;
  TBarRecord r;
  r.BarStart = out.BarStart;
  r.NextBarStart = out.NextBarStart;
  r.BarNumber = out.BarNumber;
  r.TicksPerBar = out.BarLength;
  r.TicksPerBeat = out.BeatLength;
  r.Numerator = out.Numerator;
  r.Denominator = out.Denominator;
  r.Key = out.Key;
  Sequencer_.MeterKeys->GetBarByNumber(bar, r);
  out.BarStart = r.BarStart;
  out.NextBarStart = r.NextBarStart;
  out.BarNumber = r.BarNumber;
  out.BarLength = r.TicksPerBar;
  out.BeatLength = r.TicksPerBeat;
  out.Numerator = r.Numerator;
  out.Denominator = r.Denominator;
  out.Key = r.Key;
}

int32_t TSequencerTimeLink::BarCount() {
  if (!Sequencer_.MeterKeys) return 0;
  // Pending meter edits are delivered first, since MaxBar is read right after.
  Sequencer_.MeterKeys->FlushChange();
  return Sequencer_.MeterKeys->MaxBar;
}

int32_t TSequencerTimeLink::PlayPosition() { return Sequencer_.PlayPosition ? Sequencer_.PlayPosition->Ticks : 0; }

void TSequencerTimeLink::AddReceiver(TSongTimeReceiver* receiver) {
  // Null and duplicates are ignored, so a receiver added twice still hears each message once.
  if (receiver && std::find(Receivers_.begin(), Receivers_.end(), receiver) == Receivers_.end())
    Receivers_.push_back(receiver);
}

void TSequencerTimeLink::RemoveReceiver(TSongTimeReceiver* receiver) {
  Receivers_.erase(std::remove(Receivers_.begin(), Receivers_.end(), receiver), Receivers_.end());
}

void TSequencerTimeLink::SequencerMessage(int32_t message, int32_t) {
  // A receiver may leave (or another join) while the message is handed on.
  std::vector<TSongTimeReceiver*> now = Receivers_;
  // If A removes B during its call, the copy still lists B but the second lookup skips it; one
  // added meanwhile waits for the next message.
  for (TSongTimeReceiver* r : now)
    if (std::find(Receivers_.begin(), Receivers_.end(), r) != Receivers_.end())
      r->SongTimeMessage(static_cast<uint32_t>(message));
}
