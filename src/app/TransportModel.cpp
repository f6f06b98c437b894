/*
 * Turns sequencer and rack state into the transport's values and texts, changes the tempo at the
 * play position and times the autosave. Reading the position takes no audio lock, while a tempo
 * change locks the event list and runs as one edit.
 */
#include "app/TransportModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/UndoManager.h"
#include "engine/AudioLock.h"
#include "rack/Synth.h"
#include "sequencer/Sequencer.h"
#include "sequencer/SequencerPosition.h"
#include "song/EventRecord.h"
#include "song/MeterKeys.h"
#include "song/TempoList.h"
#include "ui/TextFormatting.h"

TTransportPosition ReadTransportPosition(TSequencer& seq) {
  TTransportPosition p;
  if (!seq.PlayPosition) return p;
  // The audio side publishes the position: the read never waits for the audio lock.
  const TPublishedPosition published = seq.PlayPosition->Published();
  p.Ticks = published.Ticks;
  p.Ms = published.MsExact;
  const int32_t tempoIndex = published.TempoIndex;
  const double externalTempo = seq.MeasuredExternalTempo.load(std::memory_order_relaxed);
  // The meter and tempo lists change on this thread only.
  TBarRecord bar;
  seq.MeterKeys->GetBarAtTime(p.Ticks, bar);
  const int32_t into = p.Ticks - bar.BarStart;
  // With 480 ticks per beat and 1920 per bar, 1000 ticks into the bar gives beat 3, tick 40. Past
  // the bar's end the next bar number is shown and Beat and Tick keep their defaults.
  if (into < bar.TicksPerBar && bar.TicksPerBeat > 0) {
    p.Bar = bar.BarNumber;
    p.Beat = into / bar.TicksPerBeat + 1;
    p.Tick = into % bar.TicksPerBeat;
  } else {
    p.Bar = bar.BarNumber + 1;
  }
  switch (seq.SyncMode()) {
    case 0: {
      const TEventRecord* e =
          tempoIndex >= 0 && tempoIndex < seq.TempoList->Count() ? seq.TempoList->GetEvent(tempoIndex) : nullptr;
      // Data1 holds hundredths of a BPM: 12550 gives 125.5.
      p.Tempo = e ? e->Data1 * 0.01 : 120.0;
      break;
    }
    case 1: p.Tempo = externalTempo; break;
    default: p.Tempo = 120.0; break;
  }
  return p;
}

std::string PositionText(const TTransportPosition& pos) {
  char text[48];
  // The widths are minimums: bar 3, beat 2, tick 40 gives "003:02:040", and bar 1000 keeps its
  // four digits.
  std::snprintf(text, sizeof text, "%03d:%02d:%03d", pos.Bar, pos.Beat, pos.Tick);
  return text;
}

std::string PositionTimeText(const TTransportPosition& pos) {
  std::string t = MillisecondsToText(static_cast<int64_t>(std::nearbyint(pos.Ms)));
  const size_t first = t.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : t.substr(first);
}

std::string SampleRateText(int32_t rate) {
  char text[48];
  std::snprintf(text, sizeof text, "64bit %.1fK", rate / 1000.0);
  return text;
}

TRackLoad ReadRackLoad(TSynthRackLink* rack) {
  TRackLoad load;
  // A null rack or another kind of rack link gives the default load.
  auto* synth = dynamic_cast<TSynth*>(rack);
  if (!synth) return load;
  // Hundredths of a millisecond divided by milliseconds is already a percentage: 250 over a 10 ms
  // block gives 25.
  const TCPUGuard& guard = synth->CpuGuard;
  // The smoothed load is in hundredths of a millisecond per block of BlockMs milliseconds.
  load.Percent = guard.SmoothedLoad / std::max(1, guard.GetBlockMs());
  load.Overloaded = guard.Observing && guard.OverRatio > guard.GetTripRatio();
  load.Destroying = synth->Destroying;
  return load;
}

bool SetTempoAtPlayPosition(TSequencer& seq, double bpm) {
  if (!seq.TempoList || !seq.PlayPosition) return false;
  const auto value = static_cast<int32_t>(std::nearbyint(bpm * 100.0));
  // Finds the last event at or before the play position, relying on time order. When even the
  // first event lies later, that one is taken. Call it with the audio lock held.
  auto eventInForce = [&seq]() -> TEventRecord* {
    const int32_t at = seq.PlayPosition->Ticks;
    TEventRecord* inForce = nullptr;
    for (int i = 0; i < seq.TempoList->Count(); ++i) {
      TEventRecord* e = seq.TempoList->GetEvent(i);
      if (!e) continue;
      if (e->Time > at && inForce) break;
      inForce = e;
    }
    return inForce;
  };
  {
    // This pass only decides: an unchanged tempo succeeds without leaving an undo step.
    TAudioLockGuard lock;
    TEventRecord* inForce = eventInForce();
    if (!inForce) return false;
    if (inForce->Data1 == value) return true;
  }
  // One undo step for the change, as every other edit of the song.
  if (!seq.BeginEdit()) return false;
  seq.BeginUndo("Change Tempo", ukTempoList);
  {
    TAudioLockGuard lock;
    // Looked up again because the lock was released in between and playback may have passed
    // another tempo event.
    if (TEventRecord* inForce = eventInForce()) inForce->Data1 = value;
    seq.RecalcTempoMap();  // takes the lock again: the clock sees the new map with the new event
  }
  seq.EndUndo();
  seq.EndEdit();
  return true;
}

bool TAutosaveClock::Tick(uint32_t nowMs, uint32_t intervalMs, bool playing) {
  Elapsed_ += nowMs - LastTick_;  // unsigned: a wrapped counter still gives the step
  LastTick_ = nowMs;
  // Time keeps adding up during playback, so an overdue save comes on the first tick after it
  // stops.
  if (Elapsed_ <= intervalMs || playing) return false;
  Elapsed_ = 0;
  return true;
}

bool RunAutosaveTick(TAutosaveClock& clock, bool& busy, const TAutosaveStep& step, uint32_t nowMs, bool playing) {
  if (!step.Enabled || busy) return false;
  busy = true;
  // Clears the flag on every way out, even when Save throws. Until then, a tick arriving during
  // the question or the save returns at once.
  struct TRelease {
    bool& Flag;
    ~TRelease() { Flag = false; }
  } release{busy};
  bool saved = false;
  // 5 minutes give 300000 ms. The clock has restarted before the question is asked, so a declined
  // save is offered again only after another full interval.
  if (clock.Tick(nowMs, static_cast<uint32_t>(step.Minutes) * 60000u, playing)) {
    const bool proceed = !step.Prompt || !step.AskProceed || step.AskProceed();
    if (proceed && step.Save) {
      step.Save(step.PowerSafe);
      saved = true;
    }
  }
  return saved;
}
