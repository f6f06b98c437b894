/*
 * Maps notes to rows and pixels, finds the note under a tick and pitch, and carries out mouse
 * edits on a clip's notes. BeginDrag and BeginErase call Open to begin the edit, the undo step and
 * the list's update bracket; the step methods then change the notes, and Finish or Cancel ends
 * through Close. Gesture_ decides which steps are accepted, and Drag_ holds the dragged notes with
 * their values at the press. Steps compare the song with a fingerprint first and drop the gesture
 * if it differs. InsertNote and DeleteSelected are complete edits that refuse to run during a
 * gesture.
 */
#include "views/NotationModel.h"

#include <algorithm>
#include <cmath>

#include "arrangement/EditGuard.h"
#include "arrangement/TrackMaster.h"
#include "base/MidiStatus.h"
#include "base/NumberHelpers.h"
#include "base/UiServices.h"
#include "base/UndoManager.h"
#include "sequencer/Sequencer.h"
#include "song/EventList.h"
#include "song/Pattern.h"
#include "song/SequencerTrack.h"
#include "song/TrackList.h"
#include "song/TrackClip.h"
#include "ui/xsMusic.h"

const char* const kNotationHint =
    "Piano roll. CTRL-Drag to select partial. SHIFT-drag to select all. LEFT button coarse, RIGHT button fine.";

// ---- rows ---------------------------------------------------------------------------------

void TNotationRows::Recompute() {
  // Must be run after RowHeight, TopRow or Height changes: the other methods divide by RowHeight
  // and read TopNote as they stand. Row height 10, height 200 and top row 40 give 20 visible rows,
  // top note 87 and bottom note 67.
  if (!std::isfinite(RowHeight) || RowHeight < 1.0) RowHeight = 1.0;
  RowsPerPixel = 1.0 / RowHeight;
  VisibleRows = std::max(Height, 0) * RowsPerPixel;
  TopNote = std::min(kNotationTopNote, kNotationTopNote - std::clamp(TopRow, 0, kNotationRows - 1));
  BottomNote = std::max(kNotationBottomNote, RoundToInt(TopNote - VisibleRows));
}

// Rows are drawn from NoteTop to the next row's top; the pitch of a pixel is the
// row drawn over it, so what is drawn is what is hit at any row height.
int32_t TNotationRows::PitchAtY(double y) const {
  if (!std::isfinite(y)) return kNotationBottomNote;
  const double pixel = std::floor(std::clamp(y, -1e7, 1e7));
  // Half a pixel is added to test the pixel's centre: at row height 10, pixel 9 gives 0.95, row 0,
  // and pixel 10 gives 1.05, row 1.
  const int32_t row = static_cast<int32_t>(std::ceil((pixel + 0.5) / RowHeight)) - 1;
  return std::clamp(TopNote - row, kNotationBottomNote, kNotationTopNote);
}

int32_t TNotationRows::NoteTop(int32_t pitch) const {
  return static_cast<int32_t>(std::clamp(std::floor((TopNote - pitch) * RowHeight + 0.5), -1e7, 1e7));
}

int32_t TNotationRows::NoteBottom(int32_t pitch) const { return NoteTop(pitch - 1); }

TNoteRect NoteRectangle(const TBarGeometry& g, const TNotationRows& rows, int64_t songStart, int32_t length,
                        int32_t pitch) {
  TNoteRect r;
  // In double and clipped first: a deep zoom cannot overflow the pixel edges.
  const double left = (static_cast<double>(songStart) - g.ViewStart) * g.PixelsPerTick;
  const double right = left + std::max(length, 0) * g.PixelsPerTick;
  // A note wholly left of the view gets -10 for both edges, and one wholly to the right gets width
  // + 10 for both, so its rectangle has no width.
  r.Left = left < -1.0 ? -10 : static_cast<int32_t>(std::min(left, g.Width + 10.0));
  r.Right = right > g.Width ? g.Width + 10 : static_cast<int32_t>(std::max(right, -10.0));
  r.Top = rows.NoteTop(pitch);
  r.Bottom = rows.NoteBottom(pitch);
  return r;
}

