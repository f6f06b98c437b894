#pragma once
// The two song windows that frame views drawn elsewhere: the sequencer window,
// into whose client area the arrangement paints, and the clip editor, which
// holds one track editor for one clip.

#include <QRegion>
#include <QWidget>

#include <functional>
#include <mutex>

#include "views/gui/SequencerForm.h"

class QMouseEvent;
class QPainter;
class TTrackEditor;
class TTrackClip;
class TAForm_Sequencer;

// What the arrangement supplies to every sequencer window; installed once by
// the arrangement's painter. Each hook may be empty: the window then does nothing there.
struct TSequencerWindowHooks {
  // The window took or leaves the song's arrangement (window reference of the track master).
  std::function<void(TAForm_Sequencer&, TSequencer&)> Attach, Detach;
  // Paints the arrangement (the window's ExposedRegion() is what the paint covers).
  std::function<void(TAForm_Sequencer&, TSequencer&, QPainter&)> Paint;
  // The play position moved: the play cursor is redrawn or the view scrolls.
  std::function<void(TAForm_Sequencer&, TSequencer&)> DrawPositionCursor;
  // The client rectangle changed (the track master lays itself out when it differs).
  std::function<void(TAForm_Sequencer&, TSequencer&, const QRect&)> SetViewRect;
  // Mouse: a press first lets the on-screen keyboard follow the current track.
  std::function<void(TSequencer&)> KeyboardFollowsTrack;
  std::function<void(TAForm_Sequencer&, TSequencer&, QMouseEvent&)> MouseDown, MouseMove, MouseUp;
};
TSequencerWindowHooks& SequencerWindowHooks();

// The empty client area of the sequencer window; the arrangement fills it.
class TSequencerClientArea : public QWidget {
  Q_OBJECT
 public:
  explicit TSequencerClientArea(TAForm_Sequencer* form);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  TAForm_Sequencer* Form_;
};

// The arrangement window of one sequencer; lives as long as its song.
class TAForm_Sequencer : public TSequencerMDIForm {
  Q_OBJECT
 public:
  explicit TAForm_Sequencer(QWidget* owner = nullptr);
  ~TAForm_Sequencer() override;

  TSequencerClientArea* ClientArea() const { return Area_; }
  // True while the arrangement paints into the window.
  bool Painting() const { return Painting_; }
  int32_t CursorDrawCount() const { return CursorDraws_; }

  void SetSequencer(TSequencer* s) override;
  void InitWindow() override;
  void PositionChanged() override;
  void LoopChanged() override;
  // The window stays open on a cleared song and repaints.
  void SongCleared() override;

  // The window's parts, called by its client area.
  void PaintArea(QPainter& p, const QRegion& exposed = QRegion());
  // The part of the client area the paint in progress covers; the whole area otherwise.
  const QRegion& ExposedRegion() const { return Exposed_; }
  void AreaResized();
  void AreaMouse(QMouseEvent& e, int kind);  // 0 press, 1 move, 2 release

  // One lock for every sequencer window: a full paint and the play-cursor drawing never overlap.
  static std::recursive_mutex& PaintLock();

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  TSequencerClientArea* Area_ = nullptr;
  bool Painting_ = false;
  bool Attached_ = false;
  int32_t CursorDraws_ = 0;
  QRegion Exposed_;
};

// The clip editor: a track editor for one clip; freed when closed.
class TAForm_ClipEditor : public TSequencerMDIForm {
  Q_OBJECT
 public:
  explicit TAForm_ClipEditor(QWidget* owner = nullptr);
  ~TAForm_ClipEditor() override;

  TTrackEditor* fEditor = nullptr;
  // The clip shown; set before InitWindow and fixed for the editor's life.
  int32_t ClipNumber = -1;

  void SetSequencer(TSequencer* s) override;
  void InitWindow() override;
  int32_t GetClipNumber() const;
  // The clip shown, re-found by its id; null when it is gone.
  TTrackClip* Clip() const;
  void ScrollToNote(int32_t key, int32_t tick, bool force);
  void ScrollToTick(int32_t tick, bool force);
  // Delete (Del, Edit > Delete) removes the selected notes here and never reaches the arrangement.
  bool handleEditCommand(int32_t message) override;

  // Called when the window closes (the list of open editors forgets it).
  std::function<void(TAForm_ClipEditor*)> OnClosed;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  bool Closed_ = false;
  bool StatePending_ = true;
  Qt::WindowStates StoredState_ = Qt::WindowNoState;
};
