#pragma once
// Paints a track master's arrangement into a back-buffer image: everything the
// layout placed, in its rectangles. The play cursor is never part of the
// buffer: the window draws it over the buffer, so moving it repaints two
// 1-pixel columns. GUI thread.

#include <QColor>
#include <QFont>
#include <QImage>
#include <functional>

#include "arrangement/TrackMaster.h"

class QPainter;

// Colours of the view (the theme may set them; these are the defaults).
struct TArrPalette {
  QColor Rows{0xD8, 0xD8, 0xD8}, TrackList{0xC8, 0xC8, 0xCC}, Title{0xB4, 0xB8, 0xC0};
  QColor Face{0xCC, 0xCC, 0xCC}, ScrollTrack{0xAA, 0xAA, 0xAA}, Thumb{0x44, 0x44, 0x44}, Glyph{0x22, 0x22, 0x22};
  QColor Light{0xFF, 0xFF, 0xFF}, Dark{0x55, 0x55, 0x55};
  QColor Header{0xC0, 0xC4, 0xCC}, FolderHeader{0xA8, 0xB0, 0xC0}, CurrentTrack{0xE8, 0xE0, 0xB0};
  QColor Lane{0xE4, 0xE4, 0xE4}, LaneAlt{0xDA, 0xDA, 0xDE}, FolderLane{0xC8, 0xCC, 0xD4}, RootLane{0xF0, 0xEE, 0xE4};
  QColor BarLine{0xB8, 0xB8, 0xB8}, FolderBarLine{0xA0, 0xA4, 0xAC};
  QColor BoxOff{0xE0, 0xE0, 0xE0}, Muted{0xE0, 0x40, 0x40}, Soloed{0x40, 0xC0, 0x40}, Armed{0xF0, 0x50, 0x20},
      Selected{0x50, 0x80, 0xE0};
  QColor MixBar{0x90, 0x90, 0x98}, MixMarker{0x10, 0x10, 0x10};
  QColor Text{0x10, 0x10, 0x10}, Ruler{0x20, 0x20, 0x20}, Marker{0x90, 0x10, 0x10};
  QColor Clip{0x70, 0xA0, 0xD0}, ClipAlt{0x80, 0xB8, 0x90}, ClipSelected{0xFF, 0x90, 0x44};
  QColor ClipLabel{0x00, 0x00, 0x00}, ClipLabelBox{0xF0, 0xF0, 0xE0}, Events{0x10, 0x20, 0x40};
  QColor BevelLight{0xF0, 0xF0, 0xF0}, BevelDark{0x30, 0x30, 0x30}, Linked{0xE0, 0x20, 0xE0};
  bool LabelBox = true, EventPreview = true;
};

class TArrangementPainter {
 public:
  explicit TArrangementPainter(TTrackMaster& master);
  ~TArrangementPainter();
  TArrangementPainter(const TArrangementPainter&) = delete;
  TArrangementPainter& operator=(const TArrangementPainter&) = delete;

  TArrPalette Palette;
  // Draws a tool-bar button's image (the window's tool bar); without one the face alone.
  std::function<void(QPainter&, int index, const QRect& r, bool active)> DrawToolButton;

  // Lays the view out at this size and paints it into the back buffer.
  const QImage& Render(int width, int height);
  const QImage& BackBuffer() const { return Buffer_; }
  // Everything but the play cursor, from the last layout.
  void Paint(QPainter& p);
  // The clips of one track row (drag previews are drawn by Paint).
  void PaintClips(QPainter& p, const TArrRow& row);
  // The play cursor over whatever the painter shows (buffer or window), at CursorX.
  void DrawPlayCursor(QPainter& p) const;
  // Where DrawPlayCursor inverts; empty while the cursor is outside the clips.
  QRect PlayCursorRect() const;

  // The song position moved: columns to repaint (old and new x), or paged
  // when the view scrolled instead (the window then repaints everything).
  struct TCursorMove {
    bool Paged = false;
    std::vector<QRect> Columns;
  };
  TCursorMove UpdatePlayCursor(int32_t songTick, bool playing);
  // The buffer with the play cursor over it (what the window shows).
  QImage Composed() const;

  int32_t FullPaints = 0;

 private:
  void PaintButtons(QPainter& p);
  void PaintRow(QPainter& p, const TArrRow& row);
  void PaintBox(QPainter& p, const TArrRect& r, bool on, const QColor& onColour, const char* letter);
  void PaintMixBar(QPainter& p, const TArrRect& r, double fraction);
  void PaintClip(QPainter& p, const TArrRow& row, TTrackClip& clip, const TArrRect& full, const TArrRect& visible,
                 bool selectedLook);
  void PaintEvents(QPainter& p, TTrackClip& clip, const TArrRect& full, const TArrRect& visible, const QColor& pen);
  void PaintDragPreviews(QPainter& p);
  void PaintMarkers(QPainter& p);
  void PaintRuler(QPainter& p);
  void PaintMouseFeedback(QPainter& p);
  void BarLines(QPainter& p, const TArrRect& lane, const QColor& pen);

  TTrackMaster& Tm_;
  QImage Buffer_;
  QFont Font_, SmallFont_, LabelFont_;
  std::vector<uint8_t> Cells_;  // event preview: pixels already drawn in one clip
};
