/*
 * Shows a wave with its selection, play position and loop ends, lets the user edit the selection,
 * and runs the whole as a modal editor. The wave object is the shared state: panels, view port and
 * window each watch it through an observer link and refresh on its messages, so a change made in
 * one place appears in the others. The view port holds the zoom and the scroll bars and pushes
 * both into its panel, which maps frames to pixels for painting and the mouse. The editor view
 * adds a panel with the whole wave above it. The window adds tool bar, volume, speed and the
 * closing question.
 */
#include "views/gui/WaveEditorWindow.h"

#include <algorithm>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <tuple>
#include <vector>

#include "audio/WaveCommands.h"
#include "audio/WaveDialogs.h"
#include "audio/WaveDraw.h"
#include "audio/WaveEditorOptions.h"
#include "audio/WaveEngineSetup.h"
#include "audio/WaveEditModes.h"
#include "audio/WaveFile.h"
#include "audio/WaveMenus.h"
#include "audio/WavePlaybackState.h"
#include "audio/gui/QtWaveSink.h"
#include "base/GlobalSettings.h"
#include "base/UiServices.h"
#include "engine/EngineClient.h"
#include "ui/TextFormatting.h"
#include "ui/gui/GraphicsX.h"
#include "ui/gui/MenuModelQt.h"
#include "ui/gui/SpeedButtonX.h"
#include "views/WaveEditorModel.h"
#include "views/gui/WaveRecordingPainter.h"
#include "views/gui/WaveToolPictures.h"

namespace {

constexpr int kBorder = 2;

// Option colours hold red in the low byte.
QColor WaveEditorColorOf(uint32_t c) { return QColor(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff); }

// lrint follows the current rounding mode, by default halves to even: 2.5 gives 2 and 3.5 gives 4.
int RoundEven(double v) { return static_cast<int>(std::lrint(v)); }

// Our own small glyphs for the zoom and tool-bar buttons.
QIcon Glyph(const QString& kind) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(30, 30, 30), 2));
  p.setBrush(QColor(30, 30, 30));
  if (kind == "in" || kind == "out") {
    // Both zoom glyphs share the horizontal stroke; "in" adds the vertical one, which turns the
    // minus into a plus.
    p.drawLine(3, 8, 13, 8);
    if (kind == "in") p.drawLine(8, 3, 8, 13);
  } else if (kind == "menu") {
    p.drawPolygon(QPolygon({QPoint(3, 5), QPoint(13, 5), QPoint(8, 11)}));
  } else if (kind == "play") {
    p.drawPolygon(QPolygon({QPoint(4, 2), QPoint(13, 8), QPoint(4, 14)}));
  } else if (kind == "stop") {
    p.drawRect(4, 4, 8, 8);
  } else if (kind == "record") {
    p.setBrush(QColor(200, 20, 20));
    p.setPen(Qt::NoPen);
    p.drawEllipse(3, 3, 10, 10);
  } else if (kind == "pause") {
    p.drawRect(4, 3, 2, 10);
    p.drawRect(10, 3, 2, 10);
  } else {
    // Any other kind is drawn as its own text.
    p.setFont(QFont("Sans", 6));
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, kind);
  }
  return QIcon(pm);
}

}  // namespace

// Registers a view with a wave object for as long as it lives.
class TWaveObserverLink final : public IWaveObserver {
 public:
  // The wave is held by reference and keeps the address of this link, so the wave must outlive the
  // link and the link must stay where it was built. The views hold it in a unique_ptr for that.
  TWaveObserverLink(TWaveFileObject& wave, std::function<void(uint32_t)> onMessage)
      : Wave_(wave), OnMessage_(std::move(onMessage)) {
    Wave_.AddObserver(this);
  }
  ~TWaveObserverLink() override { Wave_.RemoveObserver(this); }
  void WaveMessage(uint32_t message, intptr_t, intptr_t) override { OnMessage_(message); }

 private:
  TWaveFileObject& Wave_;
  std::function<void(uint32_t)> OnMessage_;
};

// One host for the whole program, built on the first call.
TWaveEditorHost& WaveEditorHost() {
  static TWaveEditorHost host;
  return host;
}

// ---- panel --------------------------------------------------------------------------------------

TWaveEditorPanel::TWaveEditorPanel(QWidget* parent) : QWidget(parent) {
  setMouseTracking(false);
  setMinimumSize(40, 20);
}

TWaveEditorPanel::~TWaveEditorPanel() = default;

void TWaveEditorPanel::SetWave(TWaveFileObject* wave) {
  // The old link goes first, while the wave it was registered with still exists, because its
  // destructor calls that wave. A null wave is allowed and leaves just the background.
  Observer_.reset();
  Wave_ = wave;
  if (Wave_) Observer_ = std::make_unique<TWaveObserverLink>(*Wave_, [this](uint32_t m) { WaveMessage(m); });
  Recalc();
  update();
}

void TWaveEditorPanel::SetPosition(uint32_t frame) {
  Geo_.Position = frame;
  update();
}

void TWaveEditorPanel::SetHorzZoom(float zoom) {
  // Zoom 1 shows the whole wave, so smaller values are raised to it.
  Geo_.HorzZoom = std::max(1.0f, zoom);
  Recalc();
  update();
}

// Geo_ holds only the horizontal mapping, so a repaint is enough here and Recalc is not needed.
void TWaveEditorPanel::SetVertZoom(float zoom) {
  VertZoom_ = std::max(1.0f, zoom);
  update();
}

