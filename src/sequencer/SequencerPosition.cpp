/*
 * Turns elapsed milliseconds into a song position, clicks a metronome along it, and looks up
 * module ids for built-in cards. The position reaches its tempo list, resolution and scale factor
 * through a host object; a jump takes its time from the tempo map, while steps add ticks and exact
 * milliseconds and then publish a snapshot that other threads can read without a lock. An idle
 * clock runs beside it at the current tempo without moving the song. The metronome is driven by
 * tick positions passed to it and keeps its own next-click state, so it must be reset to the new
 * tick when the position jumps.
 */
#include "sequencer/SequencerPosition.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <utility>
#include <vector>

#include "base/GlobalSettings.h"
#include "base/MidiStatus.h"
#include "base/NumberHelpers.h"
#include "base/SafeFileWrite.h"
#include "base/Streams.h"
#include "engine/AudioLock.h"
#include "sequencer/TempoMap.h"
#include "song/MeterKeys.h"
#include "song/TempoList.h"
#include "song/xsStreamUtils.h"

namespace {
// Whole ticks of a fraction; a hair of tolerance lets exact boundaries land
// on their tick although the sum of many slices is off in the last bits.
int32_t WholeTicks(double fraction) { return static_cast<int32_t>(std::floor(fraction + 1e-9)); }

// Looks at the first two events only: one must sit at tick 0 and the second must not. Times 0, 480
// pass; 0, 0 or 10, 480 do not.
bool TempoListIsNormal(const TTempoList& list) {
  if (list.Count() == 0) return false;
  const TEventRecord* first = list.GetEvent(0);
  if (!first || first->Time != 0) return false;
  if (list.Count() > 1) {
    const TEventRecord* second = list.GetEvent(1);
    if (!second || second->Time == 0) return false;
  }
  return true;
}
}  // namespace

// ---- TSequencerPosition ---------------------------------------------------------------

TSequencerPosition::TSequencerPosition(TSongClockHost* host) : Host_(host) {
  Reset();
  ResetIdleClock();
}

void TSequencerPosition::Reset() {
  LastPostedTicks = Ticks;
  Ticks = 0;
  Ms = 0;
  MsExact = 0.0;
  TempoIndex = 0;
  TickFraction = 0.0;
  StartDelayMs = 0;
  MsPerTick = 1.2;
  Publish();
}

void TSequencerPosition::ResetIdleClock() {
  IdleElapsedMs = 0.0;
  IdleTickFraction = 0.0;
  IdleTicks = 0;
  IdleMs = 0;
  IdleMsExact = 0.0;
}

void TSequencerPosition::SetTicks(int32_t ticks) {
  // The start delay is counted anew from here, as AdvanceMs compares this sum with StartDelayMs.
  ElapsedMs = 0.0;
  TickFraction = 0.0;
  Ticks = ticks;
  // Posting is measured from the new place; a larger old value would hold back posts after a jump
  // backwards.
  LastPostedTicks = ticks;
  if (Host_) {
    TTempoList& list = Host_->ClockTempoList();
    // Normalising only when needed keeps the tick thread free of allocation.
    if (!TempoListIsNormal(list)) list.Normalize();
    TempoIndex = std::max(0, TempoIndexAt(list, ticks));
    RecalcTempo();
    // Taken from the map, not summed, so rounding gathered by earlier steps is dropped. RoundToInt
    // feeds only the displayed Ms; the sum goes on in MsExact.
    MsExact = TempoMapTicksToMs(list, ticks);
    Ms = RoundToInt(MsExact);
  }
  Publish();
  if (OnChange) OnChange(*this);
}

