/*
 * Applies one edit operation to the events of selected clips that lie in a song time range and
 * pass the limiter record. ApplyEventRange checks the request, moves the tempo, meter and marker
 * lists for a time shift, then hands the events to TRangeRunner. The runner walks the track tree
 * twice: first to find patterns shown by several selected clips, then to match and edit events in
 * place. Edits work in song time, while events store time relative to their clip's PatternStart,
 * so results are converted back before they are stored. A randomize that finds no fitting value
 * stops the whole run.
 */
#include "sequencer/EventRangeOps.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <vector>

#include "base/MidiStatus.h"
#include "base/NumberHelpers.h"
#include "base/UiServices.h"
#include "arrangement/TrackMaster.h"
#include "sequencer/Sequencer.h"
#include "song/EventRecord.h"
#include "song/Markers.h"
#include "song/MeterKeys.h"
#include "song/Pattern.h"
#include "song/TempoList.h"
#include "song/TrackClip.h"
#include "song/TrackClipList.h"
#include "song/TrackObject.h"
#include "ui/xsMusic.h"

const char* const kRandomizePitchLoopMessage =
    "The loop that tries to find a Pitch for the notes during the randomize process has iterated 65000 times , "
    "this means that the criteria you chose have conflicts ... The operation will return to the application and "
    "cancel any changes made , please choose your search criteria carefully .";
const char* const kRandomizeConflictMessage =
    "The randomize procedure cannot continue due to conflicting Event Limiter data , please try again ...";