TNoteZone NoteZoneAt(double offset, int32_t length) {
  // For length 120 a third is 39.96: offset 39 is the start, 40 to 79 the middle and 80 the end. A
  // note of length 0 hit at offset 0 falls in the middle, as 0 is not below 0.
  const double third = 0.333 * length;
  if (offset < third) return nzStart;
  if (offset <= 2.0 * third) return nzMiddle;
  return nzEnd;
}

// ---- walks --------------------------------------------------------------------------------

int32_t TLongestNote::Of(const TCustomEventList& list) {
  // A length edited in place changes none of these three values, so such an edit has to call Grew
  // or Invalidate. A cached value that is too large just lengthens the walk; one that is too small
  // would make it miss notes.
  if (List_ == &list && Count_ == list.Count() && End_ == list.EndTime) return Longest_;
  int32_t longest = 0;
  for (void* p : list.Raw()) {
    auto* e = static_cast<const TEventRecord*>(p);
    if (e && e->EventType == midi::kNoteOn && e->Length > longest) longest = e->Length;
  }
  List_ = &list;
  Count_ = list.Count();
  End_ = list.EndTime;
  Longest_ = longest;
  return longest;
}

TEventRecord* HitTestNote(const TCustomEventList& list, int32_t longest, int32_t clipTick, int32_t pitch) {
  TEventRecord* hit = nullptr;
  // The range is the single tick, so the walk offers just the notes that span it, and returning
  // false stops at the first one with the pitch.
  ForNotesBackFrom(list, longest, clipTick, clipTick, [&](TEventRecord* e) {
    if (e->Data1 != pitch) return true;
    hit = e;
    return false;
  });
  return hit;
}

// ---- editor -------------------------------------------------------------------------------

namespace {
TCustomEventList* ListOf(TTrackClip* clip) { return clip ? clip->Pattern : nullptr; }
}  // namespace

TNoteEditor::~TNoteEditor() {
  if (Active()) Cancel();
  // Needed besides Cancel because InsertNote leaves a note sounding without any gesture being
  // active.
  Silence();
}

TTrackClip* TNoteEditor::FindClip() const {
  if (!Seq || !Seq->TrackMaster) return nullptr;
  TTrackClip* c = Seq->TrackMaster->GetClipById(ClipId);
  if (!c || !c->Track || !c->Pattern) return nullptr;
  return c;
}

TSequencerTrack* TNoteEditor::TrackOf(TTrackClip* clip) {
  if (!clip || !clip->Track || !clip->Track->IsSequencerTrack()) return nullptr;
  return static_cast<TSequencerTrack*>(clip->Track);
}

TEventRecord* TNoteEditor::HitTest(TTrackClip* clip, int32_t songTick, int32_t pitch) {
  TCustomEventList* list = ListOf(clip);
  if (!Seq || !list) return nullptr;
  const int64_t clipTick = static_cast<int64_t>(songTick) - clip->PatternStart;
  // The difference is taken in 64 bits and checked before narrowing, so a far tick is a miss
  // rather than a wrapped value.
  if (clipTick < INT32_MIN || clipTick > INT32_MAX) return nullptr;
  const int32_t t = static_cast<int32_t>(clipTick);
  if (TEventRecord* e = HitTestNote(*list, Longest.Of(*list), t, pitch)) return e;
  // Copies being dragged are not in the list yet, so the walk above cannot find them. Both ends of
  // the note count as a hit here too.
  for (const TNoteDragEntry& d : Drag_) {
    const TEventRecord* e = d.Event;
    if (d.Copy && e->EventType == midi::kNoteOn && e->Data1 == pitch && e->Time <= t &&
        t <= static_cast<int64_t>(e->Time) + e->Length)
      return d.Event;
  }
  return nullptr;
}

void TNoteEditor::Audition(int32_t pitch, int32_t velocity, int32_t extra) {
  // Done before the pitch check, so moving onto a key below 0 also ends the previous sound.
  Silence();
  // Keys below 0 exist in the roll but are no MIDI notes: never sent.
  if (pitch < 0 || pitch > 127) return;
  TSequencerTrack* t = TrackOf(FindClip());
  if (!t || t->IsAudioTrack()) return;
  t->NoteOn(pitch, std::clamp(velocity, 1, 127), extra);
  Auditioned_ = pitch;
  // Remembered so that Silence can send the note off to this track even if the clip has since
  // moved to another.
  AuditionTrackId_ = t->TrackId();
}

