#pragma once
// The piano roll's note area: rows of MIDI notes on the bar and beat grid,
// the notes of the current clip as bars, and their mouse editing. The rules
// live in views/NotationModel.h; these widgets map the mouse onto them.

#include <QElapsedTimer>
#include <QPoint>
#include <QTimer>

#include "views/NotationModel.h"
#include "views/gui/BarView.h"

// The vertical geometry and the pitch under the mouse; the parent of the keyboard legend.
class TCustomNotationWindow : public TBarViewWindow {
  Q_OBJECT
 public:
  explicit TCustomNotationWindow(QWidget* parent = nullptr);
  ~TCustomNotationWindow() override;

  const TNotationRows& Rows() const { return Rows_; }
  int32_t TopNote() const { return Rows_.TopNote; }
  int32_t BottomNote() const { return Rows_.BottomNote; }
  double RowHeight() const { return Rows_.RowHeight; }
  int32_t PitchUnderMouse() const { return MousePitch_; }
  int32_t PitchAtMouseDown() const { return DownPitch_; }
  // The legend under the mouse names the pitch here too; clamped to the rows' range.
  void SetPitchUnderMouse(int32_t pitch);

  void SequencerChanged() override;
  void EditModeChanged() override;
  // Recomputes the rows from the bar view's top row, row height and the height.
  void RecomputeRows();

  // Mouse points of the gesture; CurrentX kNoSelectionX: no rectangle is dragged.
  QPoint DownPoint, CurrentPoint{kNoSelectionX, 0};
  bool SelectWholeRange = false;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void UpdateMousePitch(const QPointF& p);
  // The info bar's value, the legend's key and the time bar's note name follow the mouse.
  void ReportMousePitch();

  TNotationRows Rows_;
  int32_t MousePitch_ = kNotationTopNote;
  int32_t DownPitch_ = kNotationTopNote;
};

// The notes of the current clip and their editing with the mouse.
class TNotationWindow : public TCustomNotationWindow {
  Q_OBJECT
 public:
  explicit TNotationWindow(QWidget* parent = nullptr);
  ~TNotationWindow() override;

  void SequencerChanged() override;
  void DataChanged() override;
  void ClipChanged() override;
  void PaintView(QPainter& dc) override;
  void CancelGesture() override;
  void SequencerMessage(int32_t message, int32_t lParam) override;

  // Note under a song tick and pitch of the clip (uncommitted copies too).
  TEventRecord* HitTest(TTrackClip* clip, int32_t songTick, int32_t pitch);
  void PaintNote(QPainter& dc, TTrackClip* clip, const TEventRecord& e, int style, int32_t colour);

  // Deletes the clip's selected notes (one undo step); the number deleted.
  int32_t DeleteSelectedNotes();

  // The application's 3-D note look (raised borders on plain notes).
  bool ThreeDNotes = false;
  int32_t HitZone() const { return HitZone_; }
  bool GestureRunning() const { return Button_ != 2; }
  const TNoteEditor& Editor() const { return Editor_; }

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void HoverAt(const QPointF& p);
  void AutoScrollStep();
  void StartAutoScroll();
  void StopAutoScroll();
  void EndGesture();
  TTrackClip* GestureClip();

  TNoteEditor Editor_;
  int32_t Button_ = 2;  // the button that started the gesture: 0 left, 1 right, 2 none
  int32_t HitZone_ = nzStart;
  int32_t PressTick_ = 0;  // song tick under the press
  bool Erasing_ = false;
  bool AutoScrolling_ = false;
  bool Selecting_ = false;
  QPointF LastPos_;
  QTimer AutoTimer_;
  QElapsedTimer AutoClock_;
  qint64 LastAutoStepMs_ = 0;
};