namespace {

// Draws allowed for one pitch in the key, and complete candidates allowed for one note. Without
// these bounds, a pitch range holding no note of the key would keep Randomize looping forever.
constexpr int kPitchDrawLimit = 65000;
constexpr int kCandidateLimit = 91234;

// Whole-number value ranges the edits keep their results in.
constexpr int32_t kKeyLow = -24, kKeyHigh = 127;

int32_t Round(double v) { return SongRoundToInt(v); }

// A draw in [lo, hi) over the whole signed range; hi <= lo gives lo.
int32_t Draw(int64_t lo, int64_t hi) {
  if (hi <= lo) return static_cast<int32_t>(lo);
  // RandomInRange takes 32-bit bounds, so a wider span is cut to INT32_MAX and lo is added
  // afterwards in 64 bits.
  const int64_t span = std::min<int64_t>(hi - lo, INT32_MAX);
  return static_cast<int32_t>(lo + RandomInRange(0, static_cast<int32_t>(span)));
}
// From the smaller bound up to one below the larger; equal bounds give that value.
int32_t DrawBetween(int32_t a, int32_t b) {
  // Bounds may come in either order. The larger one is not drawn: 20 and 10 give 10 to 19, and 100
  // and 101 give just 100.
  if (a == b) return a;
  return Draw(std::min(a, b), std::max(a, b));
}

// Key signature in force at a song time, held to -7..7. A missing list or entry counts as key 0,
// and times outside the 32-bit range are clamped before the lookup.
int KeyAt(TMeterKeys* meters, int64_t songTime) {
  if (!meters) return 0;
  const TMeterKeyEntry* e = meters->EntryAtTime(static_cast<int32_t>(std::clamp<int64_t>(songTime, 0, INT32_MAX)));
  return e ? std::clamp<int>(e->Key, -7, 7) : 0;
}

// Depth first, in child order. The visitor has no way to end the walk, which is why Run tests
// Failed again at the start of its visitor.
void WalkTracks(TTrackFolder& folder, const std::function<void(TSequencerTrackBase&)>& visit) {
  for (int i = 0; i < folder.Children.Count(); ++i) {
    TTrackObject* node = folder.GetChild(i);
    if (!node) continue;
    if (node->IsFolder())
      WalkTracks(*static_cast<TTrackFolder*>(node), visit);
    else if (node->IsSequencerTrack())
      visit(*static_cast<TSequencerTrackBase*>(node));
  }
}

// The swing grid from the range start: cells alternate between A and B ticks.
struct TQuantizeGrid {
  // A and B are the lengths of the two alternating cells, together about twice the resolution.
  // With resolution 120, swing 50 gives 120 and 120, while swing 60 gives 144 and 96.
  int64_t From = 0, Limit = 0, A = 0, B = 0;
  // The last cell found: events come in time order, so most fall in it.
  mutable int64_t LastStart = 0, LastEnd = 0;
  bool CellOf(int64_t t, int64_t& start, int64_t& end) const {
    // The remembered cell starts out empty (0 to 0), so the first call falls through. A hit may
    // skip the From and Limit tests because just cells that passed them are stored.
    if (t >= LastStart && t < LastEnd) {
      start = LastStart, end = LastEnd;
      return true;
    }
    if (t < From) return false;
    const int64_t pair = A + B;
    // With From 0, A 144 and B 96, time 500 gives k 2, base 480 and r 20, so the cell is 480 to
    // 624. Time 650 gives r 170 and the cell 624 to 720.
    const int64_t k = (t - From) / pair, base = From + k * pair, r = t - base;
    if (r < A) {
      start = base, end = base + A;
    } else {
      start = base + A, end = base + pair;
    }
    if (start > Limit) return false;
    LastStart = start, LastEnd = end;
    return true;
  }
};

// The fields Apply can alter. Run compares them before and after to decide whether a pattern
// changed, so an edit that writes another event field needs that field added here.
struct TEventState {
  int32_t Time, Data1, Data2, Length;
  int16_t Channel;
  bool operator==(const TEventState&) const = default;
};
TEventState StateOf(const TEventRecord& e) { return {e.Time, e.Data1, e.Data2, e.Length, e.Channel}; }

enum class TStep { Done, Stop };

// Keeps references to the song, the parameters and the record, so these must outlive it. The
// constructor dereferences song.Meters; ApplyEventRange checks that pointer first.
class TRangeRunner {
 public:
  TRangeRunner(const TEventRangeSong& song, const TEventRangeParams& p, TEventRangeRecord& range)
      : S_(song), P_(p), R_(range), Match_(range, *song.Meters, p.From, p.To) {
    // Exists exactly when P_.Second does. Randomize relies on this when it dereferences Match2_
    // after testing the pointer.
    if (p.Second) Match2_.emplace(*p.Second, *song.Meters, p.From, p.To);
    if (p.Op == eoQuantize) {
      const TQuantizeSettings& q = p.Quantize;
      const double swing = std::clamp<int>(q.Swing, 0, 100), res = q.Resolution;
      Grid_.From = p.From;
      // Room past the range end, so that the end of a long note starting inside the range can
      // still find a grid cell.
      Grid_.Limit = static_cast<int64_t>(p.To) + 256LL * song.Tpqn;
      Grid_.A = Round(swing / 100.0 * 2.0 * res);
      Grid_.B = Round((100.0 - swing) / 100.0 * 2.0 * res);
      // The capture windows of the two cell lengths and the offset, worked out once.
      WindowA_ = Round(static_cast<double>(Grid_.A / 2) * 0.01 * q.Sensitivity);
      WindowB_ = Round(static_cast<double>(Grid_.B / 2) * 0.01 * q.Sensitivity);
      OffsetTicks_ = Round(q.Offset * 0.01 * q.Strength);
    }
  }

  // Set when an edit returns Stop. The remaining clips are then skipped, but a pattern already
  // altered is still flagged and notified, and its earlier edits are not undone here.
  bool Failed = false;

