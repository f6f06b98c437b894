/*
 * Composes a clip by walking the parts step by step, drawing each step's note from a seeded
 * generator and appending the events straight to the pattern. Each step passes through fixed
 * stages: start, length, rest or tie, velocity, pitch, strum, and then optional copying from an
 * earlier step, before it is emitted and recorded. Those records feed later following steps and
 * also become the new last groove. A strum, and the curves that span a tied note, wait until the
 * note's final end is known. The public functions at the end choose the groove and wrap a run in
 * update brackets, the edit guard and one undo step.
 */
#include "sequencer/ClipComposition.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <exception>
#include <memory>
#include <random>

#include "arrangement/EditGuard.h"
#include "arrangement/TrackMaster.h"
#include "base/MidiStatus.h"
#include "base/Paths.h"
#include "base/UiServices.h"
#include "base/UndoManager.h"
#include "sequencer/ClipComposer.h"
#include "sequencer/Sequencer.h"
#include "song/EventRecord.h"
#include "song/MeterKeys.h"
#include "song/Pattern.h"
#include "song/SongCommon.h"
#include "song/TrackClip.h"
#include "song/TrackObject.h"
#include "ui/xsMusic.h"

const char* const kComposeClipUndoCaption = "Compose Clip";
const char* const kEmptyLastGrooveMessage =
    "The last groove is empty, perhaps you have not composed any clips yet. Try compose with a new groove first "
    "then use the previous groove to create counterpoint.";
const char* const kEmptyGroovePresetMessage = "That groove preset is empty.";
const char* const kClipNotAssignedMessage =
    "The clip is not assigned. Select some clip for composing by right clicking the clip and choosing the compose "
    "clip command.";
const char* const kAudioClipMessage = "Cannot compose for audio clips";

