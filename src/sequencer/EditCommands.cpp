/*
 * Runs the sequencer's edit commands, from the first question to the user down to the recorded
 * undo step. Filtered operations fill Range, pass a parameter record to RunEditOperation and end
 * in ApplyEventRange; thinning, harmonizing, delay, SysX inserts and the time base change hand a
 * body to RunStep instead. Single-event inserts and edits open a track undo on one clip, and the
 * clipboard commands judge success by whether the undo count grew. Range, SecondRange and
 * EditorClip_ are shared between commands, so a command sets them up afresh before use:
 * SelectClipEditorTrack has to run before Song().
 */
#include "sequencer/EditCommands.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "arrangement/ClipOperations.h"
#include "arrangement/EditGuard.h"
#include "arrangement/SelectionClipboard.h"
#include "song/Markers.h"
#include "song/TempoList.h"
#include "arrangement/TrackMaster.h"
#include "base/MidiStatus.h"
#include "base/NumberHelpers.h"
#include "base/SafeFileWrite.h"
#include "base/UiServices.h"
#include "base/UndoManager.h"
#include "sequencer/HarmonyPresets.h"
#include "sequencer/Sequencer.h"
#include "song/EventRecord.h"
#include "song/MeterKeys.h"
#include "song/Pattern.h"
#include "song/SequencerTrack.h"
#include "song/SysXBanks.h"
#include "song/TrackClip.h"
#include "song/TrackClipList.h"
#include "song/TrackList.h"
#include "ui/xsMusic.h"

namespace {

const char* const kNoTracksMessage =
    "No tracks and clips! Create some tracks and clips before using editing functions...";

// Visits sequencer tracks depth first, in child order, going down into nested folders. Null
// children and nodes that are neither folder nor sequencer track are passed over.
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

// Reads a whole number typed by the user. The entire text has to be used up: "12" gives 12, while
// "12x" or "12 " gives 0. Empty text and numbers too big for long make stol throw, which also ends
// as 0.
int32_t ParseIntOrZero(const std::string& text) {
  try {
    size_t used = 0;
    const long v = std::stol(text, &used);
    // The clamp matters where long is wider than 32 bits; there a huge but parseable number
    // becomes the nearest int32_t limit instead of wrapping.
    return used == text.size() ? static_cast<int32_t>(std::clamp<long>(v, INT32_MIN, INT32_MAX)) : 0;
  } catch (...) {
    return 0;
  }
}

}  // namespace

namespace {

// Asks the dialog of the fields' struct over a value record; on OK the record takes the user's values.
template <class TFields>
bool AskValues(decltype(TFields::Values)& values) {
  // TFields has to be default-constructible here. Dialogs that need more than their values, such
  // as the time base for quantize and delay, are built by hand in their commands.
  TFields f;
  f.Values = values;
  if (!Ui().Ask(f)) return false;
  values = f.Values;
  return true;
}

// The event limiter on the operation's filter.
bool AskLimiter(int32_t code, TEventRangeRecord& range) {
  // The dialog works on a copy of the range, so after a Cancel the caller still holds the filter
  // that InitEventRange gave it.
  TEventLimiterFields f{code, range};
  if (!Ui().Ask(f)) return false;
  range = f.Range;
  return true;
}

}  // namespace

// Quantize and Harmony are references into the sequencer, so an accepted dialog changes the
// sequencer's own settings. The clipboard receives the raw pointers seq holds at this moment,
// which means TrackMaster has to exist before this object is built.
TEditCommands::TEditCommands(TSequencer& seq)
    : Quantize(seq.QuantizeParams), Harmony(seq.HarmonyParams), Seq_(seq) {
  InitEventRange(erSearch, Range);
  InitEventRange(erRandomize, SecondRange);
  // The time base goes in as a function, not a number, because ApplyTPQN can change it during the
  // clipboard's lifetime.
  TSequencer* s = &seq;
  Clipboard_ = std::make_unique<TSelectionClipboard>(
      TClipboardSong{seq.TrackMaster.get(), &seq.TrackMaster->Patterns, seq.EditGuard.get(), seq.TempoList.get(),
                     seq.MeterKeys.get(), seq.Markers.get(), seq.Pool, [s] { return static_cast<int32_t>(s->TPQN); }});
}

// Defined here because the header only forward-declares TSelectionClipboard, and unique_ptr needs
// the complete type to delete it.
TEditCommands::~TEditCommands() = default;

// Common gate of the commands that need material to work on. It asks just for a track, not for
// clips or a selection; an empty selection shows up later as an edit that changed nothing.
bool TEditCommands::CanEdit() {
  if (Seq_.Tracks && Seq_.Tracks->Count() > 0) return true;
  Ui().ShowInfoMessage(kNoTracksMessage);
  return false;
}

TTrackClip* TEditCommands::SelectClipEditorTrack() {
  // Looked up anew on each call, so a clip remembered from an earlier command is dropped once no
  // editor is in front. The link may be unset, and calling an empty std::function would throw.
  EditorClip_ = FrontClipEditorClip ? FrontClipEditorClip() : nullptr;
  if (EditorClip_) {
    // With an editor in front, its clip replaces the song's selection, which confines
    // selection-based edits to that clip. Without one, the selection stays as the user made it.
    Seq_.TrackMaster->SelectAllClips(false);
    EditorClip_->SetSelected(true);
  }
  return EditorClip_;
}

// Asks the link directly and leaves EditorClip_ and the selection alone, so it can be used before
// the command is certain to run.
bool TEditCommands::ClipEditorSelectionOnly() {
  TTrackClip* c = FrontClipEditorClip ? FrontClipEditorClip() : nullptr;
  return c && c->HasSelectedEvents;
}

// Builds the view of the song that the range operations work on. It reads EditorClip_, so
// SelectClipEditorTrack has to come first or a previous command's clip would decide.
TEventRangeSong TEditCommands::Song() {
  TEventRangeSong s = EventRangeSongOf(Seq_);
  if (EditorClip_ && EditorClip_->HasSelectedEvents) {
    TTrackClip* editor = EditorClip_;
    // When the edited clip has selected events, its unselected ones are shut out; events of other
    // clips pass. The clip pointer is captured by value, so the test does not depend on this
    // object or on later changes of EditorClip_.
    s.Allows = [editor](const TEventRecord& e, const TTrackClip& c) { return &c != editor || e.Selected; };
  }
  return s;
}

