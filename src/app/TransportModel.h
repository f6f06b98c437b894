#pragma once
// What the transport bar shows and the main timer decides, without widgets:
// the play position as the audio side publishes it, its texts, the tempo edit,
// the sample-rate text and the autosave interval.

#include <cstdint>
#include <functional>
#include <string>

class TSequencer;
class TSynthRackLink;

// The play position as the displays show it, copied in one piece.
struct TTransportPosition {
  int32_t Ticks = 0;
  int32_t Bar = 1, Beat = 1, Tick = 0;
  double Ms = 0.0;     // tempo-map time of the position
  double Tempo = 0.0;  // BPM in force there
};

// Reads the position the clock publishes, without the audio lock: the display
// never waits on the clock, nor the clock on a display.
TTransportPosition ReadTransportPosition(TSequencer& seq);
// "bar:beat:tick", padded to 3, 2 and 3 digits.
std::string PositionText(const TTransportPosition& pos);
// The position's milliseconds, rounded, as "h:mm:ss.cc".
std::string PositionTimeText(const TTransportPosition& pos);
// "64bit 44.1K": the rate in kHz with one decimal.
std::string SampleRateText(int32_t rate);

// The rack's CPU load for the CPU panel: per cent of its block time, whether
// its guard reports an overload, whether it is being destroyed.
struct TRackLoad {
  double Percent = 0.0;
  bool Overloaded = false;
  bool Destroying = false;
};
TRackLoad ReadRackLoad(TSynthRackLink* rack);

// The tempo edit: the tempo event in force at the play position gets
// round(bpm x 100), and the tempo map follows, both under the audio lock
// because the song clock reads them, as one undo step. False without a
// tempo event or when the song may not be edited now (recording).
bool SetTempoAtPlayPosition(TSequencer& seq, double bpm);

// The autosave interval of the main timer. The clock is the caller's
// (milliseconds, may wrap), so tests drive it.
class TAutosaveClock {
 public:
  // Starts the interval at `nowMs` (the wiring step).
  void Start(uint32_t nowMs) {
    LastTick_ = nowMs;
    Elapsed_ = 0;
  }
  // One timer tick: adds the time since the previous one. True when more than
  // `intervalMs` have gathered and the song is stopped; the interval then
  // restarts (time gathered while playing is saved at the first stopped tick).
  bool Tick(uint32_t nowMs, uint32_t intervalMs, bool playing);
  uint32_t Elapsed() const { return Elapsed_; }

 private:
  uint32_t LastTick_ = 0;
  uint32_t Elapsed_ = 0;
};

// The autosave step of the main timer, with its settings and actions as the
// program gives them.
struct TAutosaveStep {
  bool Enabled = false;      // option "Autosave"
  uint16_t Minutes = 5;      // option "AutoSaveTime"
  bool Prompt = false;       // option "xAutoSavePrompt"
  bool PowerSafe = false;    // option "AutoSavePowerSafe": a second copy beside the song
  std::function<bool()> AskProceed;          // the Yes/No question; true: Yes
  std::function<void(bool powerSafe)> Save;  // runs with the engine client suspended
};

// One tick; answers whether a save ran. Re-entry (a box's event loop calling
// the timer again) does nothing.
bool RunAutosaveTick(TAutosaveClock& clock, bool& busy, const TAutosaveStep& step, uint32_t nowMs, bool playing);
