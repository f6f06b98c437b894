#pragma once
// Song positions that advance in milliseconds through the tempo map, and the
// metronome that clicks once per quarter note; the table of built-in card names.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

class TTempoList;
class TMeterKeys;
class TStream;

// What positions and the metronome need of the song object.
class TSongClockHost {
 public:
  virtual ~TSongClockHost() = default;
  virtual TTempoList& ClockTempoList() = 0;
  virtual TMeterKeys& ClockMeterKeys() = 0;
  virtual int32_t ClockTpqn() const = 0;
  virtual double ClockTempoScaleFactor() const = 0;
  virtual void UpdateTimeInfo() {}
  // Posts the position message (WM_SEQ_POSITION) to the views; lParam the toggle.
  virtual void PostPositionMessage(int32_t lParam) { (void)lParam; }
  virtual void StopAtSongEnd() {}
  virtual bool MetronomeActive() { return false; }
  virtual void TriggerClick(bool on, double gain) {
    (void)on;
    (void)gain;
  }
  virtual void SendMidi(int32_t port, uint32_t message) {
    (void)port;
    (void)message;
  }
};

// The part of a position other threads read without the audio lock.
struct TPublishedPosition {
  int32_t Ticks = 0;
  int32_t TempoIndex = 0;
  double MsExact = 0.0;
};

class TSequencerPosition {
 public:
  explicit TSequencerPosition(TSongClockHost* host);

  // Fractions and elapsed times are kept in double so that hours of 1-ms
  // slices add up without drift.
  int32_t LastPostedTicks = 0;
  double IdleElapsedMs = 0.0;
  double IdleTickFraction = 0.0;
  double ElapsedMs = 0.0;
  std::function<void(TSequencerPosition&)> OnChange;
  int32_t StartDelayMs = 0;
  int32_t PostCounter = 0;
  double TickFraction = 0.0;
  int32_t IdleTicks = 0;
  int32_t IdleMs = 0;
  int32_t Ticks = 0;
  int32_t Ms = 0;
  int32_t TempoIndex = 0;
  double MsPerTick = 1.2;
  double Bpm = 120.0;
  double EffectiveBpm = 120.0;
  // Exact tempo-map time of the position; Ms is its rounded value.
  double MsExact = 0.0;
  double IdleMsExact = 0.0;

  void Reset();
  void ResetIdleClock();
  void SetTicks(int32_t ticks);
  void AdvanceMs(double ms);
  void AdvanceIdleMs(double ms);
  void RecalcTempo();
  void UpdateTempoIndex();
  void PostPosition();
  void GetBarBeatTick(int32_t& bar, int32_t& beat, int32_t& tick);

  // Copies Ticks, TempoIndex and MsExact where Published() finds them. The
  // routines above call it; code that sets those fields itself calls it after.
  // One writer at a time (they hold the audio lock); never waits.
  void Publish();
  // The last published copy, whole, from any thread; never waits on a lock
  // (it retries the copy while a publish is under way).
  TPublishedPosition Published() const;

 private:
  TSongClockHost* Host_;
  // A sequence lock: odd while a publish is under way.
  std::atomic<uint32_t> PublishCount_{0};
  std::atomic<int32_t> PublishedTicks_{0};
  std::atomic<int32_t> PublishedTempoIndex_{0};
  std::atomic<double> PublishedMs_{0.0};
  // Advances ms on the main clock, switching tempo exactly at tempo events.
  void AdvanceTicks(double ms);
};

class TMetronome {
 public:
  explicit TMetronome(TSongClockHost* host);

  int32_t NextClickTick = 0;
  int32_t ClickOffTick = 0;
  int32_t BeatCounter = 0;
  std::string WaveFile;
  int16_t CountInRecordBeats = 4;
  int16_t CountInPlayBeats = 4;
  int16_t AccentEvery = 4;
  int16_t NoteDuration = 10;
  int16_t WaveSpeed = 100;
  int16_t WaveVolume = 25;
  uint8_t Note = 42;
  uint8_t Channel = 10;
  uint8_t Port = 1;
  uint8_t Velocity = 100;
  uint8_t UseMidi = 0;
  uint8_t OnForRecording = 1;
  uint8_t OnForPlayback = 0;
  uint8_t Accent = 0;
  uint8_t CountInPlay = 0;
  uint8_t CountInRecord = 0;
  uint8_t AlwaysOn = 0;

  void SetDefaults();
  void Reset(int32_t tick);
  void Tick(int32_t ticks);
  int64_t SaveToStream(TStream& s);
  int64_t LoadFromStream(TStream& s);
  bool SaveToFile(const std::string& name);
  bool LoadFromFile(const std::string& name);

 private:
  TSongClockHost* Host_;
};

// The module id of a built-in card's display name (exact match); empty when unknown.
void CardModuleId(const std::string& name, std::string& id);
// The acknowledgements text the built-in cards append to their descriptions.
const std::string& CardAcknowledgements();