// Each pass either uses up the time to the next tempo change or spends the rest at the present
// tempo. With 5 ms per tick at tick 98, a change to 2.5 ms at tick 100 and a step of 20 ms, the
// first 10 ms reach tick 100 and the other 10 ms add 4 ticks, giving 104.
void TSequencerPosition::AdvanceTicks(double ms) {
  TTempoList* list = Host_ ? &Host_->ClockTempoList() : nullptr;
  while (ms > 0.0 && MsPerTick > 0.0) {
    int next = TempoIndex + 1;
    if (list && next < list->Count()) {
      const TEventRecord* e = list->GetEvent(next);
      double toNext = (static_cast<double>(e->Time) - Ticks - TickFraction) * MsPerTick;
      if (e && toNext <= ms + 1e-9) {
        // Split the step at the tempo change, so that time and ticks stay exact across it.
        if (e->Time > Ticks) Ticks = e->Time;
        TickFraction = 0.0;
        // A change at or behind the position gives a zero or negative distance; it is taken over
        // without using time, and must not lengthen the step.
        ms -= std::max(0.0, toNext);
        TempoIndex = next;
        RecalcTempo();
        continue;
      }
    }
    TickFraction += ms / MsPerTick;
    int32_t w = WholeTicks(TickFraction);
    TickFraction -= w;
    // The tolerance in WholeTicks can round up: 0.9999999999 counts as 1 tick and leaves a tiny
    // negative rest.
    if (TickFraction < 0.0) TickFraction = 0.0;
    Ticks += w;
    break;
  }
}

// Steps are swallowed until their sum reaches the start delay, and the step that reaches it counts
// in full. With a delay of 100 and steps of 30, three are lost and the fourth moves the song by 30
// ms.
void TSequencerPosition::AdvanceMs(double ms) {
  ElapsedMs += ms;
  if (ElapsedMs < StartDelayMs) return;
  AdvanceTicks(ms);
  MsExact += ms;
  Ms = RoundToInt(MsExact);
  // Catches a tempo change whose tick was reached only through the rounding in WholeTicks, which
  // AdvanceTicks had judged just out of reach.
  UpdateTempoIndex();
  Publish();
}

void TSequencerPosition::AdvanceIdleMs(double ms) {
  IdleElapsedMs += ms;
  if (MsPerTick > 0.0) IdleTickFraction += ms / MsPerTick;
  int32_t w = WholeTicks(IdleTickFraction);
  IdleTickFraction -= w;
  if (IdleTickFraction < 0.0) IdleTickFraction = 0.0;
  IdleTicks += w;
  IdleMsExact += ms;
  IdleMs = RoundToInt(IdleMsExact);
}

// Data1 holds hundredths of a BPM: 12000 is 120 BPM, which at factor 1 and 120 ticks per quarter
// gives 60000 / 120 / 120 = 4.17 ms per tick. A tempo or resolution of zero or less keeps the
// former MsPerTick, so nothing divides by zero.
void TSequencerPosition::RecalcTempo() {
  if (!Host_) return;
  TTempoList& list = Host_->ClockTempoList();
  if (TempoIndex >= 0 && TempoIndex < list.Count() && list.GetEvent(TempoIndex))
    Bpm = list.GetEvent(TempoIndex)->Data1 * 0.01;
  EffectiveBpm = Host_->ClockTempoScaleFactor() * Bpm;
  int32_t tpqn = Host_->ClockTpqn();
  if (EffectiveBpm > 0.0 && tpqn > 0) MsPerTick = 60000.0 / EffectiveBpm / tpqn;
  Host_->UpdateTimeInfo();
}

// Searches forward only; a move backwards has to go through SetTicks, which finds the index
// afresh.
void TSequencerPosition::UpdateTempoIndex() {
  if (!Host_) return;
  TTempoList& list = Host_->ClockTempoList();
  int old = TempoIndex;
  while (TempoIndex + 1 < list.Count() && list.GetEvent(TempoIndex + 1) &&
         list.GetEvent(TempoIndex + 1)->Time <= Ticks)
    ++TempoIndex;
  if (TempoIndex != old) RecalcTempo();
}