// The body must answer false only if it left the song as it was: the step is then freed without
// being restored. An exception is different, since it may strike half-way, so the song is put back
// before it travels on.
bool TEditCommands::RunStep(const char* caption, int16_t kind, const std::function<bool()>& body) {
  TEditGuard& guard = *Seq_.EditGuard;
  TEditScope edit(guard);
  if (!edit) return false;
  TUndoRedo* step = guard.BeginUndo(caption, kind);
  bool changed = false;
  try {
    changed = body();
  } catch (...) {
    // The step may be null, so it is tested before being dereferenced. It is freed after the
    // restore because the restore still reads it.
    if (step) guard.RestoreUndoStep(*step, true);
    guard.FreeUndoStep(step);
    throw;
  }
  if (changed) {
    guard.EndUndo(step);
  } else {
    guard.FreeUndoStep(step);
  }
  return changed;
}

// Takes the parameters by value because it fills in From and To itself from the loop range;
// callers leave them unset. The quantize resolution is checked before the guard is entered, so a
// refusal leaves both selection and undo untouched.
bool TEditCommands::RunEditOperation(const char* caption, int16_t kind, TEventRangeParams p) {
  if (p.Op == eoQuantize && !QuantizeSettingsUsable(p.Quantize)) {
    Ui().ShowErrorMessage("The quantize resolution must be 1 to " + std::to_string(kMaxQuantizeResolution) +
                          " ticks.");
    return false;
  }
  TEditGuard& guard = *Seq_.EditGuard;
  TEditScope edit(guard);
  if (!edit) return false;
  SelectClipEditorTrack();
  p.From = Seq_.LoopStart;
  p.To = Seq_.LoopEnd;
  TUndoRedo* step = guard.BeginUndo(caption, kind);
  bool changed = false;
  try {
    // Song() is evaluated here, after SelectClipEditorTrack above, so that it sees the current
    // editor clip.
    changed = ApplyEventRange(Song(), p, Range);
  } catch (...) {
    if (step) guard.RestoreUndoStep(*step, true);
    guard.FreeUndoStep(step);
    throw;
  }
  if (changed) {
    guard.EndUndo(step);
    return true;
  }
  // Only randomize stops half-way; what it changed before is put back.
  if (p.Op == eoRandomize && step) guard.RestoreUndoStep(*step, true);
  guard.FreeUndoStep(step);
  return false;
}

// Shows the pattern most range commands share: load the last used values from EditParams, ask,
// store them, reset the filter, offer the limiter if ticked, then run the operation.
bool TEditCommands::DoScaleVelocities() {
  if (!CanEdit()) return false;
  TEditParams& e = Seq_.EditParams;
  TScaleVelocityValues v{e.Int32At(epVelocityStart), e.Int32At(epVelocityEnd), e.Bytes[epVelocityLimit] != 0,
                         e.Bytes[epVelocityPercentages] != 0, e.Bytes[epVelocityRandom] != 0};
  if (!AskValues<TScaleVelocityFields>(v)) return false;
  // Stored before the limiter is asked, so the values are offered again next time even if the user
  // cancels there.
  e.SetInt32At(epVelocityStart, v.Start), e.SetInt32At(epVelocityEnd, v.End);
  e.Bytes[epVelocityLimit] = v.Limit, e.Bytes[epVelocityPercentages] = v.Percentages, e.Bytes[epVelocityRandom] = v.Random;
  // The reset drops whatever an earlier command or limiter left in Range; without it an old
  // narrowing would silently apply to this edit.
  InitEventRange(erScaleVelocity, Range);
  if (v.Limit && !AskLimiter(erScaleVelocity, Range)) return false;
  TEventRangeParams p;
  p.Op = eoVelocities;
  p.VelocityStart = v.Start, p.VelocityEnd = v.End, p.Percentages = v.Percentages, p.RandomVelocity = v.Random;
  return RunEditOperation("Scale Velocities", ukScaleVelocities, p);
}

bool TEditCommands::DoScaleLengths() {
  if (!CanEdit()) return false;
  TEditParams& e = Seq_.EditParams;
  TLengthPercentValues v{e.Int32At(epLengthPercent), e.Bytes[epLengthLimit] != 0, e.Bytes[epLengthDurations] != 0,
                         e.Bytes[epLengthStartTimes] != 0};
  if (!AskValues<TLengthPercentFields>(v)) return false;
  e.SetInt32At(epLengthPercent, v.Percent);
  e.Bytes[epLengthLimit] = v.Limit, e.Bytes[epLengthDurations] = v.Durations, e.Bytes[epLengthStartTimes] = v.StartTimes;
  InitEventRange(erLengthPercent, Range);
  if (v.Limit && !AskLimiter(erLengthPercent, Range)) return false;
  TEventRangeParams p;
  // Amount is shared by several operations and Op decides how it is read: a percentage here, a
  // length in DoFixedLengths, ticks in DoTimeShift and the interval in DoTranspose.
  p.Op = eoLengthPercent, p.Amount = v.Percent, p.Durations = v.Durations, p.StartTimes = v.StartTimes;
  return RunEditOperation("Scale Length's By Percentages", ukScaleLengths, p);
}

bool TEditCommands::DoFixedLengths() {
  if (!CanEdit()) return false;
  TEditParams& e = Seq_.EditParams;
  TFixedLengthValues v{e.Int32At(epFixedLength), e.Bytes[epFixedLengthLimit] != 0};
  if (!AskValues<TFixedLengthFields>(v)) return false;
  e.SetInt32At(epFixedLength, v.Length), e.Bytes[epFixedLengthLimit] = v.Limit;
  InitEventRange(erLengthFixed, Range);
  if (v.Limit && !AskLimiter(erLengthFixed, Range)) return false;
  TEventRangeParams p;
  p.Op = eoFixedLength, p.Amount = v.Length;
  return RunEditOperation("Set Fixed Note Lengths", ukFixedNoteLengths, p);
}

