/*
 * Draws panes and a ruler over one shared bar and beat grid, and turns mouse positions into song
 * ticks, loop ranges and play positions. Scroll, zoom, resize and sequencer changes run through
 * SequencerChanged, which recomputes the geometry before placing the play marker. Painting goes
 * through paintEvent to the PaintView of the concrete view, which reads that same geometry. On the
 * ruler a press, its moves and its release form one gesture tracked in DragState, where 2 means
 * idle, 0 a left drag and 1 a right drag. The toolbar pushes its edit mode to at most two views,
 * and the info bar shows text handed to it.
 */
#include "views/gui/BarView.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygonF>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <string>

#include "base/FontStyle.h"
#include "song/MeterKeys.h"
#include "song/Pattern.h"
#include "song/TrackClip.h"
#include "ui/QuickLook.h"
#include "ui/gui/GraphicsX.h"
#include "ui/gui/QuickButtons.h"
#include "views/ViewColors.h"

// ---- TCustomBarView ------------------------------------------------------------------------

TCustomBarView::TCustomBarView(QWidget* parent) : TSequencerControl(parent) {
  setMouseTracking(true);
  Geo_.Width = width();
  Geo_.Recompute();
}

// The handler writes InfoBar_, so it is cut while that member still exists. The QWidget
// destructor, which deletes child widgets, runs later.
TCustomBarView::~TCustomBarView() {
  if (InfoBarGone_) disconnect(InfoBarGone_);
}

void TCustomBarView::SetViewStart(int32_t tick) {
  // The equality test ends the recursion when PositionChanged pages the view from inside
  // SequencerChanged. It also stops a listener that sets the same tick back.
  if (tick == Geo_.ViewStart) return;
  Geo_.ViewStart = tick;
  SequencerChanged();
  // Listeners run after the geometry is recomputed, so they can read the new ViewStart and ViewEnd
  // from the view they are given.
  if (NotifyHorz && OnHorzScrolled) OnHorzScrolled(this);
}

void TCustomBarView::SetTopRow(int32_t row) {
  if (row == TopRow_) return;
  TopRow_ = row;
  SequencerChanged();
  if (NotifyVert && OnVertScrolled) OnVertScrolled(this);
}

void TCustomBarView::SetZoomX(double pixelsPerTick) {
  // The clamped value is compared, not the requested one, so zooming further at a limit costs no
  // recompute or repaint.
  double z = ClampZoomX(pixelsPerTick, Geo_.ZoomX);
  if (z == Geo_.ZoomX) return;
  Geo_.ZoomX = z;
  SequencerChanged();
}

void TCustomBarView::SetZoomY(double value) {
  // NaN never equals anything, itself included, so the equality test alone would let it into
  // ZoomY_. Infinities are dropped here too.
  if (!std::isfinite(value) || value == ZoomY_) return;
  ZoomY_ = value;
  SequencerChanged();
}

// Stores the request and leaves it to the virtual EditModeChanged to make it current. The two
// values can differ for a while: the controller lane turns EditMode_ to emSelect during a Shift
// gesture and restores it from the request afterwards.
void TCustomBarView::SetEditMode(int32_t mode) {
  RequestedEditMode_ = mode;
  EditModeChanged();
}

void TCustomBarView::EditModeChanged() {
  EditMode_ = RequestedEditMode_;
  update();
}

void TCustomBarView::SetInfoBar(TBarViewInfoBar* bar) {
  // The old connection goes first. Otherwise the end of the earlier bar would clear the pointer to
  // the new one.
  if (InfoBarGone_) disconnect(InfoBarGone_);
  InfoBar_ = bar;
  if (bar) InfoBarGone_ = connect(bar, &QObject::destroyed, this, [this] { InfoBar_ = nullptr; });
}

void TCustomBarView::SequencerChanged() {
  update();
  // Width has to be current before Recompute, and both before PositionChanged, which places the
  // marker from Geo_.
  Geo_.Width = width();
  Geo_.Recompute();
  PositionChanged();
  update();
}

