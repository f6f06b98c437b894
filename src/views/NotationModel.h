#pragma once
// The piano roll's note area without widgets: which note is in which row, the
// rectangle and the three zones of a note, the hit test, and the mouse edits
// of notes (insert, move, transpose, resize, copy, erase) as one undo step each.

#include <cstdint>
#include <string>
#include <vector>

#include "views/BarGeometry.h"

class TSequencer;
class TSequencerTrack;
class TTrackClip;
class TCustomEventList;
struct TEventRecord;

constexpr int32_t kNotationTopNote = 127;
constexpr int32_t kNotationBottomNote = -24;
constexpr int32_t kNotationRows = kNotationTopNote - kNotationBottomNote + 1;  // 152
constexpr int32_t kNoSelectionX = -100000;
constexpr int32_t kNoAudition = -1000;

// The vertical geometry: row 0 of the scrolled content is note 127.
struct TNotationRows {
  double RowHeight = 10.0;
  int32_t TopRow = 0;
  int32_t Height = 0;
  // Derived by Recompute.
  double RowsPerPixel = 0.1;
  double VisibleRows = 0.0;
  int32_t TopNote = kNotationTopNote;
  int32_t BottomNote = kNotationBottomNote;

  // A row height below 1 pixel or not finite counts as 1.
  void Recompute();
  // The pitch of the row drawn over pixel y, within -24..127.
  int32_t PitchAtY(double y) const;
  // Rows tile without gaps: a row ends where the one below begins.
  int32_t NoteTop(int32_t pitch) const;
  int32_t NoteBottom(int32_t pitch) const;
};

struct TNoteRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};
// The rectangle a note is drawn in: edges beyond the control become -10 and width + 10.
TNoteRect NoteRectangle(const TBarGeometry& g, const TNotationRows& rows, int64_t songStart, int32_t length,
                        int32_t pitch);

enum TNoteZone : int32_t { nzStart = 0, nzMiddle = 1, nzEnd = 2 };
// The zone of a note at offset ticks from its start (thirds of 0.333 × length).
TNoteZone NoteZoneAt(double offset, int32_t length);

// The longest note of a list, cached: walks back from a view end stop once no
// earlier note can reach the view. Recomputed when the list changes its size
// or end, or when invalidated (lengths edited in place).
class TLongestNote {
 public:
  int32_t Of(const TCustomEventList& list);
  void Invalidate() { List_ = nullptr; }
  // A note grew in place: the cache keeps up without a walk.
  void Grew(int32_t length) {
    if (length > Longest_) Longest_ = length;
  }

 private:
  const TCustomEventList* List_ = nullptr;
  int32_t Count_ = -1, End_ = 0, Longest_ = 0;
};

// Calls f(event) for each note of the list that overlaps [from, to] (clip ticks,
// both ends inclusive), later events first; f returns false to stop. Events
// after `to` are never visited, and the walk ends once no earlier note can reach `from`.
template <class F>
void ForNotesBackFrom(const TCustomEventList& list, int32_t longest, int32_t from, int32_t to, F&& f);

// The note of the pitch whose start <= tick <= start + length (clip ticks);
// among overlapping notes the later one in the list wins. Null for none.
TEventRecord* HitTestNote(const TCustomEventList& list, int32_t longest, int32_t clipTick, int32_t pitch);

// One note taking part in a drag, with its values when the drag began.
struct TNoteDragEntry {
  TEventRecord* Event = nullptr;
  int32_t TimeAtPress = 0, PitchAtPress = 0, LengthAtPress = 0;
  bool Copy = false;  // a new copy not yet in the clip: the drag list owns it
};

enum TNoteGesture : int32_t { ngNone, ngMove, ngPitch, ngResize, ngErase };

// The mouse edits of one clip's notes. Holds the clip by id; the events it
// drags are trusted only while the song is unchanged since the press (same
// clip, same pattern, same undo history), otherwise the gesture is dropped
// without touching them.
class TNoteEditor {
 public:
  TNoteEditor() = default;
  ~TNoteEditor();
  TNoteEditor(const TNoteEditor&) = delete;
  TNoteEditor& operator=(const TNoteEditor&) = delete;

  TSequencer* Seq = nullptr;
  int32_t ClipId = 0;
  TLongestNote Longest;