void TWaveEditorPanel::SetYOffset(int32_t offset) {
  YOffset_ = offset;
  update();
}

// The offset is in scroll bar units and grows with the zoom: offset 4 at zoom 10 gives 10 pixels.
// A positive result moves the picture down.
int32_t TWaveEditorPanel::PixelOffset() const { return RoundEven(YOffset_ * VertZoom_ * 0.25); }

// Pixels for a level of full scale, 25 per zoom unit. In stereo each channel has half the height,
// so zoom 10 gives 250 for mono and 125 for stereo.
double TWaveEditorPanel::Scale() const {
  const double g = VertZoom_ * 25.0;
  return Wave_ && Wave_->Channels() == 2 ? g / 2 : g;
}

// Derives the three areas and the frame mapping from size, font and wave. It has to run after a
// change of any of these; the frame count is also taken over here.
void TWaveEditorPanel::Recalc() {
  const QFontMetrics fm(font());
  const int tw = fm.horizontalAdvance("1000.00"), th = fm.height();
  QRect r(kBorder, kBorder, width() - 3 * kBorder, height() - 3 * kBorder);
  // Room for the level labels on the right and the time ruler below is taken only when
  // ShowPosition is on, which is why the painting of levels also tests that flag.
  if (ShowPosition) r.adjust(0, 0, -(tw + 8), -(th + 14));
  WaveRect_ = r;
  LevelRect_ = QRect(QPoint(r.right() + 1 + 2 * kBorder + 2, r.top()), QPoint(width() - 2 * kBorder - 2, r.bottom()));
  RulerRect_ = QRect(QPoint(r.left(), r.bottom() + 1 + 4), QPoint(width() - 2 * kBorder, height() - 2 * kBorder));
  Geo_.FrameCount = Wave_ ? Wave_->FrameCount() : 0;
  Geo_.Left = WaveRect_.left();
  // One past the last pixel, unlike QRect::right(): left 2 and width 610 give 612.
  Geo_.Right = WaveRect_.left() + WaveRect_.width();
  Geo_.Recalc();
}

void TWaveEditorPanel::resizeEvent(QResizeEvent*) { Recalc(); }

void TWaveEditorPanel::WaveMessage(uint32_t message) {
  // Only new data can change the frame count; other messages leave the mapping as it is and need
  // just the repaint.
  if (message == WM_WAVE_DATA) Recalc();
  update();
}