bool TEditCommands::DoTimeShift() {
  if (!CanEdit()) return false;
  TEditParams& e = Seq_.EditParams;
  TTimeShiftValues v{e.Int32At(epTimeShift), e.Bytes[epTimeShiftLimit] != 0};
  if (!AskValues<TTimeShiftFields>(v)) return false;
  // Zero is stored too before the early return, so the next dialog opens with it.
  e.SetInt32At(epTimeShift, v.Ticks), e.Bytes[epTimeShiftLimit] = v.Limit;
  if (v.Ticks == 0) return false;  // shifting by nothing closes like Cancel
  InitEventRange(erTimeShift, Range);
  if (v.Limit && !AskLimiter(erTimeShift, Range)) return false;
  TEventRangeParams p;
  p.Op = eoTimeShift, p.Amount = v.Ticks, p.Diatonic = true;
  return RunEditOperation("Timeshift", ukTimeshift, p);
}

// Shifts without any dialog, by ticks the caller supplies. The filter is still reset, so a limiter
// setting from an earlier command has no effect on it.
bool TEditCommands::ShiftX(int32_t ticks) {
  if (!CanEdit()) return false;
  InitEventRange(erTimeShift, Range);
  TEventRangeParams p;
  p.Op = eoShiftX, p.Amount = ticks, p.Diatonic = true;
  return RunEditOperation("ShiftX", ukShiftX, p);
}

bool TEditCommands::DoForceToKey() {
  if (!CanEdit()) return false;
  InitEventRange(erForceToKey, Range);
  // Events selected in the front editor already say what to change, so the limiter question is put
  // only when there are none.
  if (!ClipEditorSelectionOnly()) {
    const TUiAnswer a = Ui().AskYesNoCancel("Use event limiter?");
    if (a == TUiAnswer::Cancel) return false;
    // The answer is dropped on purpose: a Cancel in the limiter does not stop the command, which
    // then runs with the full filter set above. Stopping is what Cancel in the question before is
    // for.
    if (a == TUiAnswer::Yes) (void)AskLimiter(erForceToKey, Range);
  }
  TEventRangeParams p;
  p.Op = eoForceToKey;
  return RunEditOperation("Force To Key", ukForceToKey, p);
}

bool TEditCommands::DoTranspose() {
  if (!CanEdit()) return false;
  TEditParams& e = Seq_.EditParams;
  TTransposeValues v{e.Int32At(epTranspose), e.Bytes[epTransposeLimit] != 0, e.Bytes[epTransposeToKey] != 0};
  if (!AskValues<TTransposeFields>(v)) return false;
  e.SetInt32At(epTranspose, v.Amount), e.Bytes[epTransposeLimit] = v.Limit, e.Bytes[epTransposeToKey] = v.ToKeySignature;
  if (v.Amount == 0) return false;  // transposing by nothing closes like Cancel
  InitEventRange(erTranspose, Range);
  if (v.Limit && !AskLimiter(erTranspose, Range)) return false;
  TEventRangeParams p;
  p.Op = eoTranspose, p.Amount = v.Amount, p.Diatonic = v.ToKeySignature;
  return RunEditOperation("Transpose", ukTranspose, p);
}

// Works with two records: Range picks the events and SecondRange describes the random result. Both
// limiters must be accepted before anything is touched.
bool TEditCommands::DoRandomize() {
  if (!CanEdit()) return false;
  InitEventRange(erSearch, Range);
  EventRangeNotesOnly(Range);
  if (!AskLimiter(erSearch, Range)) return false;
  // The second record starts as a copy, so its dialog opens with the choice just made in the
  // first.
  SecondRange = Range;
  if (!AskLimiter(erRandomize, SecondRange)) return false;
  TEventRangeParams p;
  // The operation receives a pointer to the member SecondRange, which outlives the call; a local
  // copy would have to be kept alive until the operation ends.
  p.Op = eoRandomize, p.Diatonic = SecondRange.RandomToKey != 0, p.Second = &SecondRange;
  return RunEditOperation("Randomize Events", ukRandomizeEvents, p);
}

bool TEditCommands::DoQuantize() {
  TQuantizeFields f{Seq_.TPQN, Quantize};
  if (!Ui().Ask(f)) return false;
  const TQuantizeSettings q = f.Values;
  // Kept as soon as the dialog is accepted, so the settings survive a Cancel in the limiter.
  Quantize = q;
  InitEventRange(erQuantize, Range);
  if (q.Limited && !AskLimiter(erQuantize, Range)) return false;
  TEventRangeParams p;
  p.Op = eoQuantize, p.Quantize = q;
  return RunEditOperation("Quantize", ukQuantize, p);
}

// Takes two limiter passes like DoRandomize: Range first, then SecondRange, copied from it and
// narrowed as the interpolation target.
bool TEditCommands::DoInterpolate() {
  if (!CanEdit()) return false;
  InitEventRange(erSearch, Range);
  if (!AskLimiter(erSearch, Range)) return false;
  SecondRange = Range;
  if (!AskLimiter(erInterpolateTarget, SecondRange)) return false;
  TEventRangeParams p;
  p.Op = eoInterpolate, p.Second = &SecondRange;
  return RunEditOperation("Interpolate", ukInterpolate, p);
}

// Calls visit for each selected clip that has a non-audio pattern. Clips can share one pattern,
// which is then visited once per clip, each time with that clip's PatternStart. Edits that must
// not hit an event twice rely on the Marked flag for this.
template <class F>
void TEditCommands::ForSelectedPatterns(F&& visit) {
  WalkTracks(*Seq_.TrackMaster, [&](TSequencerTrackBase& track) {
    TTrackClipList& clips = track.Clips();
    for (int i = 0; i < clips.Count(); ++i) {
      TTrackClip* c = clips.GetClip(i);
      if (c && c->Selected && c->Pattern && !c->Pattern->IsAudioPattern()) visit(track, *c, *c->Pattern);
    }
  });
}