  bool Run() {
    bool changed = false;
    // Only a pattern that several selected clips show needs the marks that
    // keep its events from being changed twice; the others skip that pass.
    std::unordered_map<const TPattern*, int> uses;
    // Counts how many selected clips show each pattern. The marks are cleared at the moment the
    // count reaches 2, so once per shared pattern, however many clips follow.
    WalkTracks(*S_.Root, [&](TSequencerTrackBase& track) {
      TTrackClipList& clips = track.Clips();
      for (int i = 0; i < clips.Count(); ++i)
        if (TTrackClip* c = clips.GetClip(i); c && c->Selected && c->Pattern && ++uses[c->Pattern] == 2)
          c->Pattern->ClearMarks();
    });
    WalkTracks(*S_.Root, [&](TSequencerTrackBase& track) {
      if (Failed) return;
      TTrackClipList& clips = track.Clips();
      for (int i = 0; i < clips.Count() && !Failed; ++i) {
        TTrackClip* c = clips.GetClip(i);
        if (!c || !c->Selected || !c->Pattern || c->Pattern->IsAudioPattern()) continue;
        TPattern& pattern = *c->Pattern;
        const bool shared = uses[&pattern] > 1;
        bool patternChanged = false;
        // Paired with EndUpdate below. A Stop breaks out of the event loop alone, so the pair is
        // closed on that path too.
        pattern.BeginUpdate();
        for (int k = 0; k < pattern.Count(); ++k) {
          // Events live apart on the heap: ask for the one a few steps on while this one is read.
          if (k + 8 < pattern.Count()) __builtin_prefetch(pattern.GetEvent(k + 8));
          TEventRecord* e = pattern.GetEvent(k);
          if (!e || e->EventType == midi::kNoteOff || (shared && e->Marked)) continue;
          // The same event has a different song time in each clip that shows its pattern. The
          // range includes From and excludes To.
          const int64_t songTime = static_cast<int64_t>(e->Time) + c->PatternStart;
          if (songTime < P_.From || songTime >= P_.To) continue;
          if (S_.Allows && !S_.Allows(*e, *c)) continue;
          if (!Match_.Matches(*e, songTime)) continue;
          // Marked after the tests, so an event outside the range in one clip can still be edited
          // through another. Marked before the edit, so that a moved event is not picked up a
          // second time.
          if (shared) e->Marked = true;
          const TEventState before = StateOf(*e);
          if (Apply(*e, *c, songTime) == TStep::Stop) {
            Failed = true;
            break;
          }
          if (!(StateOf(*e) == before)) patternChanged = true;
        }
        if (patternChanged) {
          changed = true;
          track.ClipDataChanged = true;
          pattern.NotesChanged();
        }
        pattern.EndUpdate();
      }
    });
    return changed && !Failed;
  }

 private:
  const TEventRangeSong& S_;
  const TEventRangeParams& P_;
  TEventRangeRecord& R_;
  TEventRangeMatcher Match_;
  std::optional<TEventRangeMatcher> Match2_;
  TQuantizeGrid Grid_;
  int64_t WindowA_ = 0, WindowB_ = 0, OffsetTicks_ = 0;

  // Back to pattern time. An event cannot lie before its pattern: song time 900 in a clip with
  // PatternStart 1000 is stored as 0.
  static void SetSongTime(TEventRecord& e, const TTrackClip& c, int64_t songTime) {
    e.Time = static_cast<int32_t>(std::clamp<int64_t>(songTime - c.PatternStart, 0, INT32_MAX));
  }
  // Position in the range, from 0 at From to just under 100 before To. In 960 to 1920, time 1440
  // gives 50. The division needs To above From, which ApplyEventRange ensures.
  double RangePercent(int64_t songTime) const {
    return 100.0 / static_cast<double>(static_cast<int64_t>(P_.To) - P_.From) * static_cast<double>(songTime - P_.From);
  }