// Pages the view when PlaceMarker asks for it, then moves the marker. Paging goes through
// SetViewStart and so can enter this method again with the new geometry. A marker with a tag of 0
// or less stops after the paging and stays hidden as constructed.
void TCustomBarView::PositionChanged() {
  TSequencer* seq = Sequencer();
  if (!Marker_ || !seq) return;
  int32_t pos = seq->SongPosition();
  TMarkerPlace p = PlaceMarker(Geo_, Marker_->Tag(), seq->IsPlaying(), pos);
  if (p.Page) SetViewStart(pos);  // the position lands at x 0
  if (Marker_->Tag() <= 0) return;
  Marker_->move(p.X, -8);
  Marker_->setVisible(p.Visible);
}

void TCustomBarView::CreatePosMarker(bool follow) {
  // Any earlier marker is replaced. Deleting null does nothing, so the first call needs no test.
  delete Marker_;
  Marker_ = new TSeqPosControl(this, follow ? 1 : -1);
  PositionChanged();
}

double TCustomBarView::MouseXToTick(double x) const {
  TSequencer* seq = Sequencer();
  // Without a sequencer there is no song length to pass on, so each position maps to tick 0.
  return seq ? Geo_.XToTick(x, seq->GetMaxTicks()) : 0.0;
}

void TCustomBarView::mousePressEvent(QMouseEvent* e) {
  TSequencerControl::mousePressEvent(e);
  // The first move event sets this flag again, however short the move, and the ruler reads it at
  // release to tell a click from a drag.
  MovedSincePress = false;
  PressTickF = MouseXToTick(e->position().x());
  // Both forms are kept: the fractional tick feeds loop ranges and locating, the rounded one is
  // for whole-tick edits.
  PressTick = RoundTo32(PressTickF);
}

void TCustomBarView::mouseMoveEvent(QMouseEvent* e) {
  MovedSincePress = true;
  MouseTickF = MouseXToTick(e->position().x());
  MouseTick = RoundTo32(MouseTickF);
  if (InfoBar_) InfoBar_->SetPositionText(FormatTick(MouseTick));
  e->accept();
}

void TCustomBarView::mouseReleaseEvent(QMouseEvent* e) {
  TSequencerControl::mouseReleaseEvent(e);
  ReleaseTickF = MouseXToTick(e->position().x());
  ReleaseTick = RoundTo32(ReleaseTickF);
}

// Sets the loop from the press tick and the latest mouse tick, so mouseMoveEvent of this class
// must have run first. The ruler passes -1 for the coarse left drag and -2 for the fine right
// drag.
void TCustomBarView::ApplyMouseSelection(int32_t mode) {
  TSequencer* seq = Sequencer();
  if (!seq || !seq->MeterKeys) return;
  int32_t start = 0, end = 0;
  MouseLoopRange(*seq->MeterKeys, PressTickF, MouseTickF, mode, start, end);
  seq->SetLoopRange(start, end);
  update();
}

void TCustomBarView::PaintLoopRange(QPainter& dc) {
  TSequencer* seq = Sequencer();
  if (!seq) return;
  int32_t x1 = 0, x2 = 0;
  if (!LoopColumns(Geo_, seq->LoopStart, seq->LoopEnd, x1, x2)) return;
  dc.save();
  // White in Difference mode inverts what is already there: a pane pixel of 0xCCCCCC becomes
  // 0x333333. The range therefore has to be painted after the content it should cover.
  dc.setCompositionMode(QPainter::CompositionMode_Difference);
  dc.fillRect(QRect(x1, 0, x2 - x1, height()), Qt::white);
  dc.restore();
}

// Hatches ticks 0 to the clip's length, so the view's ticks are taken as counted from the clip's
// start, not from the song's.
void TCustomBarView::HatchClipRange(QPainter& dc, TTrackClip* clip) {
  if (!clip) return;
  // Widened before subtracting, so a far end and a negative start cannot overflow 32 bits.
  int64_t len = static_cast<int64_t>(clip->GetEndTime()) - clip->GetStart();
  if (Geo_.ViewEnd <= 0 || Geo_.ViewStart > len) return;
  int32_t x1 = std::max(0, TickToX(0)), x2 = std::min(width(), TickToX(static_cast<double>(len)));
  if (x2 > x1) HatchRect(dc, QRect(x1, 0, x2 - x1, height()));
}