bool TEditCommands::DoThin() {
  if (!CanEdit()) return false;
  SelectClipEditorTrack();
  std::string text = std::to_string(Seq_.EditParams.Int32At(epThinEvery));
  if (!Ui().InputQuery("Thin Data", "Thin Every Nth Event", text)) return false;
  // Text that is not a number becomes 0, which thins like 1: no event has to be kept between two
  // deletions.
  const int32_t n = ParseIntOrZero(text);
  InitEventRange(erThin, Range);
  if (!AskLimiter(erThin, Range)) return false;
  // Stored after the limiter, unlike in the other commands, so a Cancel there keeps the previous
  // number.
  Seq_.EditParams.SetInt32At(epThinEvery, n);
  return RunStep("Thin Controller Data", ukThinControllers, [&] { return ThinEvents(n); });
}

// Deletes roughly every nth matching controller event, sparing those on a beat and those with
// landmark values. The counter is not reset between clips, so the spacing carries on from one
// pattern into the next.
bool TEditCommands::ThinEvents(int32_t n) {
  int found = 0, counter = 0, deleted = 0;
  TEventRangeSong song = Song();
  TEventRangeMatcher match(Range, *Seq_.MeterKeys, Seq_.LoopStart, Seq_.LoopEnd);
  // Marks are cleared in a pass of their own. Clearing them in the working pass would wipe the
  // marks of a shared pattern when its second clip comes up, and its events would be handled
  // again.
  ForSelectedPatterns([&](TSequencerTrackBase&, TTrackClip& c, TPattern& p) { p.ClearMarks(); (void)c; });
  ForSelectedPatterns([&](TSequencerTrackBase& track, TTrackClip& c, TPattern& p) {
    TUpdateBracket<TPattern> update(p);
    bool changed = false;
    // Runs backwards so that deleting index i does not move the events still to be visited.
    for (int i = p.Count() - 1; i >= 0; --i) {
      TEventRecord* e = p.GetEvent(i);
      if (!e || e->Marked) continue;
      // Event times count from the pattern's start, so PatternStart turns them into song time:
      // time 100 in a pattern at 1920 is 2020. The sum is made in 64 bits to avoid overflow.
      // LoopEnd itself lies outside the range.
      const int64_t t = static_cast<int64_t>(e->Time) + c.PatternStart;
      if (t < Seq_.LoopStart || t >= Seq_.LoopEnd || (song.Allows && !song.Allows(*e, c)) || !match.Matches(*e, t))
        continue;
      e->Marked = true;
      ++found;
      int32_t beat = 1, tick = 0;
      match.BeatAndTick(t, beat, tick);
      // With n = 3 the counter goes 0, 1, 2: two events are kept, the third may go, and a deletion
      // starts the count again. An event on the beat (tick 0) is kept but counted, so if it falls
      // in third place the next eligible event goes instead.
      if (counter < n - 1 || tick == 0) {
        ++counter;
        continue;
      }
      const int v = e->EventType == midi::kPitchBend ? e->Data2 : (e->EventType == midi::kChannelPressure ? e->Data1 : e->Data2);
      bool thin = false;
      // Landmark values are kept so that a thinned sweep still reaches them: 0, 64 and 127 for a
      // controller, 0, 8191 and 16383 for RPN and NRPN, -8192, 0 and 8191 for pitch bend. Notes
      // and other kinds are not thinned, yet they advance the counter.
      switch (e->EventType) {
        case midi::kControlChange:
        case midi::kKeyPressure:
        case midi::kChannelPressure:
          thin = v != 0 && v != 64 && v != 127;
          break;
        case kEventRpn:
        case kEventNrpn:
          thin = v != 0 && v != 8191 && v != 16383;
          break;
        case midi::kPitchBend:
          thin = v != -8192 && v != 0 && v != 8191;
          break;
        default:
          break;
      }
      if (!thin) {
        ++counter;
        continue;
      }
      // Taken out of the pattern first, then freed, so the list does not hold a dead pointer.
      // Nothing may read e after this.
      p.Delete(i);
      FreeEvent(e);
      ++deleted, counter = 0;
      changed = true;
    }
    if (changed) {
      track.ClipDataChanged = true;
      p.Changed();
    }
  });
  // The two messages tell apart a filter that matched nothing and a match in which each event was
  // spared. Both answer false, so RunStep drops the step.
  if (found == 0) {
    Ui().ShowInfoMessage("Nothing in Range , check selection ?");
    return false;
  }
  if (deleted > 0) return true;
  Ui().ShowInfoMessage("Nothing To Do , Check Selection ?");
  return false;
}

bool TEditCommands::DoHarmonize() {
  if (!CanEdit()) return false;
  THarmonyParams h = Harmony;
  if (!AskValues<THarmonyFields>(h)) return false;
  Harmony = h;
  InitEventRange(erHarmonize, Range);
  if (h.Limited && !AskLimiter(erHarmonize, Range)) return false;
  SelectClipEditorTrack();
  return RunStep("Harmonize", ukNoteFunctions, [&] { return HarmonizeSelection(); });
}

// Adds harmony notes to the qualifying notes of the selected patterns. New notes are gathered
// first and added after the loop; adding them while walking would change the list under the index.
bool TEditCommands::HarmonizeSelection() {
  bool result = false;
  TEventRangeSong song = Song();
  TEventRangeMatcher match(Range, *Seq_.MeterKeys, Seq_.LoopStart, Seq_.LoopEnd);
  ForSelectedPatterns([&](TSequencerTrackBase&, TTrackClip&, TPattern& p) { p.ClearMarks(); });
  ForSelectedPatterns([&](TSequencerTrackBase& track, TTrackClip& c, TPattern& p) {
    TUpdateBracket<TPattern> update(p);
    std::vector<TEventRecord*> clones;
    for (int i = 0; i < p.Count(); ++i) {
      TEventRecord* e = p.GetEvent(i);
      if (!e || e->Marked || e->EventType != midi::kNoteOn) continue;
      const int64_t t = static_cast<int64_t>(e->Time) + c.PatternStart;
      if (t < Seq_.LoopStart || t >= Seq_.LoopEnd || (song.Allows && !song.Allows(*e, c)) || !match.Matches(*e, t))
        continue;
      e->Marked = true;
      result = true;  // the step stands for a qualified note even when no harmony is asked for
      // The key is looked up at the note's song time, so notes after a key change follow the new
      // key. The time is clamped because the lookup takes 32 bits, and key 0 is used where there
      // is no entry.
      const TMeterKeyEntry* mk = Seq_.MeterKeys->EntryAtTime(static_cast<int32_t>(std::clamp<int64_t>(t, 0, INT32_MAX)));
      const int key = mk ? std::clamp<int>(mk->Key, -7, 7) : 0;
      for (int pitch : HarmonyPitches(e->Data1, Harmony, key)) {
        TEventRecord* clone = CloneEvent(*e);
        clone->Data1 = pitch;
        // The clone is marked as well, otherwise a second selected clip on the same pattern would
        // harmonize the harmony.
        clone->Marked = true;
        clones.push_back(clone);
      }
    }
    if (!clones.empty()) {
      for (TEventRecord* clone : clones) p.Add(clone);
      track.ClipDataChanged = true;
      p.NotesChanged();
    }
  });
  return result;
}