void TWaveEditorPanel::paintEvent(QPaintEvent*) {
  // The options are read again at each paint, so changed colours show with the next repaint.
  // Without an options object the members keep their values.
  if (const TWaveEditorOptions* o = WaveEditorOptions()) {
    const TWaveEditorValues& v = o->Values();
    Background = WaveEditorColorOf(v.BackgroundColor);
    WaveColor = WaveEditorColorOf(v.WaveColor);
    Major = WaveEditorColorOf(v.MajorLineColor);
    Minor = WaveEditorColorOf(v.MinorLineColor);
    Text = WaveEditorColorOf(v.FontColor);
    AllowFade = v.AllowFade;
    Fade = WaveEditorColorOf(v.FadeColor);
    Marker = WaveEditorColorOf(v.MarkerLineColor);
  }
  QPainter p(this);
  p.fillRect(rect(), Background);
  if (!Wave_) return;
  // While recording, the recording painter draws the whole content and nothing below runs.
  if (Wave_->Recording()) return TWaveRecordingPainter::Of(this)->Paint(p, *Wave_, Background, Text, WaveColor);
  const QRect& w = WaveRect_;
  if (AllowFade) {
    // Each channel's band is brightest at its centre line; the limits are
    // measured from the panel's top, not the wave rectangle's.
    const int fh = w.height(), fy = PixelOffset();
    // Lower edges of the gradient bands. With top 2, height 100 and no offset, mono gives 50 and
    // 102, stereo 25, 50, 75 and 102. The last limit is the bottom of the wave area whatever the
    // offset, so the bands fill it completely.
    std::vector<int> limits;
    if (Wave_->Channels() == 1) {
      limits = {fh / 2 + fy, w.top() + fh};
    } else {
      const int y1 = fh / 4 + fy, y2 = y1 + fh / 4, y3 = y2 + fh / 4;
      limits = {y1, y2, y3, w.top() + fh};
    }
    p.save();
    p.setBrush(Fade);
    int top = w.top();
    for (size_t i = 0; i < limits.size(); ++i) {
      // A limit above the running top yields no band, and top never moves back, so bands cannot
      // overlap. In mono with height 100 and offset -60 the limits are -10 and 102: the first is
      // skipped and the second covers everything.
      const int bottom = std::min(limits[i], w.top() + fh);
      if (bottom > top) DrawCanvasGradient(p, QRect(w.left(), top, w.width(), bottom - top), i % 2 == 0 ? 0 : 1, 0.3);
      top = std::max(top, bottom);
    }
    p.restore();
  }
  p.setPen(QPen(QColor(0, 0, 0), 1));
  // drawRect reaches one pixel beyond the rectangle's width and height, so moving only the top
  // left corner puts the outline just outside the wave area.
  p.drawRect(w.adjusted(-1, -1, 0, 0));
  if (ShowLevels && ShowPosition) p.drawRect(LevelRect_.adjusted(-1, -1, 0, 0));
  // Time ruler.
  if (ShowPosition) {
    p.setPen(Text);
    for (const TRulerMark& m : RulerMarks(Geo_, VertGridLines)) {
      p.setPen(QPen(Minor, 1, Qt::DotLine));
      p.drawLine(m.X, w.top(), m.X, w.bottom());
      p.setPen(Text);
      const QString label = QString::number(std::llround(m.Frame));
      p.drawText(QRect(m.X - 40, RulerRect_.top(), 80, RulerRect_.height()), Qt::AlignCenter, label);
    }
  }
  const int yOff = PixelOffset();
  const int h = w.height();
  const double g = Scale();
  const QFontMetrics fm(font());
  // Draws the labels of one channel and, where a mark asks for it, a grid line across the wave.
  // top and bottom bound the marks, so that the two stereo scales keep to their own halves.
  auto levels = [&](int centre, int top, int bottom) {
    if (!ShowLevels || !ShowPosition) return;
    for (const TLevelMark& m : LevelMarks(centre, g, fm.height(), top, bottom)) {
      p.setPen(Text);
      // Centres the text on the mark: drawText takes a baseline, which lies the ascent below the
      // top of the line.
      p.drawText(LevelRect_.left() + kBorder + 4, m.Y - fm.height() / 2 + fm.ascent(), QString::fromStdString(m.Text));
      if (m.Grid) {
        p.setPen(QPen(Minor, 1, Qt::DotLine));
        p.drawLine(w.left(), m.Y, w.right(), m.Y);
      }
    }
  };
  p.save();
  // The vertical offset can push centre lines and labels out of view; the clip keeps them off the
  // panel's border.
  p.setClipRect(rect().adjusted(kBorder, kBorder, -kBorder, -kBorder));
  if (Wave_->Channels() == 2) {
    // The channels are centred at a quarter and three quarters of the height, with the divider
    // between: top 2, height 100 and no offset give 27, 77 and 52.
    const int c1 = w.top() + h / 4 + yOff, c2 = w.top() + h / 4 * 3 + yOff, m = w.top() + h / 2 + yOff;
    p.setPen(QPen(Major, 1));
    p.drawLine(w.left(), c1, w.right(), c1);
    p.drawLine(w.left(), c2, w.right(), c2);
    p.setPen(QPen(Major, 2));
    p.drawLine(1, m, width() - 2, m);
    levels(c1, LevelRect_.top(), LevelRect_.top() + LevelRect_.height() / 2 + yOff);
    levels(c2, LevelRect_.top() + LevelRect_.height() / 2 + yOff, LevelRect_.bottom());
    p.setPen(Text);
    p.drawText(10, 10 + fm.ascent(), "Left");
    p.drawText(10, m + 10 + fm.ascent(), "Right");
  } else {
    const int c = w.top() + h / 2 + yOff;
    p.setPen(QPen(Major, 2));
    p.drawLine(w.left(), c, w.right(), c);
    levels(c, LevelRect_.top(), LevelRect_.bottom());
  }
  p.restore();
  // The waveform.
  p.save();
  // From here on drawing is held to the wave area, since a high vertical zoom takes the samples
  // beyond it.
  p.setClipRect(w);
  p.setPen(QPen(WaveColor, Wave_->WaveWidth > 1 ? Wave_->WaveWidth : 1));
  TWaveDrawRequest rq;
  rq.Rect = {w.left(), w.top(), w.left() + w.width(), w.top() + h};
  rq.First = Geo_.Position;
  // Added in 64 bits, so a position near the top of the 32-bit range does not wrap.
  rq.Last = static_cast<int64_t>(Geo_.Position) + Geo_.FramesInView;
  rq.Scale = static_cast<float>(g);
  rq.OffsetY = yOff;
  rq.ClipLeft = w.left();
  rq.ClipRight = w.left() + w.width();
  TQtWaveSink sink(p);
  DrawWave(*Wave_, sink, rq);
  // Play position.
  const int px = RoundEven((Wave_->PlayPosition - Geo_.Position) * Geo_.PixelsPerFrame) + w.left();
  if (px >= w.left() && px < w.left() + w.width()) {
    p.setPen(QPen(Major, 1));
    p.drawLine(px, w.top(), px, w.bottom());
  }
  // The first sample loop's ends, drawn like the play position.
  if (Wave_->Info.HasSamplerInfo && !Wave_->Info.Loops.empty()) {
    p.setPen(QPen(Marker, 1));
    for (const uint32_t frame : {Wave_->Info.Loops[0].Start, Wave_->Info.Loops[0].End}) {
      // The cast lets a loop end left of the view come out negative and be skipped: frame 100 with
      // the view starting at 500 gives -400 before scaling.
      const int mx =
          RoundEven((static_cast<double>(frame) - Geo_.Position) * Geo_.PixelsPerFrame) + w.left();
      if (mx >= w.left() && mx < w.left() + w.width()) p.drawLine(mx, w.top(), mx, w.bottom());
    }
  }
  // The selection, inverted over everything.
  const int x0 = Geo_.FrameToX(Wave_->SelStart), x1 = Geo_.FrameToX(Wave_->SelEnd);
  if (x1 > x0) {
    // This mode inverts what is already painted and ignores the brush colour, so it has to come
    // after the wave and the lines. An empty selection, or one narrower than a pixel step, draws
    // nothing. The restore below also ends the mode.
    p.setCompositionMode(QPainter::RasterOp_NotDestination);
    p.fillRect(QRect(x0, w.top(), x1 - x0, h), Qt::white);
  }
  p.restore();
}