namespace {

// The window's ranges, applied to what was stored.
constexpr int32_t kMaxSteps = 4096;
constexpr int32_t kMaxRepeats = 128;
constexpr int32_t kMaxCCPrecision = 24;
// A step follows at most step FollowFromStep (16-bit) + its index (below
// kMaxSteps): only the records of the steps before this can be models.
constexpr int32_t kModelSteps = 32767 + kMaxSteps;
constexpr float kTwoPi = 6.2831855f;

inline double Pct(int v) { return v * 0.01; }
inline int32_t Round(double v) { return SongRoundToInt(v); }
// Saturates instead of wrapping, so a tick sum computed in 64 bits that passes the 32-bit range
// stays at its nearest end.
inline int32_t Sat(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// One composed step, kept while it may still be followed.
struct TCCMStep {
  bool IsOff = false;
  bool IsTie = false;
  int32_t RelPitch = 0;
  int32_t NoteVelocity = 0;
  int32_t NoteLength = 0;
  int32_t StepStart = 0;
  int32_t NoteStart = 0;
  int32_t NoteEnd = 0;
  int32_t TimeOffset = 0;
  std::array<int32_t, kComposeLaneCount> LaneFirst;
  std::array<int32_t, kComposeLaneCount> LaneLast;
  std::array<int32_t, kComposeLaneCount> LaneStatus;
  int32_t StrumCount = 0;
  int32_t StrumSpacing = 0;
  int32_t StrumChordIndex = 0;
  bool StrumDown = false;
  bool StrumDiatonic = false;

  // INT32_MAX and INT32_MIN form an empty range that the first min and max in Curve replace. A
  // LaneStatus of -1 means Curve wrote nothing for that lane in this step; otherwise it holds the
  // event type that FollowLane searches for.
  TCCMStep() {
    LaneFirst.fill(INT32_MAX);
    LaneLast.fill(INT32_MIN);
    LaneStatus.fill(-1);
  }
};

// The strum of a step, emitted when the next note starts.
struct TPendingStrum {
  int32_t ChordIndex = 0;
  int32_t Count = 0;
  int32_t Spacing = 0;
  bool Down = false;
  bool Diatonic = false;
};

// Controller events of one kind in time order, so that a following step finds
// its model's range by search. The times are kept beside the events: the
// search reads no event.
class TLaneIndex {
 public:
  struct TItem {
    int32_t Time;
    TEventRecord* Event;
  };
  // Returns -1 for other kinds, notes among them, so Write can pass every event to Add. Notes
  // staying out matters: ties and strums change note times after they are written, which would
  // leave the stored times stale.
  static int Slot(int type) {
    switch (type) {
      case midi::kPitchBend: return 0;
      case midi::kChannelPressure: return 1;
      case midi::kControlChange: return 2;
      case kEventNrpn: return 3;
      case kEventRpn: return 4;
      default: return -1;
    }
  }
  // Keeps each kind sorted by time, with an event of equal time going after those already there.
  // The event's type and time must be final before this call, because the time is copied into the
  // item.
  void Add(TEventRecord* e) {
    const int slot = Slot(e->EventType);
    if (slot < 0) return;
    auto& v = Items_[static_cast<size_t>(slot)];
    const TItem item{e->Time, e};
    if (v.empty() || v.back().Time <= e->Time) {
      v.push_back(item);
      return;
    }
    // Late events land near the end: look there first.
    auto at = v.end();
    for (int k = 0; k < 64 && at != v.begin() && (at - 1)->Time > e->Time; ++k) --at;
    if (at != v.begin() && (at - 1)->Time > e->Time)
      at = std::upper_bound(v.begin(), at, e->Time, [](int32_t t, const TItem& x) { return t < x.Time; });
    v.insert(at, item);
  }
  // The events of the kind with first <= time <= last, in time order.
  std::pair<const TItem*, const TItem*> Range(int type, int32_t first, int32_t last) const {
    const int slot = Slot(type);
    if (slot < 0 || first > last) return {nullptr, nullptr};
    const TItem* begin = Items_[static_cast<size_t>(slot)].data();
    const TItem* end = begin + Items_[static_cast<size_t>(slot)].size();
    const TItem* lo = Gallop(begin, end, [first](const TItem& x) { return x.Time < first; });
    return {lo, Gallop(lo, end, [last](const TItem& x) { return x.Time <= last; })};
  }

 private:
  // The first item for which before is false (before holds for a prefix),
  // searched outward from begin: a model step lies early in the song, so its
  // range is found among the first items, which stay in the cache.
  template <class P>
  static const TItem* Gallop(const TItem* begin, const TItem* end, P before) {
    // Doubles the probe distance until an item fails the test, then bisects the last gap. If item
    // 5 is the first to fail, probes at 0, 1 and 3 pass and the one at 7 fails, so only items 4 to
    // 7 are bisected. When all items pass, the min with n keeps the search inside the array.
    const size_t n = static_cast<size_t>(end - begin);
    size_t step = 1;
    while (step <= n && before(begin[step - 1])) step *= 2;
    return std::partition_point(begin + step / 2, begin + std::min(step, n), before);
  }

  std::array<std::vector<TItem>, 5> Items_;
};

// One object serves one run, since its counters and last-note pointers start from their initial
// values and are not reset. It keeps references to the parts, the pattern and the options, which
// must outlive it, and borrows events that the pattern owns.
class TComposition {
 public:
  TComposition(TComposeParts& parts, TPattern& pattern, int64_t clipStart, int16_t channel,
               const TComposeOptions& o)
      : Parts_(parts), Pattern_(pattern), ClipStart_(clipStart), Channel_(channel), O_(o), Gen_(o.Seed) {
    // The clamped values are kept in members of the run, so the parts list keeps its own settings
    // as they were read.
    Tpqn_ = std::max<int32_t>(1, o.Tpqn);
    CCPrecision_ = std::clamp<int32_t>(parts.CCPrecision, 1, kMaxCCPrecision);
    Repeats_ = std::clamp<int32_t>(parts.Repeats, 1, kMaxRepeats);
    // 64 whole notes are 256 quarter notes: 30720 ticks at 120 per quarter.
    MaxGrooveLength_ = Sat(256LL * Tpqn_);
  }

  void Run(const TComposeGroove* groove);

 private:
  // The largest output, 2^32 - 1, still gives less than 1, so a Chance of 100 always succeeds and
  // a Chance of 0 never does. Each call advances the generator, so adding, removing or reordering
  // one changes everything drawn after it for the same seed.
  double Draw() { return static_cast<double>(Gen_()) * (1.0 / 4294967296.0); }
  bool Chance(int percent) { return Draw() < Pct(percent); }
  // Without a groove this returns before drawing. Each caller asks separately, so one step may
  // take its start from the groove and still draw its own length or velocity.
  bool GrooveHit() { return Groove_ && Draw() <= Pct(Parts_.GrooveChance); }
  int ChordInTable(int index) const {
    const int n = static_cast<int>(ChordTable.size());
    return n == 0 ? 0 : std::min(index, n - 1);
  }
  int32_t SongKeyAt(int32_t u) {
    // Values 1 to 15 stand for keys -7 to 7, so 8 gives 0 and 9 gives 1. Any other value takes the
    // key of the song's bar, for which the clip's start is added because u counts from the clip.
    const int ks = Parts_.KeySignature;
    if (ks > 0 && ks <= 15) return ks - 8;
    if (!O_.MeterKeys) return 0;
    TBarRecord bar;
    O_.MeterKeys->GetBarAtTime(Sat(static_cast<int64_t>(u) + ClipStart_), bar);
    return std::clamp<int32_t>(bar.Key, -7, 7);
  }

  // What a step draws for its note, stage by stage.
  struct TStepNote {
    int32_t Start = 0;   // tick
    double Room = 0;     // from the start to the step's end
    int32_t Length = 0;  // ticks
    bool Silent = false, Tied = false;
    double Velocity = 0;
    double Pitch = 0;
  };

  void Step(const TComposePart& part, int32_t i);
  int32_t PlaceNoteStart(const TComposePart& part, const TComposeGrooveItem* g, int32_t j, int32_t l);
  void DrawSilenceTieVelocity(const TComposePart& part, const TComposeGrooveItem* g, TStepNote& n);
  double DrawPitch(const TComposePart& part);
  void DrawStrum(const TComposePart& part);
  void FollowModel(const TComposePart& part, int32_t i, int32_t j, int32_t l, TStepNote& n);
  void EmitStepNote(const TStepNote& n, int32_t end, int32_t pitch, int32_t velocity);
  void RecordStep(const TComposePart& part, const TStepNote& n, int32_t j, int32_t end, int32_t pitch, int32_t velocity);
  // Hands a new event to the pattern (freed when that fails).
  void Own(TEventRecord* e);
  TEventRecord* Write(uint8_t type, int32_t time, int32_t data1, int32_t data2, int32_t length);
  void EmitPendingStrum();
  void ComposeLanes(int mode, int32_t spanStart, bool silent, int32_t spanEnd);
  void FollowLane(int lane);
  void Curve(const TComposeLane& lane, int laneIndex, int32_t spanStart, int32_t spanEnd, bool centreOnly);
  void ClearMarks();

  TComposeParts& Parts_;
  TPattern& Pattern_;
  const int64_t ClipStart_;
  const int16_t Channel_;
  const TComposeOptions& O_;
  std::mt19937 Gen_;
  int32_t Tpqn_ = 120;
  int32_t CCPrecision_ = 4;
  int32_t Repeats_ = 1;
  int32_t MaxGrooveLength_ = 0;

  const TComposeGroove* Groove_ = nullptr;
  std::vector<TComposeGrooveItem> NewGroove_;
  std::vector<TCCMStep> Steps_;  // the records of steps 0 .. kModelSteps - 1
  TCCMStep Cur_;                 // the step being composed
  const TComposePart* Part_ = nullptr;
  // Model_ is a valid index into Steps_ only while Followed_ is true; Step resets both before each
  // note.
  bool Followed_ = false;
  int32_t Model_ = -1;
  // K_ counts steps over the whole run, across parts and repeats, while J_ is the tick at which
  // the current step starts.
  int64_t K_ = 0;
  int64_t J_ = 0;
  int64_t PrevStepStart_ = 0;
  // Both are set together and owned by the pattern. They survive rests, so a strum still waiting
  // can clone the note after silent steps.
  TEventRecord* LastOn_ = nullptr;
  TEventRecord* LastOff_ = nullptr;
  bool PrevSilent_ = false;
  // True while the last note has been lengthened by a tie and its whole-note lanes have not been
  // written yet.
  bool TieExtended_ = false;
  bool HasPendingStrum_ = false;
  TPendingStrum PendingStrum_;
  int32_t Key_ = 0;
  bool Ended_ = false;

  TLaneIndex Lanes_;
  std::vector<TEventRecord*> Marked_;  // sources and clones of this step's follow copies
  TComposeOptions::TCopies StepCopies_;
};

void TComposition::Own(TEventRecord* e) {
  // push_back may throw while growing; until it has succeeded, the unique_ptr is what frees the
  // event.
  std::unique_ptr<TEventRecord> hold(e);
  Pattern_.Raw().push_back(e);
  hold.release();  // the pattern's from here
}

TEventRecord* TComposition::Write(uint8_t type, int32_t time, int32_t data1, int32_t data2, int32_t length) {
  TEventRecord* e = NewEvent();
  // The event is handed over before it is filled in, so it has an owner from the start. Indexing
  // comes last because it reads the type and time set in between.
  Own(e);
  e->EventType = type;
  e->Time = time;
  e->Data1 = data1;
  e->Data2 = data2;
  e->Length = length;
  e->Channel = Channel_;
  Lanes_.Add(e);
  return e;
}

void TComposition::ClearMarks() {
  for (TEventRecord* e : Marked_) e->Marked = false;
  Marked_.clear();
}

void TComposition::Run(const TComposeGroove* groove) {
  // The groove may be the list's own last groove, which this run rewrites.
  TComposeGroove kept;
  if (groove && groove->Count() > 0) {
    kept.Assign(*groove);
    Groove_ = &kept;
  }
  // The list's groove is cleared here and filled again only at the end, so a run that throws
  // leaves it cleared.
  Parts_.LastGroove.Clear();
  Pattern_.Clear();
  const int64_t limit = kMaxSongTick;
  for (int32_t rep = 0; rep < Repeats_ && !Ended_; ++rep) {
    for (int32_t p = 0; p < Parts_.Count() && !Ended_; ++p) {
      const TComposePart* part = Parts_.Part(p);
      if (!part) continue;
      Part_ = part;
      const int32_t steps = std::clamp<int32_t>(part->StepCount, 0, kMaxSteps);
      const int32_t l = ComposeStepLengthTicks(part->StepLength, Tpqn_);
      for (int32_t i = 0; i < steps; ++i) {
        // The song's last tick ends the composition.
        if (J_ + l + 1 > limit) {
          Ended_ = true;
          break;
        }
        Step(*part, i);
      }
    }
  }
  // No further note will trigger the last note's strum, so it is written here.
  if (HasPendingStrum_) EmitPendingStrum();
  // Marks are scratch state on the pattern's own events, so those of the last step must not stay
  // behind.
  ClearMarks();
  Parts_.LastGroove.Items = std::move(NewGroove_);
}

// The note's start: the groove's offset or a humanised one, kept inside the step and after the last note.
int32_t TComposition::PlaceNoteStart(const TComposePart& part, const TComposeGrooveItem* g, int32_t j, int32_t l) {
  int32_t u = j;
  if (GrooveHit()) {
    // The stored offset is in quarter notes, so a groove keeps its feel at another resolution: 0.1
    // is 12 ticks at 120 per quarter and 48 at 480.
    u = std::max(0, Round(Tpqn_ * static_cast<double>(g->Offset) + j));
  } else if (Chance(part.HumanizeChance)) {
    double d = (2 * Draw() - 1) * Pct(part.HumanizeRange) * l;
    // Mode 1 only ever moves the note earlier and mode 2 only later; other modes leave the drawn
    // direction.
    if (part.HumanizeMode == 1) d = -std::fabs(d);
    if (part.HumanizeMode == 2) d = std::fabs(d);
    u = std::max(0, Round(j + d));
  }
  // With j = 120 and l = 30 the latest start is 148. That leaves two ticks of room, enough for a
  // one-tick note and the tick that Step keeps free before the step's end.
  if (static_cast<int64_t>(u) > static_cast<int64_t>(j) + l - 2)
    u = j + l - 2;
  else if (LastOff_ && LastOff_->Time > u)
    u = LastOff_->Time;
  // An early offset may carry the note back into the previous step, but not to before that step
  // began.
  if (u < PrevStepStart_) u = static_cast<int32_t>(PrevStepStart_);
  if (u < 0) u = 0;
  return u;
}

void TComposition::DrawSilenceTieVelocity(const TComposePart& part, const TComposeGrooveItem* g, TStepNote& n) {
  if (GrooveHit()) {
    // Rest, tie and velocity come from the groove together, on a single draw.
    n.Silent = g->IsOff;
    n.Tied = g->IsTie;
    n.Velocity = g->Velocity;
    return;
  }
  n.Silent = Chance(part.OffChance);
  n.Tied = Chance(part.TieChance);
  // A step cannot be both a rest and a tie. The one with the higher chance wins three times in
  // four, and equal chances favour the rest.
  if (n.Silent && n.Tied) {
    const double r3 = Draw();
    if (part.TieChance > part.OffChance) {
      if (r3 < 0.75)
        n.Silent = false;
      else
        n.Tied = false;
    } else {
      if (r3 <= 0.75)
        n.Tied = false;
      else
        n.Silent = false;
    }
  }
  n.Velocity = Draw() * part.VelRange + part.RootVel;
}

double TComposition::DrawPitch(const TComposePart& part) {
  const int root = part.RootKey + Parts_.KeyAdd;
  // KeyAdd shifts the root for both the drawn pitch and the chord snap. Pitches that are too low
  // stop at 0, while those too high drop by octaves and keep their pitch class: 130 becomes 118.
  double pitch = Draw() * part.KeyRange + root;
  if (pitch < 0) pitch = 0;
  while (pitch > 127) pitch -= 12;
  // Index 0 means no chord, and an index past the table is taken as its last entry.
  if (part.ChordIndex > 0 && Chance(part.ChordChance)) {
    const int chord = ChordInTable(part.ChordIndex);
    if (chord > 0) pitch = SnapPitchToScale(Round(pitch), root, chord);
  }
  return pitch;
}

void TComposition::DrawStrum(const TComposePart& part) {
  if (!(part.StrumChord > 0 && Chance(part.StrumChance))) return;
  const int tableCount = static_cast<int>(ChordTable.size());
  // A StrumChord of 1 picks a random entry, and higher values name entry StrumChord - 1, so 2 is
  // entry 1. With 10 entries the random pick rounds to 1 to 11 and is then cut to 9. Entry 0 is
  // never drawn, since a StrumChordIndex of 0 means no strum to EmitStepNote.
  int c = part.StrumChord == 1 ? Round(Draw() * tableCount + 1) : part.StrumChord - 1;
  if (c >= tableCount) c = tableCount - 1;
  Cur_.StrumChordIndex = std::max(c, 0);
  Cur_.StrumCount = Round(Draw() * part.StrumItemsRange + part.StrumItems);
  Cur_.StrumSpacing = Round(Draw() * part.StrumSpaceRange + part.StrumSpace);
  Cur_.StrumDiatonic = Chance(part.StrumDiatonicChance);
  Cur_.StrumDown = Chance(part.StrumDownChance);
}

// Step i may take what an earlier step of the run (its model) played.
void TComposition::FollowModel(const TComposePart& part, int32_t i, int32_t j, int32_t l, TStepNote& n) {
  // Drawn before the other conditions are tested, so a step uses this number even when it has no
  // model to follow.
  const bool hit = Chance(part.FollowChance);
  const int32_t f = part.FollowAll ? std::clamp<int32_t>(part.StepCount, 0, kMaxSteps) : part.FollowForSteps;
  const int32_t first = part.FollowAll ? 0 : part.FollowSkip;
  const int64_t m = static_cast<int64_t>(part.FollowFromStep) + i;
  // The whole block to be followed must already be composed. With FollowFromStep 0 and FollowAll
  // over 16 steps, nothing is followed until K_ reaches 16; from there step i = 3 takes record 3.
  if (!(hit && first <= i && i < f && static_cast<int64_t>(part.FollowFromStep) + f <= K_ && m >= 0 && m <= K_ - 1))
    return;
  const TCCMStep& model = Steps_[static_cast<size_t>(m)];
  // RelPitch was measured from the model's RootKey without KeyAdd, so the transposition is already
  // in it and is not added twice. A model note 55 over root 48 gives 7, which becomes 67 over root
  // 60.
  if (Chance(part.FollowPitchChance)) n.Pitch = part.RootKey + model.RelPitch;
  if (Chance(part.FollowVelChance)) n.Velocity = model.NoteVelocity;
  // A new start changes the room left in the step, so the length is drawn again to suit it.
  // FollowLenChance may still replace it below.
  if (Chance(part.FollowHumanizeChance) && model.TimeOffset != 0) {
    n.Start = std::max(0, Sat(static_cast<int64_t>(j) + model.TimeOffset));
    n.Room = static_cast<double>(j) + l - n.Start;
    n.Length = Round(Draw() * Pct(part.LenRange) * n.Room + n.Room * Pct(part.LenPercent));
  }
  if (Chance(part.FollowLenChance)) n.Length = model.NoteLength;
  if (Chance(part.FollowStrumChance)) {
    Cur_.StrumChordIndex = model.StrumChordIndex;
    Cur_.StrumCount = model.StrumCount;
    Cur_.StrumSpacing = model.StrumSpacing;
    Cur_.StrumDiatonic = model.StrumDiatonic;
    Cur_.StrumDown = model.StrumDown;
  }
  Followed_ = true;
  Model_ = static_cast<int32_t>(m);
  if (Chance(part.FollowOffTieChance)) {
    if (model.IsOff) {
      n.Silent = true, n.Tied = false;
    } else if (!PrevSilent_ && model.IsTie) {
      n.Tied = true, n.Silent = false;
    } else {
      n.Silent = false, n.Tied = false;
    }
  }
}

// The step's note into the pattern: a rest, a tie onto the last note, or a new note (and its strum).
void TComposition::EmitStepNote(const TStepNote& n, int32_t e, int32_t p, int32_t vel) {
  const int32_t u = n.Start;
  if (n.Silent) {
    // A rest ends the note before it, so lanes with StepMode 1, which span the whole note, are
    // written now that its length including ties is settled. After an earlier rest this has been
    // done already.
    if (!PrevSilent_ && LastOn_) ComposeLanes(1, LastOn_->Time, false, LastOff_->Time);
    TieExtended_ = false;
    PrevSilent_ = true;
    ComposeLanes(0, u, true, e);
  } else if (n.Tied && LastOn_ && !PrevSilent_) {
    // A followed start may lie before the note being tied: its end never
    // comes before its start.
    const int32_t end = std::max(e, Sat(static_cast<int64_t>(LastOn_->Time) + 1));
    LastOn_->Length = end - LastOn_->Time;
    LastOff_->Time = end;
    TieExtended_ = true;
    PrevSilent_ = false;
  } else {
    // These lanes must precede the strum: a downward strum swaps the times of LastOn_ and
    // LastOff_, and the writes below then replace both pointers.
    if (TieExtended_ && LastOn_) ComposeLanes(1, LastOn_->Time, false, LastOff_->Time);
    // The strum clones LastOn_ and LastOff_, so it has to be written before they move to the new
    // note. Waiting until now gives its notes the length that ties added.
    if (HasPendingStrum_) EmitPendingStrum();
    HasPendingStrum_ = Cur_.StrumChordIndex > 0;
    if (HasPendingStrum_)
      PendingStrum_ = {Cur_.StrumChordIndex, Cur_.StrumCount, Cur_.StrumSpacing, Cur_.StrumDown, Cur_.StrumDiatonic};
    TieExtended_ = false;
    PrevSilent_ = false;
    LastOn_ = Write(midi::kNoteOn, u, p, vel, n.Length);
    LastOff_ = Write(midi::kNoteOff, e, p, 0, 0);
    ComposeLanes(0, u, false, e);
  }
}

// The step's record: for later steps to follow and as an item of the new groove.
void TComposition::RecordStep(const TComposePart& part, const TStepNote& n, int32_t j, int32_t e, int32_t p,
                              int32_t vel) {
  const int32_t u = n.Start, z = n.Length;
  const double y = n.Room;
  Cur_.IsOff = n.Silent;
  Cur_.IsTie = n.Tied;
  // Taken from the final pitch, after key forcing and clamping, so a follower repeats what was
  // played and not what was first drawn.
  Cur_.RelPitch = Round(p - part.RootKey);
  Cur_.NoteVelocity = vel;
  Cur_.NoteLength = z;
  Cur_.StepStart = j;
  Cur_.NoteStart = u;
  Cur_.NoteEnd = e;
  Cur_.TimeOffset = u - j;
  TComposeGrooveItem item;
  item.IsOff = n.Silent;
  item.IsTie = n.Tied;
  item.Velocity = static_cast<int16_t>(vel);
  // A start exactly at the step's end leaves no room to divide by, so the ratio is stored as 0.
  item.LengthRatio = y == 0 ? 0.0f : static_cast<float>(z / y);
  item.Offset = static_cast<float>(static_cast<double>(u - j) / Tpqn_);
  item.Pitch = static_cast<int16_t>(Cur_.RelPitch);
  NewGroove_.push_back(item);
  if (K_ < kModelSteps) Steps_.push_back(Cur_);
}

// The order of the stages matters twice: it fixes the sequence of random draws, and later stages
// overwrite earlier results. Everything is drawn first, FollowModel then replaces what it takes
// from the model, and only after that are length, key and ranges enforced, so followed values obey
// them too.
void TComposition::Step(const TComposePart& part, int32_t i) {
  Cur_ = TCCMStep();
  Followed_ = false;
  Model_ = -1;
  ClearMarks();
  StepCopies_.clear();
  const int32_t j = static_cast<int32_t>(J_);
  // The groove repeats when the run is longer: with 16 items, step 18 uses item 2. The count
  // cannot be zero, because Run sets Groove_ only for a groove with items. A null g is never read,
  // as GrooveHit fails without a groove.
  const TComposeGrooveItem* g = Groove_ ? &Groove_->Items[static_cast<size_t>(K_ % Groove_->Count())] : nullptr;
  const int32_t l = ComposeStepLengthTicks(part.StepLength, Tpqn_);

  TStepNote n;
  n.Start = PlaceNoteStart(part, g, j, l);
  Key_ = SongKeyAt(n.Start);
  n.Room = static_cast<double>(j) + l - n.Start;
  if (GrooveHit()) {
    // A groove file may hold any ratio; a note of it lasts at most 64 whole notes.
    const double ratio = std::isfinite(g->LengthRatio) ? static_cast<double>(g->LengthRatio) : 0.0;
    n.Length = std::min(Round(n.Room * ratio), MaxGrooveLength_);
  } else {
    // LenPercent is the least share of the room and LenRange is added on top. With 30 ticks of
    // room and both at 50, the length falls between 15 and 30.
    n.Length = Round(Draw() * Pct(part.LenRange) * n.Room + n.Room * Pct(part.LenPercent));
  }
  DrawSilenceTieVelocity(part, g, n);
  n.Pitch = DrawPitch(part);
  DrawStrum(part);
  FollowModel(part, i, j, l, n);

  // Length clamp and note end.
  if (n.Length > n.Room - 1 && !part.AllowOverlap) n.Length = Round(n.Room - 1);
  n.Length = std::max(n.Length, 1);
  const int32_t e = Sat(static_cast<int64_t>(n.Start) + n.Length);
  // Key forcing.
  if (part.Diatonic && Chance(part.DiatonicChance))
    n.Pitch = SnapPitchUpToKey(Key_, static_cast<int16_t>(std::clamp(Round(n.Pitch), -32768, 32767)));
  const int32_t p = std::clamp(Round(n.Pitch), 0, 120);
  const int32_t vel = std::clamp(Round(n.Velocity), 0, 127);

  EmitStepNote(n, e, p, vel);
  RecordStep(part, n, j, e, p, vel);
  if (O_.OnFollowCopy && !StepCopies_.empty()) O_.OnFollowCopy(static_cast<int32_t>(K_), StepCopies_);

  ++K_;
  PrevStepStart_ = J_;
  J_ += l;
}

void TComposition::EmitPendingStrum() {
  HasPendingStrum_ = false;
  const TPendingStrum s = PendingStrum_;
  if (s.ChordIndex <= 0 || s.Count <= 0 || !LastOn_ || ChordTable.empty()) return;
  const int chord = ChordInTable(s.ChordIndex);
  const std::vector<int8_t>& o = ChordTable[static_cast<size_t>(chord)].Offsets;
  const int n = static_cast<int>(o.size());
  if (n == 0) return;
  const int32_t base = LastOn_->Data1;
  TEventRecord* on0 = LastOn_;
  TEventRecord* off0 = LastOff_;
  std::vector<TEventRecord*> ons{on0}, offs{off0};
  // The note itself already sounds, so the strum begins at the chord's second offset and climbs an
  // octave each time the offsets run out. With offsets 0, 4, 7 over base 60, four strum notes aim
  // at 64, 67, 72 and 76 before snapping.
  int idx = 1, octave = 0;
  int64_t shift = s.Spacing;
  for (int32_t k = 0; k < s.Count; ++k) {
    if (idx >= n) {
      idx = 0;
      octave += 12;
    }
    int pitch = o[static_cast<size_t>(idx)] + base + octave;
    // Far above the keyboard only the pitch class matters: the search below
    // starts an octave or so above 127 instead of walking down from there.
    if (pitch > 139) pitch -= 12 * ((pitch - 128) / 12);
    pitch = SnapPitchToScale(pitch, base, chord);
    while (pitch > 127) pitch -= 12;
    while (pitch < 0) pitch += 12;
    if (s.Diatonic) {
      pitch = SnapPitchUpToKey(Key_, static_cast<int16_t>(pitch));
      if (pitch > 127) pitch -= 12;  // the same key note an octave lower
    }
    TEventRecord* on = CloneEvent(*on0);
    Own(on);
    TEventRecord* off = CloneEvent(*off0);
    Own(off);
    on->Data1 = off->Data1 = pitch;
    // A negative spacing from a file must not reach before the clip's start.
    on->Time = std::max(0, Sat(on0->Time + shift));
    off->Time = std::max(0, Sat(off0->Time + shift));
    on->Length = Sat(static_cast<int64_t>(off->Time) - on->Time);
    shift += s.Spacing;
    ++idx;
    if (idx == n) {
      idx = 0;
      octave += 12;
    }
    ons.push_back(on);
    offs.push_back(off);
  }
  // Swapping times from the outside in reverses the playing order while each event keeps its
  // pitch. Notes 60, 64 and 67 starting at 0, 10 and 20 end up at 20, 10 and 0. The original note
  // takes part, so its own start moves as well.
  if (s.Down) {
    for (size_t a = 0, b = ons.size() - 1; a < b; ++a, --b) std::swap(ons[a]->Time, ons[b]->Time);
    for (size_t a = 0, b = offs.size() - 1; a < b; ++a, --b) std::swap(offs[a]->Time, offs[b]->Time);
    for (size_t k = 0; k < ons.size(); ++k) ons[k]->Length = std::max(0, offs[k]->Time - ons[k]->Time);
  }
}

// Writes the lanes whose StepMode equals mode: 0 for the step's own span, 1 for a whole held note.
// The chances are drawn for every lane, also those of the other mode, so a lane's mode does not
// change how many numbers this loop itself uses.
void TComposition::ComposeLanes(int mode, int32_t spanStart, bool silent, int32_t spanEnd) {
  const TComposePart& part = *Part_;
  for (int l = 0; l < kComposeLaneCount; ++l) {
    const TComposeLane& lane = part.Lanes[static_cast<size_t>(l)];
    bool write = !silent || lane.AllowOffs;
    bool centreOnly;
    if (silent && lane.AllowOffs)
      centreOnly = true;
    else
      centreOnly = Draw() > Pct(lane.CCChance);
    if (centreOnly) write = true;
    // Followed_ is tested first, since Model_ is -1 without it. Copying the model's events
    // replaces the lane's own curve, centre event included.
    if (Followed_ && Chance(part.FollowCCChance) &&
        Steps_[static_cast<size_t>(Model_)].LaneStatus[static_cast<size_t>(l)] != -1) {
      write = false;
      FollowLane(l);
    }
    if (write && lane.StepMode == mode && lane.CCKind > 0) Curve(lane, l, spanStart, spanEnd, centreOnly);
  }
}

// Copies by event kind and time range, not by controller number, so two controller lanes with
// overlapping ranges find each other's events. The marks keep an event from being copied twice,
// also when ComposeLanes runs for both modes in one step.
void TComposition::FollowLane(int lane) {
  const TCCMStep& model = Steps_[static_cast<size_t>(Model_)];
  const size_t li = static_cast<size_t>(lane);
  // Events move by the distance between the two step starts, so a controller 5 ticks into the
  // model step lands 5 ticks into this one.
  const int64_t shift = J_ - model.StepStart;
  auto [from, to] = Lanes_.Range(model.LaneStatus[li], model.LaneFirst[li], model.LaneLast[li]);
  const size_t first = StepCopies_.size();
  for (auto it = from; it != to; ++it) {
    TEventRecord* src = it->Event;
    if (src->Marked) continue;  // copied already in this step (or a copy itself)
    src->Marked = true;
    Marked_.push_back(src);
    TEventRecord* c = CloneEvent(*src);
    Own(c);
    c->Time = Sat(c->Time + shift);
    Marked_.push_back(c);
    StepCopies_.push_back({src, c});
  }
  // Indexed after the search, which they would disturb.
  for (size_t k = first; k < StepCopies_.size(); ++k) Lanes_.Add(const_cast<TEventRecord*>(StepCopies_[k].second));
}

void TComposition::Curve(const TComposeLane& lane, int laneIndex, int32_t spanStart, int32_t spanEnd,
                         bool centreOnly) {
  const bool modulated = Chance(lane.ModChance);
  // The curve covers a share of the span and is cut at its end: over 100 ticks, LenAmount 50 and
  // LenRange 20 give between 50 and 70 ticks.
  double x = spanStart + (Draw() * lane.LenRange + lane.LenAmount) * 0.01 * (static_cast<double>(spanEnd) - spanStart);
  if (x > spanEnd) x = spanEnd;
  const int32_t curveEnd = Round(x);
  // Shape 1 holds one level, 3 runs from a random level to the centre and 4 from the centre to a
  // random level. Shape 2 picks 3 or 4 at even odds, and 5 is played as 3.
  int shape = lane.CCMode == 0 ? Round(Draw() * 4) + 1 : lane.CCMode;
  if (shape == 2) shape = Draw() < 0.5 ? 4 : 3;
  if (shape == 5) shape = 3;

  uint8_t type;
  int32_t number = 0;
  switch (lane.CCKind) {
    case 1: type = midi::kPitchBend; break;
    case 2: type = midi::kChannelPressure; break;
    case 3: type = midi::kControlChange, number = std::clamp<int32_t>(lane.CCNumber, 0, 127); break;
    case 4: type = kEventNrpn, number = std::clamp<int32_t>(lane.CCNumber, 0, 16383); break;
    default: type = kEventRpn, number = std::clamp<int32_t>(lane.CCNumber, 0, 16383); break;
  }

  const double c = lane.Center * 0.01, lo = lane.MinLevel * 0.01, hi = lane.MaxLevel * 0.01;
  auto pick = [&] {
    // Half the time the level moves from the centre by a random share of MinLevel, otherwise by a
    // share of MaxLevel. Both numbers are drawn either way.
    const double r = Draw();
    const double r2 = Draw();
    return r < 0.5 ? r2 * lo + c : r2 * hi + c;
  };
  double endLevel = c;
  // Shapes 1, 3 and 4 replace this level, but its two draws still advance the generator, so
  // removing the call would change every later event for a given seed.
  double startLevel = pick();
  if (shape == 1 || shape == 3) {
    endLevel = c;
    startLevel = pick();
  } else if (shape == 4) {
    startLevel = c;
    endLevel = pick();
  }

  const size_t li = static_cast<size_t>(laneIndex);
  // May be zero or negative when the curve has no length. The loop then never runs, so the
  // division by it is not reached.
  const double span = static_cast<double>(curveEnd) - spanStart;
  for (int64_t t = spanStart; t < curveEnd; t += CCPrecision_) {
    const double along = (static_cast<double>(t) - spanStart) / span;
    double v = shape == 1 ? startLevel : startLevel + along * (endLevel - startLevel);
    if (modulated) {
      double ph = along + lane.ModPhase * 0.01;
      if (ph > 1) ph -= 1;
      // The level, centre included, is scaled by a sine. With ModSpeed 100 and no range it makes
      // one full cycle along the curve and peaks a quarter of the way in. The speed is drawn anew
      // at each point, so a range makes the wave irregular.
      v = std::sin((Draw() * lane.ModSpeedRange + lane.ModSpeed) * ph * 0.01 * static_cast<double>(kTwoPi)) * v;
    }
    if (centreOnly) v = c;
    // Levels run from -1 to 1 around a middle of 0. The ends become 0 and 127 for controllers and
    // pressure, -8192 and 8191 for pitch bend, and 0 and 16383 for NRPN and RPN.
    v = std::clamp((1 + v) * 0.5, 0.0, 1.0);
    const int32_t tick = static_cast<int32_t>(t);
    switch (type) {
      case midi::kControlChange: Write(type, tick, number, Round(v * 127), 0); break;
      case midi::kChannelPressure: Write(type, tick, Round(v * 127), 0, 0); break;
      case midi::kPitchBend: Write(type, tick, 0, Round(v * 16383) - 8192, 0); break;
      default: Write(type, tick, number, Round(v * 16383), 0); break;
    }
    if (Cur_.LaneStatus[li] == -1) Cur_.LaneStatus[li] = type;
    Cur_.LaneFirst[li] = std::min(Cur_.LaneFirst[li], tick);
    Cur_.LaneLast[li] = std::max(Cur_.LaneLast[li], tick);
    // A held or centred level would repeat the same value at every point, so one event is enough.
    if ((shape == 1 && !modulated) || centreOnly) break;
  }
}

}  // namespace

// The meter keys and the arrangement are borrowed from the sequencer, so the options must not
// outlive it.
TComposeOptions ComposeOptionsOf(TSequencer& seq) {
  TComposeOptions o;
  o.Tpqn = seq.TPQN;
  o.MeterKeys = seq.MeterKeys.get();
  o.Arrangement = seq.TrackMaster.get();
  o.Seed = static_cast<uint32_t>(GetTickCountWrapped());
  return o;
}

bool ComposeIntoPattern(TComposeParts& parts, TPattern& pattern, int64_t clipStart, int16_t channel,
                        const TComposeGroove* groove, const TComposeOptions& options) {
  TUpdateBracket<TPattern> update(pattern);
  TComposition run(parts, pattern, clipStart, channel, options);
  try {
    run.Run(groove);
  } catch (...) {
    // The pattern has already been cleared and partly refilled by then, so the change is reported
    // here too before the error goes on to the caller.
    pattern.Changed();
    throw;
  }
  pattern.Changed();
  return true;
}

bool Compose(TComposeParts& parts, TTrackClip& clip, const TComposeGroove* groove, const TComposeOptions& options) {
  if (!clip.Pattern || clip.Pattern->IsAudioPattern()) return false;
  // Declared ahead of the clip's bracket, so it closes after it: the pattern's update ends first,
  // then the clip's and then the arrangement's, also when composing throws.
  struct TArrangementUpdate {
    TTrackObject* Root;
    explicit TArrangementUpdate(TTrackObject* r) : Root(r) {
      if (Root) Root->BeginUpdate();
    }
    ~TArrangementUpdate() {
      if (Root) Root->EndUpdate();
    }
  } arrangement(options.Arrangement);
  TUpdateBracket<TTrackClip> clipUpdate(clip);
  const int16_t channel = clip.Track ? clip.Track->MidiChannel() : 0;
  return ComposeIntoPattern(parts, *clip.Pattern, clip.PatternStart, channel, groove, options);
}

bool ComposeWithLastGroove(TComposeParts& parts, TTrackClip& clip, const TComposeOptions& options) {
  if (parts.LastGroove.Count() == 0) {
    Ui().ShowInfoMessage(kEmptyLastGrooveMessage);
    return false;
  }
  TComposeGroove copy;
  copy.Assign(parts.LastGroove);
  return Compose(parts, clip, &copy, options);
}

bool ComposeWithGrooveFile(TComposeParts& parts, TTrackClip& clip, const std::string& path,
                           const TComposeOptions& options) {
  TComposeGroove groove;
  try {
    // The file is read before the pattern is touched, so a load error or an empty groove leaves
    // the clip's events as they were.
    groove.LoadFromFile(path);
  } catch (const std::exception& e) {
    Ui().ShowErrorMessage(e.what());
    return false;
  }
  if (groove.Count() == 0) {
    Ui().ShowInfoMessage(kEmptyGroovePresetMessage);
    return false;
  }
  return Compose(parts, clip, &groove, options);
}

bool ComposeClipCommand(TSequencer& seq, TComposeParts& parts, TTrackClip* clip, const std::string& grooveSource,
                        const TComposeOptions& options) {
  // Both refusals come before the guard and the undo step, so they leave no trace in the edit
  // history.
  if (!clip) {
    Ui().ShowInfoMessage(kClipNotAssignedMessage);
    return false;
  }
  if (!clip->Pattern || clip->Pattern->IsAudioPattern()) {
    Ui().ShowInfoMessage(kAudioClipMessage);
    return false;
  }
  TEditGuard& guard = *seq.EditGuard;
  TEditScope edit(guard);
  if (!edit) return false;
  TUndoRedo* step = guard.BeginUndo(kComposeClipUndoCaption, ukComposeClip);
  bool composed = false;
  try {
    if (grooveSource.empty())
      composed = Compose(parts, *clip, nullptr, options);
    else if (grooveSource == "last")
      composed = ComposeWithLastGroove(parts, *clip, options);
    else
      composed = ComposeWithGrooveFile(parts, *clip, grooveSource, options);
  } catch (const std::exception& e) {
    // Half a composition is no state to leave: the song before it comes back.
    try {
      if (step) guard.RestoreUndoStep(*step, true);
    } catch (const std::exception&) {
    }
    guard.FreeUndoStep(step);
    Ui().ShowErrorMessage(std::string("EXCEPTION in TComposeParts.Compose: ") + e.what());
    return false;
  }
  // The step is kept only when something was composed; an empty groove or an unreadable file
  // returns false, and its step is dropped.
  if (composed)
    guard.EndUndo(step);
  else
    guard.FreeUndoStep(step);
  return composed;
}

bool ComposeClipCommand(TSequencer& seq, TComposeParts& parts, TTrackClip* clip, const std::string& grooveSource) {
  return ComposeClipCommand(seq, parts, clip, grooveSource, ComposeOptionsOf(seq));
}