void TNoteEditor::Silence() {
  if (Auditioned_ == kNoAudition) return;
  // Cleared before the returns below, so the same note is not released twice.
  const int32_t pitch = std::exchange(Auditioned_, kNoAudition);
  // The track is found again: the clip may have moved or gone since the note started.
  if (!Seq || !Seq->TrackMaster) return;
  TSequencerTrack* t = nullptr;
  if (TTrackClip* c = FindClip()) t = TrackOf(c);
  // The clip now sits on another track or is gone: look for the track that got the note on by its
  // id. If that is gone too, no note off is sent.
  if (!t || t->TrackId() != AuditionTrackId_) {
    TSequencerTrackList* tracks = Seq->TrackList();
    t = tracks ? tracks->FindById(AuditionTrackId_) : nullptr;
  }
  if (t) t->NoteOff(pitch);
}

TEventRecord* TNoteEditor::InsertNote(int32_t songTick, int32_t pitch) {
  if (Active()) return nullptr;
  TTrackClip* clip = FindClip();
  TSequencerTrack* track = TrackOf(clip);
  if (!clip || !track) return nullptr;
  if (track->IsAudioTrack() || clip->Pattern->IsAudioPattern()) {
    ShowErrorMessage(
        "Cannot put notes into audio clip. Only controllers can be used to automate the audio channel plugin.");
    return nullptr;
  }
  if (!Seq->BeginEdit()) return nullptr;
  TEditGuard& guard = *Seq->EditGuard;
  // Begun before the selection or the list is touched; the other edits keep the same order.
  TUndoRedo* step = guard.BeginTrackUndo("Insert Note Event", ukNoteInsert, clip);
  TPattern& list = *clip->Pattern;
  TEventRecord* e = NewEvent();
  try {
    list.SetAllSelected(false);
    clip->UpdateHighlight(true);
    TTrackMaster& m = *Seq->TrackMaster;
    // Snapping is done in song ticks, then made relative to the clip: a snapped tick of 960 in a
    // pattern starting at 480 is stored as 480. A tick before the pattern start is stored as 0.
    const int64_t t = static_cast<int64_t>(Seq->SnapTicks(songTick)) - clip->PatternStart;
    e->EventType = midi::kNoteOn;
    e->Time = static_cast<int32_t>(std::clamp<int64_t>(t, 0, INT32_MAX));
    e->Data1 = std::clamp(pitch, kNotationBottomNote, kNotationTopNote);
    e->Data2 = std::clamp(m.DrawVelocity, 1, 127);
    e->Length = std::max(m.DrawNoteLength, 1);
    e->Channel = track->MidiChannel();
    e->AudioId = 0;
    e->Data.clear();
    {
      TUpdateBracket<TPattern> update(list);
      list.Add(e);
      list.NotesChanged();
    }
    Longest.Grew(e->Length);
    guard.EndTrackUndo(step, clip);
  } catch (...) {
    // BeginEdit must be paired with EndEdit on the throwing path as well.
    guard.FreeUndoStep(step);
    Seq->EndEdit();
    throw;
  }
  Seq->EndEdit();
  Audition(e->Data1, e->Data2, e->AudioId);
  return e;
}

int32_t TNoteEditor::DeleteSelected() {
  if (Active()) return 0;
  TTrackClip* clip = FindClip();
  if (!clip || !clip->HasSelectedEvents) return 0;
  TPattern& list = *clip->Pattern;
  auto doomed = [](const TEventRecord* e) { return e && e->EventType == midi::kNoteOn && e->Selected; };
  int32_t n = 0;
  // Counted first, so that a call with nothing to delete opens neither an edit nor an undo step.
  for (void* p : list.Raw()) n += doomed(static_cast<TEventRecord*>(p)) ? 1 : 0;
  if (n == 0 || !Seq->BeginEdit()) return 0;
  TEditGuard& guard = *Seq->EditGuard;
  TUndoRedo* step = guard.BeginTrackUndo("Delete Notes", ukNoteErase, clip);
  try {
    TUpdateBracket<TPattern> update(list);
    for (int i = 0; i < list.Count(); ++i) {
      TEventRecord* e = list.GetEvent(i);
      if (!doomed(e)) continue;
      // The slot is emptied rather than removed, so the indexes hold during the loop; PackNil
      // closes the gaps in one go afterwards.
      list.PutEvent(i, nullptr);
      FreeEvent(e);
    }
    list.PackNil();
    list.NotesChanged();
  } catch (...) {
    guard.FreeUndoStep(step);
    Seq->EndEdit();
    throw;
  }
  clip->UpdateHighlight(true);
  // The longest note may have been among those deleted.
  Longest.Invalidate();
  guard.EndTrackUndo(step, clip);
  Seq->EndEdit();
  return n;
}