  TStep Apply(TEventRecord& e, TTrackClip& c, int64_t songTime) {
    const bool note = e.EventType == midi::kNoteOn;
    switch (P_.Op) {
      case eoVelocities:
        if (note) ScaleVelocity(e, songTime);
        break;
      case eoFixedLength:
        if (note) e.Length = std::max(P_.Amount, 1);
        break;
      case eoLengthPercent:
        if (!note) break;
        if (P_.Durations) e.Length = std::max(Round(P_.Amount / 100.0 * e.Length), 1);
        // Starts are scaled as distances from the range start. With From 1000 and Amount 50, a
        // note at 1400 moves to 1200.
        if (P_.StartTimes) SetSongTime(e, c, P_.From + static_cast<int64_t>(Round(P_.Amount / 100.0 * (songTime - P_.From))));
        break;
      case eoTimeShift: {
        // An event whose shift would leave the pattern start, the song start or the maximum
        // position behind stays where it is; it is not clamped to the edge.
        const int64_t t = static_cast<int64_t>(e.Time) + P_.Amount, song = songTime + P_.Amount;
        if (t >= 0 && song >= 0 && song < S_.MaxPosition) e.Time = static_cast<int32_t>(t);
        break;
      }
      case eoTranspose:
        if (note) Transpose(e, songTime);
        break;
      case eoRandomize:
        return Randomize(e, songTime);
      case eoQuantize:
        QuantizeEvent(e, c, songTime);
        break;
      case eoInterpolate:
        Interpolate(e);
        break;
      case eoForceToKey:
        if (note && e.Data1 >= kKeyLow && e.Data1 <= kKeyHigh) {
          // A snapped pitch above 127 is dropped and the note keeps its own, as do notes that
          // start outside -24..127.
          const int p = SnapPitchUpToKey(KeyAt(S_.Meters, songTime), static_cast<int16_t>(e.Data1));
          if (p <= kKeyHigh) e.Data1 = p;
        }
        break;
      case eoShiftX: {
        const int64_t len = static_cast<int64_t>(P_.To) - P_.From;
        // Rotates events within the range. With a length of 1920, offset 1800 shifted by 240 wraps
        // to 120. The remainder of a negative number is negative in C++, so offset 100 shifted by
        // -240 gives -140, and adding the length makes it 1780.
        int64_t d = (songTime - P_.From + P_.Amount) % len;
        if (d < 0) d += len;
        SetSongTime(e, c, P_.From + d);
        break;
      }
      default:
        break;
    }
    return TStep::Done;
  }

  // A random velocity takes precedence over Percentages. Otherwise a straight ramp runs across the
  // range, either as the new velocity itself or as a percentage of the old one.
  void ScaleVelocity(TEventRecord& e, int64_t songTime) {
    const double start = P_.VelocityStart, end = P_.VelocityEnd;
    int32_t v;
    if (P_.RandomVelocity) {
      v = DrawBetween(P_.VelocityStart, P_.VelocityEnd);
    } else {
      const double p = RangePercent(songTime);
      if (P_.Percentages) {
        // With 50 to 100 percent, an event halfway through the range gets 75 percent, so velocity
        // 80 becomes 60.
        if (start < end)
          v = Round(((end - start) / 100.0 * p + start) * e.Data2 / 100.0);
        else if (start > end)
          v = Round((start - (start - end) / 100.0 * p) * e.Data2 / 100.0);
        else
          v = Round(start / 100.0 * e.Data2);
      } else {
        // The distance from the start value is rounded, not the final velocity, so rising and
        // falling ramps round alike. From 100 down to 40, a quarter of the way gives 100 - 15 =
        // 85.
        if (start < end)
          v = Round((end - start) / 100.0 * p) + P_.VelocityStart;
        else if (start > end)
          v = P_.VelocityStart - Round((start - end) / 100.0 * p);
        else
          v = P_.VelocityStart;
      }
    }
    e.Data2 = std::clamp(v, 0, 127);
  }

  void Transpose(TEventRecord& e, int64_t songTime) {
    int64_t s = P_.Amount;
    if (P_.Diatonic) {
      // Beyond 160 scale steps every key leaves -24..127 anyway.
      const int steps = static_cast<int>(std::clamp<int64_t>(P_.Amount, -160, 160));
      // ShiftPitchInKey yields the semitone distance for this pitch, not the new pitch; it is
      // added to Data1 below just like a chromatic Amount.
      s = ShiftPitchInKey(KeyAt(S_.Meters, songTime), steps, e.Data1);
    }
    const int64_t k = static_cast<int64_t>(e.Data1) + s;
    // A note that would leave the key limits keeps its old pitch; clamping would pile several
    // notes onto the edge.
    if (k >= kKeyLow && k <= kKeyHigh) e.Data1 = static_cast<int32_t>(k);
  }

