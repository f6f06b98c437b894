#pragma once
// The base of every song view control (time bars, note and controller panes,
// toolbars, info bars, track editor): attached to a sequencer, receives the song
// messages while registered, and shows one clip found by its id.

#include <QWidget>

#include "sequencer/Sequencer.h"
#include "views/ClipViewLink.h"

class TTrackClip;

class TSequencerControl : public QWidget, public TSequencerView {
  Q_OBJECT
 public:
  explicit TSequencerControl(QWidget* parent = nullptr);
  ~TSequencerControl() override;

  TSequencer* Sequencer() const { return Link_.Sequencer; }
  int32_t ClipNumber() const { return Link_.ClipNumber; }
  bool RegisterSeqControl() const { return Register_; }
  void SetRegisterSeqControl(bool v);

  virtual void SetSequencer(TSequencer* s);
  virtual void UpdateListening();
  virtual void UpdateToolState() {}
  virtual int32_t SongToClip(int64_t tick) { return Link_.SongToClip(tick); }
  virtual int32_t ClipToSong(int64_t tick) { return Link_.ClipToSong(tick); }
  virtual void ClipChanged() { update(); }
  virtual void SequencerChanged() { update(); }
  virtual void TracksChanged();
  virtual void DataChanged();
  virtual void PositionChanged() {}
  virtual void LoopChanged();
  virtual void SettingsChanged();
  virtual void InitControl() { update(); }
  // A gesture in progress is ended without committing (undo/redo, song change, lost mouse);
  // also called when the song is cleared or replaced. Does nothing when no gesture runs.
  virtual void CancelGesture() {}

  void SetClipNumber(int32_t n);
  TTrackClip* GetCurrentClip() { return Link_.GetCurrentClip(); }
  bool HasCurrentClip() { return Link_.HasCurrentClip(); }
  void SelectClipTrack() { Link_.SelectClipTrack(); }

  // Mouse state of the last press.
  Qt::KeyboardModifiers MouseDownShift() const { return DownShift_; }
  int32_t DragState = 2;  // 2: no drag; descendants use 0 and 1
  bool LeftButtonDown = false;
  bool RightButtonDown = false;

  void SequencerMessage(int32_t message, int32_t lParam) override;
  bool AcceptsMessages() const override { return !Destroying_; }

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  TClipViewLink Link_;
  bool Destroying_ = false;

 private:
  bool Register_ = false;
  bool Listening_ = false;
  Qt::KeyboardModifiers DownShift_;
};
