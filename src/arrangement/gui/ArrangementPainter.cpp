/*
 * Draws the arrangement view of a track master into an image of its own. Render sets the bounds,
 * runs the layout and calls Paint, which works from back to front: areas and buttons, rows with
 * their clips, drag previews, markers, ruler and mouse feedback. Geometry comes from the layout
 * and ticks become pixels through the track master, so a layout must precede painting. The play
 * cursor is kept out of the image and inverted over it later, which lets it move without a full
 * repaint.
 */
#include "arrangement/gui/ArrangementPainter.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "arrangement/TrackMasterHost.h"
#include "audio/WaveFile.h"
#include "audio/gui/QtWaveSink.h"
#include "arrangement/TrackMasterTheme.h"
#include "base/NumberHelpers.h"
#include "song/EventList.h"
#include "song/Markers.h"
#include "song/Pattern.h"
#include "song/RackLinks.h"
#include "song/SongAudioPool.h"
#include "song/SequencerTrack.h"
#include "song/TrackClip.h"
#include "song/TrackList.h"
#include "ui/SeqTheme.h"
#include "ui/gui/ThemePenModes.h"

namespace {
// Right and Bottom lie one past the last pixel, so a rectangle from 10 to 20 covers pixels 10..19.
// The line drawing below subtracts 1 for that reason.
QRect Q(const TArrRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }
// A negative Left or an empty area marks a box that has no place in the layout; the helpers that
// ask this draw nothing for it.
bool Present(const TArrRect& r) { return r.Left >= 0 && !r.IsEmpty(); }
// Red sits in the lowest byte: 0xFF8000 gives red 0, green 128, blue 255.
QColor FromBgr(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// XOR with white flips the colour bits, so inverting the same area a second time brings the old
// picture back. The saved state keeps the XOR mode from leaking into later drawing.
void Invert(QPainter& p, const QRect& r) {
  if (r.isEmpty()) return;
  p.save();
  p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  p.fillRect(r, Qt::white);
  p.restore();
}

// The time selection is inverted; with a theme its outline is drawn in the
// theme's pen mode and colour (a line mode: filled, the default "BLACK" would
// hide every clip under the selection; INVERT ignores the colour).
void PaintSelection(QPainter& p, const QRect& r, TTrackMaster& master) {
  Invert(p, r);
  // Asked before TrackMasterTheme, which makes a theme on first use; painting alone must not
  // create one.
  if (!HasTrackMasterTheme(master) || r.width() < 2 || r.height() < 2) return;
  const TSeqTheme& theme = TrackMasterTheme(master);
  p.save();
  p.setCompositionMode(SeqThemePenComposition(theme.SelMode));
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(theme.SelMode == 0 ? QColor(Qt::white) : FromBgr(theme.SelColor), 0));
  p.setBrush(Qt::NoBrush);
  // A rectangle outline reaches one pixel past its width and height, hence the -1: at 10 pixels
  // wide the right line falls on the last column inside r.
  p.drawRect(r.adjusted(0, 0, -1, -1));
  p.restore();
}

// Passing the two colours swapped turns a raised box into a sunken one. The second pair of lines
// is drawn over the first, so the top right and bottom left corners take bottomRight.
void Edges(QPainter& p, const TArrRect& r, const QColor& topLeft, const QColor& bottomRight) {
  if (!Present(r)) return;
  p.setPen(topLeft);
  p.drawLine(r.Left, r.Top, r.Right - 1, r.Top);
  p.drawLine(r.Left, r.Top, r.Left, r.Bottom - 1);
  p.setPen(bottomRight);
  p.drawLine(r.Left, r.Bottom - 1, r.Right - 1, r.Bottom - 1);
  p.drawLine(r.Right - 1, r.Top, r.Right - 1, r.Bottom - 1);
}

// An 8-pixel triangle centred in r pointing in (dx, dy).
void Triangle(QPainter& p, const TArrRect& r, int dx, int dy, const QColor& c) {
  // Worked example for up (dy = -1) around (20, 20): the base runs from (16, 22) to (24, 22) and
  // the tip is at (20, 18).
  const int cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
  QPolygon poly;
  if (dy != 0)
    poly << QPoint(cx - 4, cy - 2 * dy) << QPoint(cx + 4, cy - 2 * dy) << QPoint(cx, cy + 2 * dy);
  else
    poly << QPoint(cx - 2 * dx, cy - 4) << QPoint(cx - 2 * dx, cy + 4) << QPoint(cx + 2 * dx, cy);
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawPolygon(poly);
  p.setBrush(Qt::NoBrush);
}
}  // namespace