void TWaveEditorPanel::mousePressEvent(QMouseEvent* e) {
  if (!Wave_ || e->button() != Qt::LeftButton) return;
  const QPoint pos = e->position().toPoint();
  // A press on the ruler moves the play position at once. Pressed_ stays off, so the moves and the
  // release that follow are ignored.
  if (ShowPosition && pos.y() > WaveRect_.bottom()) {
    Pressed_ = false;
    Wave_->SetPlayPosition(Geo_.XToFrame(pos.x()));
    return;
  }
  Pressed_ = true;
  Moved_ = false;
  DownX_ = pos.x();
  // Near an end drags that end; inside the selection moves it when the option is on.
  const int s = Geo_.FrameToX(Wave_->SelStart), en = Geo_.FrameToX(Wave_->SelEnd);
  Drag_ = TDrag::NewSelection;
  // The start is tested first, so it wins when both ends are within reach. With an empty selection
  // at frame 100, a drag to 120 first turns into an end drag, and the next move gives 100 to 120.
  if (std::abs(pos.x() - s) <= 1) {
    Drag_ = TDrag::Start;
  } else if (std::abs(pos.x() - en) <= 1) {
    Drag_ = TDrag::End;
  } else if (TWaveEditorWindow::DragSelection() && s <= pos.x() && pos.x() < en) {
    Drag_ = TDrag::Move;
    // Distances from the pointer to both ends, which keep the selection under the grab point: ends
    // at 50 and 90 grabbed at 60 give 10 and 30, and a move to 70 puts them at 60 and 100.
    GrabStart_ = pos.x() - s;
    GrabEnd_ = en - pos.x();
  }
  update();
}

void TWaveEditorPanel::mouseMoveEvent(QMouseEvent* e) {
  if (!Wave_ || !Pressed_ || !(e->buttons() & Qt::LeftButton)) return;
  const int x = e->position().toPoint().x();
  // Tells a drag from a click; mouseReleaseEvent decides by it.
  Moved_ = true;
  const uint32_t f = Geo_.XToFrame(x);
  switch (Drag_) {
    case TDrag::Start:
      // The dragged end has to stay strictly on its own side. The move that reaches or crosses the
      // other end leaves the selection alone and only switches Drag_.
      if (f < Wave_->SelEnd) Wave_->SetSelection(f, Wave_->SelEnd);
      else Drag_ = TDrag::End;  // passed the other end: it continues from the next move
      break;
    case TDrag::End:
      if (Wave_->SelStart < f) Wave_->SetSelection(Wave_->SelStart, f);
      else Drag_ = TDrag::Start;
      break;
    case TDrag::Move:
      Wave_->SetSelection(Geo_.XToFrame(x - GrabStart_), Geo_.XToFrame(x + GrabEnd_));
      break;
    case TDrag::NewSelection:
      // The press point stays fixed and the pointer may be on either side of it, so a drag to the
      // left hands over the larger frame first.
      Wave_->SetSelection(Geo_.XToFrame(DownX_), f);
      break;
  }
  setToolTip(QString::number(Geo_.XToFrame(x)));
  update();
}

void TWaveEditorPanel::mouseReleaseEvent(QMouseEvent* e) {
  if (!Wave_ || !Pressed_ || e->button() != Qt::LeftButton) return;
  Pressed_ = false;
  // A press without movement is a click and sets the play position. After a drag OnSetLoop runs
  // instead, if set; the overview panel uses it to zoom the main view.
  if (!Moved_) {
    Wave_->SetPlayPosition(Geo_.XToFrame(e->position().toPoint().x()));
  } else if (OnSetLoop) {
    OnSetLoop();
  }
  setToolTip({});
  update();
}

// ---- view port ----------------------------------------------------------------------------------