void TCustomBarView::paintEvent(QPaintEvent* e) {
  QPainter dc(this);
  // PaintView may use the exposed part to skip drawing that would be clipped anyway.
  Exposed_ = e->rect();
  // What was drawn before a failure stays.
  try {
    PaintView(dc);
  } catch (...) {
  }
  // Reset after a failed paint as well, so a PaintView call made outside a paint event, such as
  // one into an image, covers the whole view.
  Exposed_ = rect();
}

void TCustomBarView::resizeEvent(QResizeEvent* e) {
  TSequencerControl::resizeEvent(e);
  // The marker sticks out 8 pixels at the top and bottom, so its end borders are clipped by the
  // view. In a view 100 high it spans -8 to 108, which makes its height 116.
  if (Marker_ && Marker_->Tag() > 0) Marker_->setGeometry(Marker_->x(), -8, 4, height() + 16);
  SequencerChanged();
}

// ---- TBarViewWindow ------------------------------------------------------------------------

TBarViewWindow::TBarViewWindow(QWidget* parent) : TCustomBarView(parent) {}

void TBarViewWindow::PaintView(QPainter& dc) {
  TSequencer* seq = Sequencer();
  QRect area = rect();
  // Without meter keys there is no grid to compute, so the pane gets a flat fill.
  if (!seq || !seq->MeterKeys) {
    dc.fillRect(area, ToQColor(0xCCCCCC));
    return;
  }
  TViewColors colors = CurrentViewColors();
  FillRectShaded(dc, area, static_cast<TColor>(colors.PaneBackground),
                 ShadeInverted ? -colors.PaneShade : colors.PaneShade);
  QColor bar = ToQColor(static_cast<TColor>(colors.BarLine)), beat = ToQColor(static_cast<TColor>(colors.BeatLine));
  for (const TGridLine& line : BarGridLines(*seq->MeterKeys, Geo_)) {
    if (line.Bar)
      dc.fillRect(QRect(line.X, 0, 2, area.height()), bar);
    else
      dc.fillRect(QRect(line.X, 0, 1, area.height()), beat);
  }
}

// ---- TBarViewTimeBar -----------------------------------------------------------------------

TBarViewTimeBar::TBarViewTimeBar(QWidget* parent) : TCustomBarView(parent) {
  ShadeInverted = true;
  setToolTip(QStringLiteral("Timeline in bars:beats:ticks. Click to set position, drag to select loop. "
                            "LEFT button is coarse, RIGHT button is fine."));
  // Must happen in the constructor body, after the base is complete, as the marker becomes a child
  // of this view and takes its height.
  CreatePosMarker(true);
}

void TBarViewTimeBar::SetCaption(const std::string& text) {
  Caption_ = text;
  update();
}

void TBarViewTimeBar::PaintView(QPainter& dc) {
  TSequencer* seq = Sequencer();
  QRect area = rect();
  if (!seq || !seq->MeterKeys) {
    dc.fillRect(area, ToQColor(0xC0C0C0));
    return;
  }
  TViewColors colors = CurrentViewColors();
  FillRectShaded(dc, area, QuickControlsData().QCBackground, ShadeInverted ? -colors.RulerShade : colors.RulerShade);
  static const QFont font = MakeQFont("Arial", 9, 0);
  dc.setFont(font);
  dc.setPen(ToQColor(QCBKFont.Color));
  QFontMetrics fm(font);
  if (!Caption_.empty()) dc.drawText(QPoint(2, 2 + fm.ascent()), QString::fromStdString(Caption_));
  // The play marker's moves repaint two narrow columns: a label far from
  // them (by more than its widest possible half) would be clipped whole, and
  // measuring and shaping each one at every move weighed on playback.
  const QRect exposed = ExposedRect().isEmpty() ? area : ExposedRect();
  // A generous bound that needs no text measuring. With a maxWidth of 20, widest is 22, and bar 12
  // gets a reach of 22 * (3 + 2) / 2 = 55, so a label centred at 300 is skipped when the exposed
  // part ends before 245. The 3 covers the two dashes and one spare character.
  const int widest = fm.maxWidth() + 2;
  for (const TBarLabel& label : BarLabels(*seq->MeterKeys, Geo_)) {
    const int reach = widest * (3 + static_cast<int>(std::to_string(label.BarNumber).size())) / 2;
    if (label.MiddleX + reach < exposed.left() || label.MiddleX - reach > exposed.right()) continue;
    QString text = QStringLiteral("-%1-").arg(label.BarNumber);
    double w = fm.horizontalAdvance(text);
    double x = label.MiddleX - w * 0.5;
    double y = height() - fm.height() * 1.2;
    // drawText takes the baseline, so the ascent is added to the top edge computed above.
    dc.drawText(QPointF(x, y + fm.ascent()), text);
  }
}

