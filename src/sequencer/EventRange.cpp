/*
 * Decides whether a song event passes an edit operation's filter, and builds that filter's
 * starting values. InitEventRange opens the ranges and then narrows them for the operation;
 * EventRangeKindMatches tests an event against the switches and limits of its own kind.
 * TEventRangeMatcher adds the chord, channel, beat and tick tests for events within one time
 * range. It remembers the last bar it looked up, so events handed over in time order need few
 * meter lookups.
 */
#include "sequencer/EventRange.h"

#include <algorithm>
#include <cstring>

#include "base/MidiStatus.h"
#include "song/EventRecord.h"
#include "song/MeterKeys.h"
#include "song/xsStreamUtils.h"

// Converts to the one-byte code page before cutting, so the cut cannot split a character. The rest
// of the array is zeroed so that no bytes of an older, longer name stay in the record.
void TShortName64::Set(const std::string& utf8) {
  std::string bytes = Utf8ToCp1252(utf8);
  if (bytes.size() > sizeof(Chars)) bytes.resize(sizeof(Chars));
  std::memset(Chars, 0, sizeof(Chars));
  std::memcpy(Chars, bytes.data(), bytes.size());
  Length = static_cast<uint8_t>(bytes.size());
}

std::string TShortName64::Get() const {
  // Length is a stored byte and may exceed the array, so it is capped before the characters are
  // read.
  size_t n = std::min<size_t>(Length, sizeof(Chars));
  return Cp1252ToUtf8(std::string(Chars, n));
}

void FillNoteTable(bool value, uint8_t (&table)[kNoteTableSize]) { std::memset(table, value ? 1 : 0, sizeof(table)); }

// Four entries of 25 per cent each fill the whole range. The entries after them also get a name
// and a percentage, but Count keeps them out of use.
void DefaultChordSequence(TChordSequence& chords) {
  for (TChordEntry& c : chords.Entries) {
    c = TChordEntry{};
    c.Name.Set("Chord1");
    c.Percent = 25;
  }
  auto set = [&](int i, const char* name, std::initializer_list<int> classes) {
    TChordEntry& c = chords.Entries[i];
    c.Name.Set(name);
    for (int pc : classes) c.PitchClasses[pc] = 1;
  };
  set(0, "C Major", {0, 4, 7});
  set(1, "C Major", {0, 4, 7});
  set(2, "F Major", {0, 5, 9});
  set(3, "G Major", {2, 7, 11});
  chords.Count = 4;
}

// Clears the include and limit switches of the kinds other than notes. The minimum and maximum
// values stay, as do the note fields and the tempo, meter and marker switches.
void EventRangeNotesOnly(TEventRangeRecord& r) {
  r.KeyPressInclude = r.KeyPressKeyOn = r.KeyPressValueOn = 0;
  r.CtrlInclude = r.CtrlNumberOn = r.CtrlValueOn = 0;
  r.ProgInclude = r.ProgBankOn = r.ProgProgramOn = 0;
  r.ChanPressInclude = r.ChanPressValueOn = 0;
  r.RpnInclude = r.RpnNumberOn = r.RpnValueOn = 0;
  r.NrpnInclude = r.NrpnNumberOn = r.NrpnValueOn = 0;
  r.BendInclude = r.BendValueOn = 0;
  r.TextInclude = r.LyricInclude = r.SysExInclude = r.MciInclude = 0;
}