  void QuantizeEvent(TEventRecord& e, TTrackClip& c, int64_t songTime) {
    const TQuantizeSettings& q = P_.Quantize;
    int64_t start, end;
    if (!Grid_.CellOf(songTime, start, end)) return;
    const int64_t h = (end - start) / 2;
    // The cell's length tells which of the two swing cells it is. If both are equally long, their
    // windows are equal as well.
    const int64_t w = end - start == Grid_.A ? WindowA_ : WindowB_;
    // Sensitivity test: just events close to a grid line are quantized. For a cell 0 to 144 with
    // window 36, times 37 to 107 are left alone, duration included.
    if (!(songTime <= start + w || songTime >= end - w)) return;
    const double strength = q.Strength * 0.01;
    int64_t t = songTime;
    if (q.StartTimes) {
      // The exact middle goes to the later line. In a cell 0 to 120 at strength 50, time 90 moves
      // up by 15 to 105, and time 40 moves down by 20 to 20.
      if (h <= songTime - start)
        t += Round(strength * static_cast<double>(end - songTime));
      else
        t -= Round(strength * static_cast<double>(songTime - start));
    }
    if (q.Durations && e.EventType == midi::kNoteOn) {
      // Measured from the moved start with the old length, so the end has already travelled with
      // the note before it is drawn to its own grid line.
      const int64_t noteEnd = t + e.Length;
      int64_t s2, e2;
      if (noteEnd >= start && Grid_.CellOf(noteEnd, s2, e2)) {
        const int64_t h2 = (e2 - s2) / 2;
        int64_t target = h2 <= noteEnd - s2 ? e2 : s2;
        // A note shorter than half a step would end where it starts: it keeps
        // a step, up to the first grid line after its start.
        int64_t s1, e1;
        // On a 120 grid at full strength, a note at 120 with length 30 ends at 150, whose nearest
        // line is 120, its own start. The target becomes 240 and the length 120.
        if (target <= t && Grid_.CellOf(t, s1, e1)) target = e1;
        const int64_t len = target >= noteEnd ? e.Length + Round(strength * static_cast<double>(target - noteEnd))
                                              : e.Length - Round(strength * static_cast<double>(noteEnd - target));
        e.Length = static_cast<int32_t>(std::clamp<int64_t>(len, 1, INT32_MAX));
      }
    }
    if (q.StartTimes) {
      // Added after the durations are worked out, so it shifts the note without changing its
      // length. An offset that would bring the time to 0 or below is left out entirely.
      if (t + OffsetTicks_ > 0) t += OffsetTicks_;
    }
    if (t != songTime) SetSongTime(e, c, t);
  }