// Lends the track master this view's font measures, so that its layout reserves the widths that
// painting will need. The metrics are captured by value and the destructor takes the callback away
// again; the track master must therefore outlive the painter.
TArrangementPainter::TArrangementPainter(TTrackMaster& master) : Tm_(master) {
  // One fallback family for the whole view, chosen once.
  Font_ = QFont(QStringLiteral("Arial"), 8);
  SmallFont_ = QFont(QStringLiteral("Arial"), 7);
  LabelFont_ = QFont(QStringLiteral("Arial"), 7);
  const QFontMetrics fm(Font_);
  Tm_.TextWidth = [fm](const std::string& t) { return fm.horizontalAdvance(QString::fromStdString(t)); };
  Tm_.TextHeight = fm.height();
}

TArrangementPainter::~TArrangementPainter() { Tm_.TextWidth = nullptr; }

// The image is replaced when the size changes, with at least 1 x 1 pixels. When Paint turns the
// call down, an image of unchanged size keeps its earlier picture.
const QImage& TArrangementPainter::Render(int width, int height) {
  if (Buffer_.width() != width || Buffer_.height() != height)
    Buffer_ = QImage(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
  Tm_.SetBounds({0, 0, width, height});
  Tm_.Layout();
  // Unshare the buffer before painting: the note runs write into its pixels directly.
  (void)Buffer_.bits();
  QPainter p(&Buffer_);
  Paint(p);
  return Buffer_;
}

void TArrangementPainter::Paint(QPainter& p) {
  // Painting blocks a nested call, and RepaintHold lets others suspend painting. Whatever is
  // thrown further down is swallowed, so the flag is cleared at the end and later paints are not
  // locked out.
  if (Tm_.Destroying || Tm_.Painting || Tm_.RepaintHold > 0) return;
  Tm_.Painting = 1;
  ++FullPaints;
  try {
    const TArrLayout& L = Tm_.Lay;
    const TArrPalette& c = Palette;
    p.fillRect(Q(L.Bounds), c.Face);
    p.fillRect(Q(L.RowsArea), c.Rows);
    p.fillRect(Q(L.TrackListArea), c.TrackList);
    p.fillRect(Q(L.TitleStrip), c.Title);
    PaintButtons(p);

    p.save();
    p.setFont(Font_);
    int count = 0;
    for (const TArrRow& row : L.Rows) {
      // The first row is clipped to itself. The others are kept below the timeline, so a row
      // scrolled partly under it cannot draw over it.
      if (count++ == 0)
        p.setClipRect(Q(row.Row));
      else
        p.setClipRect(QRect(L.RowsArea.Left, L.TimelineRow.Bottom, L.RowsArea.Width(),
                            L.RowsArea.Bottom - L.TimelineRow.Bottom));
      if (row.Shown) PaintRow(p, row);
    }
    // Previews may cross rows, so they are clipped to the whole clip area; PaintMarkers then sets
    // its own clip on the timeline.
    p.setClipRect(Q(L.ClipsRect));
    PaintDragPreviews(p);
    PaintMarkers(p);
    p.setClipping(false);
    p.restore();

    // The ruler comes after the rows because the first row has just filled the timeline's
    // background. Mouse feedback is last since it inverts what is already there.
    PaintRuler(p);
    PaintMouseFeedback(p);
  } catch (...) {
  }
  Tm_.Painting = 0;
}

// ---- buttons ---------------------------------------------------------------------------------

void TArrangementPainter::PaintButtons(QPainter& p) {
  const TArrLayout& L = Tm_.Lay;
  const TArrPalette& c = Palette;
  for (int i = 0; i < 12; ++i) {
    const TArrRect& r = L.ToolButtons[static_cast<size_t>(i)];
    // Button 0 is lit while the track list is hidden, not while it shows. Buttons from 3 up have
    // no lit state.
    const bool active = (i == 0 && !Tm_.ShowTrackList) || (i == 1 && Tm_.SelectMode == 1) ||
                        (i == 2 && Tm_.AutoSelectTime);
    if (DrawToolButton) {
      DrawToolButton(p, i, Q(r), active);
    } else {
      p.fillRect(Q(r), active ? c.Selected : c.Face);
      Edges(p, r, c.Light, c.Dark);
    }
  }
  // The order counts: faces, then the inversion of the pressed button, then glyphs and edges.
  // Glyphs drawn before the inversion would change colour with it.
  for (const TArrRect* r : {&L.VUp, &L.VDown, &L.VZoomIn, &L.VZoomOut, &L.VMenu, &L.HLeft, &L.HRight, &L.HZoomIn,
                            &L.HZoomOut, &L.HMenu, &L.ZoomMenu})
    p.fillRect(Q(*r), c.Face);
  p.fillRect(Q(L.VTrack), c.ScrollTrack);
  p.fillRect(Q(L.HTrack), c.ScrollTrack);
  p.fillRect(Q(L.VThumb), c.Thumb);
  p.fillRect(Q(L.HThumb), c.Thumb);
  // The pressed button shows inverted; an arrow or the bar inverts the whole bar.
  switch (Tm_.PressedArea) {
    case arVZoomIn: Invert(p, Q(L.VZoomIn)); break;
    case arVZoomOut: Invert(p, Q(L.VZoomOut)); break;
    case arHZoomIn: Invert(p, Q(L.HZoomIn)); break;
    case arHZoomOut: Invert(p, Q(L.HZoomOut)); break;
    case arVUp: case arVDown: case arVTrack: Invert(p, Q(L.VTrack)); break;
    case arHLeft: case arHRight: case arHTrack: Invert(p, Q(L.HTrack)); break;
    default: break;
  }
  Triangle(p, L.VUp, 0, -1, c.Glyph);
  Triangle(p, L.VDown, 0, 1, c.Glyph);
  Triangle(p, L.HRight, 1, 0, c.Glyph);
  Triangle(p, L.HLeft, -1, 0, c.Glyph);
  for (const TArrRect* r : {&L.VZoomOut, &L.HZoomOut, &L.VZoomIn, &L.HZoomIn}) {
    const int cx = (r->Left + r->Right) / 2, cy = (r->Top + r->Bottom) / 2;
    p.fillRect(cx - 4, cy - 1, 8, 2, c.Glyph);
    // The horizontal bar alone is the minus of zooming out; the upright added here makes it a
    // plus.
    if (r == &L.VZoomIn || r == &L.HZoomIn) p.fillRect(cx - 1, cy - 4, 2, 8, c.Glyph);
  }
  p.fillRect(Q(L.ZoomMenu).adjusted(4, 4, -4, -4), c.Glyph);
  p.fillRect(Q(L.HMenu).adjusted(7, 7, -7, -7), c.Glyph);
  p.fillRect(Q(L.VMenu).adjusted(7, 7, -7, -7), c.Glyph);
  for (const TArrRect* r : {&L.VUp, &L.VDown, &L.VZoomIn, &L.VZoomOut, &L.VMenu, &L.HLeft, &L.HRight, &L.HZoomIn,
                            &L.HZoomOut, &L.HMenu, &L.ZoomMenu})
    Edges(p, *r, c.Light, c.Dark);
  // Dark comes first here, so the scroll bars look sunken beside the raised buttons.
  Edges(p, L.VTrack, c.Dark, c.Light);
  Edges(p, L.HTrack, c.Dark, c.Light);
}

// ---- rows -------------------------------------------------------------------------------------

void TArrangementPainter::BarLines(QPainter& p, const TArrRect& lane, const QColor& pen) {
  p.setPen(pen);
  // Starts far to the left so that the first line passes the distance test. Lines within 8 pixels
  // of the last drawn one are left out: of 100, 105 and 110, the lines at 100 and 110 remain. This
  // needs the grid in ascending order.
  int32_t last = INT32_MIN / 2;
  for (const TArrGridLine& g : Tm_.Lay.Grid) {
    if (g.X <= lane.Left || g.X <= last + 8) continue;
    p.drawLine(g.X, lane.Top, g.X, lane.Bottom - 1);
    last = g.X;
  }
}

void TArrangementPainter::PaintBox(QPainter& p, const TArrRect& r, bool on, const QColor& onColour,
                                   const char* letter) {
  if (!Present(r)) return;
  p.fillRect(Q(r), on ? onColour : Palette.BoxOff);
  Edges(p, r, Palette.Light, Palette.Dark);
  if (letter) {
    p.setPen(on ? Qt::white : Palette.Text);
    p.drawText(Q(r), Qt::AlignCenter, QString::fromLatin1(letter));
  }
}

void TArrangementPainter::PaintMixBar(QPainter& p, const TArrRect& r, double fraction) {
  if (!Present(r)) return;
  p.fillRect(Q(r), Palette.MixBar);
  // The marker is 4 pixels wide and is held inside the right edge: for a bar from 10 to 60, a
  // fraction of 1 gives 60, which is drawn at 56.
  const int x = std::min(r.Left + RoundToInt(fraction * r.Width()), r.Right - 4);
  p.fillRect(x, r.Top, 4, r.Height(), Palette.MixMarker);
}

// Draws one row from its background up. Folders and tracks share the boxes, selection and name;
// the root row then adds its mode text and leaves, other folders stop after the name, and tracks
// go on to their port boxes and clips.
void TArrangementPainter::PaintRow(QPainter& p, const TArrRow& row) {
  const TArrPalette& c = Palette;
  TTrackObject* obj = row.Obj;
  auto* track = row.IsTrack ? static_cast<TSequencerTrack*>(obj) : nullptr;
  // A track's own name, else what it plays: a track made with its card is named after the card.
  std::string name = track ? track->GetName() : obj->Name;
  if (name.empty()) name = track ? "Untitled" : "Untitled Folder";
  if (track) name = std::to_string(track->TrackId()) + ": " + name;
  const bool header = Present(row.Header);

  if (!track) {
    if (header) p.fillRect(Q(row.Header), c.FolderHeader);
    p.fillRect(Q(row.Lane), obj == &Tm_ ? c.RootLane : c.FolderLane);
    if (obj != &Tm_) BarLines(p, row.Lane, c.FolderBarLine);
  } else {
    if (header) p.fillRect(Q(row.Header), track->TrackId() == Tm_.CurrentTrackId ? c.CurrentTrack : c.Header);
    // The shade follows the track id and not the position, so a track keeps it when rows move.
    // PaintClip picks its clip colour by the same test.
    p.fillRect(Q(row.Lane), (track->TrackId() & 1) ? c.LaneAlt : c.Lane);
    BarLines(p, row.Lane, c.BarLine);
  }
  // Lit by the outcome of IsAudible and not by the Mute field.
  PaintBox(p, row.Mute, !obj->IsAudible(), c.Muted, "M");
  PaintBox(p, row.Solo, obj->Solo, c.Soloed, "S");
  PaintBox(p, row.Record, obj->Record, c.Armed, "R");
  PaintBox(p, row.Selector, obj->HasSelectedClips, c.Selected, nullptr);
  if (track) {
    PaintMixBar(p, row.Volume, track->TrackVolume / 127.0);
    PaintMixBar(p, row.Pan, track->Pan / 127.0);
    // An amp value of 1250 gives a fraction of 1; anything larger is held at the right end by
    // PaintMixBar.
    PaintMixBar(p, row.Amp, track->TrackAmp * 0.0008);
  }
  // Comes before PaintClips, so clips are drawn over the inverted lane in their own colours. The
  // root row is left out because PaintRuler draws its selection after the ruler marks.
  if (row.ShowSelection && obj != &Tm_) PaintSelection(p, Q(row.Selection), Tm_);
  if (header) {
    p.setPen(c.Text);
    p.drawText(Q(row.Name).adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, QString::fromStdString(name));
    if (!obj->Active) {
      p.setPen(QPen(c.Muted, 2));
      const QRect n = Q(row.Name);
      p.drawLine(n.topLeft(), n.bottomRight());
      p.drawLine(n.bottomLeft(), n.topRight());
    }
  }
  if (obj == &Tm_) {
    if (header) {
      const QRect box(row.Header.Left + 2, row.Name.Bottom + 2, row.Header.Width() - 4,
                      row.Header.Bottom - row.Name.Bottom - 4);
      p.fillRect(box, c.Face);
      p.setPen(c.Text);
      p.drawText(box, Qt::AlignCenter, Tm_.SelectMode ? "Selecting/dragging clips" : "Selecting ranges");
    }
    return;
  }
  if (!track) return;
  // Done after the name is drawn, so the text is inverted along with its background.
  if (header && track->TrackId() == Tm_.CurrentTrackId) Invert(p, Q(row.Name));
  p.setFont(SmallFont_);
  auto boxText = [&](const TArrRect& r, const QString& text) {
    if (!Present(r)) return;
    p.fillRect(Q(r), c.BoxOff);
    Edges(p, r, c.Dark, c.Light);
    p.setPen(c.Text);
    p.drawText(Q(r), Qt::AlignCenter, text);
  };
  // A card's track names its card as the rack lists it ("id-name").
  boxText(row.OutPort, track->TrackType == ttSynth && track->OutputCard
                           ? QString::fromStdString(std::to_string(track->Port) + "-" + track->OutputCard->DisplayName())
                           : QStringLiteral("Out %1").arg(track->Port));
  boxText(row.RecSource, QStringLiteral("In %1").arg(track->InPort));
  boxText(row.OutEditor, QStringLiteral("..."));
  // Stored from 0 and shown from 1: channel 0 reads "1". The input channel below is shown as
  // stored, with 0 as "*".
  boxText(row.OutChannel, QString::number(track->MIDIChannel + 1));
  boxText(row.InChannel, track->InChannel == 0 ? QStringLiteral("*") : QString::number(track->InChannel));
  boxText(row.InPort, QString::number(track->InPort));
  p.setFont(Font_);
  PaintClips(p, row);
  if (track->OfflineTrack) {
    // Frozen: a hatch over the clips and the notice.
    const TArrRect& l = row.Lane;
    // One pixel in three is set, alternately black and grey, and the start shifts by y % 3. The
    // dots so form diagonals and the clips stay visible between them.
    for (int y = l.Top; y < l.Bottom; ++y) {
      bool black = true;
      for (int x = l.Left + (y % 3); x < l.Right; x += 3, black = !black) {
        p.setPen(black ? QColor(0, 0, 0) : QColor(153, 153, 153));
        p.drawPoint(x, y);
      }
    }
    // Opaque mode makes drawText fill black behind the letters, which keeps the notice readable on
    // the hatch. It is switched back because the painter goes on to other rows.
    p.setBackgroundMode(Qt::OpaqueMode);
    p.setBackground(Qt::black);
    p.setPen(Qt::white);
    p.drawText(l.Left + 2, l.Top + 2 + QFontMetrics(Font_).ascent(), QStringLiteral("TRACK IS OFFLINE ( FROZEN )"));
    p.setBackgroundMode(Qt::TransparentMode);
  }
}

// ---- clips --------------------------------------------------------------------------------------

namespace {

// An audio clip's part of its file, fitted to the clip's height.
void PaintAudioWave(QPainter& p, TTrackMaster& tm, const TTrackClip& clip, const TArrRect& full,
                    const TArrRect& visible, const QColor& pen) {
  // The cast relies on PaintClip calling this for audio patterns alone. Without a song context, a
  // matching pool, a loaded wave or a non-empty sample range, no wave is drawn.
  auto* audio = static_cast<TAudioPattern*>(clip.Pattern);
  TSongContext* song = CurrentSongContext();
  auto* pool = song ? dynamic_cast<TSongAudioPool*>(song->AudioPool()) : nullptr;
  TSongAudioFile* file = pool && audio->GetAudioFile() ? pool->WaveByID(audio->AudioFileId) : nullptr;
  if (!file || !file->Wave || clip.AudioEndSample <= clip.AudioStartSample) return;
  TWaveDrawRequest rq;
  // The rectangle covers the whole audio range even where it is scrolled out of view, so the wave
  // keeps its scale and place. ClipLeft and ClipRight narrow it to the visible columns.
  rq.Rect = {tm.TickToX(clip.AudioStartTick), full.Top + 2, tm.TickToX(clip.AudioEndTick), full.Bottom - 2};
  rq.First = clip.AudioStartSample;
  rq.Last = clip.AudioEndSample;
  rq.Scale = kWaveClipScale;
  rq.ClipLeft = visible.Left;
  rq.ClipRight = visible.Right;
  p.save();
  p.setClipRect(Q(visible), Qt::IntersectClip);
  p.setPen(QPen(pen, 1));
  TQtWaveSink sink(p);
  DrawWave(*file->Wave, sink, rq);
  p.restore();
}

}  // namespace

void TArrangementPainter::PaintClips(QPainter& p, const TArrRow& row) {
  // The index is the distance from the start of the vector, so row must be an element of Lay.Rows
  // itself; a copy would give a meaningless index.
  const int32_t index = static_cast<int32_t>(&row - Tm_.Lay.Rows.data());
  for (const TArrClipBox& b : Tm_.Lay.Clips)
    if (b.RowIndex == index) PaintClip(p, row, *b.Clip, b.Full, b.Visible, b.Clip->Selected != 0);
}

void TArrangementPainter::PaintClip(QPainter& p, const TArrRow& row, TTrackClip& clip, const TArrRect& full,
                                    const TArrRect& visible, bool selectedLook) {
  const TArrPalette& c = Palette;
  TPattern* pattern = clip.Pattern;
  if (!pattern) return;
  const bool odd = row.IsTrack && (static_cast<TSequencerTrack*>(row.Obj)->TrackId() & 1);
  // Order of preference: the selected look, the pattern's own colours, then the shade for odd or
  // even track ids. Drag previews ask for the selected look whatever the clip's state.
  QColor fill = selectedLook ? c.ClipSelected : pattern->UseColours ? FromBgr(pattern->BackColour) : odd ? c.ClipAlt : c.Clip;
  p.fillRect(Q(visible), fill);
  if (c.EventPreview) PaintEvents(p, clip, full, visible, pattern->UseColours ? FromBgr(pattern->FrameColour) : c.Events);
  if (pattern->IsAudioPattern())
    PaintAudioWave(p, Tm_, clip, full, visible, pattern->UseColours ? FromBgr(pattern->FrameColour) : c.Events);
  // Drawn on the full box and not the visible part, so a clip that is cut off by scrolling shows
  // no false edge at the border.
  Edges(p, full, c.BevelLight, clip.IsLinked() ? c.Linked : c.BevelDark);
  std::string name = pattern->Name;
  // A name of nothing but spaces has no match; the count is then the largest possible, the whole
  // name is erased, and "untitled" takes its place.
  name.erase(0, name.find_first_not_of(' '));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.empty()) name = "untitled";
  p.setFont(LabelFont_);
  const QFontMetrics fm(LabelFont_);
  const QString text = QString::fromStdString(name);
  const int tw = fm.horizontalAdvance(text);
  const QRect box(full.Left + 2, full.Top + 2, tw + 10, fm.height() + 1);
  // The label appears if its text is narrower than the clip: 40 pixels of text need a clip of at
  // least 41. The box is 10 wider than the text and may stick out, so it is clipped to the visible
  // part.
  if (tw < full.Width() && box.intersects(Q(visible))) {
    p.save();
    p.setClipRect(Q(visible), Qt::IntersectClip);
    if (c.LabelBox) p.fillRect(box, pattern->UseColours ? FromBgr(pattern->FrameColour) : c.ClipLabelBox);
    p.setPen(pattern->UseColours ? FromBgr(pattern->TextColour) : c.ClipLabel);
    p.drawText(box.adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
    p.restore();
  }
  p.setFont(Font_);
}

// Draws the notes of a pattern as a small piano roll inside the clip, each as a horizontal line at
// the height of its pitch. Audio patterns and empty ones are left to the other painting steps.
void TArrangementPainter::PaintEvents(QPainter& p, TTrackClip& clip, const TArrRect& full, const TArrRect& visible,
                                      const QColor& pen) {
  TPattern* pattern = clip.Pattern;
  if (!pattern || pattern->Count() == 0 || pattern->IsAudioPattern()) return;
  const int w = visible.Width(), h = full.Height() - 4;
  if (w <= 0 || h <= 0) return;
  // Pattern ticks of the visible part (the clip's start offset and duration cut it too).
  const int64_t base = clip.PatternStart;
  // With PatternStart 960, a clip start of 1200 and a left edge at tick 1000, from is 1200 - 960 =
  // 240: the later of the two limits, counted from the start of the pattern.
  const int64_t from = std::max<int64_t>(clip.GetStart(), Tm_.XToTick(visible.Left)) - base;
  const int64_t to = std::min<int64_t>(clip.GetEndTime(), Tm_.XToTick(visible.Right)) - base;
  if (to <= from) return;
  // One byte per pixel of the note area, cleared for each clip. The vector is a member so that its
  // memory can be used again.
  Cells_.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  p.setPen(pen);
  // Into the own buffer the note lines are written as pixel runs: far cheaper than one line call each.
  const bool direct = p.device() == &Buffer_ && p.transform().isIdentity() &&
                      Buffer_.format() == QImage::Format_RGB32;
  const TArrRect& clips = Tm_.Lay.ClipsRect;
  const QRgb rgb = pen.rgb();
  const double ppt = Tm_.PixelsPerTick;
  // The pixel of pattern tick 0, which can lie far off screen. The clamp makes the narrowing cast
  // valid; note positions are added to this one value below.
  const int x0 = Tm_.TickToX(static_cast<int32_t>(std::clamp<int64_t>(base, INT32_MIN / 2, INT32_MAX / 2)));
  // The search starts one tick early, and the test on x drops what still begins outside. The
  // events must be sorted by time, because the loop ends at the first one at or after to.
  for (int i = std::max(0, FindEventIndexFrom(pattern, static_cast<int32_t>(std::max<int64_t>(from - 1, -1))));
       i < pattern->Count(); ++i) {
    const TEventRecord* e = pattern->GetEvent(i);
    if (!e) continue;
    if (e->Time >= to) break;
    // The low four bits are the channel, so note-ons of all 16 channels pass, such as 0x93.
    if ((e->EventType & 0xF0) != 0x90) continue;
    // With x0 = 100 and 0.25 pixels per tick, a note at tick 480 starts at 220.
    const int x = x0 + static_cast<int>(e->Time * ppt);
    if (x < visible.Left || x >= visible.Right) continue;
    // Pitch 127 lies at the top and 0 at the bottom. For h = 50, pitch 64 gives 63 * 49 / 127 = 24
    // rows down and pitch 0 gives 49, the last row.
    const int y = full.Top + 2 + (127 - std::clamp<int>(e->Data1, 0, 127)) * (h - 1) / 127;
    uint8_t& cell = Cells_[static_cast<size_t>(y - full.Top - 2) * static_cast<size_t>(w) +
                           static_cast<size_t>(x - visible.Left)];
    if (cell) continue;  // zoomed out, many notes share a pixel
    // Marks the start pixel and not the length, so the first note found there decides how long the
    // line is.
    cell = 1;
    // Even the shortest note gets one pixel. xEnd is the last pixel drawn, hence the -1: 30 pixels
    // from 220 end at 249.
    const int len = std::max(1, static_cast<int>(e->Length * ppt));
    const int xEnd = std::min(x + len - 1, visible.Right - 1);
    if (!direct) {
      p.drawLine(x, y, xEnd, y);
    } else if (y >= clips.Top && y < clips.Bottom && y < Buffer_.height()) {
      // Writing to the scan line goes past the painter's clipping, so the limits are tested by
      // hand: the clip area for y, the image edges for both. Without them a row partly under the
      // timeline would draw into it, or the write would leave the image.
      auto* line = reinterpret_cast<QRgb*>(Buffer_.scanLine(y));
      for (int px = std::max(x, 0); px <= xEnd && px < Buffer_.width(); ++px) line[px] = rgb;
    }
  }
}

void TArrangementPainter::PaintDragPreviews(QPainter& p) {
  // State 1 is the drag that has targets to show. The clips stay drawn at their old places, and
  // the previews are added on top.
  if (Tm_.MouseState != 1) return;
  TTrackMasterHost* host = Tm_.Host();
  TSequencerTrackList* tracks = host ? host->TrackList() : nullptr;
  if (!tracks) return;
  for (const TTrackMaster::TDragTarget& t : Tm_.DragTargets()) {
    TTrackClip* clip = Tm_.GetClipById(t.ClipId);
    TSequencerTrack* track = t.Track > 0 ? tracks->FindById(t.Track) : nullptr;
    const TArrRow* row = track ? Tm_.RowOf(track) : nullptr;
    if (!clip || !row || !row->Shown) continue;
    TArrRect full{Tm_.TickToX(static_cast<int32_t>(t.Start)), row->Row.Top + 1,
                  Tm_.TickToX(static_cast<int32_t>(t.End)), row->Row.Bottom - 1};
    // Keeps a very short clip visible at low zoom.
    if (full.Width() < 4) full.Right = full.Left + 4;
    TArrRect vis = full;
    // Only the copy is cut to the lane; full keeps the real extent, so edges, label and notes stay
    // where the whole clip would have them.
    vis.Left = std::max(vis.Left, row->Lane.Left);
    vis.Right = std::min(vis.Right, row->Lane.Right);
    if (vis.IsEmpty()) continue;
    PaintClip(p, *row, *clip, full, vis, true);
  }
}

// ---- timeline ----------------------------------------------------------------------------------

void TArrangementPainter::PaintMarkers(QPainter& p) {
  TTrackMasterHost* host = Tm_.Host();
  if (!host) return;
  const TArrRect& t = Tm_.Lay.TimelineRow;
  // Replaces the clip area set by Paint, which would hide the timeline.
  p.setClipRect(Q(t));
  p.setFont(SmallFont_);
  const QFontMetrics fm(SmallFont_);
  TMarkers& markers = host->SongMarkers();
  for (int i = 0; i < markers.Count(); ++i) {
    const TMarkerRecord* m = markers.GetMarker(i);
    if (!m) continue;
    const QString name = m->Name.empty() ? QStringLiteral("Untitled Marker") : QString::fromStdString(m->Name);
    const int x = Tm_.TickToX(m->Time);
    // The width ends at the right edge of the row, so a long name is cut there.
    const QRect label(x + 1, t.Top, std::min(fm.horizontalAdvance(name), t.Right - x - 1), t.Height());
    // A marker whose line has scrolled out on the left is still handled while part of its name is
    // in view.
    if (!label.intersects(Q(t)) && !(x >= t.Left && x < t.Right)) continue;
    p.setPen(Palette.Marker);
    if (x >= t.Left && x < t.Right) p.drawLine(x, t.Top, x, t.Bottom - 1);
    p.drawText(label, Qt::AlignTop | Qt::AlignLeft, name);
  }
  p.setFont(Font_);
}

void TArrangementPainter::PaintRuler(QPainter& p) {
  const TArrRect& t = Tm_.Lay.TimelineRow;
  p.save();
  p.setClipRect(Q(t));
  p.setFont(Font_);
  const QFontMetrics fm(Font_);
  p.setPen(Palette.Ruler);
  int32_t lastTick = INT32_MIN / 2, lastLabelRight = INT32_MIN / 2;
  bool firstLabel = true;
  for (const TArrGridLine& g : Tm_.Lay.Grid) {
    // The same 8-pixel thinning as in BarLines. It comes before the bar test, so a bar dropped
    // here loses its number too.
    if (g.X <= t.Left || g.X <= lastTick + 8) continue;
    lastTick = g.X;
    // Bars 1, 5, 9 and so on get a thin mark and may be numbered; the others get a mark two pixels
    // wide.
    if (g.Bar % 4 == 1) {
      p.fillRect(g.X, t.Bottom - 3, 1, 2, Palette.Ruler);
      const QString text = QString::number(g.Bar);
      const QRect label(g.X + 2, t.Bottom - 4 - fm.height(), fm.horizontalAdvance(text), fm.height());
      // A number must fit wholly in the row and start more than 8 pixels after the previous one.
      // If it does not, the mark stays without a number.
      if (QRect(Q(t)).contains(label) && (firstLabel || label.left() > lastLabelRight + 8)) {
        p.drawText(label, Qt::AlignLeft | Qt::AlignBottom, text);
        lastLabelRight = label.right();
        firstLabel = false;
      }
    } else {
      p.fillRect(g.X, t.Bottom - 4, 2, 3, Palette.Ruler);
    }
  }
  p.restore();
  // Inverted after the marks and numbers, so they stay readable inside the selection. The
  // intersection stands in for the clip that restore has just removed.
  if (!Tm_.Lay.Rows.empty() && Tm_.Lay.Rows.front().ShowSelection)
    PaintSelection(p, Q(Tm_.Lay.Rows.front().Selection).intersected(Q(t)), Tm_);
}

void TArrangementPainter::PaintMouseFeedback(QPainter& p) {
  // A press without movement shows nothing.
  if (!Tm_.Moved) return;
  const TArrLayout& L = Tm_.Lay;
  const QRect band = Q(Tm_.BandRect);
  switch (Tm_.MouseState) {
    case 2: Invert(p, band.intersected(Q(L.ClipsRect))); break;
    case 4: Invert(p, band.intersected(Q(L.TimelineRow))); break;
    case 5:
    case 6:
      // Dragging a clip edge shows a bar 3 pixels wide, corrected by where the edge was grabbed:
      // EdgeX 300 with an offset of 2 covers columns 298 to 300.
      Invert(p, QRect(Tm_.EdgeX - Tm_.EdgeGrabOffset, L.ClipsRect.Top, 3, L.ClipsRect.Height())
                    .intersected(Q(L.ClipsRect)));
      break;
    default: break;
  }
}

// ---- play cursor --------------------------------------------------------------------------------

void TArrangementPainter::DrawPlayCursor(QPainter& p) const { Invert(p, PlayCursorRect()); }

// Empty while the cursor is outside the clip area, and Invert ignores an empty rectangle.
QRect TArrangementPainter::PlayCursorRect() const {
  const TArrRect& c = Tm_.Lay.ClipArea;
  if (Tm_.CursorX < c.Left || Tm_.CursorX >= c.Right) return {};
  return QRect(Tm_.CursorX, c.Top, 1, c.Height());
}

// Moves the cursor to the tick and tells the caller what to refresh: the old and new pixel
// columns, or the whole view when it had to scroll. An unchanged column is skipped during playback
// only; a stopped song still gets its column refreshed.
TArrangementPainter::TCursorMove TArrangementPainter::UpdatePlayCursor(int32_t songTick, bool playing) {
  TCursorMove out;
  if (Tm_.Destroying || Tm_.CursorBusy) return out;
  const int32_t x = Tm_.TickToX(songTick);
  if (x == Tm_.CursorX && playing) return out;
  Tm_.CursorBusy = 1;
  const TArrRect& c = Tm_.Lay.ClipArea;
  // The view turns the page before the cursor reaches the right edge: for an area from 200 to 1200
  // the limit is 1400 * 4 / 5 = 1120. A position left of the area pages as well.
  if (c.Contains(x, c.Top) && x < (c.Left + c.Right) * 4 / 5) {
    if (Tm_.CursorX >= 0) out.Columns.push_back(QRect(Tm_.CursorX, c.Top, 1, c.Height()));
    out.Columns.push_back(QRect(x, c.Top, 1, c.Height()));
    Tm_.CursorX = x;
  } else {
    Tm_.SetHScroll(songTick);
    // Computed anew, because scrolling has changed where the tick lies and x is out of date.
    Tm_.CursorX = Tm_.TickToX(songTick);
    out.Paged = true;
  }
  Tm_.CursorBusy = 0;
  return out;
}

QImage TArrangementPainter::Composed() const {
  // The copy shares its pixels until the painter writes to it and then gets its own, so the cursor
  // does not end up in Buffer_.
  QImage out = Buffer_;
  QPainter p(&out);
  DrawPlayCursor(p);
  return out;
}