// The open values must be written before the switch, which only turns things off for the
// operation; an operation without a case keeps them all.
void InitEventRange(int32_t op, TEventRangeRecord& r) {
  r.NoteInclude = 1;
  r.NoteKeyOn = 1, r.NoteKeyMin = -24, r.NoteKeyMax = 127;
  r.NoteVelocityOn = 1, r.NoteVelocityMin = 0, r.NoteVelocityMax = 127;
  // While this limit is on, a note of length 0 or longer than 16383 ticks does not match.
  r.NoteDurationOn = 1, r.NoteDurationMin = 1, r.NoteDurationMax = 16383;
  r.KeyPressInclude = 1;
  r.KeyPressKeyOn = 1, r.KeyPressKeyMin = -24, r.KeyPressKeyMax = 127;
  r.KeyPressValueOn = 1, r.KeyPressValueMin = 0, r.KeyPressValueMax = 127;
  r.CtrlInclude = 1;
  r.CtrlNumberOn = 1, r.CtrlNumberMin = 0, r.CtrlNumberMax = 127;
  r.CtrlValueOn = 1, r.CtrlValueMin = 0, r.CtrlValueMax = 127;
  r.ProgInclude = 1;
  r.ProgBankOn = 1, r.ProgBankMin = 0, r.ProgBankMax = 16383;
  r.ProgProgramOn = 1, r.ProgProgramMin = 0, r.ProgProgramMax = 127;
  r.ChanPressInclude = 1;
  r.ChanPressValueOn = 1, r.ChanPressValueMin = 0, r.ChanPressValueMax = 127;
  r.RpnInclude = 1;
  r.RpnNumberOn = 1, r.RpnNumberMin = 0, r.RpnNumberMax = 16383;
  r.RpnValueOn = 1, r.RpnValueMin = 0, r.RpnValueMax = 16383;
  r.NrpnInclude = 1;
  r.NrpnNumberOn = 1, r.NrpnNumberMin = 0, r.NrpnNumberMax = 16383;
  r.NrpnValueOn = 1, r.NrpnValueMin = 0, r.NrpnValueMax = 16383;
  r.BendInclude = 1;
  r.BendValueOn = 1, r.BendValueMin = -8192, r.BendValueMax = 8191;
  r.TextInclude = r.LyricInclude = r.SysExInclude = r.MciInclude = 1;
  r.TempoInclude = r.MeterInclude = r.MarkersInclude = 0;
  r.ChannelMin = 1, r.ChannelMax = 16;
  r.BeatMin = 1, r.BeatMax = 99;
  r.TickMin = 0, r.TickMax = 1919;
  // The table starts empty, so switching UseNoteTable on without filling it matches no note.
  r.UseNoteTable = 0;
  FillNoteTable(false, r.NoteTable);
  r.UseChords = 0;
  DefaultChordSequence(r.Chords);
  switch (op) {
    case erTranspose:
    case erLengthPercent:
    case erLengthFixed:
    case erQuantize:
    case erRhythmQuantize:
    case erHarmonize:
    case erRandomSequence:
    case erAddControllers:
      EventRangeNotesOnly(r);
      break;
    case erForceToKey:
      EventRangeNotesOnly(r);
      // Notes of whatever velocity and length pass here; the key limits stay on.
      r.NoteVelocityOn = r.NoteDurationOn = 0;
      break;
    case erThin:
      r.NoteInclude = r.NoteKeyOn = r.NoteVelocityOn = r.NoteDurationOn = 0;
      r.TextInclude = r.LyricInclude = r.SysExInclude = r.MciInclude = 0;
      break;
    default:
      break;
  }
}

bool EventRangeHasEventKinds(const TEventRangeRecord& r) {
  return r.NoteInclude || r.KeyPressInclude || r.CtrlInclude || r.ProgInclude || r.ChanPressInclude || r.RpnInclude ||
         r.NrpnInclude || r.BendInclude || r.TextInclude || r.LyricInclude || r.SysExInclude || r.MciInclude;
}

