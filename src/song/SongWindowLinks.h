#pragma once
// Links the GUI installs so that model code can open song windows, and the
// arrangement's menus and dialogs the views call. Without an installed link
// the calls do nothing.

#include <cstdint>

class TSequencer;
class TTrackClip;
struct TEventRecord;

class TSongWindowLink {
 public:
  virtual ~TSongWindowLink() = default;
  // Shows the sequencer's arrangement window (made once per sequencer).
  virtual void ShowSequencerWindow(TSequencer& seq) = 0;
  // Selects the clip and shows its clip editor (made once per clip); answers false when none opened.
  virtual bool OpenClipEditor(TSequencer& seq, int32_t clipId) = 0;
  // The clip of the front clip editor, or null.
  virtual TTrackClip* FrontClipEditorClip() = 0;
  // The sequencer is about to be freed: its windows go first.
  virtual void SequencerGoing(TSequencer& seq) { (void)seq; }
};
void SetSongWindowLink(TSongWindowLink* link);
TSongWindowLink* SongWindowLink();

// The arrangement window's menus and the note dialog, filled by the arrangement window.
class TArrangementUi {
 public:
  virtual ~TArrangementUi() = default;
  // The snap menu at a screen point; answers whether a snap was chosen.
  virtual bool ShowSnapMenu(TSequencer& seq, int32_t screenX, int32_t screenY) { (void)seq; (void)screenX; (void)screenY; return false; }
  // The clip's context menu at a screen point.
  virtual void ShowClipPopupMenu(TSequencer& seq, TTrackClip& clip, int32_t screenX, int32_t screenY) {
    (void)seq; (void)clip; (void)screenX; (void)screenY;
  }
  // The note dialog for one note of the clip; answers whether the note changed.
  virtual bool ModifyNote(TSequencer& seq, TTrackClip& clip, TEventRecord& note) { (void)seq; (void)clip; (void)note; return false; }
};
void SetArrangementUi(TArrangementUi* ui);
// Never null: a do-nothing instance while none is installed.
TArrangementUi& ArrangementUi();