// Offers no limiter: the loop range, the clip selection and any events selected in the editor
// decide which notes get echoes. The settings live in this object, not in the sequencer.
bool TEditCommands::DoMidiDelay() {
  if (!CanEdit()) return false;
  TMidiDelayFields f{Seq_.TPQN, MidiDelay};
  if (!Ui().Ask(f)) return false;
  const TMidiDelayValues v = f.Values;
  MidiDelay = v;
  SelectClipEditorTrack();
  return RunStep("MIDI Delay", ukNoteFunctions, [&] { return DelayNotes(v); });
}

// Writes up to 1024 echoes per note, each one step later than the last. As in HarmonizeSelection,
// clones are collected before being added and are marked, so echoes do not echo.
bool TEditCommands::DelayNotes(const TMidiDelayValues& v) {
  const int count = std::clamp(v.Count, 1, 1024);
  // Levels beyond 0..127 % would overflow the rounding; they mean nothing more.
  const double start = std::clamp(v.StartLevel, 0, 127), end = std::clamp(v.EndLevel, 0, 127);
  // A zero or negative length becomes one tick, which keeps echoes from landing on the source note
  // or before it.
  const int64_t step = v.Length > 0 ? v.Length : 1;
  bool result = false;
  TEventRangeSong song = Song();
  ForSelectedPatterns([&](TSequencerTrackBase&, TTrackClip&, TPattern& p) { p.ClearMarks(); });
  ForSelectedPatterns([&](TSequencerTrackBase& track, TTrackClip& c, TPattern& p) {
    TUpdateBracket<TPattern> update(p);
    std::vector<TEventRecord*> clones;
    for (int i = 0; i < p.Count(); ++i) {
      TEventRecord* e = p.GetEvent(i);
      if (!e || e->Marked || e->EventType != midi::kNoteOn) continue;
      const int64_t t = static_cast<int64_t>(e->Time) + c.PatternStart;
      if (t < Seq_.LoopStart || t >= Seq_.LoopEnd || (song.Allows && !song.Allows(*e, c))) continue;
      e->Marked = true;
      result = true;
      for (int u = 1; u <= count; ++u) {
        // The level moves in a straight line and reaches EndLevel on the last echo. With levels
        // 100 to 20, four echoes and velocity 100, the echoes get 80, 60, 40 and 20. StartLevel
        // itself is not heard, as u begins at 1.
        const int32_t velocity = std::clamp(
            SongRoundToInt((static_cast<double>(u) / count * (end - start) + start) * 0.01 * e->Data2), 0, 127);
        const int64_t time = static_cast<int64_t>(e->Time) + step * u;
        // Silent echoes are skipped because a note-on with velocity 0 means note-off in MIDI. The
        // loop goes on, since a rising level can make later echoes audible.
        if (velocity < 1 || time > INT32_MAX) continue;
        int shift = 0;
        // Modes 4 to 9 follow the echo number. Mode 6 repeats +12, +24, +12, 0 and mode 7 mirrors
        // it downwards; mode 8 repeats +12, 0, -12, 0 and mode 9 is its inverse. Modes not listed
        // keep the pitch.
        switch (v.OctaveMode) {
          case 1: shift = 12; break;
          case 2: shift = -12; break;
          case 3: shift = RandomInRange(0, 2) == 0 ? 12 : 0; break;
          case 4: shift = (u % 2) ? 12 : 0; break;
          case 5: shift = (u % 2) ? -12 : 0; break;
          case 6: shift = (u % 4 == 1 || u % 4 == 3) ? 12 : (u % 4 == 2 ? 24 : 0); break;
          case 7: shift = (u % 4 == 1 || u % 4 == 3) ? -12 : (u % 4 == 2 ? -24 : 0); break;
          case 8: shift = u % 4 == 1 ? 12 : (u % 4 == 3 ? -12 : 0); break;
          case 9: shift = u % 4 == 1 ? -12 : (u % 4 == 3 ? 12 : 0); break;
          default: break;
        }
        TEventRecord* clone = CloneEvent(*e);
        clone->Data2 = velocity;
        clone->Time = static_cast<int32_t>(time);
        // A shift past the MIDI range lands on its edge instead of dropping the echo: note 120
        // plus 12 becomes 127.
        clone->Data1 = std::clamp(e->Data1 + shift, 0, 127);
        clone->Marked = true;
        clones.push_back(clone);
      }
    }
    if (!clones.empty()) {
      for (TEventRecord* clone : clones) p.Add(clone);
      track.ClipDataChanged = true;
      p.NotesChanged();
    }
  });
  return result;
}