void TBarViewTimeBar::CancelGesture() {
  DragState = 2;
  LeftButtonDown = RightButtonDown = false;
}

void TBarViewTimeBar::mousePressEvent(QMouseEvent* e) {
  // A second button pressed during a drag is ignored, which keeps the press tick the drag is
  // measured from.
  if (DragState != 2) return;
  if (e->button() == Qt::LeftButton)
    DragState = 0;
  else if (e->button() == Qt::RightButton)
    DragState = 1;
  // Other buttons also get here with DragState still 2. They record a press tick, but their moves
  // set no loop and their release does not locate.
  TCustomBarView::mousePressEvent(e);
}

void TBarViewTimeBar::mouseMoveEvent(QMouseEvent* e) {
  TCustomBarView::mouseMoveEvent(e);
  if (!Sequencer()) return;
  if (DragState == 0)
    ApplyMouseSelection(-1);
  else if (DragState == 1)
    ApplyMouseSelection(-2);
}

void TBarViewTimeBar::mouseReleaseEvent(QMouseEvent* e) {
  bool left = e->button() == Qt::LeftButton, right = e->button() == Qt::RightButton;
  // Only the button that began the gesture ends it. Any other release skips the view's handler, so
  // ReleaseTick stays as it was.
  if (!((DragState == 0 && left) || (DragState == 1 && right))) {
    TSequencerControl::mouseReleaseEvent(e);
    return;
  }
  DragState = 2;
  TCustomBarView::mouseReleaseEvent(e);
  TSequencer* seq = Sequencer();
  if (!seq || !seq->MeterKeys) return;
  if (MovedSincePress) {
    // The loop itself was already set during the moves, so nothing is left to apply here.
    if (TTrackClip* clip = GetCurrentClip()) clip->SelectOnly();  // its events are deselected
  } else {
    // Uses the press tick, not the release tick. The last argument is true for the left button,
    // which locates coarsely.
    seq->SetPosition(true, ClickLocateTick(*seq->MeterKeys, PressTickF, left));
  }
}

// ---- TSeqPosControl ------------------------------------------------------------------------

TSeqPosControl::TSeqPosControl(TCustomBarView* view, int tag) : QWidget(view), View_(view), Tag_(tag) {
  // paintEvent fills the whole rectangle, which this attribute promises to Qt so that it need not
  // clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setCursor(Qt::SizeHorCursor);
  setGeometry(0, -8, 4, view->height() + 16);
  // Stays hidden until PositionChanged finds a visible place for it.
  hide();
}

