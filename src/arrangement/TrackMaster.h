#pragma once
// TTrackMaster: the root of the song's track tree and the model behind the
// arrangement window: the pattern pool, the selected clips, view settings,
// grid snapping and the due-event dispatch during playback.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "arrangement/ArrangerMenus.h"
#include "arrangement/ArrangementLayout.h"
#include "arrangement/ArrangerWindow.h"
#include "engine/AudioLock.h"
#include "song/EventRecord.h"
#include "song/Pattern.h"
#include "song/TrackClipList.h"
#include "song/TrackObject.h"

class TTrackMasterHost;
class TSequencerTrack;
struct TAudioPoolEntry;

// Where "Insert Audio Clip" puts a wave section (the dialog's fields).
struct TInsertAudioClipChoice {
  int64_t Time = 0;
  TSequencerTrack* Track = nullptr;
  bool AdvancePosition = false;
  int32_t SnapTo = 1;  // 0 counts as 1
};
class TSequencerTrackList;

class TTrackMaster : public TArrangementRoot {
 public:
  TTrackMaster(TTrackMasterHost* owner, TSequencerTrackList* tracks);
  ~TTrackMaster() override;

  int32_t LinkToClipId = -1;
  int32_t DispatchCount = 0;
  TTrackClipList SelectedClips{false};
  TPatternList Patterns;
  TEventRecord DrawEvent;
  float VZoomFactor = 2.0f, VZoomStep = 0.1f;
  float TicksPerPixel = 5.12f, TicksPerPixelK = 0.00256f, PixelsPerTick = 1.0f / 5.12f;
  int32_t VZoom = 200, HZoom = 256, HScroll = 0, VScroll = 0;
  uint8_t SelectMode = 1, ShowTrackList = 1, AdjustOffsetsMode = 0, AutoSelectTime = 0;
  int32_t SnapGrid = -1, ClipOffsetSnap = -12;
  int32_t DrawNoteLength = 120, DrawVelocity = 100;
  // Below 1 tick keeps the old length.
  void SetDrawLength(int32_t ticks);
  int32_t TakeCounter = 0;
  int32_t RepaintHold = 0;
  uint8_t Painting = 0;
  uint8_t HeaderOnly = 0;
  int32_t CurrentTrackId = -1;
  int32_t ClipAreaLeft = 0;
  std::string RecordFolder;
  // Humanize drift of the groove, kept from one dispatch to the next.
  float Drift = 0.0f;
  std::function<void(TTrackMaster*)> OnRepaint;
  // Counts repaints actually run (the painter itself lives with the window).
  int32_t RepaintCount = 0;
  // Counts the rebuilds of every track's playing clips.
  uint64_t RebuildCount = 0;

  // ---- tree ---------------------------------------------------------------------------
  void Update() override;
  void Clear() override;
  void RebuildClips() override;
  // Every track's playing clips and output worked out ahead of a hold that
  // rebuilds them, armed for that hold, and dropped after it (TSequencerTrack).
  void PreparePlayState();
  void ArmPreparedPlayState(bool armed);
  void DropPreparedPlayState();
  void NumberTracks(int32_t& counter) override;
  // Sets or clears the solo of every track of the song, whatever the folders show.
  void SetSolo(bool flag) override;
  void RemoveSelectedClip(TTrackClip* clip) override { SelectedClips.Remove(clip); }
  TSequencerTrack* InsertTrackAt(TTrackObject* ref);
  TTrackFolder* InsertFolderAt(TTrackObject* ref);
  void FreeTrackObject(TTrackObject* obj);
  void FolderNames(std::vector<std::string>& list);
  TTrackFolder* FolderByNumber(int index);
  TTrackFolder* FolderByIndex(int index) { return FolderByNumber(index); }
  TSequencerTrack* GetCurrentTrack();
  int32_t MaxTrackValue();
  // Time of the last event of the song (the end of its last clip).
  int32_t SongEndTick();
  void CollectSelectedClips(TTrackClipList& list);
  // Rescales every time of the song from one time base to the other.
  void ChangeTPQN(int32_t oldTpqn, int32_t newTpqn);
  void SetTakeCounter(int32_t value) { TakeCounter = value > 32768 ? 0 : value; }
  // Places frames [sectionStart, sectionEnd) of a pool file as a clip, as one
  // undo step. False when there is no track or the dialog was cancelled.
  bool InsertAudioClip(TAudioPoolEntry& entry, uint32_t sectionStart, uint32_t sectionEnd);
  // The "Insert Wave Section As Clip..." dialog; without one the current
  // track at the song position is taken.
  std::function<bool(TInsertAudioClipChoice&)> InsertAudioClipDialog;