// Places a new event in the clip's pattern. The dialog starts at ticks, in song time, but the time
// the user leaves there counts. The event is created after the last refusal, so an early return
// has nothing to free.
bool TEditCommands::InsertEvent(int64_t ticks, TTrackClip* clip) {
  if (!clip || !clip->Pattern) return false;
  TEditEventValues v;
  v.Insert = true;
  v.Time = ticks;
  if (!AskValues<TEditEventFields>(v)) return false;
  TEditGuard& guard = *Seq_.EditGuard;
  TEditScope edit(guard);
  if (!edit) return false;
  Seq_.TrackMaster->DeselectAllEvents();
  TUndoRedo* step = guard.BeginTrackUndo("Insert Event", ukEditEvent, clip);
  TEventRecord* e = NewEvent();
  // An event before the pattern start would never play: it goes to the pattern's start.
  e->Time = static_cast<int32_t>(std::clamp<int64_t>(v.Time - clip->PatternStart, 0, INT32_MAX));
  e->Channel = clip->Track ? clip->Track->MidiChannel() : 0;
  e->Length = 0;
  e->EventType = v.Kind;
  // Limits depend on the kind: fourteen-bit numbers for RPN, NRPN and the program change's bank,
  // seven-bit for most other data, and a signed value around 0 for pitch bend. A note gets at
  // least one tick of length.
  switch (v.Kind) {
    case kEventRpn:
    case kEventNrpn:
      e->Data1 = std::clamp(v.Data1, 0, 16383), e->Data2 = std::clamp(v.Data2, 0, 16383);
      break;
    case midi::kNoteOn:
      e->Data1 = std::clamp(v.Data1, 0, 127), e->Data2 = std::clamp(v.Data2, 0, 127);
      e->Length = std::max(v.Length, 1);
      break;
    case midi::kKeyPressure:
    case midi::kControlChange:
      e->Data1 = std::clamp(v.Data1, 0, 127), e->Data2 = std::clamp(v.Data2, 0, 127);
      break;
    case midi::kProgramChange:
      e->Data1 = std::clamp(v.Data1, 0, 16383), e->Data2 = std::clamp(v.Data2, 0, 127);
      break;
    case midi::kChannelPressure:
      e->Data1 = 0, e->Data2 = std::clamp(v.Data2, 0, 127);
      break;
    case midi::kPitchBend:
      e->Data1 = 0, e->Data2 = std::clamp(v.Data2, -8192, 8191);
      break;
    default:
      e->Data1 = v.Data1, e->Data2 = v.Data2, e->EventType = midi::kControlChange;
      break;
  }
  {
    // The inner block closes the update bracket before the undo step is ended below.
    TUpdateBracket<TPattern> update(*clip->Pattern);
    clip->Pattern->Add(e);
    clip->Pattern->NotesChanged();
  }
  guard.EndTrackUndo(step, clip);
  return true;
}

// The event has to belong to the clip's pattern, and it is changed in place, so its pointer must
// stay valid while the dialog is open.
bool TEditCommands::EditEvent(TEventRecord* event, TTrackClip* clip) {
  if (!event || !clip || !clip->Pattern) return false;
  if (event->EventType == midi::kNoteOff) {
    Ui().ShowInfoMessage("Cannot edit note off. Edit the note-on.");
    return false;
  }
  TEditEventValues v;
  v.Insert = false;
  v.Time = static_cast<int64_t>(event->Time) + clip->PatternStart;
  v.Kind = event->EventType, v.Data1 = event->Data1, v.Data2 = event->Data2, v.Length = event->Length;
  const TEditEventValues before = v;
  if (!AskValues<TEditEventFields>(v)) return false;
  // An OK without any change ends here, before the guard, and so leaves no empty undo step.
  if (v.Time == before.Time && v.Kind == before.Kind && v.Data1 == before.Data1 && v.Data2 == before.Data2 &&
      v.Length == before.Length)
    return false;
  TEditGuard& guard = *Seq_.EditGuard;
  TEditScope edit(guard);
  if (!edit) return false;
  TUndoRedo* step = guard.BeginTrackUndo("Edit Event", ukEditEvent, clip);
  {
    TUpdateBracket<TPattern> update(*clip->Pattern);
    event->Time = static_cast<int32_t>(std::clamp<int64_t>(v.Time - clip->PatternStart, 0, INT32_MAX));
    event->Data1 = v.Data1, event->Data2 = v.Data2, event->EventType = v.Kind, event->Length = v.Length;
    // Runs after the fields are set, because it has to see the new kind together with the new
    // values.
    ClampEditedEvent(*event);
    clip->Pattern->NotesChanged();
  }
  guard.EndTrackUndo(step, clip);
  return true;
}

// Stores the index of a bank in the event, not the bank's bytes, which stay in SysXBanks. Unlike
// InsertEvent, it records its undo step through RunStep.
bool TEditCommands::InsertSysXEvent(int64_t ticks, TTrackClip* clip) {
  if (!clip || !clip->Pattern) return false;  // as its sibling inserts
  bool chosen = false;
  const int bank = Seq_.SysXBanks->SelectBank(&Seq_, &chosen);
  if (!chosen) return false;
  // A negative index is not looked up; it ends in the same message as a bank without data. A bank
  // that exists but is empty is allowed once the user confirms.
  const TSysXBank* data = bank >= 0 ? Seq_.SysXBanks->GetBankData(bank) : nullptr;
  if (!data) {
    Ui().ShowErrorMessage("That SYSX bank does not exist .");
    return false;
  }
  if (data->Data.empty() && !Ui().ConfirmYesNo("There is no SysX data defined for that bank . Proceed ?")) return false;
  TEventTimeFields time{"&Select the time for the SysX event ...", ticks};
  if (!Ui().Ask(time)) return false;
  ticks = time.Ticks;
  return RunStep("Insert SysX Event", ukInsertSysX, [&] {
    TEventRecord* e = NewEvent();
    e->EventType = midi::kSysEx;
    e->Time = static_cast<int32_t>(std::clamp<int64_t>(ticks - clip->PatternStart, 0, INT32_MAX));
    e->Data1 = bank;
    e->Data2 = 0, e->Length = 0, e->Channel = 0, e->AudioId = 0;
    TUpdateBracket<TPattern> update(*clip->Pattern);
    clip->Pattern->Add(e);
    clip->Pattern->Changed();
    return true;
  });
}