bool TNoteEditor::Open(const char* caption, int16_t kind, TTrackClip* clip, bool) {
  if (!Seq->BeginEdit()) return false;
  InEdit_ = true;
  Step_ = Seq->EditGuard->BeginTrackUndo(caption, kind, clip);
  clip->Pattern->BeginUpdate();
  Pattern_ = clip->Pattern;
  Erased_ = 0;
  // Taken last, so the baseline already includes whatever beginning the undo step changed. Close
  // undoes what was opened here.
  TakeFingerprint();
  return true;
}

void TNoteEditor::TakeFingerprint() {
  TTrackClip* clip = FindClip();
  ListCount_ = clip && clip->Pattern ? clip->Pattern->Count() : -1;
  UndoIndex_ = Seq->UndoManager ? Seq->UndoManager->CurrentIndex : 0;
  UndoCount_ = Seq->UndoManager ? Seq->UndoManager->Count() : 0;
}

bool TNoteEditor::SongUnchanged() const {
  if (!Seq || !Seq->TrackMaster) return false;
  TTrackClip* clip = FindClip();
  // The pointer is compared before Count is called on the clip's own pattern, so a stored list
  // that may be gone is not dereferenced. The count catches notes added or removed by someone
  // else, which is why our own erases must refresh ListCount_.
  if (!clip || clip->Pattern != Pattern_ || clip->Pattern->Count() != ListCount_) return false;
  if (Seq->UndoManager &&
      (Seq->UndoManager->CurrentIndex != UndoIndex_ || Seq->UndoManager->Count() != UndoCount_))
    return false;
  return true;
}

TTrackClip* TNoteEditor::LiveClip() {
  if (!Active()) return nullptr;
  if (!SongUnchanged()) {
    // Cancel empties Drag_ and ends the gesture, so a caller that gets null must return without
    // using its entries.
    Cancel();
    return nullptr;
  }
  return FindClip();
}

void TNoteEditor::AddEntry(TEventRecord* e, bool copy) {
  TNoteDragEntry d;
  // A copy is dragged in place of the original, which stays where it was. The press values are the
  // same for both.
  d.Event = copy ? CloneEvent(*e) : e;
  d.TimeAtPress = e->Time;
  d.PitchAtPress = e->Data1;
  d.LengthAtPress = e->Length;
  d.Copy = copy;
  if (copy) d.Event->Selected = false;
  Drag_.push_back(d);
}

bool TNoteEditor::BeginDrag(TEventRecord* note, TNoteZone zone, bool shift, bool ctrl) {
  if (Active() || !note) return false;
  TTrackClip* clip = FindClip();
  if (!clip) return false;
  // Indexed by TNoteZone, so the order must match nzStart, nzMiddle, nzEnd.
  static const char* const captions[] = {"Note Time Change", "Change Note Pitch", "Change Note Duration"};
  if (!Open(captions[zone], ukNoteChange, clip, zone == nzStart)) return false;
  Gesture_ = zone == nzStart ? ngMove : zone == nzMiddle ? ngPitch : ngResize;
  TPattern& list = *clip->Pattern;
  // Ctrl alone copies. Ctrl with shift takes every note of the clip without copying, and a resize
  // does not copy.
  const bool copies = ctrl && !shift && Gesture_ != ngResize;
  // The grabbed note goes in first: the drag steps take Drag_[0] as their reference. It takes part
  // even if it lies outside the loop or is not selected.
  AddEntry(note, copies);
  if (shift || ctrl) {
    const bool all = shift && ctrl;
    const bool onlySelected = clip->HasSelectedEvents != 0;
    for (void* p : list.Raw()) {
      auto* e = static_cast<TEventRecord*>(p);
      if (!e || e == note || e->EventType != midi::kNoteOn) continue;
      if (!all) {
        const int64_t t = static_cast<int64_t>(e->Time) + clip->PatternStart;
        // With one modifier, just notes starting inside the loop join, its end excluded. For a
        // loop of 960 to 1920 and a pattern start of 480, a note at clip tick 480 joins and one at
        // 1440 does not.
        if (t < Seq->LoopStart || t >= Seq->LoopEnd) continue;
        if (onlySelected && !e->Selected) continue;
      }
      AddEntry(e, copies);
    }
  } else {
    list.SetAllSelected(false);
    clip->UpdateHighlight(true);
  }
  if (Gesture_ == ngPitch) Audition(note->Data1, note->Data2, note->AudioId);
  return true;
}