void TSeqPosControl::paintEvent(QPaintEvent* e) {
  (void)e;
  QPainter dc(this);
  dc.fillRect(rect(), Qt::white);
  dc.setPen(QPen(Qt::black, 1));
  dc.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TSeqPosControl::mousePressEvent(QMouseEvent* e) {
  // Measured in the marker's own coordinates, which travel with it as it moves.
  DragOrigin_ = static_cast<int>(e->position().x());
  Dragging_ = true;
  e->accept();
}

void TSeqPosControl::mouseMoveEvent(QMouseEvent* e) {
  e->accept();
  TSequencer* seq = View_->Sequencer();
  if (!Dragging_ || !(e->buttons() & Qt::LeftButton) || !seq) return;
  // While the song plays or records the position is not taken from the mouse.
  if (seq->IsPlaying() || seq->Recording) return;
  double d = e->position().x() - DragOrigin_;
  if (d == 0) return;
  // Taken before the marker moves, since x() changes below. With the marker at 100, a grab at 2
  // and the mouse at 7, d is 5 and the point on the view is 107.
  QPointF at(x() + e->position().x(), y() + e->position().y());  // the mouse on the view
  seq->SetPosition(true, MarkerDragTarget(seq->SongPosition(), d, View_->TicksPerPixel(), seq->GetMaxTicks()));
  // The marker follows at once, so the next move is measured from its new place.
  View_->PositionChanged();
  if (Tag_ > 0) {
    // The marker holds the mouse during the drag, so the view gets no moves of its own. This one
    // lets it update its mouse tick and info bar text.
    QMouseEvent moved(QEvent::MouseMove, at, View_->mapToGlobal(at), Qt::NoButton, e->buttons(), e->modifiers());
    View_->mouseMoveEvent(&moved);
  }
}

void TSeqPosControl::mouseReleaseEvent(QMouseEvent* e) {
  Dragging_ = false;
  e->accept();
}

// ---- TBarViewToolbar -----------------------------------------------------------------------

namespace {

// An edit-mode button that draws its symbol instead of a symbol-font glyph.
class TModeButton : public TQuickToolButton {
 public:
  TModeButton(QWidget* owner, int mode) : TQuickToolButton(owner), Mode_(mode) {}

 protected:
  void paintEvent(QPaintEvent* e) override {
    TQuickToolButton::paintEvent(e);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    bool lit = ((Hot() && !Pressed()) || Flat()) && isEnabled();
    QColor ink = isEnabled() ? ToQColor(lit ? FontHoverColor() : FontColor()) : QColor(0x80, 0x80, 0x80);
    // The symbol keeps 5 pixels clear on the shorter side and is at least 6 wide. A 34 by 24
    // button gives a 14 pixel box at (10, 5).
    int s = std::max(6, std::min(width(), height()) - 10);
    QRectF box((width() - s) / 2.0, (height() - s) / 2.0, s, s);
    switch (Mode_) {
      case emDraw: {  // a pencil: shaft and tip
        p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::FlatCap));
        // The shaft stops a quarter of the box short of the corner to leave room for the tip.
        p.drawLine(QPointF(box.right(), box.top()), QPointF(box.left() + s * 0.25, box.bottom() - s * 0.25));
        p.setPen(QPen(ink, 1));
        p.setBrush(ink);
        QPointF tip(box.left(), box.bottom());
        p.drawPolygon(QPolygonF({tip, QPointF(box.left() + s * 0.15, box.bottom() - s * 0.35),
                                 QPointF(box.left() + s * 0.35, box.bottom() - s * 0.15)}));
        break;
      }
      case emErase:  // a cross
        p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(box.topLeft(), box.bottomRight());
        p.drawLine(box.topRight(), box.bottomLeft());
        break;
      case emLine:  // a line between two points
        p.setPen(QPen(ink, 2));
        p.drawLine(box.bottomLeft(), box.topRight());
        p.setBrush(ink);
        p.drawEllipse(box.bottomLeft(), 2, 2);
        p.drawEllipse(box.topRight(), 2, 2);
        break;
      default:  // a dashed selection frame
        p.setPen(QPen(ink, 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(box.adjusted(0, s * 0.15, 0, -s * 0.15));
        break;
    }
  }

 private:
  int Mode_;
};

}  // namespace

TBarViewToolbar::TBarViewToolbar(QWidget* parent) : TSequencerControl(parent) {
  setToolTip(QStringLiteral("Contains commands for adjusting edit mode of editor ."));
  auto make = [this](const char* hint, int tag) {
    auto* b = new TModeButton(this, tag);
    b->SetAutoSize(false);
    b->setToolTip(QString::fromUtf8(hint));
    b->setAccessibleName(QString::fromUtf8(hint));
    b->OnClick = [this, tag](TQuickButton*) { ButtonClicked(tag); };
    return b;
  };
  DrawButton = make("Edit/Draw", emDraw);
  DeleteButton = make("Delete", emErase);
  LineButton = make("Edit/Line", emLine);
  SelectButton = make("Select", emSelect);
  // Needs all four buttons, as it lays them out in a chain and then updates their state.
  ArrangeButtons();
}

// Changes only the toolbar's own state and buttons. The views follow when ApplyEditMode is called,
// as ButtonClicked does.
void TBarViewToolbar::SetEditMode(int32_t mode) {
  EditMode_ = mode;
  UpdateButtons();
}

void TBarViewToolbar::ApplyEditMode() {
  if (View1) View1->SetEditMode(EditMode_);
  if (View2) View2->SetEditMode(EditMode_);
}

// QRect::right() is the last pixel inside, so adding 1 makes the buttons touch: Draw starts at 2,
// Line at 36, Delete at 66 and Select at 100.
void TBarViewToolbar::ArrangeButtons() {
  int h = height();
  DrawButton->setGeometry(2, 0, 34, h);
  LineButton->setGeometry(DrawButton->geometry().right() + 1, 0, 30, h);
  DeleteButton->setGeometry(LineButton->geometry().right() + 1, 0, 34, h);
  SelectButton->setGeometry(DeleteButton->geometry().right() + 1, 0, 30, h);
  UpdateButtons();
}

// A flat button marks the current mode, and TModeButton draws its symbol in the hover colour for
// it.
void TBarViewToolbar::UpdateButtons() {
  DrawButton->SetFlat(EditMode_ == emDraw);
  LineButton->SetFlat(EditMode_ == emLine);
  DeleteButton->SetFlat(EditMode_ == emErase);
  SelectButton->SetFlat(EditMode_ == emSelect);
}

void TBarViewToolbar::UpdateToolState() {
  bool on = HasCurrentClip();
  for (TQuickToolButton* b : {DrawButton, DeleteButton, SelectButton, LineButton}) b->setEnabled(on);
}

void TBarViewToolbar::ButtonClicked(int32_t tag) {
  SelectClipTrack();
  SetEditMode(tag);
  ApplyEditMode();
}

void TBarViewToolbar::paintEvent(QPaintEvent* e) {
  (void)e;
  QPainter dc(this);
  dc.fillRect(rect(), ToQColor(QuickControlsData().QCBackground));
}

void TBarViewToolbar::resizeEvent(QResizeEvent* e) {
  TSequencerControl::resizeEvent(e);
  ArrangeButtons();
}

// ---- TBarViewInfoBar -----------------------------------------------------------------------

namespace {
// One font shared by ValueWraps and paintEvent, so the width that decides on wrapping is the width
// that is painted.
const QFont& InfoFont() {
  static const QFont font = MakeQFont("Arial", 10, fsBold);
  return font;
}
}  // namespace

TBarViewInfoBar::TBarViewInfoBar(QWidget* parent) : TSequencerControl(parent) {
  setToolTip(QStringLiteral("Shows details of values at mouse position."));
}

void TBarViewInfoBar::SetPositionText(const std::string& text) {
  PositionText_ = text;
  update();
}

void TBarViewInfoBar::SetValueText(const std::string& text) {
  ValueText_ = text;
  update();
}

bool TBarViewInfoBar::ValueWraps() const {
  // A text exactly as wide as the bar already counts as wrapping.
  return QFontMetrics(InfoFont()).horizontalAdvance(QString::fromStdString(ValueText_)) >= width();
}

void TBarViewInfoBar::paintEvent(QPaintEvent* e) {
  (void)e;
  QPainter dc(this);
  dc.fillRect(rect(), ToQColor(QuickControlsData().QCBackground));
  dc.setFont(InfoFont());
  dc.setPen(ToQColor(QCBKFont.Color));
  QFontMetrics fm(InfoFont());
  QString pos = QString::fromStdString(PositionText_), value = QString::fromStdString(ValueText_);
  dc.drawText(QPoint((width() - fm.horizontalAdvance(pos)) / 2, 1 + fm.ascent()), pos);
  // The value starts one pixel below the position line, and wrapped text gets the rest of the
  // bar's height.
  int y = fm.height() + 1;
  if (!ValueWraps())
    dc.drawText(QPoint((width() - fm.horizontalAdvance(value)) / 2, y + fm.ascent()), value);
  else
    dc.drawText(QRect(0, y, width(), height() - y), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, value);
}
