#pragma once
// The body of the clip editor: a notation view above a controller view with a
// splitter between them. Both scroll and zoom horizontally as one: the
// controller view's scroll bar and zoom buttons drive both, the notation
// view's own horizontal bar is hidden. The layout is kept in "TRACKEDITOR".

#include "views/gui/SequencerControl.h"

class QSplitter;
class TNotationView;
class TControllerView;
class TSequencerViewPort;
class TNotationToolBar;

class TCustomTrackEditor : public TSequencerControl {
  Q_OBJECT
 public:
  explicit TCustomTrackEditor(QWidget* parent = nullptr);
  ~TCustomTrackEditor() override;

  TNotationView* NotationView() const { return Notation_; }
  TControllerView* ControllerView() const { return Controller_; }
  QSplitter* Splitter() const { return Splitter_; }
  int32_t ScrollGuard() const { return ScrollGuard_; }
  TNotationToolBar* NotationToolBar() const;
  // Set by the clip-editor window before InitControl.
  int32_t ClipNumberToShow = -1;

  void SetSequencer(TSequencer* s) override;
  void InitControl() override;
  void TracksChanged() override {}
  void PositionChanged() override {}
  void CancelGesture() override { CancelGestures(); }
  // The clip the notation toolbar shows.
  int32_t GetClipNumber() const;
  void ScrollToTick(int32_t tick, bool force);
  void ScrollToNote(int32_t key, int32_t tick, bool force);
  // Ends every running gesture of the panes without committing.
  void CancelGestures();
  // The controller view's height for an editor height (the resize rule).
  static int32_t ControllerHeightFor(int32_t editorHeight);
  // Current pane heights.
  int32_t NotationHeight() const;
  int32_t ControllerHeight() const;
  void SetNotationHeight(int32_t h);
  // When none of the clip's notes in the shown time span (else of the whole
  // clip) lie in the note pane's rows, scrolls them into view: centred when
  // they fit, else the highest at the top.
  void ShowClipNotes();

 protected:
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void ShowNotesOnceShown();
  void ControllerScrolled();
  void ControllerZoomed();
  void NotationPositionChanged();
  void WriteLayout();
  void ApplyHeights(int32_t notationHeight);

  int32_t ScrollGuard_ = 0;
  // Set by InitControl: the notes are brought into view once the pane first shows at its size.
  bool NotesToShow_ = false;
  QSplitter* Splitter_ = nullptr;
  TControllerView* Controller_ = nullptr;
  TNotationView* Notation_ = nullptr;
};

class TTrackEditor : public TCustomTrackEditor {
  Q_OBJECT
 public:
  explicit TTrackEditor(QWidget* parent = nullptr) : TCustomTrackEditor(parent) {}
};