// Turns the position into a percentage of the range and finds the chord whose share covers it.
// With the default chords and a range of 0 to 1920, position 1200 is 62.5 per cent, in the third
// share (50 to 75), F Major: note 65 (class 5) passes, note 64 (class 4) does not.
bool ChordSequenceContains(int64_t rangeStart, int64_t rangeEnd, int64_t position, const TChordSequence& chords,
                           int32_t note) {
  // An empty range has no percentages and would divide by zero below.
  if (rangeEnd == rangeStart) return false;
  const double p = 100.0 / static_cast<double>(rangeEnd - rangeStart) * static_cast<double>(position - rangeStart);
  // The remainder of a negative note is negative in C++, so 12 is added before the second one: -1
  // becomes 11, a valid index.
  const int pc = ((note % 12) + 12) % 12;
  double low = 0;
  for (int i = 0; i < chords.UsedCount(); ++i) {
    const TChordEntry& c = chords.Entries[i];
    const double high = low + c.Percent;
    // Shares include their start but not their end, so neighbours never overlap. A position before
    // the range, or past the sum of the percentages, matches no chord.
    if (low <= p && p < high && c.PitchClasses[pc]) return true;
    low = high;
  }
  return false;
}

namespace {

// Both limits are inclusive; a limit that is switched off lets every value through.
inline bool In(bool on, int32_t v, int32_t lo, int32_t hi) { return !on || (lo <= v && v <= hi); }

}  // namespace

bool EventRangeKindMatches(const TEventRangeRecord& r, const TEventRecord& e) {
  switch (e.EventType) {
    case midi::kNoteOff:
      return false;
    case midi::kNoteOn:
      if (!r.NoteInclude || !In(r.NoteKeyOn, e.Data1, r.NoteKeyMin, r.NoteKeyMax) ||
          !In(r.NoteVelocityOn, e.Data2, r.NoteVelocityMin, r.NoteVelocityMax) ||
          !In(r.NoteDurationOn, e.Length, r.NoteDurationMin, r.NoteDurationMax))
        return false;
      if (r.UseNoteTable) {
        // The table begins at kNoteTableLow, not at note 0; notes outside it are rejected rather
        // than read past its ends.
        int i = e.Data1 - kNoteTableLow;
        if (i < 0 || i >= kNoteTableSize || !r.NoteTable[i]) return false;
      }
      return true;
    case midi::kKeyPressure:
      return r.KeyPressInclude && In(r.KeyPressKeyOn, e.Data1, r.KeyPressKeyMin, r.KeyPressKeyMax) &&
             In(r.KeyPressValueOn, e.Data2, r.KeyPressValueMin, r.KeyPressValueMax);
    case midi::kControlChange:
      return r.CtrlInclude && In(r.CtrlNumberOn, e.Data1, r.CtrlNumberMin, r.CtrlNumberMax) &&
             In(r.CtrlValueOn, e.Data2, r.CtrlValueMin, r.CtrlValueMax);
    case midi::kProgramChange:
      return r.ProgInclude && In(r.ProgBankOn, e.Data1, r.ProgBankMin, r.ProgBankMax) &&
             In(r.ProgProgramOn, e.Data2, r.ProgProgramMin, r.ProgProgramMax);
    // Channel pressure carries its value in Data1, while pitch bend is tested on Data2.
    case midi::kChannelPressure:
      return r.ChanPressInclude && In(r.ChanPressValueOn, e.Data1, r.ChanPressValueMin, r.ChanPressValueMax);
    case midi::kPitchBend:
      return r.BendInclude && In(r.BendValueOn, e.Data2, r.BendValueMin, r.BendValueMax);
    case kEventRpn:
      return r.RpnInclude && In(r.RpnNumberOn, e.Data1, r.RpnNumberMin, r.RpnNumberMax) &&
             In(r.RpnValueOn, e.Data2, r.RpnValueMin, r.RpnValueMax);
    case kEventNrpn:
      return r.NrpnInclude && In(r.NrpnNumberOn, e.Data1, r.NrpnNumberMin, r.NrpnNumberMax) &&
             In(r.NrpnValueOn, e.Data2, r.NrpnValueMin, r.NrpnValueMax);
    case 1:
      return r.TextInclude != 0;
    case 5:
      return r.LyricInclude != 0;
    case 7:
      return r.MciInclude != 0;
    case midi::kSysEx:
      return r.SysExInclude != 0;
    // Event types without a switch above pass, so a caller that wants to exclude them must do so
    // itself.
    default:
      return true;
  }
}