bool TNoteEditor::BeginErase(TEventRecord* note) {
  if (Active() || !note) return false;
  TTrackClip* clip = FindClip();
  if (!clip) return false;
  if (!Open("Erase Notes", ukNoteErase, clip, false)) return false;
  // Set before the call below, as EraseMore refuses to run in any other gesture.
  Gesture_ = ngErase;
  return EraseMore(note);
}

bool TNoteEditor::EraseMore(TEventRecord* note) {
  if (Gesture_ != ngErase || !note) return false;
  TTrackClip* clip = LiveClip();
  if (!clip) return false;
  // Remove comes before the free, and a negative answer means the note is not in this list, so it
  // is left alone.
  if (clip->Pattern->Remove(note) < 0) return false;
  FreeEvent(note);
  ++Erased_;
  // Without this the next SongUnchanged would see our own erase as a foreign change and drop the
  // gesture.
  ListCount_ = clip->Pattern->Count();
  return true;
}

bool TNoteEditor::MoveTo(int32_t songTick) {
  if (Gesture_ != ngMove || Drag_.empty()) return false;
  TTrackClip* clip = LiveClip();
  if (!clip) return false;
  const int64_t start = static_cast<int64_t>(Seq->SnapTicks(songTick)) - clip->PatternStart;
  // Measured from the press, not from the last step, so repeated mouse moves do not add up.
  int64_t delta = start - Drag_[0].TimeAtPress;
  // The group keeps its shape: its earliest note stops at the pattern's start.
  int32_t earliest = INT32_MAX;
  for (const TNoteDragEntry& d : Drag_) earliest = std::min(earliest, d.TimeAtPress);
  // With the grabbed note at 480 and another at 120, a drag to 240 asks for -240 but is held to
  // -120: they land at 360 and 0.
  delta = std::clamp<int64_t>(delta, -static_cast<int64_t>(earliest), kMaxSongTick);
  if (clip->HasSelectedEvents) Drag_[0].Event->Selected = true;
  for (TNoteDragEntry& d : Drag_)
    d.Event->Time = static_cast<int32_t>(std::min<int64_t>(d.TimeAtPress + delta, INT32_MAX));
  // Copies are outside the list until CommitCopies, so moving them changes nothing in it.
  if (!Drag_[0].Copy) clip->Pattern->NotesChanged();
  return true;
}

void TNoteEditor::ApplyResize(double mouseSongTick) {
  TTrackClip* clip = FindClip();
  TTrackMaster& m = *Seq->TrackMaster;
  const int32_t snap = std::max<int32_t>(Seq->Snap, 1);
  float ratio = 0.0f;
  for (size_t i = 0; i < Drag_.size(); ++i) {
    TNoteDragEntry& d = Drag_[i];
    int32_t len;
    if (i == 0) {
      if (clip->HasSelectedEvents) d.Event->Selected = true;
      const double start = static_cast<double>(d.Event->Time) + clip->PatternStart;
      len = RoundToInt(mouseSongTick - start);
      // Taken from the raw mouse length, before snapping. A grabbed note drawn from 100 to 150
      // gives 1.5, so another of 200 is asked to become 300. This relies on entry 0 being handled
      // first; a grabbed length below 1 gives 0 and shrinks the others to the minimum.
      ratio = d.LengthAtPress < 1 ? 0.0f : static_cast<float>(len) / static_cast<float>(d.LengthAtPress);
    } else {
      len = RoundToInt(static_cast<double>(d.LengthAtPress) * ratio);
    }
    // Notes drawn to the grid end one tick before the grid line.
    if (!m.AdjustDrawNoteLen || m.AdjustDrawNoteLenSnap) len = std::max(Seq->SnapTicks(len) - 1, snap - 1);
    len = std::max(len, 1);
    if (i == 0) {
      if (!m.AdjustDrawNoteLen)
        len = std::max(len, snap);
      else
        m.SetDrawLength(len);
    }
    d.Event->Length = len;
    // In-place lengths do not change the list's count, so the cache is raised by hand for hit
    // tests during the drag.
    Longest.Grew(len);
  }
  clip->Pattern->NotesChanged();
}