TWaveViewPort::TWaveViewPort(QWidget* parent) : QWidget(parent) {
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(kBorder, kBorder, kBorder, kBorder);
  grid->setSpacing(2);
  auto* status = new QWidget(this);
  auto* sl = new QHBoxLayout(status);
  sl->setContentsMargins(6, 2, 6, 2);
  StartEdit_ = new QSpinBox(status);
  EndEdit_ = new QSpinBox(status);
  for (QSpinBox* s : {StartEdit_, EndEdit_}) {
    s->setFixedWidth(100);
    // Nothing can be entered until RefreshStatus sets the range from a wave.
    s->setRange(0, 0);
    sl->addWidget(s);
  }
  Info_ = new QLabel("Unknown", status);
  sl->addWidget(Info_, 1);
  grid->addWidget(status, 0, 0, 1, 2);
  Panel_ = new TWaveEditorPanel(this);
  grid->addWidget(Panel_, 1, 0);
  // The buttons start as children of the view port; adding them to a bar's layout moves them to
  // that bar.
  auto button = [this](const QString& glyph, const QString& hint) {
    auto* b = new QToolButton(this);
    b->setIcon(Glyph(glyph));
    b->setToolTip(hint);
    b->setFixedSize(18, 18);
    return b;
  };
  auto* vbar = new QWidget(this);
  auto* vl = new QVBoxLayout(vbar);
  vl->setContentsMargins(0, 0, 0, 0);
  vl->setSpacing(0);
  VBar_ = new QScrollBar(Qt::Vertical, vbar);
  VIn_ = button("in", "Zoom In");
  VOut_ = button("out", "Zoom Out");
  vl->addWidget(VBar_, 1);
  vl->addWidget(VIn_);
  vl->addWidget(VOut_);
  grid->addWidget(vbar, 1, 1);
  auto* hbar = new QWidget(this);
  auto* hl = new QHBoxLayout(hbar);
  hl->setContentsMargins(0, 0, 0, 0);
  hl->setSpacing(0);
  HBar_ = new QScrollBar(Qt::Horizontal, hbar);
  MenuBtn_ = button("menu", "Zoom To Highest");
  HIn_ = button("in", "Zoom In");
  HOut_ = button("out", "Zoom Out");
  hl->addWidget(HBar_, 1);
  hl->addWidget(MenuBtn_);
  hl->addWidget(HIn_);
  hl->addWidget(HOut_);
  grid->addWidget(hbar, 2, 0, 1, 2);
  // Only the panel's cell takes up extra space; status row and bars keep their size.
  grid->setRowStretch(1, 1);
  grid->setColumnStretch(0, 1);
  // Held zoom buttons repeat: after 400 ms, every 4 ms.
  for (QToolButton* b : {HIn_, HOut_, VIn_, VOut_}) {
    b->setAutoRepeat(true);
    b->setAutoRepeatDelay(400);
    b->setAutoRepeatInterval(4);
  }
  // Horizontal steps are five percent of the current zoom, so 100 becomes 105 and a held button
  // changes the picture evenly at any scale. Vertical steps are a fixed 1.
  connect(HIn_, &QToolButton::clicked, this, [this] { SetHorzZoom(Zoom_.Horz() + Zoom_.Horz() * 0.05); });
  connect(HOut_, &QToolButton::clicked, this, [this] { SetHorzZoom(Zoom_.Horz() - Zoom_.Horz() * 0.05); });
  connect(VIn_, &QToolButton::clicked, this, [this] { SetVertZoom(Zoom_.Vert() + 1); });
  connect(VOut_, &QToolButton::clicked, this, [this] { SetVertZoom(Zoom_.Vert() - 1); });
  // At zoom 1 the whole wave is in view, so the position is held at 0.
  connect(HBar_, &QScrollBar::valueChanged, this, [this](int v) { Panel_->SetPosition(Zoom_.Horz() > 1 ? v : 0); });
  // The bar's value grows downwards while a positive offset moves the picture down, hence the
  // sign: scrolling down moves the wave up.
  connect(VBar_, &QScrollBar::valueChanged, this, [this](int v) { Panel_->SetYOffset(-v); });
  connect(MenuBtn_, &QToolButton::clicked, this, [this] {
    QMenu menu(this);
    BuildZoomMenu(menu);
    menu.exec(MenuBtn_->mapToGlobal(QPoint(0, 0)));
  });
  connect(StartEdit_, &QSpinBox::valueChanged, this, [this](int v) {
    if (Wave_) Wave_->SetSelection(static_cast<uint32_t>(v), Wave_->SelEnd);
  });
  connect(EndEdit_, &QSpinBox::valueChanged, this, [this](int v) {
    if (Wave_) Wave_->SetSelection(Wave_->SelStart, static_cast<uint32_t>(v));
  });
  // The buttons calculate from Zoom_ and the panel draws with its own copy, so both have to start
  // with the same value.
  Zoom_.SetVert(10);
  Panel_->SetVertZoom(10);
}

TWaveViewPort::~TWaveViewPort() = default;

void TWaveViewPort::SetWave(TWaveFileObject* wave) {
  Observer_.reset();
  Wave_ = wave;
  // The panel gets its own link to the wave, separate from the one made next for the status line
  // and the scroll bars.
  Panel_->SetWave(wave);
  if (Wave_) Observer_ = std::make_unique<TWaveObserverLink>(*Wave_, [this](uint32_t m) { WaveMessage(m); });
  Zoom_.SetFrameCount(Wave_ ? Wave_->FrameCount() : 0);
  RefreshStatus();
  UpdateScrollBars();
}

void TWaveViewPort::SetHorzZoom(double zoom) {
  Zoom_.SetHorz(zoom);
  UpdateScrollBars();
  // The value is read back from Zoom_ instead of passing the argument on, so a limit applied there
  // reaches the panel too.
  Panel_->SetHorzZoom(Zoom_.Horz());
}

void TWaveViewPort::SetVertZoom(double zoom) {
  Zoom_.SetVert(zoom);
  UpdateScrollBars();
  Panel_->SetVertZoom(Zoom_.Vert());
}

void TWaveViewPort::ZoomToFramesPerPixel(uint32_t n) { SetHorzZoom(Panel_->Geometry().ZoomForFramesPerPixel(n)); }

void TWaveViewPort::UpdateScrollBars() {
  if (!Wave_) return;
  const TWaveScrollRange r = WaveScrollRange(Wave_->FrameCount(), Zoom_.Horz(), HBar_->value());
  {
    // Setting range and value one by one would report positions that belong to a half-updated bar.
    // The panel gets the final position once, below.
    const QSignalBlocker block(HBar_);
    HBar_->setRange(0, r.Maximum);
    HBar_->setPageStep(r.LargeChange);
    HBar_->setValue(r.Position);
  }
  Panel_->SetPosition(Zoom_.Horz() > 1 ? static_cast<uint32_t>(r.Position) : 0);
  const QSignalBlocker block(VBar_);
  VBar_->setRange(-4096, 4096);
  VBar_->setValue(0);
}

