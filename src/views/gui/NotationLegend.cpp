/*
 * Paints the vertical key legend beside the note area and plays a note while a key on it is held.
 * Painting derives the visible rows from the view's zoom and top row, draws either a keyboard or a
 * text per row, and puts the marked key on top. A press asks Audition_ which key to sound and
 * stores the track's id; release, CancelGesture and the destructor look that track up again to end
 * the note. Mouse moves set MouseOver_, which decides whose pitch gets marked.
 */
#include "views/gui/NotationLegend.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

#include "sequencer/Sequencer.h"
#include "song/Pattern.h"
#include "song/SequencerTrack.h"
#include "song/TrackClip.h"
#include "song/TrackList.h"
#include "ui/DeltaColors.h"
#include "ui/gui/GraphicsX.h"
#include "views/ViewColors.h"

using namespace legend;

namespace {
// The legend's colours: the scheme's, or fixed ones without a scheme.
struct TLegendColors {
  TColor WhiteKey = 0xF0F0F0;
  TColor BlackKey = 0x000000;
  TColor Text = 0x000000;
  TColor KeyLine = 0x686868;  // E and B lines
  TColor KeyEdge = 0x454545;  // black key edges
  TColor Marker = 0x000000;
  int32_t Gradient = 0;
  bool BlackGradient = false;
};

TLegendColors LegendColors() {
  TLegendColors c;
  if (!GlobalColors()) return c;
  const TViewColors v = CurrentViewColors();
  c.WhiteKey = v.WhiteKey;
  c.BlackKey = v.BlackKey;
  c.Text = v.LegendText;
  c.KeyLine = v.OctaveLine;
  // One scheme colour serves both the key lines and the black keys' edges, which have separate
  // greys in the fixed set.
  c.KeyEdge = v.OctaveLine;
  c.Marker = v.NoteDrag;
  c.Gradient = v.LegendGradient;
  c.BlackGradient = v.BlackKeyGradient;
  return c;
}

// TRect's right and bottom lie just outside the area while QRect's are the last pixels inside:
// Left 0 and Right 10 become 0..9, still 10 wide.
QRect NotationLegendToQRect(const TRect& r) { return QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1)); }

const QFont& FontFor(double rowHeight) {
  // The three faces are resolved once and kept.
  static const QFont small = MakeQFont("Small Fonts", 7, 0);
  static const QFont medium = MakeQFont("Ms Sans Serif", 8, 0);
  static const QFont large = MakeQFont("Arial", 9, 0);
  const TLegendFont f = LegendFontFor(rowHeight);
  // Any size other than 7 or 8 gets the large face. The reference stays valid after the return
  // because the fonts are static.
  return f.Size == 7 ? small : f.Size == 8 ? medium : large;
}
}  // namespace

TNotationLegend::TNotationLegend(QWidget* parent) : TCustomNotationWindow(parent) {
  // PaintView fills the whole rectangle itself, so Qt need not erase the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Without tracking, moves arrive only while a button is held, and the key under a hovering mouse
  // would not be marked.
  setMouseTracking(true);
}

TNotationLegend::~TNotationLegend() {
  Destroying_ = true;
  // Ends a note still held. Called from a destructor, the virtual resolves to this class's
  // version, whose members still exist.
  CancelGesture();
}

TLegendGeometry TNotationLegend::LegendGeometry() const {
  // A local copy of the rows takes this view's zoom, top row and height before Recompute; TopNote
  // is read after it, so the order matters.
  TNotationRows rows = Rows();
  rows.RowHeight = ZoomY();
  rows.TopRow = TopRow();
  rows.Height = height();
  rows.Recompute();
  TLegendGeometry g;
  g.TopNote = rows.TopNote;
  g.RowHeight = rows.RowHeight;
  g.Height = height();
  g.Width = width();
  return g;
}