bool TEditCommands::InsertProgramChange(int64_t ticks, TTrackClip* clip) {
  if (!clip || !clip->Pattern) return false;
  TProgramChangeFields f{clip, {}};
  // A negative ticks means no position was given, and the dialog then starts at the clip's start.
  f.Values.Time = ticks < 0 ? clip->GetStart() : ticks;
  if (!Ui().Ask(f)) return false;
  const TProgramChangeValues v = f.Values;
  if (v.Time < 0 || v.Bank < 0 || v.Program < 0) return false;
  TEditGuard& guard = *Seq_.EditGuard;
  TEditScope edit(guard);
  if (!edit) return false;
  Seq_.TrackMaster->DeselectAllEvents();
  TUndoRedo* step = guard.BeginTrackUndo("Insert Program Change", ukEditEvent, clip);
  TEventRecord* e = NewEvent();
  e->EventType = midi::kProgramChange;
  // A position before the pattern's start would never play: it goes to the start.
  e->Time = static_cast<int32_t>(std::clamp<int64_t>(v.Time - clip->PatternStart, 0, INT32_MAX));
  e->Channel = clip->Track ? clip->Track->MidiChannel() : 0;
  // The bank travels in Data1 and the program in Data2, the layout InsertEvent uses for this kind.
  // Negative values were refused above, so only the upper ends need limiting.
  e->Data1 = std::min(v.Bank, 16383), e->Data2 = std::min(v.Program, 127);
  e->Length = 0;
  {
    TUpdateBracket<TPattern> update(*clip->Pattern);
    clip->Pattern->Add(e);
    clip->Pattern->Changed();
  }
  guard.EndTrackUndo(step, clip);
  return true;
}

bool TEditCommands::ChangeTPQN() {
  if (!Seq_.CheckStopped()) return false;
  TTimeBaseFields f{Seq_.TPQN};
  if (!Ui().Ask(f)) return false;
  return ApplyTPQN(f.Tpqn);
}

// Leaves the check that playback is stopped to its caller; ChangeTPQN makes it before asking.
bool TEditCommands::ApplyTPQN(int32_t tpqn) {
  if (tpqn == Seq_.TPQN) {
    Ui().ShowInfoMessage("You chose the same TPQN");
    return false;
  }
  if (tpqn < 1 || tpqn > INT16_MAX) return false;
  const int32_t from = Seq_.TPQN;
  const bool changed = RunStep("Change TPQN", ukChangeTpqn, [&] {
    Seq_.TrackMaster->ChangeTPQN(from, tpqn);
    // Success is read back from the sequencer, so the step is kept only if the new time base
    // really took hold.
    return Seq_.TPQN == tpqn;
  });
  // Done after the step is closed, and only on success, because the tempo map depends on the time
  // base.
  if (changed) Seq_.RecalcTempoMap();
  return changed;
}

// The header is four 32-bit little-endian numbers: copy start, copy end, time base, source track.
// A file that cannot be opened fails the read just like a short one.
void ReadClipboardHeader(const std::string& file, int32_t tpqn, TPasteDialogValues& v) {
  std::ifstream in(file, std::ios::binary);
  uint8_t b[16] = {};
  if (!in.read(reinterpret_cast<char*>(b), sizeof b)) return;
  // Putting the bytes together by hand gives the same number on any host byte order. They are
  // widened to unsigned first so the shift by 24 cannot overflow a signed int.
  auto at = [&](int i) {
    return static_cast<int32_t>(static_cast<uint32_t>(b[i]) | static_cast<uint32_t>(b[i + 1]) << 8 |
                                static_cast<uint32_t>(b[i + 2]) << 16 | static_cast<uint32_t>(b[i + 3]) << 24);
  };
  const int32_t stored = at(8);
  auto scale = [&](int32_t t) {
    // A stored time base of zero or less cannot be divided by, so the times are then taken as they
    // are.
    if (stored <= 0 || stored == tpqn) return t;
    // A start of 1920 copied at 480 shows as 3840 in a song at 960. The product is formed in
    // double, since it can exceed 32 bits, and is clamped before the cast.
    return static_cast<int32_t>(std::clamp<double>(std::nearbyint(static_cast<double>(t) * tpqn / stored), INT32_MIN, INT32_MAX));
  };
  v.CopyStart = scale(at(0)), v.CopyEnd = scale(at(4)), v.SourceTrack = at(12);
}

namespace {

TClipboardFilter FilterOf(const TEventRangeRecord& r) {
  TClipboardFilter f;
  // The lambda holds a reference to r, so the record must outlive the filter, and later changes to
  // it show through. Callers pass the member Range for this reason.
  f.Admits = [&r](const TEventRecord& e) {
    // Events count channels from 0 and the filter from 1: an event on channel 9 matches a limit of
    // 10.
    const int32_t channel = e.Channel + 1;
    return EventRangeKindMatches(r, e) && channel >= r.ChannelMin && channel <= r.ChannelMax;
  };
  f.Tempo = r.TempoInclude, f.Meter = r.MeterInclude, f.Markers = r.MarkersInclude;
  return f;
}

// Commands take this count before and after the clipboard or chop work; a higher count means a
// step was recorded. Without an undo manager both readings are 0, and the command answers that
// nothing changed.
int32_t UndoCount(TSequencer& seq) { return seq.UndoManager ? seq.UndoManager->Count() : 0; }

}  // namespace

