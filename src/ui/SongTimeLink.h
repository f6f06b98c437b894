#pragma once
// What the position edits and loop displays ask of the song they are bound
// to: the meter list's bars, the loop range and the play position, and the
// song's change messages. The sequencer layer implements it; every call is on
// the GUI thread and never blocks.

#include <cstdint>

// One bar of the meter list (ticks).
struct TTimeBarRecord {
  int32_t BarStart = 0;
  int32_t NextBarStart = 0;
  int32_t BarNumber = 0;
  int32_t BarLength = 0;
  int32_t BeatLength = 0;
  int8_t Numerator = 0;
  int8_t Denominator = 0;
  int8_t Key = 0;
};

// A song position as bar (from 1), beat (from 1), tick within the beat and
// absolute ticks.
struct TTimePosition {
  int32_t Bar = 1;
  int8_t Beat = 1;
  int16_t Tick = 0;
  int32_t Ticks = 0;
};

// The song's loop range changed (the loop displays and loop edits follow it).
constexpr uint32_t kSongTimeLoopMessage = 0x610;

class TSongTimeReceiver {
 public:
  virtual ~TSongTimeReceiver() = default;
  // GUI thread, after the song's message was handed over from its thread.
  virtual void SongTimeMessage(uint32_t message) = 0;
};

class TSongTimeLink {
 public:
  virtual ~TSongTimeLink() = default;
  virtual void TicksToBarBeatTick(int32_t ticks, TTimePosition& rec) = 0;
  // Leaves `out` as it was when the meter list has no bar there (an empty list).
  virtual void GetBarByNumber(int32_t bar, TTimeBarRecord& out) = 0;
  // The meter list's bar count (its highest bar number).
  virtual int32_t BarCount() = 0;
  virtual int32_t LoopStart() = 0;
  virtual int32_t LoopEnd() = 0;
  virtual int32_t PlayPosition() = 0;
  // The song keeps its own minimum loop length and announces the change.
  virtual void SetLoopStart(int32_t ticks) = 0;
  virtual void SetLoopEnd(int32_t ticks) = 0;
  // Receivers get the song's change messages until removed; adding twice adds once.
  virtual void AddReceiver(TSongTimeReceiver* receiver) = 0;
  virtual void RemoveReceiver(TSongTimeReceiver* receiver) = 0;
};