// The targets are the tags from BuildZoomMenu: -2 selection start, -3 selection end, -4 play
// position. Any other value means frame 0.
void TWaveViewPort::Locate(int target) {
  if (!Wave_) return;
  const double frame = target == -2 ? Wave_->SelStart : target == -3 ? Wave_->SelEnd
                       : target == -4 ? Wave_->PlayPosition : 0.0;
  TWaveScrollRange r;
  r.Minimum = HBar_->minimum();
  r.Maximum = HBar_->maximum();
  const int32_t v = LocateFrame(static_cast<uint32_t>(frame), Wave_->FrameCount(), r);
  const QSignalBlocker block(HBar_);
  HBar_->setValue(v);
  // The blocked bar does not report the new value, so the panel is moved directly.
  Panel_->SetPosition(static_cast<uint32_t>(v));
}

void TWaveViewPort::BuildZoomMenu(QMenu& menu) {
  for (uint32_t n : {1u, 2u, 4u, 8u, 16u, 32u, 64u, 128u, 256u}) {
    QAction* a = menu.addAction(QString("Zoom %1 Sample").arg(n));
    a->setStatusTip("Sets horizontal zoom to preset value");
    // n is copied into the handler, since the loop variable is gone by the time the action fires.
    connect(a, &QAction::triggered, this, [this, n] { ZoomToFramesPerPixel(n); });
  }
  menu.addSeparator();
  QAction* full = menu.addAction("Zoom Out Full");
  full->setStatusTip("Zooms lowest");
  connect(full, &QAction::triggered, this, [this] { SetHorzZoom(1); });
  const std::pair<const char*, int> locate[] = {
      {"Locate Selection Start", -2}, {"Locate Selection End", -3}, {"Locate Play Position", -4}};
  for (const auto& [caption, tag] : locate)
    connect(menu.addAction(caption), &QAction::triggered, this, [this, tag = tag] { Locate(tag); });
}

QString TWaveViewPort::InfoText() const { return Info_->text(); }

void TWaveViewPort::RefreshStatus() {
  if (!Wave_) {
    Info_->setText("Unknown");
    return;
  }
  // Filling the boxes would otherwise run their valueChanged handlers, which write the selection
  // back to the wave, with the range or one end still outdated.
  const QSignalBlocker b1(StartEdit_), b2(EndEdit_);
  // Spin boxes hold an int, so longer waves are capped at INT32_MAX.
  const int frames = static_cast<int>(std::min<uint32_t>(Wave_->FrameCount(), INT32_MAX));
  StartEdit_->setRange(0, frames);
  EndEdit_->setRange(0, frames);
  StartEdit_->setValue(static_cast<int>(Wave_->SelStart));
  EndEdit_->setValue(static_cast<int>(Wave_->SelEnd));
  const TWaveFormatEx& f = Wave_->Info.Format;
  // Multiplied in 64 bits: 1,200,000,000 frames of 4 bytes are 4,800,000,000 bytes, more than 32
  // bits hold.
  const int64_t bytes = static_cast<int64_t>(Wave_->FrameCount()) * f.BlockAlign;
  Info_->setText(QString("%1 bit %2 @ %3 hz : %4 smps per chn : %5 bytes")
                     .arg(f.BitsPerSample)
                     .arg(f.Channels == 1 ? "mono" : "stereo")
                     .arg(f.SamplesPerSec)
                     .arg(Wave_->FrameCount())
                     .arg(QString::fromStdString(IntToGroupedText(bytes))));
}

void TWaveViewPort::WaveMessage(uint32_t message) {
  if (message == WM_WAVE_DATA && Wave_) {
    // New data can change the length, so the zoom model learns it first; panel and bars then take
    // the zoom from the model.
    Zoom_.SetFrameCount(Wave_->FrameCount());
    Panel_->SetHorzZoom(Zoom_.Horz());
    UpdateScrollBars();
  }
  RefreshStatus();
}

// ---- editor view --------------------------------------------------------------------------------

TWaveEditorView::TWaveEditorView(TWaveFileObject& wave, QWidget* parent) : QWidget(parent), Wave_(wave) {
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  Splitter_ = new QSplitter(Qt::Vertical, this);
  Overview_ = new TWaveEditorPanel(Splitter_);
  // Set before SetWave, whose Recalc then leaves no margins for ruler and levels.
  Overview_->ShowPosition = Overview_->ShowLevels = false;
  TWaveRecordingPainter::Of(Overview_)->ShowGraphics = false;
  Overview_->setVisible(false);
  Overview_->SetWave(&wave);
  // Finishing a drag in the overview zooms the lower view to the new selection.
  Overview_->OnSetLoop = [this] { ZoomToSelection(); };
  ViewPort_ = new TWaveViewPort(Splitter_);
  ViewPort_->SetWave(&wave);
  Splitter_->addWidget(Overview_);
  Splitter_->addWidget(ViewPort_);
  Splitter_->setHandleWidth(4);
  Splitter_->setStretchFactor(1, 1);
  l->addWidget(Splitter_);
  FullView_ = ReadGlobalBool("WAVEWND", "FULLVIEWVISIBLE", false);
  // A stored height below 4 pixels is raised, so the overview cannot come back as an invisible
  // strip.
  const int page = std::max(4, ReadGlobalInt("WAVEWND", "PAGEHEIGHT", 40));
  Overview_->resize(Overview_->width(), page);
  Splitter_->setSizes({page, std::max(1, height() - page)});
  ArrangeFullView();
}

void TWaveEditorView::SetFullView(bool on) {
  if (on == FullView_) return;
  FullView_ = on;
  ArrangeFullView();
}

void TWaveEditorView::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  ArrangeFullView();
}