  // The clip of the id with a track and an event list, or null.
  TTrackClip* FindClip() const;
  static TSequencerTrack* TrackOf(TTrackClip* clip);

  // The hit test in song ticks over the clip's list, then over the uncommitted copies.
  TEventRecord* HitTest(TTrackClip* clip, int32_t songTick, int32_t pitch);

  // Inserts a note at the snapped tick: one "Insert Note Event" step. Null when
  // refused (recording, audio track: the reason is shown) or without a clip.
  TEventRecord* InsertNote(int32_t songTick, int32_t pitch);

  // Starts a move, pitch or resize drag of the note by the zone, or an erase of
  // it; shift/ctrl as held at the press. False when nothing started.
  bool BeginDrag(TEventRecord* note, TNoteZone zone, bool shift, bool ctrl);
  bool BeginErase(TEventRecord* note);
  // The erase drag passes over another note.
  bool EraseMore(TEventRecord* note);

  // Drag steps; each returns false when the gesture was dropped (the song changed under it).
  bool MoveTo(int32_t songTick);
  bool ResizeTo(double mouseSongTick);
  // The grabbed note takes the pitch (and sounds it), the others keep their distance.
  bool PitchTo(int32_t pitch);
  // A note grabbed by its middle also follows the mouse in time: the notes move
  // by the snapped distance from the press, keeping their places off the grid.
  bool PitchDragTimeTo(int32_t pressSongTick, int32_t songTick);

  // Deletes the clip's selected notes as one "Delete Notes" step; the number
  // deleted (0: none selected, refused or a gesture running, and no step).
  int32_t DeleteSelected();

  // Ends the gesture: records its undo step when something changed (moved:
  // the mouse moved since the press), or discards it.
  void Finish(bool moved);
  // Ends the gesture without committing: in-place changes are put back while
  // the song is unchanged; an erase keeps what it erased as its step.
  void Cancel();

  // Sounds a pitch on the clip's track (0..127 only; an audio track stays silent),
  // silencing the previous one; Silence ends it.
  void Audition(int32_t pitch, int32_t velocity, int32_t extra);
  void Silence();
  int32_t Auditioned() const { return Auditioned_; }

  TNoteGesture Gesture() const { return Gesture_; }
  bool Active() const { return Gesture_ != ngNone; }
  const std::vector<TNoteDragEntry>& DragList() const { return Drag_; }
  int32_t ErasedCount() const { return Erased_; }
  // Whether the song still is as the gesture left it.
  bool SongUnchanged() const;

 private:
  bool Open(const char* caption, int16_t kind, TTrackClip* clip, bool undoFirst);
  void Close(bool record);
  void ApplyResize(double mouseSongTick);
  void ClearDragList();
  void CommitCopies();
  void AddEntry(TEventRecord* e, bool copy);
  void TakeFingerprint();
  TTrackClip* LiveClip();

  TNoteGesture Gesture_ = ngNone;
  std::vector<TNoteDragEntry> Drag_;
  void* Step_ = nullptr;  // the open undo step
  bool InEdit_ = false;
  void* Pattern_ = nullptr;  // the list whose update bracket is open
  int32_t Erased_ = 0;
  int32_t Auditioned_ = kNoAudition;
  int32_t AuditionTrackId_ = -1;
  int32_t ListCount_ = 0, UndoIndex_ = 0, UndoCount_ = 0;
};

// The hover hint over a note and without one.
std::string NoteHint(const TEventRecord* note, int32_t tpqn);
extern const char* const kNotationHint;

// ---- template --------------------------------------------------------------------
#include "song/EventList.h"

template <class F>
void ForNotesBackFrom(const TCustomEventList& list, int32_t longest, int32_t from, int32_t to, F&& f) {
  const int n = list.Count();
  if (n == 0 || to < from) return;
  int i = FindEventIndexFrom(&list, to);
  if (i >= n) i = n - 1;
  const int64_t reach = static_cast<int64_t>(from) - (longest > 0 ? longest : 0);
  for (; i >= 0; --i) {
    const TEventRecord* e = list.GetEvent(i);
    if (!e) continue;
    if (e->Time < reach) break;
    if (e->EventType != 0x90 || e->Time > to) continue;
    if (static_cast<int64_t>(e->Time) + e->Length < from) continue;
    if (!f(const_cast<TEventRecord*>(e))) return;
  }
}