  // ---- repaint and posted calls ----------------------------------------------------------
  void Refresh(bool immediate);
  void DoRepaint();
  void BeginRepaintHold() { ++RepaintHold; }
  void EndRepaintHold();
  void PostCall(int32_t id);
  void OnTrackPostBackMsg(const TPostBackRecord* record);

  // ---- view settings ----------------------------------------------------------------------
  void SetHZoom(int32_t v);
  void SetVZoom(int32_t v);
  void SetHScroll(int32_t v);
  void SetVScroll(int32_t v);
  int32_t TickToX(int32_t tick) const;
  int32_t XToTick(int32_t x) const;

  // ---- time selection and snapping ----------------------------------------------------------
  int32_t GetSelectionStart() const;
  int32_t GetSelectionEnd() const;
  void SetTimeSelection(int32_t a, int32_t b);
  void SelectionFromClips();
  int64_t SnapTime(int64_t t, int32_t grid);
  int64_t NextBar(int64_t t);
  int64_t NextBeat(int64_t t);
  void SnapRange(int64_t& a, int64_t& b, bool extendEmpty, int32_t grid);
  int64_t SnapClipTime(int64_t ticks, int mode) override { return SnapTime(ticks, mode); }

  // ---- layout and hit tests (ArrangementLayout.cpp) ------------------------------------------
  // The window that shows the arrangement (status text, cursor, popups, timers); may be null.
  TArrangerWindow* ArrangerWindow = nullptr;
  TArrLayout Lay;
  // Text measure of the view's font (the painter installs its own; headless: 6 x 13 per character).
  std::function<int32_t(const std::string&)> TextWidth;
  int32_t TextHeight = 13;
  int32_t CursorX = -1;
  uint8_t CursorBusy = 0;
  // Flags kept in the global settings (section "SEQ").
  uint8_t AutoSelectMode = 0, SnapPosToBeats = 1, AdjustDrawNoteLen = 1, AdjustDrawNoteLenSnap = 1;
  int32_t HintRefreshCount = 0;
  void ReadSeqFlags();
  void SetBounds(const TArrRect& r);
  void Layout();
  void RefreshHint(bool immediate);
  int64_t SnapToGrid(int64_t t) { return SnapTime(t, SnapGrid); }
  void SnapRangeToGrid(int64_t& a, int64_t& b, bool extendEmpty) { SnapRange(a, b, extendEmpty, SnapGrid); }
  int64_t BarStartAtOrBefore(int64_t t);
  void SetSelectMode(uint8_t v);
  void SetShowTrackList(uint8_t v);
  void SetAdjustOffsetsMode(uint8_t v);
  void SetAutoSelectTime(uint8_t v);
  void SetDrawNoteLength(int32_t v);
  void SetDrawVelocity(int32_t v);
  void SetSnapGrid(int32_t v);
  void SetSnapPosToBeats(uint8_t v);
  void SetAdjustDrawNoteLen(uint8_t v);
  void SetAdjustDrawNoteLenSnap(uint8_t v);
  // The row of a track object in the last layout, or null.
  const TArrRow* RowOf(const TTrackObject* obj) const;
  // Header sub-area of the object's row under the point (TArrSubArea).
  int32_t TrackSubArea(const TTrackObject* obj, TArrPoint p) const;
  int32_t MeasureText(const std::string& text) const;
  // The song that owns the arrangement (its markers, meter and position for the painter).
  TTrackMasterHost* Host() const { return Owner_; }