bool TNoteEditor::ResizeTo(double mouseSongTick) {
  if (Gesture_ != ngResize || Drag_.empty()) return false;
  if (!LiveClip()) return false;
  // A position that is not a number is ignored, and the gesture goes on.
  if (!std::isfinite(mouseSongTick)) return true;
  ApplyResize(std::clamp(mouseSongTick, -1e9, 1e9));
  return true;
}

bool TNoteEditor::PitchTo(int32_t pitch) {
  if (Gesture_ != ngPitch || Drag_.empty()) return false;
  TTrackClip* clip = LiveClip();
  if (!clip) return false;
  pitch = std::clamp(pitch, kNotationBottomNote, kNotationTopNote);
  TNoteDragEntry& first = Drag_[0];
  if (clip->HasSelectedEvents) first.Event->Selected = true;
  // Mouse moves within one row stop here, so the note is not sounded again each time.
  if (first.Event->Data1 == pitch) return true;
  first.Event->Data1 = pitch;
  Audition(pitch, first.Event->Data2, first.Event->AudioId);
  for (size_t i = 1; i < Drag_.size(); ++i) {
    TNoteDragEntry& d = Drag_[i];
    // Distances come from the press values: moving the grabbed note from 60 to 64 takes a 67 to
    // 71. A note held at the top or bottom row regains its distance when the mouse comes back.
    d.Event->Data1 = std::clamp(pitch - first.PitchAtPress + d.PitchAtPress, kNotationBottomNote, kNotationTopNote);
  }
  clip->Pattern->NotesChanged();
  return true;
}

bool TNoteEditor::PitchDragTimeTo(int32_t pressSongTick, int32_t songTick) {
  if (Gesture_ != ngPitch || Drag_.empty()) return false;
  TTrackClip* clip = LiveClip();
  if (!clip) return false;
  // Both ends are snapped, so the distance is on the grid, not the note: a press snapping to 240
  // and a mouse tick snapping to 480 move a note from 37 to 277. MoveTo instead puts the grabbed
  // note on the snapped tick.
  int64_t delta = static_cast<int64_t>(Seq->SnapTicks(songTick)) - Seq->SnapTicks(pressSongTick);
  int32_t earliest = INT32_MAX;
  for (const TNoteDragEntry& d : Drag_) earliest = std::min(earliest, d.TimeAtPress);
  delta = std::clamp<int64_t>(delta, -static_cast<int64_t>(earliest), kMaxSongTick);
  bool changed = false;
  for (TNoteDragEntry& d : Drag_) {
    const auto t = static_cast<int32_t>(std::min<int64_t>(d.TimeAtPress + delta, INT32_MAX));
    if (d.Event->Time == t) continue;
    d.Event->Time = t;
    changed = true;
  }
  if (changed && !Drag_[0].Copy) clip->Pattern->NotesChanged();
  return true;
}

void TNoteEditor::CommitCopies() {
  TTrackClip* clip = FindClip();
  if (Drag_.empty() || !clip) return;
  TPattern& list = *clip->Pattern;
  // The old selection is dropped so that the copies become the new one.
  if (Drag_[0].Copy) list.SetAllSelected(false);
  bool any = false;
  for (TNoteDragEntry& d : Drag_) {
    if (!d.Copy) continue;
    d.Event->Selected = true;
    list.Add(d.Event);
    // The list owns the note from here on; clearing the flag keeps ClearDragList from freeing it.
    d.Copy = false;
    any = true;
  }
  if (any) {
    clip->UpdateHighlight(true);
    clip->SelectOnlyWidenLoop();
  }
}