int32_t TNotationLegend::MarkedKey() const {
  // The legend:: prefix is needed because this member hides the free function of the same name.
  if (MouseOver_) return legend::MarkedKey(true, PitchUnderMouse());
  if (NoteAreaPitch) return legend::MarkedKey(true, NoteAreaPitch());
  if (auto* area = dynamic_cast<const TCustomNotationWindow*>(Partner)) return legend::MarkedKey(true, area->PitchUnderMouse());
  return legend::MarkedKey(false, 0);
}

TSequencerTrack* TNotationLegend::CurrentTrack() {
  TTrackClip* clip = GetCurrentClip();
  // Null without a clip, and also when the clip's track is not a TSequencerTrack.
  return clip ? dynamic_cast<TSequencerTrack*>(clip->Track) : nullptr;
}

// Goes by the id stored at the press, so the note ends on the track it began on even if another
// clip has become current.
TSequencerTrack* TNotationLegend::SoundingTrack() {
  TSequencer* seq = Sequencer();
  if (!seq || !seq->Tracks || SoundingTrackId_ < 0) return nullptr;
  return seq->Tracks->FindById(SoundingTrackId_);
}

void TNotationLegend::mousePressEvent(QMouseEvent* e) {
  TCustomNotationWindow::mousePressEvent(e);
  TSequencerTrack* track = CurrentTrack();
  // Audition_ decides from the button, the pitch and whether there is a track; kNoKey means there
  // is nothing to start.
  const int32_t key = Audition_.Press(e->button() == Qt::LeftButton, PitchUnderMouse(), track != nullptr);
  if (key != kNoKey && track) {
    SoundingTrackId_ = track->TrackId();
    track->NoteOn(key, 100, 0);
  }
}

void TNotationLegend::mouseMoveEvent(QMouseEvent* e) {
  TCustomNotationWindow::mouseMoveEvent(e);
  MouseOver_ = true;
  if (SetNoteAreaPitch) SetNoteAreaPitch(PitchUnderMouse());
  update();
}

void TNotationLegend::mouseReleaseEvent(QMouseEvent* e) {
  TCustomNotationWindow::mouseReleaseEvent(e);
  // Looked up before the id is reset below. Releasing another button keeps the id, so the later
  // left release still finds the track.
  TSequencerTrack* track = SoundingTrack();
  const int32_t key = Audition_.Release(e->button() == Qt::LeftButton, track != nullptr);
  if (e->button() == Qt::LeftButton) SoundingTrackId_ = -1;
  if (key != kNoKey && track) track->NoteOff(key);
}

void TNotationLegend::leaveEvent(QEvent* e) {
  TCustomNotationWindow::leaveEvent(e);
  MouseOver_ = false;
  update();
}

void TNotationLegend::CancelGesture() {
  TSequencerTrack* track = SoundingTrack();
  // Passing true makes this count as a release of the left button.
  const int32_t key = Audition_.Release(true, track != nullptr);
  SoundingTrackId_ = -1;
  if (key != kNoKey && track) track->NoteOff(key);
}

void TNotationLegend::PaintView(QPainter& dc) {
  const TLegendGeometry g = LegendGeometry();
  const TLegendColors c = LegendColors();
  const QRect all = rect();
  FillRectShaded(dc, all, c.WhiteKey, ShadeInverted ? -c.Gradient : c.Gradient);
  // Set before the rows are drawn, since both row painters take their metrics from dc.font().
  dc.setFont(FontFor(g.RowHeight));
  dc.setBackgroundMode(Qt::TransparentMode);

  const int32_t bottom = g.BottomNote();
  TSequencerTrack* track = CurrentTrack();
  TTrackClip* clip = Link_.LastClip();
  // A clip with an empty pattern counts as having no events when RowLookFor picks the look.
  const bool hasEvents = clip && clip->Pattern && clip->Pattern->Count() > 0 && Sequencer();
  const TRowLook look = RowLookFor(track, hasEvents);
  if (look == TRowLook::Keyboard)
    PaintKeyboard(dc, g, bottom);
  else
    PaintRowTexts(dc, g, bottom, look, track);

  const int32_t marked = MarkedKey();
  // Drawn last to lie over the rows, and skipped when the key is scrolled out of view. The second
  // fill is a pixel smaller on each side, which leaves the first as a frame.
  if (marked <= g.TopNote && marked >= bottom) {
    const QRect m = NotationLegendToQRect(g.MarkerRect(marked));
    dc.fillRect(m, ToQColor(c.Marker));
    dc.fillRect(m.adjusted(1, 1, -1, -1), QColor(240, 240, 0));
  }
}