  // ---- mouse operations (ArrangerMouse.cpp) ----------------------------------------------------
  // A timer started through ArrangerWindow fired.
  void OnArrangerTimer(TArrTimer kind);
  // Modifier and button state of a mouse event.
  enum : uint32_t { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64 };
  // Buttons: 0 left, 1 right, 2 middle.
  void MouseDown(int32_t button, uint32_t shift, int32_t x, int32_t y);
  void MouseMove(uint32_t shift, int32_t x, int32_t y);
  void MouseUp(int32_t button, uint32_t shift, int32_t x, int32_t y);
  void ResetMouseState();
  void SetStatusText(const std::string& text);
  void SetMouseCursor(TArrCursor cursor);
  // Drag targets of a selected clip (also what the preview draws).
  struct TDragTarget {
    int32_t ClipId = 0;
    int64_t Start = -1, End = -1;
    int32_t Track = -1;
  };
  std::vector<TDragTarget> DragTargets() const;
  // The objects the mouse refers to, found again (null when gone).
  TTrackClip* HoverClip() const;
  TTrackObject* HoverTrack() const { return Alive(HoverTrack_); }
  TSequencerTrack* HoverMixTrack() const;
  // Wired by the menus: a menu button pressed (area index), a tool-bar command
  // released (12, 15-20), a right click outside the buttons, a header control
  // that opens a menu (sub-areas 11-15).
  std::function<void(int32_t area)> OnAreaMenu;
  std::function<void(int32_t area)> OnAreaCommand;
  std::function<void(int32_t x, int32_t y)> OnContextPopup;
  std::function<void(TSequencerTrack& track, int32_t subArea, TArrPoint at)> OnHeaderMenu;
  // A double click opens the first selected clip in its editor.
  std::function<void(TTrackClip& clip)> OnOpenClipEditor;
  // A clip click or drag changed the selection (the main window follows; true after a drag).
  std::function<void(bool dragged)> OnClipSelected;
  // The audio file pool window (tool-bar button).
  std::function<void()> OnShowAudioPool;
  // Milliseconds since some start (auto-scroll speed); tests install their clock.
  std::function<uint32_t()> TickCount;
  std::string StatusText;
  TArrCursor Cursor = TArrCursor::Default;
  int32_t PressedArea = -1, MouseButton = 2;
  uint32_t DownShift = 0;
  TArrPoint DownPoint, LastPoint;
  int32_t DownTick = 0, BandStartTick = 0, DownVScroll = 0;
  int32_t DragTickDelta = 0, DragTrackDelta = 0, EdgeTickDelta = 0, EdgeX = 0, EdgeGrabOffset = 0;
  uint8_t MouseState = 0, Moved = 0, HoverEdge = 0;
  bool OverTrack = false, OverMixTrack = false, OverClip = false;
  int32_t DownTrackArea = 0;
  TArrRect BandRect;
  uint32_t AutoScrollStart = 0;

  // ---- menus and track commands (ArrangerMenus.cpp) --------------------------------------------
  // Edit commands, snap dialogs and settings of the song object; null: those items do nothing.
  TArrangerCommands* Commands = nullptr;
  // The menu last built (building one frees the one before) and what its items do.
  TMenuBuild PopupMenu;
  // The targets of the popup's commands, held as the clip's id and the row's place in the tree
  // and found again before use: an undo, a delete or a load may free them in between.
  int32_t ClickedClipId = -1;
  std::vector<int32_t> ClickedTrackPath;  // child indexes from the root; empty with the root itself
  bool HasClickedTrack = false;
  // The clip composer window (the window layer installs these; none: no composer).
  std::function<bool()> ComposerShowing;
  std::function<void(TTrackClip& clip, const std::string& preset, bool again)> ShowComposer;
  // Told of every clip freed in the tree, so the composer never composes into a freed clip.
  std::function<void(TTrackClip* clip)> ForgetComposer;
  void ForgetComposerClip(TTrackClip* clip) override {
    if (ForgetComposer) ForgetComposer(clip);
  }

  TTrackClip* ClickedClip();
  TTrackObject* ClickedTrack();
  void SetClickedClip(TTrackClip* clip);
  void SetClickedTrack(TTrackObject* obj);
  void ResetMenuTargets();
  // The arrangement's context menu (kPopupFull) or the snap button's (kPopupSnap).
  void BuildPopupMenu(const TPopupTarget& target, int variant);
  // The "Select Clip" and "Snap Clip To" items for clip.
  std::vector<TMenuItem> BuildClipSnapMenu(TTrackClip* clip, bool withSelectItem, bool parentEnabled = true);
  // The clip editor's context menu of a clip; withLocate adds the locate items (LocateEvent).
  void BuildClipContextMenu(TTrackClip& clip, bool withLocate);
  void BuildCommandPopup();
  void BuildZoomPopup();
  void BuildHZoomPopup();
  void BuildLocatePopup();
  void BuildHelpPopup();
  // Shows PopupMenu through the window and runs the chosen item; the chosen tag or -1.
  int32_t ShowPopupAt(TArrPoint clientPoint);
  // Runs the item with the tag of PopupMenu; false when the tag names none.
  bool MenuClick(int32_t tag);
  std::function<void(int32_t)> OnLocateEvent;
  // The command dispatcher: false when the number does nothing or its target is gone.
  bool TrackCommand(int32_t command);

  // Track header menus for the track at flat index trackIndex (built into PopupMenu).
  void BuildChannelMenu(int32_t trackIndex);
  void BuildInChannelMenu(int32_t trackIndex);
  void BuildOutputMenu(int32_t trackIndex);
  void BuildInputMenu(int32_t trackIndex);
  // False with the message shown instead of a menu (not an audio-channel track).
  bool BuildRecordSourceMenu(int32_t trackIndex);