void TWaveEditorView::ArrangeFullView() {
  Overview_->setVisible(FullView_);
  if (FullView_) {
    Overview_->SetHorzZoom(1);
    // The zoom follows the height of the whole view: 400 pixels give 4. Below 100 pixels
    // SetVertZoom holds it at 1.
    Overview_->SetVertZoom(static_cast<float>(height()) / 100.0f);
  }
  // Stored only while the overview is shown, so hiding it keeps the last height for the next time.
  if (FullView_ && Overview_->height() > 0) WriteGlobalInt("WAVEWND", "PAGEHEIGHT", Overview_->height());
  WriteGlobalBool("WAVEWND", "FULLVIEWVISIBLE", FullView_);
}

void TWaveEditorView::ZoomToSelection() {
  // The leading :: selects the free function that does the arithmetic; without it the name would
  // find this method.
  const TWaveZoomToSelection z = ::ZoomToSelection(Wave_.FrameCount(), Wave_.SelStart, Wave_.SelEnd);
  // The zoom comes first because it sets the range of the bar, which the position below has to fit
  // into.
  ViewPort_->SetHorzZoom(z.Zoom);
  const QSignalBlocker block(ViewPort_->HorzBar());
  ViewPort_->HorzBar()->setValue(static_cast<int>(std::min<uint32_t>(z.Position, INT32_MAX)));
  ViewPort_->Panel()->SetPosition(z.Position);
}

// ---- window -------------------------------------------------------------------------------------

bool TWaveEditorWindow::DragSelection() {
  const TWaveEditorOptions* o = WaveEditorOptions();
  return o && o->Values().DragSelection;
}

void TWaveEditorWindow::SetDragSelection(bool on) {
  TWaveEditorOptions* o = WaveEditorOptions();
  if (!o) return;
  // The full set is copied, changed in one field and handed back, so the other options keep their
  // values.
  TWaveEditorValues v = o->Values();
  v.DragSelection = on;
  o->SetValues(v);
}