TEventRangeMatcher::TEventRangeMatcher(const TEventRangeRecord& r, TMeterKeys& meters, int64_t rangeStart,
                                       int64_t rangeEnd)
    : R_(r), Meters_(meters), RangeStart_(rangeStart), RangeEnd_(rangeEnd) {
  // Skip the meter lookups when the window lets every beat and tick of the song through.
  int32_t maxBeats = 0, maxTicksPerBeat = 0;
  for (int i = 0; i < meters.Count(); ++i)
    if (const TMeterKeyEntry* m = meters.GetEntry(i)) {
      maxBeats = std::max<int32_t>(maxBeats, m->Numerator);
      maxTicksPerBeat = std::max(maxTicksPerBeat, m->TicksPerBeat);
    }
  // With only 4/4 at 120 ticks per beat, beats 1 to 99 and ticks 0 to 1919 cover everything, so
  // the test is skipped. This is worked out once: build a new matcher after the meters change.
  TimeWindowOpen_ = meters.Count() > 0 && r.BeatMin <= 1 && r.BeatMax >= maxBeats && r.TickMin <= 0 &&
                    r.TickMax >= maxTicksPerBeat - 1;
}

void TEventRangeMatcher::BeatAndTick(int64_t songTime, int32_t& beat, int32_t& tick) {
  if (songTime < BarStart_ || songTime >= BarEnd_) {
    TBarRecord bar;
    // Zeroed before the lookup so that one that finds no usable bar can be recognised afterwards.
    bar.TicksPerBeat = 0;
    Meters_.GetBarAtTime(static_cast<int32_t>(std::clamp<int64_t>(songTime, 0, INT32_MAX)), bar);
    BarStart_ = bar.BarStart;
    // Without a usable bar the remembered span is empty, so the next call looks again instead of
    // dividing by zero ticks per beat.
    BarEnd_ = bar.TicksPerBeat > 0 ? bar.NextBarStart : bar.BarStart;
    TicksPerBeat_ = bar.TicksPerBeat;
    Numerator_ = bar.Numerator;
    if (TicksPerBeat_ <= 0) {
      beat = 1;
      tick = 0;
      return;
    }
  }
  const int64_t d = songTime - BarStart_;
  // In a 4/4 bar starting at 1920 with 120 ticks per beat, time 2230 is 310 ticks in: beat 3, tick
  // 70. The beat is capped at the numerator, and ticks beyond it are counted on the last beat.
  beat = static_cast<int32_t>(std::min<int64_t>(d / TicksPerBeat_, std::max(Numerator_ - 1, 0)) + 1);
  tick = static_cast<int32_t>(d - static_cast<int64_t>(beat - 1) * TicksPerBeat_);
}

bool TEventRangeMatcher::Matches(const TEventRecord& e, int64_t songTime) {
  if (!EventRangeKindMatches(R_, e)) return false;
  if (e.EventType == midi::kNoteOn && R_.UseChords &&
      !ChordSequenceContains(RangeStart_, RangeEnd_, songTime, R_.Chords, e.Data1))
    return false;
  // Events store channels from 0, the filter counts them from 1.
  const int32_t channel = e.Channel + 1;
  if (channel < R_.ChannelMin || channel > R_.ChannelMax) return false;
  if (TimeWindowOpen_) return true;
  int32_t beat = 1, tick = 0;
  BeatAndTick(songTime, beat, tick);
  // Beat and tick are tested separately: beats 2 to 3 with ticks 0 to 10 select the start of each
  // of those beats, not one continuous span.
  return R_.TickMin <= tick && tick <= R_.TickMax && R_.BeatMin <= beat && beat <= R_.BeatMax;
}