  // Snap grid handlers and the selection snaps.
  void OnSnapItem(TMenuHandler handler, int32_t tag);
  void SnapSelectionStart();
  void SnapSelectionEnd();
  void SnapSelection();
  bool AlignSelectionDialog();
  void AlignSelection(int mode, bool startToNearest, bool endToNearest);
  void SelectClipWhole(int32_t id);
  void SelectClipLogical(int32_t id);
  void SelectClipBarsOrBeats(int32_t id);
  void SelectClipAligned(int32_t id);
  void AskDrawVelocity();

  // "Freeze Track/s" (undo kind ukFreezeTracks): the chosen tracks rendered offline into
  // one frozen track that they then play.
  bool FreezeTracks();

  // Track and folder commands (undo kinds ukInsertTracks, ukInsertFolder, ukDeleteTrack, ukDuplicateTrack).
  bool InsertTracksCommand();
  bool InsertFolderCommand();
  bool DeleteTrackCommand();
  bool DuplicateTrackCommand();
  TSequencerTrack* DuplicateTrack(TSequencerTrack* source, bool withClips);
  // Clip files: one new clip on the clicked track at time ("Load Clip", kind 48).
  bool LoadClipFile(const std::string& fileName, int64_t time);
  bool LoadClipFileDialog();
  // New clips ("Insert New Clip", kind 42).
  bool InsertNewClipAtCurrentTrack(int64_t time);
  bool NewClipDialog();
  void ComposeClip(TTrackClip& clip);
  void ComposeAgain(TTrackClip& clip, const std::string& preset);
  // The note dialog for one note of the clip; true when the note changed.
  bool ModifyNote(TTrackClip& clip, TEventRecord& note);
  // Wires the mouse's popup, menu-button, tool-bar and header-menu hooks to these menus.
  void InstallMenuHandlers();

  // ---- due-event dispatch -----------------------------------------------------------------------
  // Live play looks ahead: given a song time (0: none), the dispatch also
  // counts the note-ons the playing rack tracks have due before it, and the
  // soonest of their times.
  void PlayDueEvents(double lookAheadTicks = 0.0);
  void PlayStep() { PlayDueEvents(); }
  int32_t NoteOnsSoon = 0;
  double SoonestNoteOn = 1e300;
  void PlayTrackTree(TTrackObject* obj, bool audible);
  // Takes every playing audio clip's player off its card; the next dispatch
  // seeks them again (transport stop).
  void StopClipAudio();

 private:
  // Mouse targets: tree objects are checked to be in the tree before use, clips are held by id.
  TTrackObject* HoverTrack_ = nullptr;
  TTrackObject* HoverMixTrack_ = nullptr;
  TTrackObject* DownTrack_ = nullptr;
  TTrackObject* DropTrack_ = nullptr;
  int32_t HoverClipId_ = -1;
  TTrackObject* Alive(TTrackObject* obj) const;
  void LayoutRows();
  void LayoutRow(TTrackObject* obj, int32_t depth, int32_t& x0, int32_t& y0, int32_t& count);
  void LayoutClips();
  void BuildGridLines();
  void UpdateHover(int32_t x, int32_t y);
  bool HoverRow(const TArrRow& row, int32_t x, int32_t y);
  void GeneralText(const TArrRow& row, int32_t x, int32_t y);
  void DoAreaAction(int32_t x, int32_t y);
  void ScrollRight(double f);
  void ScrollLeft(double f);
  void ScrollDown(double f);
  void ScrollUp(double f);
  void DragClipsStep(int32_t x, int32_t y);
  void BandStep(int32_t x, int32_t y);
  void TimelineBandStep(int32_t x);
  void EdgeStep(int32_t x);
  void MixStep(int32_t x);
  void StartAutoScroll();
  void StopAutoScroll();
  void AutoScrollTick();
  void MakeHoverTrackCurrent();
  void ClickTrackHeader(int32_t x, int32_t y);
  void CommitClipDrag();
  void CommitBand();
  void CommitEdge(int32_t x);
  void CommitTrackDrag();
  TTrackMasterHost* Owner_;
  bool Dirty_ = false;
  TPostHandler Handler() { return MakePostHandler<TTrackMaster, &TTrackMaster::OnTrackPostBackMsg>(this); }
  int32_t GridStep(int32_t grid) const;
  void PlayTrack(TSequencerTrack& track, bool audible);
  void CountNoteOnsSoon(const TSequencerTrack& track);
  double LookAheadTicks_ = 0.0;  // the dispatch under way's
  void PlayClipAudio(TSequencerTrack& track, TTrackClip& clip, bool play);
  void PlayFrozenTrack(TSequencerTrack& track, bool play);
};