  TStep Randomize(TEventRecord& e, int64_t songTime) {
    const TEventRangeRecord* r2 = P_.Second;
    if (!r2) return TStep::Stop;
    switch (e.EventType) {
      case midi::kNoteOn: {
        // Notes are randomized just when the second record switches on its key range; velocity or
        // duration ranges alone leave them unchanged.
        if (!r2->NoteInclude || !r2->NoteKeyOn) break;
        const int key = P_.Diatonic ? KeyAt(S_.Meters, songTime) : 0;
        TEventRecord cand;
        // Builds complete notes in cand and keeps the first that the second record accepts. The
        // event is written after that, so a Stop leaves it as it was.
        for (int attempts = 1;; ++attempts) {
          cand.EventType = e.EventType, cand.Channel = e.Channel;
          cand.Data1 = e.Data1, cand.Data2 = e.Data2, cand.Length = e.Length;
          for (int draws = 1;; ++draws) {
            // The added 1 makes the top key reachable, unlike the DrawBetween ranges. The scale
            // test comes right here, so a pitch outside the key costs one draw and not a whole
            // candidate.
            cand.Data1 = Draw(r2->NoteKeyMin, static_cast<int64_t>(r2->NoteKeyMax) + 1);
            if (!P_.Diatonic || PitchInKey(cand.Data1, key)) break;
            if (draws >= kPitchDrawLimit) {
              Ui().ShowInfoMessage(kRandomizePitchLoopMessage);
              return TStep::Stop;
            }
          }
          if (r2->NoteVelocityOn) cand.Data2 = DrawBetween(r2->NoteVelocityMin, r2->NoteVelocityMax);
          if (r2->NoteDurationOn) cand.Length = std::max(DrawBetween(r2->NoteDurationMin, r2->NoteDurationMax), 1);
          if (Match2_->Matches(cand, songTime)) break;
          // Candidates vary just in key, velocity and length. If the second record refuses the
          // event's channel or song position, no draw can help and this limit ends the search.
          if (attempts >= kCandidateLimit) {
            Ui().ShowInfoMessage(kRandomizeConflictMessage);
            return TStep::Stop;
          }
        }
        e.Data1 = cand.Data1, e.Data2 = cand.Data2, e.Length = cand.Length;
        break;
      }
      // From here on values are drawn straight into the event, without a test against the second
      // record. Program changes have no case and stay as they are.
      case midi::kKeyPressure:
        if (!r2->KeyPressInclude) break;
        if (r2->KeyPressKeyOn) e.Data1 = DrawBetween(r2->KeyPressKeyMin, r2->KeyPressKeyMax);
        if (r2->KeyPressValueOn) e.Data2 = DrawBetween(r2->KeyPressValueMin, r2->KeyPressValueMax);
        break;
      case midi::kControlChange:
        if (!r2->CtrlInclude) break;
        if (r2->CtrlNumberOn) e.Data1 = DrawBetween(r2->CtrlNumberMin, r2->CtrlNumberMax);
        if (r2->CtrlValueOn) e.Data2 = DrawBetween(r2->CtrlValueMin, r2->CtrlValueMax);
        break;
      case midi::kChannelPressure:
        if (r2->ChanPressInclude && r2->ChanPressValueOn)
          e.Data1 = DrawBetween(r2->ChanPressValueMin, r2->ChanPressValueMax);
        break;
      case kEventRpn:
        if (!r2->RpnInclude) break;
        if (r2->RpnNumberOn) e.Data1 = DrawBetween(r2->RpnNumberMin, r2->RpnNumberMax);
        if (r2->RpnValueOn) e.Data2 = DrawBetween(r2->RpnValueMin, r2->RpnValueMax);
        break;
      case kEventNrpn:
        if (!r2->NrpnInclude) break;
        if (r2->NrpnNumberOn) e.Data1 = DrawBetween(r2->NrpnNumberMin, r2->NrpnNumberMax);
        if (r2->NrpnValueOn) e.Data2 = DrawBetween(r2->NrpnValueMin, r2->NrpnValueMax);
        break;
      case midi::kPitchBend:
        if (r2->BendInclude && r2->BendValueOn) e.Data2 = DrawBetween(r2->BendValueMin, r2->BendValueMax);
        break;
      default:
        break;
    }
    return TStep::Done;
  }