void TNotationLegend::PaintKeyboard(QPainter& dc, const TLegendGeometry& g, int32_t bottom) {
  const TLegendColors c = LegendColors();
  const int32_t w = width();
  // Rows of 5 pixels or less drop the keys and their lines; the octave labels and the line at
  // kTopNote remain.
  const bool keys = g.RowHeight > 5;
  const QFontMetrics fm(dc.font());
  const QRect eBox = fm.boundingRect(QStringLiteral("E"));
  for (int32_t note = g.TopNote; note >= bottom; --note) {
    const int32_t top = g.RowTop(note), bot = g.RowBottom(note);
    if (note == kTopNote) {
      dc.setPen(ToQColor(c.KeyLine));
      dc.drawLine(0, bot, w, bot);
      continue;
    }
    switch (KeyRowKind(note)) {
      case TKeyRowKind::Black:
        if (keys) {
          const QRect r = NotationLegendToQRect(g.BlackKeyRect(note));
          if (c.BlackGradient)
            FillRectShaded(dc, r, c.BlackKey, c.Gradient);
          else
            dc.fillRect(r, ToQColor(c.BlackKey));
          dc.setPen(ToQColor(c.KeyEdge));
          dc.setBrush(Qt::NoBrush);
          dc.drawRect(r);
        }
        break;
      case TKeyRowKind::E:
      case TKeyRowKind::B:
        if (keys) {
          dc.setPen(ToQColor(c.KeyLine));
          // Above an E the line spans the full width. Above a B it starts halfway, which leaves
          // the left clear for the octave label sitting on that boundary.
          dc.drawLine(KeyRowKind(note) == TKeyRowKind::E ? 0 : w / 2, top, w, top);
          dc.drawLine(0, bot, w, bot);
        }
        if (KeyRowKind(note) == TKeyRowKind::B) {
          // The letter's box is centred on the boundary with the C above, a ninth of the way in.
          dc.setPen(ToQColor(c.Text));
          // With a width of 90 and a box 8 wide, x is 90 / 9 - 4 = 6. The ascent is added to y
          // below because drawText takes the baseline, not the top.
          const int32_t x = w / 9 - eBox.width() / 2;
          const int32_t y = top - eBox.height() / 2;
          dc.drawText(QPoint(x, y + fm.ascent()), QString::fromStdString(OctaveLabel(note)));
        }
        break;
      case TKeyRowKind::Plain: break;
    }
  }
}

void TNotationLegend::PaintRowTexts(QPainter& dc, const TLegendGeometry& g, int32_t bottom, TRowLook look,
                                    TSequencerTrack* track) {
  const TLegendColors c = LegendColors();
  std::vector<std::string> names;
  if (look == TRowLook::NoteNames && track) names = TrackOutputNames().NoteNames(*track);
  const QFontMetrics fm(dc.font());
  dc.setPen(ToQColor(c.Text));
  for (int32_t note = g.TopNote; note >= bottom; --note) {
    std::string text;
    if (look == TRowLook::NoteNumbers) {
      text = std::to_string(note);
    } else {
      // The names start at note -24, so note 60 reads entry 84. A note below -24 turns into a huge
      // size_t and fails the size test, so its row stays blank.
      const size_t i = static_cast<size_t>(note + 24);
      if (i < names.size()) text = names[i];
    }
    if (!text.empty()) dc.drawText(QPoint(0, g.RowTop(note) + fm.ascent()), QString::fromStdString(text));
  }
}
