#pragma once
// The piano roll's keyboard legend: the vertical keyboard left of the note
// area. It scrolls and zooms with the note area, marks the key under the
// mouse, names the rows and sounds a key while the left button holds it.

#include <functional>

#include "views/NotationLegendModel.h"
#include "views/gui/NotationWindow.h"

class TNotationLegend : public TCustomNotationWindow {
  Q_OBJECT
 public:
  explicit TNotationLegend(QWidget* parent = nullptr);
  ~TNotationLegend() override;

  // The rows as the note area lays them out (top row and row height of this view).
  legend::TLegendGeometry LegendGeometry() const;
  int32_t SoundingKey() const { return Audition_.SoundingKey(); }
  // The key marked now: while the mouse moves over the legend its own pitch,
  // else the note area's pitch under the mouse (60 without a note area).
  int32_t MarkedKey() const;

  // The note area's pitch under the mouse: read to mark the key (without it the
  // partner pane's is read when it is a note area), and told while the mouse moves
  // over the legend.
  std::function<int32_t()> NoteAreaPitch;
  std::function<void(int32_t)> SetNoteAreaPitch;

  void PaintView(QPainter& dc) override;
  // Silences the sounding key.
  void CancelGesture() override;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;

 private:
  TSequencerTrack* CurrentTrack();
  TSequencerTrack* SoundingTrack();
  void PaintKeyboard(QPainter& dc, const legend::TLegendGeometry& g, int32_t bottom);
  void PaintRowTexts(QPainter& dc, const legend::TLegendGeometry& g, int32_t bottom, legend::TRowLook look,
                     TSequencerTrack* track);

  legend::TLegendAudition Audition_;
  int32_t SoundingTrackId_ = -1;  // re-found at release: the track may be gone by then
  bool MouseOver_ = false;
};