void TSequencerPosition::PostPosition() {
  int32_t toggle;
  // The toggle is 1 for 48 calls and 0 for the next. The counter also moves on calls that post
  // nothing.
  if (PostCounter >= 48) {
    PostCounter = 0;
    toggle = 0;
  } else {
    ++PostCounter;
    toggle = 1;
  }
  int32_t tpqn = Host_ ? Host_->ClockTpqn() : 120;
  // Integer division: 120 ticks per quarter allow a post every 2 ticks, and a resolution below 48
  // gives a threshold of 0.
  if (Ticks - LastPostedTicks < tpqn / 48) return;
  LastPostedTicks = Ticks;
  if (!Host_) return;
  TAudioLockGuard lock;
  Host_->PostPositionMessage(toggle);
  Host_->StopAtSongEnd();
}

// A sequence lock for one writer at a time: the count is odd while the values change and even
// again afterwards, such as 6, 7, 8. The plain load and store of the count would lose steps if two
// threads published at once.
void TSequencerPosition::Publish() {
  const uint32_t count = PublishCount_.load(std::memory_order_relaxed);
  PublishCount_.store(count + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  PublishedTicks_.store(Ticks, std::memory_order_relaxed);
  PublishedTempoIndex_.store(TempoIndex, std::memory_order_relaxed);
  PublishedMs_.store(MsExact, std::memory_order_relaxed);
  PublishCount_.store(count + 2, std::memory_order_release);
}

// Reads again until the count is even and the same before and after, so ticks, tempo index and
// milliseconds belong to one publication. The writer never waits for a reader.
TPublishedPosition TSequencerPosition::Published() const {
  TPublishedPosition p;
  for (;;) {
    const uint32_t before = PublishCount_.load(std::memory_order_acquire);
    p.Ticks = PublishedTicks_.load(std::memory_order_relaxed);
    p.TempoIndex = PublishedTempoIndex_.load(std::memory_order_relaxed);
    p.MsExact = PublishedMs_.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    if ((before & 1u) == 0 && PublishCount_.load(std::memory_order_relaxed) == before) return p;
  }
}

// Beats count from 1, ticks from 0. With 480 ticks per bar and 120 per beat, 250 ticks into the
// bar is beat 3, tick 10. A position beyond the bar's length is given as the start of the next
// bar; without a host the arguments stay untouched.
void TSequencerPosition::GetBarBeatTick(int32_t& bar, int32_t& beat, int32_t& tick) {
  if (!Host_) return;
  TBarRecord r;
  Host_->ClockMeterKeys().GetBarAtTime(Ticks, r);
  int32_t d = Ticks - r.BarStart;
  if (d < r.TicksPerBar && r.TicksPerBeat > 0) {
    bar = r.BarNumber;
    beat = d / r.TicksPerBeat + 1;
    tick = d % r.TicksPerBeat;
  } else {
    bar = r.BarNumber + 1;
    beat = 1;
    tick = 0;
  }
}

// ---- TMetronome -----------------------------------------------------------------------

TMetronome::TMetronome(TSongClockHost* host) : Host_(host) { SetDefaults(); }

void TMetronome::SetDefaults() {
  NextClickTick = 0;
  ClickOffTick = 0;
  BeatCounter = 0;
  WaveFile.clear();
  CountInRecordBeats = 4;
  CountInPlayBeats = 4;
  AccentEvery = 4;
  NoteDuration = 10;
  WaveSpeed = 100;
  WaveVolume = 25;
  Note = 42;
  Channel = 10;
  Port = 1;
  Velocity = 100;
  UseMidi = 0;
  OnForRecording = 1;
  OnForPlayback = 0;
  Accent = 0;
  CountInPlay = 0;
  CountInRecord = 0;
  AlwaysOn = 0;
}

// Clicks follow in quarter-note steps from this tick, so it should lie on a beat. Tick compares
// with "less than", so the first click comes once the position has passed it.
void TMetronome::Reset(int32_t tick) {
  NextClickTick = tick;
  ClickOffTick = tick;
  BeatCounter = 0;
}

// Gives at most one click per call. The click times move on while the metronome is inactive, but
// the accent counter stands still.
void TMetronome::Tick(int32_t ticks) {
  int32_t tpqn = Host_ ? Host_->ClockTpqn() : 120;
  if (NextClickTick < ticks) {
    // Must use NextClickTick before it advances. At 120 ticks per quarter a duration of 10 ends 10
    // ticks after the click; one of 200 is cut to 110, ahead of the next click.
    ClickOffTick = NoteDuration < tpqn - 1 ? NextClickTick + NoteDuration : NextClickTick + tpqn - 10;
    NextClickTick += tpqn;
    if (Host_ && Host_->MetronomeActive()) {
      double gain = (Accent && BeatCounter == 0) ? 1.25 : 1.0;
      ++BeatCounter;
      if (BeatCounter >= AccentEvery) BeatCounter = 0;
      if (!UseMidi) {
        Host_->TriggerClick(true, gain);
      } else if (static_cast<int8_t>(Note) >= 0) {  // a note below 0 has no MIDI byte
        // An accented velocity of 100 becomes 125; one of 110 would become 138 and is held at 127,
        // the highest a MIDI data byte can carry.
        int32_t v = std::clamp(RoundToInt(Velocity * gain), 0, 127);
        uint32_t status = static_cast<uint8_t>(midi::kNoteOn + Channel - 1);
        Host_->SendMidi(Port, status | static_cast<uint32_t>(Note) << 8 | static_cast<uint32_t>(v) << 16);
      }
    }
  }
  if (ClickOffTick < ticks) {
    if (Host_ && Host_->MetronomeActive()) {
      if (!UseMidi) {
        Host_->TriggerClick(false, 1.0);
      } else if (static_cast<int8_t>(Note) >= 0) {
        uint32_t status = static_cast<uint8_t>(midi::kNoteOff + Channel - 1);
        Host_->SendMidi(Port, status | static_cast<uint32_t>(Note) << 8);
      }
    }
    // Parks the off at the next click, so it is not sent again within this beat; the next click
    // sets the real time first.
    ClickOffTick = NextClickTick;
  }
}

// Field order and widths are the file format: LoadFromStream reads the same sequence, so a change
// here needs a new version number and a branch there.
int64_t TMetronome::SaveToStream(TStream& s) {
  int64_t start = s.GetPosition();
  WriteTag(s, "MtnM");
  WriteInt16(s, 3);
  WriteAnsiStrToStream(s, WaveFile);
  for (uint8_t b : {UseMidi, OnForRecording, OnForPlayback, Accent, AlwaysOn, CountInPlay, CountInRecord})
    WriteByte(s, b);
  WriteInt16(s, CountInRecordBeats);
  WriteInt16(s, CountInPlayBeats);
  WriteInt16(s, AccentEvery);
  for (uint8_t b : {Note, Channel, Port, Velocity}) WriteByte(s, b);
  WriteInt16(s, NoteDuration);
  WriteInt16(s, WaveSpeed);
  WriteInt16(s, WaveVolume);
  return s.GetPosition() - start;
}

int64_t TMetronome::LoadFromStream(TStream& s) {
  return GuardedChunkRead(s, "TMetronome.LoadFromStream", [&]() -> int64_t {
    int64_t start = s.GetPosition();
    if (!ReadTag(s, "MtnM")) return 0;
    // Read into a copy: a truncated chunk leaves the settings as they were.
    TMetronome m(*this);
    int16_t version = ReadInt16(s);
    ReadAnsiStrFromStream(s, m.WaveFile);
    for (uint8_t* b : {&m.UseMidi, &m.OnForRecording, &m.OnForPlayback, &m.Accent, &m.AlwaysOn, &m.CountInPlay,
                       &m.CountInRecord})
      *b = ReadByte(s);
    m.CountInRecordBeats = ReadInt16(s);
    m.CountInPlayBeats = ReadInt16(s);
    m.AccentEvery = ReadInt16(s);
    for (uint8_t* b : {&m.Note, &m.Channel, &m.Port, &m.Velocity}) *b = ReadByte(s);
    m.NoteDuration = ReadInt16(s);
    // Version 1 ends after the note duration; speed and volume then keep their current values.
    if (version >= 2) {
      m.WaveSpeed = ReadInt16(s);
      m.WaveVolume = ReadInt16(s);
    }
    // The byte is present in older chunks and has to be read to stay in step, but its value is not
    // used.
    if (version < 3) m.CountInRecord = 0;
    // Older files may hold channel 0 or above 16: either would make another status byte.
    m.Channel = std::clamp<uint8_t>(m.Channel, 1, 16);
    std::error_code ec;
    if (!m.WaveFile.empty() && !std::filesystem::is_regular_file(m.WaveFile, ec)) m.WaveFile.clear();
    *this = m;
    return s.GetPosition() - start;
  });
}

// The chunk is built in memory first, so a failure while building it leaves the file untouched.
bool TMetronome::SaveToFile(const std::string& name) {
  try {
    TMemoryStream m;
    SaveToStream(m);
    WriteFileSafely(name, std::string_view(reinterpret_cast<const char*>(m.Bytes().data()), m.Bytes().size()));
    return true;
  } catch (const std::exception& e) {
    ReportSettingsWriteError(e.what());
    return false;
  }
}

// False means there is no such file; true does not tell whether its contents could be read.
bool TMetronome::LoadFromFile(const std::string& name) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(name, ec)) return false;
  try {
    TFileStream f(name, TFileMode::OpenRead);
    LoadFromStream(f);
  } catch (const std::exception&) {
  }
  return true;
}

