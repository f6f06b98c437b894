/*
 * Turns song positions into display text and whole milliseconds, and back into ticks, using the
 * sequencer's own tempo and meter data.
 */
#include "sequencer/TempoTime.h"

#include <algorithm>
#include <cstdint>

#include "base/NumberHelpers.h"
#include "sequencer/Sequencer.h"
#include "sequencer/TempoMap.h"
#include "song/TempoList.h"
#include "ui/TextFormatting.h"

std::string TicksToBarBeatTickText(int32_t ticks, TSequencer& sequencer) {
  // The defaults read "001:01:000" if the conversion leaves the record unchanged.
  TBarBeatTick rec;
  sequencer.TicksToBarBeatTick(ticks, rec);
  return IntToStrZeroPad(rec.Bar, 3) + ":" + IntToStrZeroPad(rec.Beat, 2) + ":" + IntToStrZeroPad(rec.Tick, 3);
}

int32_t TicksToTempoTime(int32_t ticks, TSequencer& sequencer) {
  const TTempoList& list = *sequencer.TempoList;
  if (list.Count() == 0) return 0;
  const TEventRecord* first = list.GetEvent(0);
  // Without this check the map would extend backwards and return a negative time.
  if (!first || ticks < first->Time) return 0;
  return RoundToInt(TempoMapTicksToMs(list, ticks));
}

int32_t TempoTimeToTicks(int32_t milliseconds, TSequencer& sequencer) {
  const TTempoList& list = *sequencer.TempoList;
  if (list.Count() == 0) return 0;
  const TEventRecord* first = list.GetEvent(0);
  if (!first || milliseconds < first->TimeMs) return 0;
  int64_t t = TempoMapMsToTicks(list, milliseconds);
  // A long time at a fast tempo can exceed 32 bits, so it is clamped before narrowing.
  return static_cast<int32_t>(std::clamp<int64_t>(t, INT32_MIN, INT32_MAX));
}