  // Maps values from the range of the first record to that of the second. The second record's
  // switches decide what is mapped; the first record's bounds are used even where its own switch
  // is off.
  void Interpolate(TEventRecord& e) {
    const TEventRangeRecord* r2 = P_.Second;
    if (!r2) return;
    const TEventRangeRecord& r = R_;
    // MapIntoRange also extends values lying outside the source range, so the result is held to
    // the limits of the event kind. Notes may go down to key -24, and lengths stay at 1 tick or
    // more.
    auto map = [](int32_t& v, bool on, int64_t smin, int64_t smax, int64_t tmin, int64_t tmax, int32_t lo,
                  int32_t hi) {
      if (on) v = std::clamp(MapIntoRange(v, smin, smax, tmin, tmax), lo, hi);
    };
    switch (e.EventType) {
      case midi::kNoteOn:
        if (!r2->NoteInclude) break;
        map(e.Data1, r2->NoteKeyOn, r.NoteKeyMin, r.NoteKeyMax, r2->NoteKeyMin, r2->NoteKeyMax, kKeyLow, kKeyHigh);
        map(e.Data2, r2->NoteVelocityOn, r.NoteVelocityMin, r.NoteVelocityMax, r2->NoteVelocityMin,
            r2->NoteVelocityMax, 0, 127);
        map(e.Length, r2->NoteDurationOn, r.NoteDurationMin, r.NoteDurationMax, r2->NoteDurationMin,
            r2->NoteDurationMax, 1, INT32_MAX);
        break;
      case midi::kKeyPressure:
        if (!r2->KeyPressInclude) break;
        map(e.Data1, r2->KeyPressKeyOn, r.KeyPressKeyMin, r.KeyPressKeyMax, r2->KeyPressKeyMin, r2->KeyPressKeyMax,
            0, 127);
        map(e.Data2, r2->KeyPressValueOn, r.KeyPressValueMin, r.KeyPressValueMax, r2->KeyPressValueMin,
            r2->KeyPressValueMax, 0, 127);
        break;
      case midi::kControlChange:
        if (!r2->CtrlInclude) break;
        map(e.Data1, r2->CtrlNumberOn, r.CtrlNumberMin, r.CtrlNumberMax, r2->CtrlNumberMin, r2->CtrlNumberMax, 0,
            127);
        map(e.Data2, r2->CtrlValueOn, r.CtrlValueMin, r.CtrlValueMax, r2->CtrlValueMin, r2->CtrlValueMax, 0, 127);
        break;
      case midi::kProgramChange:
        if (!r2->ProgInclude) break;
        map(e.Data1, r2->ProgBankOn, r.ProgBankMin, r.ProgBankMax, r2->ProgBankMin, r2->ProgBankMax, 0, 16383);
        map(e.Data2, r2->ProgProgramOn, r.ProgProgramMin, r.ProgProgramMax, r2->ProgProgramMin, r2->ProgProgramMax,
            0, 127);
        break;
      case midi::kChannelPressure:
        if (!r2->ChanPressInclude) break;
        map(e.Data1, r2->ChanPressValueOn, r.ChanPressValueMin, r.ChanPressValueMax, r2->ChanPressValueMin,
            r2->ChanPressValueMax, 0, 127);
        break;
      case midi::kPitchBend:
        if (!r2->BendInclude) break;
        map(e.Data2, r2->BendValueOn, r.BendValueMin, r.BendValueMax, r2->BendValueMin, r2->BendValueMax, -8192,
            8191);
        break;
      case kEventRpn:
        if (!r2->RpnInclude) break;
        map(e.Data1, r2->RpnNumberOn, r.RpnNumberMin, r.RpnNumberMax, r2->RpnNumberMin, r2->RpnNumberMax, 0, 16383);
        map(e.Data2, r2->RpnValueOn, r.RpnValueMin, r.RpnValueMax, r2->RpnValueMin, r2->RpnValueMax, 0, 16383);
        break;
      case kEventNrpn:
        if (!r2->NrpnInclude) break;
        map(e.Data1, r2->NrpnNumberOn, r.NrpnNumberMin, r.NrpnNumberMax, r2->NrpnNumberMin, r2->NrpnNumberMax, 0,
            16383);
        map(e.Data2, r2->NrpnValueOn, r.NrpnValueMin, r.NrpnValueMax, r2->NrpnValueMin, r2->NrpnValueMax, 0, 16383);
        break;
      default:
        break;
    }
    // Events count channels from 0, records from 1. The channel is mapped for each event kind,
    // even when the second record does not include it. From 1..4 to 5..8, stored channel 3 counts
    // as 4, maps to 8 and is stored as 7.
    int32_t channel = e.Channel + 1;
    map(channel, true, r.ChannelMin, r.ChannelMax, r2->ChannelMin, r2->ChannelMax, 1, 16);
    e.Channel = static_cast<int16_t>(channel - 1);
  }
};

}  // namespace