// Takes one of three ways: events selected in the front editor are copied or cut at once, an easy
// command uses the loop range, and the full form uses its own range and filter. A copy that goes
// through answers true, while a cut has to have recorded a step.
bool TEditCommands::CopyOrCut(bool cut) {
  if (!CanEdit()) return false;
  const int32_t before = UndoCount(Seq_);
  SelectClipEditorTrack();
  const int32_t a = Seq_.LoopStart, b = Seq_.LoopEnd;
  if (EditorClip_ && EditorClip_->HasSelectedEvents) {
    Clipboard_->CopySelection(a, b, 0, cut);
    return !cut || UndoCount(Seq_) > before;
  }
  TCutCopyFields f{cut, {}};
  f.Values.From = a, f.Values.To = b;
  if (!Ui().Ask(f)) return false;
  const TCutCopyValues v = f.Values;
  if (v.EasyCommand >= 0) {
    // Easy commands 1 and 3 cut, the others copy. Command 1 is the cutting twin of 0, so it is
    // passed on as mode 0; the rest keep their own number.
    const bool cutting = v.EasyCommand == 1 || v.EasyCommand == 3;
    Clipboard_->CopySelection(a, b, v.EasyCommand == 1 ? 0 : v.EasyCommand, cutting);
    return !cutting || UndoCount(Seq_) > before;
  }
  InitEventRange(erCopy, Range);
  if (v.Limit && !AskLimiter(erCopy, Range)) return false;
  const TClipboardFilter filter = FilterOf(Range);
  TCopyRangeOptions o;
  o.CutEvents = v.CutEvents, o.CutClipSections = v.CutClipSections, o.DeleteSpace = v.DeleteSpace;
  o.WithExtras = v.Extras;
  // A cut through the full form keeps its "Cut" step; a copy changes nothing.
  o.Caption = "Cut";
  o.Filter = v.Limit ? &filter : nullptr;
  // A plain copy clears the three options that alter the song, whatever the dialog returned.
  if (!cut) o.CutEvents = o.CutClipSections = o.DeleteSpace = false;
  TEditScope edit(*Seq_.EditGuard);
  if (!edit) return false;
  // A negative bound falls back to the loop's. Bounds in reverse order are swapped in the call:
  // from 3840 to 1920 copies 1920 to 3840.
  const int32_t from = v.From >= 0 ? v.From : a, to = v.To >= 0 ? v.To : b;
  TMemoryStream m;
  Clipboard_->CopyRangeToStream(m, std::min(from, to), std::max(from, to), o);
  WriteFileSafely(Clipboard_->ClipboardFile,
                  std::string_view(reinterpret_cast<const char*>(m.Bytes().data()), m.Bytes().size()));
  return !cut || UndoCount(Seq_) > before;
}

// Mirrors CopyOrCut with its three ways, but does not write the clipboard file, so what was copied
// earlier can still be pasted.
bool TEditCommands::DeleteSelection() {
  if (!CanEdit()) return false;
  const int32_t before = UndoCount(Seq_);
  SelectClipEditorTrack();
  const int32_t a = Seq_.LoopStart, b = Seq_.LoopEnd;
  if (EditorClip_ && EditorClip_->HasSelectedEvents) {
    Clipboard_->DeleteSelection(a, b, kDeleteEvents);
    return UndoCount(Seq_) > before;
  }
  TDeleteValues v;
  v.From = a, v.To = b;
  if (!AskValues<TDeleteFields>(v)) return false;
  if (v.EasyCommand > 0) {
    // The number is checked before the cast to the enum; one outside the known modes deletes
    // clips.
    const bool known = v.EasyCommand >= kDeleteClips && v.EasyCommand <= kDeleteNotes;
    Clipboard_->DeleteSelection(a, b, known ? static_cast<TDeleteMode>(v.EasyCommand) : kDeleteClips);
    return UndoCount(Seq_) > before;
  }
  InitEventRange(erCut, Range);
  if (v.Limit && !AskLimiter(erCut, Range)) return false;
  const TClipboardFilter filter = FilterOf(Range);
  TCopyRangeOptions o;
  o.CutEvents = v.CutEvents, o.CutClipSections = v.CutClipSections, o.DeleteSpace = v.DeleteSpace;
  o.WithExtras = v.Extras, o.Caption = "Delete", o.Filter = v.Limit ? &filter : nullptr;
  TEditScope edit(*Seq_.EditGuard);
  if (!edit) return false;
  const int32_t from = v.From >= 0 ? v.From : a, to = v.To >= 0 ? v.To : b;
  // The range routine that deletes also writes what it removes, so it gets a stream that is thrown
  // away.
  TMemoryStream scratch;
  Clipboard_->CopyRangeToStream(scratch, std::min(from, to), std::max(from, to), o);
  return UndoCount(Seq_) > before;
}

bool TEditCommands::DoPaste() {
  if (!Seq_.Tracks || Seq_.Tracks->Count() == 0) {
    Ui().ShowInfoMessage("No track/s to paste into. Create a track first.");
    return false;
  }
  if (!Clipboard_->ClipboardExists()) {
    Ui().ShowInfoMessage("Nothing has been copied to the clipboard for pasting.");
    return false;
  }
  const int32_t before = UndoCount(Seq_);
  SelectClipEditorTrack();
  TPasteDialogValues v;
  // The dialog opens with the song position as target and with the copied range from the file's
  // header, rescaled to the current time base.
  v.To = Seq_.SongPosition();
  ReadClipboardHeader(Clipboard_->ClipboardFile, Seq_.TPQN, v);
  v.IntoEditedClip = EditorClip_ && EditorClip_->Track;
  if (!AskValues<TPasteFields>(v)) return false;
  InitEventRange(erCopy, Range);
  if (v.Limit && !AskLimiter(erCopy, Range)) return false;
  // Stays a local until the paste is done, because the options carry just a pointer to it, and
  // that is null when the limiter is off.
  const TClipboardFilter filter = FilterOf(Range);
  TPasteOptions o;
  // At least one repetition is passed on, so a zero or negative entry still pastes once.
  o.StartTrack = v.StartTrack, o.To = v.To, o.Repetitions = std::max(v.Repetitions, 1), o.RepeatType = v.RepeatType;
  o.Spacing = v.Spacing, o.Overwrite = v.Overwrite, o.ToOneTrack = v.ToOneTrack, o.Unlink = v.Unlink;
  o.RemoveOffsets = v.RemoveOffsets, o.Filter = v.Limit ? &filter : nullptr;
  o.TargetClip = EditorClip_ && EditorClip_->Track ? EditorClip_ : nullptr;
  if (!Clipboard_->PasteFromClipboard(o)) return false;
  return UndoCount(Seq_) > before;
}

// Hands the clip to the chop operation and plugs in the dialog that asks for its options. Success
// is judged by the undo count, as in the clipboard commands.
bool TEditCommands::AutoChop(TTrackClip* clip) {
  if (!clip) return false;
  const int32_t before = UndoCount(Seq_);
  TClipOperations ops(*Seq_.TrackMaster, Seq_.TrackMaster->Patterns, *Seq_.EditGuard);
  ops.ChopDialog = [](TTrackClip&, TChopOptions& o) { return AskValues<TAutoChopFields>(o); };
  ops.AutoChop(clip);
  return UndoCount(Seq_) > before;
}