TWaveEditorWindow::TWaveEditorWindow(TWaveFileObject& wave, TWaveEditMode mode, QWidget* owner)
    : QWidget(owner, Qt::Window), Wave_(wave), Mode_(mode) {
  // ShowWaveEditor builds the window on the stack, so Qt must not delete it on closing.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setWindowTitle("Wave Editor");
  setMinimumSize(616, 124);
  resize(616, 320);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  MenuBar_ = new QMenuBar(this);
  l->setMenuBar(MenuBar_);
  auto* bar = new QWidget(this);
  bar->setFixedHeight(26);
  l->addWidget(bar);
  BuildToolBar(bar);
  Strip_ = new QWidget(this);
  auto* sl = new QHBoxLayout(Strip_);
  sl->setContentsMargins(4, 0, 4, 0);
  sl->addWidget(new QLabel("Volume", Strip_));
  Volume_ = new QSlider(Qt::Horizontal, Strip_);
  Volume_->setRange(0, 100);
  Volume_->setToolTip("Master wave output volume");
  sl->addWidget(Volume_);
  sl->addWidget(new QLabel("Speed", Strip_));
  Speed_ = new QSlider(Qt::Horizontal, Strip_);
  Speed_->setRange(0, 400);
  Speed_->setValue(kWaveSpeedNormal);
  Speed_->setToolTip("Master speed. Use to adjust speed of playback.");
  sl->addWidget(Speed_);
  Hold_ = new QCheckBox("Hold Speed", Strip_);
  Hold_->setVisible(false);
  sl->addWidget(Hold_);
  Strip_->setFixedHeight(24);
  Strip_->setVisible(false);
  l->addWidget(Strip_);
  View_ = new TWaveEditorView(wave, this);
  l->addWidget(View_, 1);
  Status_ = new QLabel(this);
  Status_->setFixedHeight(17);
  l->addWidget(Status_);
  PosTimer_ = new QTimer(this);
  // Only the interval is set here; the constructor does not start the timer.
  PosTimer_->setInterval(100);
  connect(PosTimer_, &QTimer::timeout, this, &TWaveEditorWindow::WindTick);
  connect(Volume_, &QSlider::valueChanged, this, [this] { ApplyVolume(); });
  connect(Speed_, &QSlider::valueChanged, this, [this] { ApplySpeed(); });
  connect(Speed_, &QSlider::sliderReleased, this, &TWaveEditorWindow::SpeedReleased);
  connect(Hold_, &QCheckBox::toggled, this, [this](bool on) {
    // Releasing the hold returns the slider to normal, and its valueChanged then applies the
    // speed.
    if (!on) Speed_->setValue(kWaveSpeedNormal);
  });
  BuildMenus();
  Observer_ = std::make_unique<TWaveObserverLink>(wave, [this](uint32_t m) {
    if (m == WM_WAVE_DATA || m == WM_WAVE_SELECTION || m == WM_WAVE_EDITOR_REFRESH) ScheduleMenus();
  });
  // The editor opens.
  const bool sampler = Mode_ == TWaveEditMode::SamplerSample;
  Hold_->setVisible(sampler);
  if (sampler) {
    Speed_->setValue(kWaveSpeedNormal);
    // The slider already stands at normal, so setValue sends no signal; the explicit call makes
    // sure the shared master speed is set.
    ApplySpeed();
  }
  Strip_->setVisible(ReadGlobalBool("Ondrix", "XMASTERTOOLBAR", false));
  // Holds back the call that valueChanged would make, so the volume is applied once, by the call
  // below, also when the stored value equals the slider's and no signal comes.
  VolumeReady_ = false;
  Volume_->setValue(ReadGlobalInt("Ondrix", sampler ? "SAMPLEREDIT_AMP" : "CLIPEDIT_AMP", 50));
  VolumeReady_ = true;
  ApplyVolume();
  UpdateControls();
  // Centred on the owner's screen, else on the primary one; without any screen the window stays
  // where it is.
  if (QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

TWaveEditorWindow::~TWaveEditorWindow() {
  PosTimer_->stop();
  // The master speed is shared beyond this window, so the sampler mode puts it back to 1.0 here as
  // well, for a window destroyed without closeEvent.
  if (Mode_ == TWaveEditMode::SamplerSample) WaveMasterSpeed().store(1.0);
}

void TWaveEditorWindow::UpdateControls() {
  // The file and how it is edited (in place, or a 16- or 32-bit work copy).
  const QString caption =
      Wave_.Filename.empty() ? QString("Untitled") : QString::fromStdString(WaveEditModeCaption(Wave_));
  if (windowTitle() != caption) setWindowTitle(caption);
  // Play shows as pressed during recording too. Button may find nothing, so each result is tested.
  if (TSpeedButtonX* b = Button("Play")) b->SetButtonOn(Wave_.Playing() || Wave_.Recording());
  if (TSpeedButtonX* b = Button("Record")) b->SetButtonOn(Wave_.Recording());
  if (TSpeedButtonX* b = Button("Pause")) b->SetButtonOn(Wave_.Paused);
  UpdateMenus();
}

void TWaveEditorWindow::ApplyVolume() {
  if (!VolumeReady_) return;
  // The slider runs from 0 to 100, so 50 gives a volume of 0.5.
  Wave_.Volume = Volume_->value() * 0.01;
  // Behind: a drag of the slider does not wait for the disk at each step.
  WriteGlobalIntBehind("Ondrix", Mode_ == TWaveEditMode::SamplerSample ? "SAMPLEREDIT_AMP" : "CLIPEDIT_AMP",
                       Volume_->value());
}

void TWaveEditorWindow::ApplySpeed() { WaveMasterSpeed().store(WaveSpeedFactor(Speed_->value())); }

void TWaveEditorWindow::SpeedReleased() {
  Speed_->setValue(WaveSpeedAfterRelease(Speed_->value(), Hold_->isChecked()));
  // Needed when the slider's value did not change, as setValue then sends no signal.
  ApplySpeed();
}

void TWaveEditorWindow::WindTick() {
  // During playback the wave moves its own position, so winding leaves it alone.
  if (Wave_.Playing()) return;
  Wave_.SetPlayPosition(WindPosition(Wave_.PlayPosition, Wave_.Info.Format.SamplesPerSec, Wave_.FrameCount(),
                                     Wave_.FastForward, Wave_.Rewind));
}

// Decides whether the window may close and, for a sampler sample, sets the result of ShowModal. A
// clip only has to be stopped.
bool TWaveEditorWindow::CanClose() {
  const bool busy = Wave_.Playing() || Wave_.Recording();
  if (Mode_ == TWaveEditMode::AudioClip) {
    if (busy) ShowInfoMessage("Stop playback first.");
    return !busy;
  }
  if (busy) {
    ShowInfoMessage("Stop playback first");
    return false;
  }
  // Cleared before the question, so closing an unmodified sample or answering No lets the window
  // go with a result of false.
  Accepted_ = false;
  if (!Wave_.EverModified) return true;
  switch (Ui().AskYesNoCancel("Save the changes back to the sampler sample?")) {
    case TUiAnswer::Cancel:
      return false;
    case TUiAnswer::No:
      return true;
    case TUiAnswer::Yes:
      break;
  }
  // Switched off just for this Save. The catch swallows an exception, so the flag is restored on
  // either path and the exception counts as a failed save.
  Wave_.AskOpenSaved = false;
  bool saved = false;
  try {
    saved = Wave_.Save();
  } catch (...) {
    saved = false;
  }
  Wave_.AskOpenSaved = true;
  // Set whatever Save did to it, so if the window stays open the next attempt to close asks again.
  Wave_.EverModified = true;
  // A failed save keeps the window and the edits.
  Accepted_ = saved;
  return saved;
}

void TWaveEditorWindow::closeEvent(QCloseEvent* e) {
  if (!CanClose()) {
    e->ignore();
    return;
  }
  PosTimer_->stop();
  if (Mode_ == TWaveEditMode::SamplerSample) WaveMasterSpeed().store(1.0);
  Closed_ = true;
  e->accept();
  // Ends the loop in ShowModal. Loop_ is null when the window was not opened that way.
  if (Loop_) Loop_->quit();
}

bool TWaveEditorWindow::ShowModal() {
  Closed_ = false;
  setWindowModality(Qt::ApplicationModal);
  show();
  raise();
  activateWindow();
  QEventLoop loop;
  Loop_ = &loop;
  // A close that arrives during show, before the loop exists, has no loop to quit; entering exec
  // after it would wait without end.
  if (!Closed_) loop.exec();
  // The loop is a local object, so closeEvent must not find the pointer after this call.
  Loop_ = nullptr;
  return Accepted_;
}

// Blocks until the editor closes. The wave must live at least that long, since the window and its
// views hold references to it and unregister when the window is destroyed on return. A null owner
// is replaced by the active window, which may be null as well.
bool ShowWaveEditor(TWaveFileObject& wave, TWaveEditMode mode, QWidget* owner) {
  if (!owner) owner = QApplication::activeWindow();
  TWaveEditorWindow window(wave, mode, owner);
  return window.ShowModal();
}