void TNoteEditor::ClearDragList() {
  for (TNoteDragEntry& d : Drag_)
    if (d.Copy) FreeEvent(d.Event);
  Drag_.clear();
}

void TNoteEditor::Close(bool record) {
  TTrackClip* clip = FindClip();
  // The members are emptied first, so the step and the bracket cannot be closed a second time.
  auto* step = static_cast<TUndoRedo*>(std::exchange(Step_, nullptr));
  TPattern* pattern = static_cast<TPattern*>(std::exchange(Pattern_, nullptr));
  // The bracket is closed only on a list the song still holds.
  const bool listAlive = pattern && Seq->TrackMaster && Seq->TrackMaster->Patterns.IndexOf(pattern) >= 0;
  try {
    if (listAlive) {
      pattern->NotesChanged();
      pattern->EndUpdate();
    }
  } catch (...) {
    // A failure here discards the undo step instead of recording it; the edit is still ended
    // below.
    record = false;
  }
  if (InEdit_) {
    InEdit_ = false;
    Seq->EndEdit();
  }
  // The step is recorded just when the clip still holds the pattern it was begun on.
  if (record && step && clip && clip->Pattern == pattern) {
    Seq->EditGuard->EndTrackUndo(step, clip);
  } else if (step) {
    Seq->EditGuard->FreeUndoStep(step);
  }
  Gesture_ = ngNone;
  // Lengths may have shrunk or been put back, which Grew does not follow.
  Longest.Invalidate();
}

void TNoteEditor::Finish(bool moved) {
  if (!Active()) return;
  // Checked before CommitCopies, which changes the list's count and would make this comparison
  // fail.
  if (!SongUnchanged()) {
    Cancel();
    return;
  }
  Silence();
  bool record;
  if (Gesture_ == ngErase) {
    // A click that erased a note is a step of its own, moved or not.
    record = Erased_ > 0;
  } else {
    // Without a move nothing is committed: ClearDragList frees the copies and Close discards the
    // step.
    record = moved;
    // A body drag that only moved the notes in time is named as such.
    if (record && Gesture_ == ngPitch && Step_) {
      bool pitched = false, timed = false;
      for (const TNoteDragEntry& d : Drag_) {
        // Compared with the press, so a note dragged up and back again does not count as
        // transposed.
        pitched |= d.Event->Data1 != d.PitchAtPress;
        timed |= d.Event->Time != d.TimeAtPress;
      }
      if (timed && !pitched) static_cast<TUndoRedo*>(Step_)->SetCaption("Note Time Change");
    }
    if (moved) CommitCopies();
  }
  ClearDragList();
  Close(record);
}

void TNoteEditor::Cancel() {
  if (!Active()) return;
  Silence();
  // Asked once, before anything is put back, as it decides whether the original notes may be
  // touched at all.
  const bool intact = SongUnchanged();
  bool record = false;
  if (intact) {
    if (Gesture_ == ngErase) {
      // What was erased is gone: it stays recorded so that undo brings it back.
      record = Erased_ > 0;
    } else {
      for (TNoteDragEntry& d : Drag_) {
        if (d.Copy) continue;
        d.Event->Time = d.TimeAtPress;
        d.Event->Data1 = d.PitchAtPress;
        d.Event->Length = d.LengthAtPress;
      }
    }
  } else {
    // The events may be freed: only the copies, which the list never held, are ours.
    for (TNoteDragEntry& d : Drag_)
      if (!d.Copy) d.Event = nullptr;
  }
  // Frees the uncommitted copies in both cases, then Close ends the edit.
  ClearDragList();
  Close(record);
}

std::string NoteHint(const TEventRecord* note, int32_t tpqn) {
  // Null stands for no note under the mouse and gives the general hint.
  if (!note) return kNotationHint;
  (void)tpqn;
  return "NOTE : Pitch=" + NoteNumberToName(note->Data1) + ",Velocity=" + std::to_string(note->Data2) +
         ",Duration=" + std::to_string(note->Length) +
         " ( CTRL-Drag to copy drag multiple, SHIFT-Drag to drag multiple, SHIFT-Click to select/unselect, "
         "RIGHT-Click to edit properties)";
}