int32_t MapIntoRange(int64_t v, int64_t sourceMin, int64_t sourceMax, int64_t targetMin, int64_t targetMax) {
  // A source range of one value has no slope and would divide by zero, so it maps to the lower
  // target bound.
  if (sourceMax == sourceMin) return static_cast<int32_t>(std::clamp<int64_t>(targetMin, INT32_MIN, INT32_MAX));
  // Linear, and valid outside the source range too: from 40..80 to 100..120, 60 gives 110 and 100
  // gives 130. A target range with its bounds reversed maps downwards.
  const double x = static_cast<double>(v - sourceMin) / static_cast<double>(sourceMax - sourceMin);
  const double r = static_cast<double>(targetMin) + std::nearbyint(static_cast<double>(targetMax - targetMin) * x);
  // Clamped while still a double, because converting an out-of-range double to an integer is
  // undefined in C++.
  return static_cast<int32_t>(std::clamp(r, -2147483648.0, 2147483647.0));
}

// A resolution of at least 1 keeps the cell pair of the quantize grid above zero, which CellOf
// divides by.
bool QuantizeSettingsUsable(const TQuantizeSettings& q) {
  return q.Resolution >= 1 && q.Resolution <= kMaxQuantizeResolution;
}

// Returns true if something was changed or a list was shifted; false also covers unusable input
// and a stopped randomize.
bool ApplyEventRange(const TEventRangeSong& song, const TEventRangeParams& p, TEventRangeRecord& range) {
  // An empty range is refused here because RangePercent and the eoShiftX rotation divide by its
  // length.
  if (!song.Root || !song.Meters || p.To <= p.From) return false;
  if (p.Op == eoQuantize && !QuantizeSettingsUsable(p.Quantize)) return false;
  if ((p.Op == eoRandomize || p.Op == eoInterpolate) && !p.Second) return false;
  // Refreshed in the caller's record, since the time shift below relies on it to decide whether
  // events need a walk at all.
  range.HasEventKinds = EventRangeHasEventKinds(range) ? 1 : 0;
  bool listsMoved = false;
  if (p.Op == eoTimeShift) {
    if (range.TempoInclude && song.Tempo) {
      ShiftTempoEvents(p.From, p.To, p.Amount, *song.Tempo);
      song.Tempo->Changed();
      listsMoved = true;
    }
    if (range.MeterInclude && song.Meters) {
      // Done before the runner is built, so its matcher reads the meter list as it stands after
      // the shift.
      MoveMeterKeys(p.From, p.To, p.Amount, *song.Meters);
      listsMoved = true;
    }
    if (range.MarkersInclude && song.Markers) {
      ShiftMarkers(p.From, p.To, p.Amount, *song.Markers);
      listsMoved = true;
    }
    // With list kinds alone selected, the lists are the whole job and the track walk is skipped.
    if (!range.HasEventKinds) return listsMoved;
  }
  TRangeRunner runner(song, p, range);
  const bool changed = runner.Run();
  // Just Randomize can stop a run, and it moves no lists, so no list shift goes unreported here.
  if (runner.Failed) return false;
  return changed || listsMoved;
}

// Borrows raw pointers that the sequencer goes on owning, so the result must not outlive it.
// Allows is not set here; a caller wanting an extra filter adds it afterwards.
TEventRangeSong EventRangeSongOf(TSequencer& seq) {
  TEventRangeSong s;
  s.Root = seq.TrackMaster.get();
  s.Meters = seq.MeterKeys.get();
  s.Tempo = seq.TempoList.get();
  s.Markers = seq.Markers.get();
  s.Tpqn = seq.TPQN;
  s.MaxPosition = seq.MaxPosition;
  return s;
}