// ---- built-in card names ----------------------------------------------------------------

namespace {
struct TCardName {
  const char* Name;
  const char* ModuleId;
};
// Display names of the built-in cards and the ids under which the card registry makes them.
constexpr TCardName kCardNames[] = {
    {"Sampler", "zvSampler"},           {"GM Sampler", "zvGMSampler"},     {"Audio Channel", "zvAudioChannel"},
    {"Audio 16", "zvAudio16"},          {"Sound Input", "zvSoundInput"},   {"Analog Synth", "zvAnalogSynth"},
    {"FM Synth", "zvFMSynth"},          {"Drum Synth", "zvDrumSynth"},     {"Organ", "zvOrgan"},
    {"Universal Synth", "zvUniversal"}, {"Reverb", "zvReverb"},            {"Delay", "zvDelay"},
    {"Chorus", "zvChorus"},             {"Flanger", "zvFlanger"},          {"Phaser", "zvPhaser"},
    {"Distortion", "zvDistortion"},     {"Equalizer", "zvEqualizer"},      {"Compressor", "zvCompressor"},
    {"Arpeggiator", "zvArpeggiator"},   {"Step Sequencer", "zvStepSeq"},   {"MIDI Router", "zvMidiRouter"},
    {"Design", "zvDesign"},
};
}  // namespace

// Matches the exact display name, case included, and leaves id empty for an unknown one. The two
// arguments must not be the same string, since id is cleared before name is compared.
void CardModuleId(const std::string& name, std::string& id) {
  id.clear();
  for (const TCardName& c : kCardNames)
    if (name == c.Name) {
      id = c.ModuleId;
      return;
    }
}

const std::string& CardAcknowledgements() {
  static const std::string text =
      "The chorus, reverb, distortion and phaser follow ZynAddSubFX. Further filters, waves, "
      "the FFT code and some samples come from published sources credited in the documentation.";
  return text;
}
