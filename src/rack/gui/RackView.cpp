/*
 * Draws the rack as a plane of card panels joined by wires, and turns mouse actions on it into
 * changes to the synth. A refresh copies cards, ports and wires into a snapshot, lays out the
 * panels that changed and then routes the wires; painting and hit tests work from that snapshot
 * alone. Mouse presses choose between moving a panel, dragging its volume or pan bar, pulling a
 * new wire from an output, and opening the gain slider of a wire. Small edits such as a move or a
 * gain change are written to both the synth and the snapshot, while connecting and disconnecting
 * take a new snapshot.
 */
#include "rack/gui/RackView.h"

#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QSlider>
#include <QToolTip>
#include <algorithm>
#include <atomic>
#include <ctime>
#include <cmath>

#include "cards/hosts/VstHostCard.h"
#include "cards/registry/CardRegistry.h"
#include "engine/AudioLock.h"
#include "plugin/DSPPluginX.h"
#include "rack/MasterCard.h"
#include "sequencer/Sequencer.h"
#include "ui/CardColors.h"
#include "ui/ColorMath.h"
#include "ui/gui/GraphicsX.h"

namespace {

constexpr int kGainBarHeight = 175;

// Rounds up to a multiple of 4, so 45 gives 48 and 48 stays 48. It suits sizes, which are not
// negative: integer division truncates towards zero, so values below zero would not follow the
// same steps.
int UpTo4(int v) { return (v + 3) / 4 * 4; }
// Goes through floor so that negative positions also round down: -1 gives -4, where plain integer
// division would give 0.
int DownTo4(int v) { return static_cast<int>(std::floor(v / 4.0)) * 4; }

struct TPanelColours {
  TColor Back = 0xD2D2D2, Text = 0, Light = 0x828282, Dark = 0x828282;
  // A Shade of 0 means a flat fill; otherwise its sign picks the direction of the gradient and its
  // size is a percentage. A BorderWidth of 0 or less draws no bevel.
  int BorderWidth = 1, Shade = 0;
  TColor BarBack = 0xDCDCDC, BarKnob = 0x282828, BarBorder = 0;
};

// The order of the tests decides: category 0 wins over the MIDI flag, and the MIDI flag wins over
// the instrument category.
TPanelColours ColoursOf(int32_t category, bool midi) {
  TPanelColours c;
  auto take = [&c](TColor bk, TColor fg, TColor tl, TColor br, int opt, int width, int grad, TColor fbk, TColor ffg,
                   TColor pen) {
    c.Back = bk;
    c.Text = fg;
    // With a border option of 0 the two edge colours are used as given. Otherwise they come from
    // the background: 30 scales it by 1.3 for the light edge and 0.7 for the dark one, and a
    // negative option swaps the effect.
    c.Light = opt == 0 ? tl : ScaleColor(bk, 1.0f + opt / 100.0f);
    c.Dark = opt == 0 ? br : ScaleColor(bk, 1.0f - opt / 100.0f);
    c.BorderWidth = width;
    c.Shade = grad;
    c.BarBack = fbk;
    c.BarKnob = ffg;
    c.BarBorder = pen;
  };
  if (category == 0)
    take(QCMasterBK, QCMasterFG, QCMasterTopLeft, QCMasterBottomRight, QCMasterBorderOpt, QCMasterBorderWidth,
         QCMasterGrad, QCMasterFaderBK, QCMasterFaderFG, QCMasterFaderPen);
  else if (midi)
    take(QCMIDIBK, QCMIDIFG, QCMIDITopLeft, QCMIDIBottomRight, QCMIDIBorderOpt, QCMIDIBorderWidth, QCMIDIGrad,
         QCMIDIFaderBK, QCMIDIFaderFG, QCMIDIFaderPen);
  else if (category == kCategoryInstrument)
    take(QCSynthBK, QCSynthFG, QCSynthTopLeft, QCSynthBottomRight, QCSynthBorderOpt, QCSynthBorderWidth, QCSynthGrad,
         QCSynthFaderBK, QCSynthFaderFG, QCSynthFaderPen);
  else  // effects, and other cards that are not MIDI cards
    take(QCEffectBK, QCEffectFG, QCEffectTopLeft, QCEffectBottomRight, QCEffectBorderOpt, QCEffectBorderWidth,
         QCEffectGrad, QCEffectFaderBK, QCEffectFaderFG, QCEffectFaderPen);
  return c;
}

// A module that is not registered, or is registered without an identity, counts as not MIDI.
bool IsMidiCardModule(const std::string& module) {
  const TCardEntry* e = FindRegisteredCard(module);
  return e && e->Identity && e->Identity->Kind == TCardKind::Midi;
}

// Squared distance from p to the segment a-b.
double SegmentDistance2(QPointF p, QPointF a, QPointF b) {
  const QPointF d = b - a;
  const double len2 = d.x() * d.x() + d.y() * d.y();
  // t is the place of the nearest point along a-b, 0 at a and 1 at b; a segment of no length uses
  // a. For a (0,0), b (10,0) and p (14,3), t is 1.4, clamped to 1, and the result is 16 + 9 = 25.
  // Without the clamp the line would be found beyond its ends.
  double t = len2 > 0 ? ((p.x() - a.x()) * d.x() + (p.y() - a.y()) * d.y()) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  const QPointF q = a + t * d - p;
  return q.x() * q.x() + q.y() * q.y();
}

// The point is inside when it does not lie on different sides of two edges. This works for either
// winding of the corners, and a point on an edge counts as inside. The products are taken in 64
// bits so that large coordinates cannot overflow.
bool InTriangle(QPoint p, const QPoint* t) {
  auto cross = [](QPoint o, QPoint a, QPoint b) {
    return static_cast<int64_t>(a.x() - o.x()) * (b.y() - o.y()) - static_cast<int64_t>(a.y() - o.y()) * (b.x() - o.x());
  };
  const int64_t d1 = cross(t[0], t[1], p), d2 = cross(t[1], t[2], p), d3 = cross(t[2], t[0], p);
  const bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
  return !(neg && pos);
}

// Half the width of the band around a wire that a click finds.
constexpr double kWireReach = 3.0;
// How far a wire runs level out of its output port and into its input port: a
// straight line between them would slip under a panel in its way and seem to
// start or end at that panel's edge.
constexpr int kWireStub = 10;

}  // namespace

// ---- panel layout -------------------------------------------------------------

TPanelFonts::TPanelFonts() : Title("Arial"), Ports("Small Fonts") {
  Title.setPointSize(8);
  Ports.setPointSize(7);
  // The height is measured on letters with high and low strokes, so it covers tall capitals and
  // descenders alike. The metrics are taken once here, and painting places its text from them.
  LineHeight = QFontMetrics(Title).boundingRect(QStringLiteral("jklqQWMNIixy")).height();
  TitleAscent = QFontMetrics(Title).ascent();
  PortsAscent = QFontMetrics(Ports).ascent();
  PortsHeight = QFontMetrics(Ports).height();
}

// Takes coordinates relative to the panel. All four comparisons are strict, so a port at 0 with
// width 7 is hit from 1 to 6. The pointer leads into Ports and must not be kept across a new
// snapshot; a drag copies the port for that reason.
const TPanelPort* TSynthCardPanel::HitPort(int x, int y) const {
  for (const TPanelPort& p : Ports)
    if (p.Rect.left() < x && x < p.Rect.left() + p.Rect.width() && p.Rect.top() < y && y < p.Rect.top() + p.Rect.height())
      return &p;
  return nullptr;
}

// Gives the place where a wire meets the port, in view coordinates: the left edge for an input,
// the right edge for an output, and the middle row of the 7 pixel square. On failure the point
// becomes (0,0) if the panel has a port on the opposite side, and is otherwise left as it was, so
// callers set it beforehand.
bool TSynthCardPanel::PortAnchor(int32_t index, bool isInput, uint8_t family, QPoint& point) const {
  bool other = false;
  for (const TPanelPort& p : Ports) {
    if (p.IsInput == isInput && p.Index == index && p.Family == family) {
      point = isInput ? QPoint(Left + p.Rect.left(), Top + p.Rect.top() + 3)
                      : QPoint(Left + p.Rect.left() + 7, Top + p.Rect.top() + 3);
      return true;
    }
    other = other || p.IsInput != isInput;
  }
  if (other) point = QPoint(0, 0);
  return false;
}

// Sets the size from the texts and port counts, then places the ports relative to the panel. With
// a line height of 14, two inputs and one output, the height is 14 + 17 + 29 = 60 and the inputs
// sit at 21 and 33. With a title 60 wide and port names of 30 and 25, the width is 39 + 30 + 38 =
// 107, rounded up to 108.
void LayoutPanel(TSynthCardPanel& panel, const TPanelFonts& fonts) {
  const QFontMetrics title(fonts.Title), ports(fonts.Ports);
  panel.LineHeight = fonts.LineHeight;
  int inputs = 0, outputs = 0, inWidth = 0, outWidth = 0;
  for (const TPanelPort& p : panel.Ports) {
    const int w = ports.horizontalAdvance(QString::fromStdString(p.Name));
    if (p.IsInput) {
      ++inputs;
      inWidth = std::max(inWidth, std::max(w + 9, 14));
    } else {
      ++outputs;
      outWidth = std::max(outWidth, std::max(w + 5, 14));
    }
  }
  const int titleWidth = title.horizontalAdvance(QString::fromStdString(panel.Caption));
  panel.Width = UpTo4(std::max({titleWidth + 16, inWidth + outWidth + 38, 45}));
  const int lh = panel.LineHeight;
  panel.Height = UpTo4(std::max(lh + 17 + std::max(5 + 12 * inputs, 5 + 12 * outputs), lh + 25));
  int in = 0, out = 0;
  // This second pass has to follow the width, because output ports are placed against the right
  // edge.
  for (TPanelPort& p : panel.Ports) {
    if (p.IsInput)
      p.Rect = QRect(0, lh + 7 + 12 * in++, 7, 7);
    else
      p.Rect = QRect(panel.Width - 7, lh + 7 + 12 * out++, 7, 7);
  }
}

// ---- snapshot -----------------------------------------------------------------

namespace {

// The calling thread's processor time: the work done under the lock, without
// the time the system gave other threads meanwhile.
int64_t ThreadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Copies the visible ports into place; changed is set when anything that
// the layout depends on differs from what was there.
void CopyPorts(const TInputOutPutArray& ports, bool isInput, uint8_t family, std::vector<TPanelPort>& into,
               size_t& used, bool& changed) {
  // The records are overwritten in place, so an unchanged rack needs no new strings or layout. The
  // count in used runs on through the four calls for one card, which puts inputs before outputs
  // and audio before MIDI within each.
  for (size_t i = 0; i < ports.size(); ++i) {
    const TInputOutputs* p = ports[i].get();
    // A skipped port leaves a gap in the indices: if port 1 is not valid, the others stay 0 and 2.
    // Wires refer to ports by these indices, so they must not be renumbered.
    if (!p || !p->Valid) continue;
    if (used == into.size()) {
      into.emplace_back();
      changed = true;
    }
    TPanelPort& r = into[used++];
    if (r.IsInput != isInput || r.Index != static_cast<int32_t>(i) || r.Family != family || r.Name != p->Name) {
      r.IsInput = isInput;
      r.Index = static_cast<int32_t>(i);
      r.Family = family;
      r.Name.assign(p->Name);
      changed = true;
    }
  }
}

}  // namespace

// Panels are matched to slots by position, not by id. When a removed card shifts the others, the
// ids differ and those panels are laid out again.
void TakeRackSnapshot(TSynth& synth, const TPanelFonts& fonts, TRackSnapshot& shot) {
  const int n = synth.CardCount();
  shot.Panels.resize(static_cast<size_t>(n));
  shot.LongestHoldNs = 0;
  shot.ActiveId = synth.ActiveCardId;
  // Wires as read: the remote card is resolved to its id outside the lock.
  static thread_local std::vector<std::pair<TRackWire, TDSPPLuginX*>> wires;
  // The list is static, so clearing it keeps its memory for the next snapshot.
  wires.clear();
  for (int i = 0; i < n; ++i) {
    TSynthCardSlot& slot = synth.SlotAt(i);
    TSynthCardPanel& panel = shot.Panels[static_cast<size_t>(i)];
    panel.Left = slot.PanelLeft;
    panel.Top = slot.PanelTop;
    // The layout is made again only when the caption or the ports changed.
    bool changed = panel.Id != slot.Id || panel.Caption != slot.Caption || panel.LineHeight != fonts.LineHeight;
    // The id and caption are stored only after the comparison above, which needs the previous
    // values.
    panel.Id = slot.Id;
    if (changed) panel.Caption.assign(slot.Caption);
    TDSPPLuginX* card = slot.Card();
    // For a slot without a card this stays 0, and the ports left from an earlier snapshot are
    // dropped below.
    size_t used = 0;
    if (card) {
      // Ports, their names and the wire lists change on this thread only: they
      // are read before the lock, and room for the wires is made here too.
      CopyPorts(card->AudioInputs, true, 0, panel.Ports, used, changed);
      CopyPorts(card->MidiInputs, true, 1, panel.Ports, used, changed);
      CopyPorts(card->AudioOutputs, false, 0, panel.Ports, used, changed);
      CopyPorts(card->MidiOutputs, false, 1, panel.Ports, used, changed);
      size_t count = 0;
      for (const TInputOutPutArray* outs : {&card->AudioOutputs, &card->MidiOutputs})
        for (const auto& port : *outs)
          if (port) count += port->Wires.size();
      wires.reserve(wires.size() + count);
      int64_t start = 0, end = 0;
      {
        // What the audio thread changes (flags, volume, pan, wire gains) is
        // read as it stands, each value whole, without the audio lock: the
        // panel shows the last block's state, and a block never finds the
        // lock taken for a repaint.
        start = ThreadCpuNs();
        // Relaxed reads give no order between fields, so Active and Sounding may belong to
        // different moments; nothing here relies on them matching.
        auto now = [](auto& field) { return std::atomic_ref(field).load(std::memory_order_relaxed); };
        panel.Category = card->GetCategory();
        panel.Active = now(card->Active);
        panel.Sounding = now(card->Sounding);
        // Parameters 0 and 1 are taken as volume and pan. A card without them shows an empty
        // volume and a centred pan.
        panel.Volume = card->IsParamIndex(0) ? card->GetParamNormalized(0) : 0.0;
        panel.Pan = card->IsParamIndex(1) ? card->GetParamNormalized(1) : 0.5;
        // The kind, 0 for audio and 1 for MIDI, uses the same numbers as the port family.
        // PortAnchor compares the two when the wire is placed.
        for (uint8_t kind = 0; kind < 2; ++kind) {
          const TInputOutPutArray& outs = kind == 0 ? card->AudioOutputs : card->MidiOutputs;
          for (size_t port = 0; port < outs.size(); ++port) {
            if (!outs[port]) continue;
            for (const auto& w : outs[port]->Wires) {
              if (!w || !w->Remote()) continue;
              TRackWire r;
              r.FromId = slot.Id;
              r.FromPort = static_cast<int32_t>(port);
              r.ToPort = w->RemotePort;
              r.Kind = kind;
              r.Gain = now(w->Gain);
              wires.emplace_back(r, w->Remote());
            }
          }
        }
        end = ThreadCpuNs();
      }
      shot.LongestHoldNs = std::max(shot.LongestHoldNs, end - start);
      panel.HoldNs = end - start;
      // A card of its own kind is a MIDI card when registered as one or when it has MIDI ports only.
      bool audio = false;
      // Only the first used entries belong to this card; later ones are leftovers until the resize
      // below.
      for (size_t k = 0; k < used; ++k) audio = audio || panel.Ports[k].Family == 0;
      panel.MidiCard = panel.Category != 0 && panel.Category != kCategoryInstrument &&
                       panel.Category != kCategoryEffect &&
                       (IsMidiCardModule(slot.ModuleName) || (!audio && used > 0));
    }
    // CopyPorts notices added and altered ports but not a shorter list, so that case is caught
    // here, before the resize hides it.
    if (used != panel.Ports.size()) changed = true;
    panel.Ports.resize(used);
    if (changed) LayoutPanel(panel, fonts);
  }
  shot.Wires.clear();
  for (auto& [w, remote] : wires) {
    TSynthCardSlot* to = synth.SlotOf(remote);
    // A wire whose remote card has no slot in this synth is left out, as there is no panel to draw
    // it to.
    if (!to) continue;
    w.ToId = to->Id;
    shot.Wires.push_back(w);
  }
  // This comes last because the anchors need the finished layout of both panels.
  PlaceWires(shot);
}

// Works from the snapshot alone, without touching the cards, so a panel being dragged can call it
// at each step.
void PlaceWires(TRackSnapshot& shot) {
  auto panelOf = [&shot](int32_t id) -> const TSynthCardPanel* {
    for (const TSynthCardPanel& p : shot.Panels)
      if (p.Id == id) return &p;
    return nullptr;
  };
  for (TRackWire& w : shot.Wires) {
    const TSynthCardPanel* from = panelOf(w.FromId);
    const TSynthCardPanel* to = panelOf(w.ToId);
    // Both ends start at (0,0) because PortAnchor may leave its point unchanged. Equal ends then
    // mark a wire that is not drawn.
    w.Start = w.End = QPoint(0, 0);
    if (from) from->PortAnchor(w.FromPort, false, w.Kind, w.Start);
    if (to) to->PortAnchor(w.ToPort, true, w.Kind, w.End);
    if (w.Start.x() > 2000 || w.Start.y() > 4000) w.Start = w.End = QPoint(0, 0);
    const bool drawn = w.Start != w.End;
    const QPoint out = w.Start + QPoint(kWireStub, 0), in = w.End - QPoint(kWireStub, 0);
    // The run the arrow sits on, at its middle.
    QPoint runFrom = out, runTo = in;
    // The middle of the whole wire is also the middle of the run between the stubs, since both
    // stubs have the same length.
    double mx = (w.Start.x() + w.End.x()) / 2.0, my = (w.Start.y() + w.End.y()) / 2.0;
    if (!drawn) {
      w.Path[0] = w.Start;
      w.Path[1] = w.End;
      w.PathCount = 2;
    } else if (in.x() >= out.x() || !from || !to) {
      // The wire can go straight across when the input stub starts at or to the right of the end
      // of the output stub: an output at 100 and an input at 200 give a run from 110 to 190. This
      // shape also serves when a panel is missing, as there are no bounds to go round.
      w.Path[0] = w.Start;
      w.Path[1] = out;
      w.Path[2] = in;
      w.Path[3] = w.End;
      w.PathCount = 4;
    } else {
      // The input lies too far left, so the wire turns back along a level run. A gap of more than
      // 2 pixels between the panels takes the run through its middle: a bottom at 159 and a top at
      // 200 give 179. Otherwise it passes 10 pixels below the lower panel: bottoms at 159 and 190
      // give 200.
      const QRect a = from->Bounds(), b = to->Bounds();
      int level;
      if (b.top() - a.bottom() > 2)
        level = (a.bottom() + b.top()) / 2;
      else if (a.top() - b.bottom() > 2)
        level = (b.bottom() + a.top()) / 2;
      else
        level = std::max(a.bottom(), b.bottom()) + kWireStub;
      w.Path[0] = w.Start;
      w.Path[1] = out;
      w.Path[2] = QPoint(out.x(), level);
      w.Path[3] = QPoint(in.x(), level);
      w.Path[4] = in;
      w.Path[5] = w.End;
      w.PathCount = 6;
      // The arrow sits on the level run, which goes from right to left, so it points left here.
      runFrom = w.Path[2];
      runTo = w.Path[3];
      mx = (runFrom.x() + runTo.x()) / 2.0;
      my = level;
    }
    const double dx = runTo.x() - runFrom.x(), dy = runTo.y() - runFrom.y();
    const double len = std::sqrt(dx * dx + dy * dy);
    // (ux, uy) is the direction of the run at length 1, and (nx, ny) is the same turned by a right
    // angle. For a run to the right with its middle at (150,40), the tip is (156,40) and the back
    // corners are (144,46) and (144,34).
    const double ux = len > 0 ? dx / len : 0.0, uy = len > 0 ? dy / len : 0.0;
    const double nx = -uy, ny = ux;
    auto at = [](double x, double y) { return QPoint(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))); };
    w.Arrow[0] = at(mx + 6 * ux, my + 6 * uy);
    w.Arrow[1] = at(mx - 6 * ux + 6 * nx, my - 6 * uy + 6 * ny);
    w.Arrow[2] = at(mx - 6 * ux - 6 * nx, my - 6 * uy - 6 * ny);
  }
}

// ---- the view -----------------------------------------------------------------

TRackView::TRackView(TSynth& synth, QWidget* parent) : QWidget(parent), Synth_(synth) {
  setObjectName("SRAruvu");
  setFixedSize(kScrollRange, kScrollRange);
  // Qt then does not clear the background before painting, so PaintArea has to fill the whole area
  // it is given.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Move events arrive only while a button is held, which is all that dragging needs.
  setMouseTracking(false);
  GainBar_ = new QSlider(Qt::Vertical, this);
  GainBar_->setObjectName("WireGainBar");
  GainBar_->setRange(0, 254);
  GainBar_->setFixedSize(20, kGainBarHeight);
  GainBar_->setTickInterval(12);
  GainBar_->setTickPosition(QSlider::NoTicks);
  GainBar_->setToolTip("Adjust volume of connection wire. From 0 to double.");
  GainBar_->hide();
  // The signal also comes when the program sets the value, not only when the user does;
  // SettingBar_ tells the two apart.
  connect(GainBar_, &QSlider::valueChanged, this, [this](int v) { GainBarMoved(v); });
  SetRackView(Synth_, this);
  Refresh();
}

TRackView::~TRackView() {
  // Another view may have registered for the same synth since, and its entry must stay.
  if (RackViewOf(Synth_) == this) SetRackView(Synth_, nullptr);
}

void TRackView::Refresh() {
  TakeRackSnapshot(Synth_, Fonts_, Shot_);
  update();
}

void TRackView::UpdatePanels() { Refresh(); }

// Gives -1 over empty ground, which the mouse handlers take as no card. Where panels overlap, the
// first in slot order is found.
int32_t TRackView::CardIdAtPoint(int x, int y) const {
  for (const TSynthCardPanel& p : Shot_.Panels)
    if (p.Contains(x, y)) return p.Id;
  return -1;
}

const TSynthCardPanel* TRackView::PanelOfCard(int32_t id) const {
  for (const TSynthCardPanel& p : Shot_.Panels)
    if (p.Id == id) return &p;
  return nullptr;
}

// The pointer leads into the snapshot and may dangle after a Refresh, which can resize the panel
// list.
TSynthCardPanel* TRackView::MutablePanel(int32_t id) { return const_cast<TSynthCardPanel*>(PanelOfCard(id)); }

// Tests the arrow first and then each stretch of the path, comparing squared distances to save the
// root. The wire is returned by value, so it outlives a new snapshot; if none is near, the result
// is not valid.
TRackWire TRackView::WireAt(int x, int y) const {
  const QPoint p(x, y);
  for (const TRackWire& w : Shot_.Wires) {
    bool near = InTriangle(p, w.Arrow);
    for (int i = 0; i + 1 < w.PathCount && !near; ++i)
      near = SegmentDistance2(QPointF(p), QPointF(w.Path[i]), QPointF(w.Path[i + 1])) <= kWireReach * kWireReach;
    if (near) return w;
  }
  return TRackWire{};
}

bool TRackView::DisconnectWireAt(int x, int y) {
  const TRackWire w = WireAt(x, y);
  if (!w.Valid()) return false;
  Synth_.DisconnectCards(w.FromId, w.FromPort, w.ToId, w.ToPort, w.Kind);
  // Only the two cards are compared, so the slider also closes when another wire between the same
  // pair was cut.
  if (Selected_.Valid() && Selected_.FromId == w.FromId && Selected_.ToId == w.ToId) HideWireGain();
  Refresh();
  return true;
}

void TRackView::DrawWires(QPainter& p) const {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  for (const TRackWire& w : Shot_.Wires) {
    const bool midi = w.Kind == 1;
    const QColor line = ToQColor(midi ? QCSynthPanelMIDILine : QCSynthPanelLine);
    const QColor fill = ToQColor(midi ? QCSynthPanelMIDIArrowX : QCSynthPanelArrowX);
    const QColor arrow = ToQColor(midi ? QCSynthPanelMIDIArrow : QCSynthPanelArrow);
    // The wide line goes down first and the thin one over it, which leaves a rim of the fill
    // colour on both sides.
    p.setPen(QPen(fill, 3));
    p.drawPolyline(w.Path, w.PathCount);
    p.setPen(QPen(line, 1));
    p.drawPolyline(w.Path, w.PathCount);
    p.setBrush(arrow);
    p.drawPolygon(w.Arrow, 3);
  }
  p.restore();
}

// The order of the steps matters: the inversion for the active card affects only what is already
// drawn, so the bars and the lamp come after it and keep their own colours.
void TRackView::PaintPanel(QPainter& p, const TSynthCardPanel& panel) const {
  const TPanelColours c = ColoursOf(panel.Category, panel.MidiCard);
  const int W = panel.Width, H = panel.Height;
  p.save();
  p.translate(panel.Left, panel.Top);
  const QRect client(0, 0, W, H);
  if (c.Shade == 0)
    p.fillRect(client, ToQColor(c.Back));
  else
    DrawVerticalShade(p, client, c.Back, c.Shade < 0 ? 1 : 0, std::abs(c.Shade) / 100.0);
  if (c.BorderWidth > 0) DrawBevelDC(p, client, c.Light, c.BorderWidth, c.Dark);
  const QColor text = ToQColor(c.Text), back = ToQColor(c.Back);
  // Texts go to their baselines: the plain drawText is much cheaper than a laid-out one.
  p.setFont(Fonts_.Title);
  p.setPen(text);
  p.drawText(2, 1 + Fonts_.TitleAscent, QString::fromStdString(panel.Caption));
  p.setFont(Fonts_.Ports);
  const QFontMetrics fm(Fonts_.Ports);
  // Centres the text on the 7 pixel port and turns that into a baseline. With a font height of 11
  // and an ascent of 9, the offset is -2 + 9 = 7 below the top of the port.
  const int textTop = static_cast<int>(std::lround((7 - Fonts_.PortsHeight) / 2.0)) + Fonts_.PortsAscent;
  for (const TPanelPort& port : panel.Ports) {
    const int y = port.Rect.top();
    p.fillRect(port.Rect, text);
    p.setPen(back);
    if (port.IsInput)
      p.drawLine(7, y + 3, 0, y + 3);
    else
      p.drawLine(W, y + 3, W - 7, y + 3);
    if (port.Name.empty()) continue;
    const QString name = QString::fromStdString(port.Name);
    p.setPen(text);
    if (port.IsInput)
      p.drawText(8, y + textTop, name);
    else
      p.drawText(W - 10 - fm.horizontalAdvance(name), y + textTop, name);
  }
  if (!panel.Active) {
    p.setPen(QPen(Qt::red, 2));
    for (const TPanelPort& port : panel.Ports) {
      const int y = port.Rect.top();
      if (port.IsInput) {
        p.drawLine(0, y - 1, 9, y + 8);
        p.drawLine(9, y - 1, 0, y + 8);
      } else {
        p.drawLine(W - 9, y - 1, W, y + 8);
        p.drawLine(W, y - 1, W - 9, y + 8);
      }
    }
  }
  if (panel.Id == Shot_.ActiveId) {
    // The active card's panel is shown inverted.
    p.save();
    // The difference from white is the inverse of each colour channel.
    p.setCompositionMode(QPainter::CompositionMode_Difference);
    p.fillRect(client, Qt::white);
    p.restore();
  }
  for (int bar = 0; bar < 2; ++bar) {
    const int top = bar == 0 ? H - 17 : H - 9;
    const QRect strip(1, top, W - 3, 8);
    p.fillRect(strip, ToQColor(c.BarBack));
    p.setPen(ToQColor(c.BarBorder));
    p.drawLine(strip.left(), strip.top(), strip.right(), strip.top());
    p.drawLine(strip.left(), strip.top(), strip.left(), strip.bottom());
    const double v = bar == 0 ? panel.Volume : panel.Pan;
    // The 4 pixel knob stays within the strip: at width 108 it starts at 1 for a value of 0 and at
    // 102 for 1, where the strip ends at 105.
    const int knob = 1 + static_cast<int>(std::lround((W - 7) * v));
    p.fillRect(QRect(knob, top + 2, 4, 4), ToQColor(c.BarKnob));
  }
  const QRect lamp(W - 11, 3, 8, 8);
  // Red for an inactive card takes precedence over the sounding state.
  p.fillRect(lamp, !panel.Active ? QColor(Qt::red) : panel.Sounding ? QColor(Qt::green) : QColor(Qt::black));
  p.setPen(Qt::black);
  p.setBrush(Qt::NoBrush);
  p.drawRect(lamp.adjusted(0, 0, -1, -1));
  p.restore();
}

void TRackView::PaintArea(QPainter& p, const QRect& area) {
  if (QCSynthPanelGrad == 0) {
    p.fillRect(area, ToQColor(QCSynthPanelBK));
  } else {
    p.save();
    p.setClipRect(area);
    // The gradient spans the whole plane and is only clipped to the area. Shading just the area
    // would start the gradient anew in each partial repaint and leave visible seams.
    DrawVerticalShade(p, QRect(0, 0, kScrollRange, kScrollRange), QCSynthPanelBK, QCSynthPanelGrad < 0 ? 1 : 0,
                      std::abs(QCSynthPanelGrad) / 100.0);
    p.restore();
  }
  // Wires go under the panels, so a panel hides any wire that crosses it.
  DrawWires(p);
  for (const TSynthCardPanel& panel : Shot_.Panels)
    if (panel.Bounds().intersects(area)) PaintPanel(p, panel);
  if (Dragging_) {
    // The wire being dragged, drawn over everything.
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(RubberFrom_, RubberTo_);
  }
}

void TRackView::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  PaintArea(p, event->rect());
}

void TRackView::MarkModified() {
  if (Modified) Modified();
  else if (Synth_.Sequencer) Synth_.Sequencer->SetModified();
}

// The bar number doubles as the parameter index, 0 for volume and 1 for pan. x is relative to the
// panel and clamped, so dragging past an edge holds the end value; at width 108, an x of 27 gives
// 0.25.
void TRackView::SetBarFrom(TSynthCardPanel& panel, int bar, int x) {
  TDSPPLuginX* card = Synth_.CardObject(panel.Id);
  if (!card || !card->IsParamIndex(bar)) return;
  const double v = std::clamp(static_cast<double>(x) / panel.Width, 0.0, 1.0);
  // The stored value shows the drag at once; the card's block takes it up.
  card->SetParamFromWindow(bar, v);
  // The value is read back from the card, so the hint and the knob show what it holds after the
  // change.
  const int shown = static_cast<int>(card->GetParamValue(bar));
  (bar == 0 ? panel.Volume : panel.Pan) = card->GetParamNormalized(bar);
  LastHint_ = QString(bar == 0 ? "Volume - " : "Pan - ") + QString::number(shown);
  QToolTip::showText(mapToGlobal(QPoint(panel.Left + 2, panel.Top + 2)), LastHint_, this);
  update(panel.Bounds());
  card->HostMessage(2071, nullptr, 0, bar, 0);
}

void TRackView::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // Any press closes the gain slider first; a press on a wire opens it again below.
  HideWireGain();
  MouseIsDown_ = true;
  DownId_ = CardIdAtPoint(at.x(), at.y());
  TSynthCardPanel* panel = MutablePanel(DownId_);
  if (!panel) {
    const TRackWire w = WireAt(at.x(), at.y());
    if (event->button() == Qt::RightButton) {
      // With the flag cleared, later moves drag nothing and the release neither activates a card
      // nor makes a wire.
      MouseIsDown_ = false;
      if (w.Valid()) {
        if (ShowWireMenu) ShowWireMenu(at);
      } else if (ShowViewMenu) {
        ShowViewMenu(at);
      }
    } else if (event->button() == Qt::LeftButton && w.Valid()) {
      ShowWireGain(w, at.x(), at.y());
      update();
      MarkModified();
    }
    return;
  }
  // The offset within the panel is kept so that a move holds the same spot under the pointer.
  DownAt_ = at - QPoint(panel->Left, panel->Top);
  const int y = DownAt_.y(), H = panel->Height;
  if (event->button() == Qt::LeftButton) {
    // The two bars are tested before the ports. At height 60, rows 44 to 51 are volume and 52 to
    // 58 are pan.
    if (y >= H - 16 && y < H - 8) {
      BarDrag_ = 0;
      SetBarFrom(*panel, 0, DownAt_.x());
    } else if (y >= H - 8 && y < H - 1) {
      BarDrag_ = 1;
      SetBarFrom(*panel, 1, DownAt_.x());
    } else if (const TPanelPort* port = panel->HitPort(DownAt_.x(), DownAt_.y()); port && !port->IsInput) {
      // Only an output starts a wire; a press on an input falls through and moves the panel like a
      // press anywhere else on it.
      DragPort_ = *port;
      Dragging_ = true;
      RubberFrom_ = RubberTo_ = at;
    }
  } else if (event->button() == Qt::RightButton) {
    MouseIsDown_ = false;
    if (PrepareCardMenu) PrepareCardMenu(panel->Id);
    if (CardMenu) CardMenu->popup(event->globalPosition().toPoint());
  }
}

void TRackView::mouseMoveEvent(QMouseEvent* event) {
  if (!MouseIsDown_) return;
  const QPoint at = event->position().toPoint();
  TSynthCardPanel* panel = MutablePanel(DownId_);
  if (!panel) return;
  if (Dragging_) {
    // The old and new rubber lines are both repainted, each with 2 pixels to spare for the width
    // of the pen.
    const QRect old = QRect(RubberFrom_, RubberTo_).normalized().adjusted(-2, -2, 2, 2);
    RubberTo_ = at;
    update(old.united(QRect(RubberFrom_, RubberTo_).normalized().adjusted(-2, -2, 2, 2)));
    return;
  }
  if (BarDrag_ >= 0) {
    SetBarFrom(*panel, BarDrag_, at.x() - panel->Left);
    return;
  }
  // Positions move in steps of 4: a pointer at 130 that grabbed the panel at 21 gives 109, which
  // becomes 108. The clamp afterwards keeps the whole panel on the plane.
  int left = DownTo4(at.x() - DownAt_.x()), top = DownTo4(at.y() - DownAt_.y());
  left = std::clamp(left, 0, kScrollRange - panel->Width);
  top = std::clamp(top, 0, kScrollRange - panel->Height);
  // Without a new grid position nothing is repainted and the project is not marked as modified.
  if (left == panel->Left && top == panel->Top) return;
  const QRect old = panel->Bounds();
  panel->Left = left;
  panel->Top = top;
  if (TSynthCardSlot* slot = Synth_.SlotById(panel->Id)) {
    // The slot has to get the position too, or the next snapshot would put the panel back.
    slot->PanelLeft = left;
    slot->PanelTop = top;
  }
  PlaceWires(Shot_);
  MarkModified();
  // With other panels present, wires may have moved far outside this panel, so the whole view is
  // repainted.
  if (Shot_.Panels.size() > 1)
    update();
  else
    update(old.united(panel->Bounds()));
}

void TRackView::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  const bool wasDown = MouseIsDown_;
  // The button and bar states are cleared before the early returns, so no path leaves a drag
  // running.
  MouseIsDown_ = false;
  BarDrag_ = -1;
  const int32_t source = DownId_;
  if (!wasDown || source < 0) {
    Dragging_ = false;
    return;
  }
  if (!Dragging_) {
    // This also runs after a panel was moved or a bar was dragged, so those actions make the card
    // active as well.
    if (event->button() == Qt::LeftButton) {
      Synth_.SetActiveCard(source);
      Shot_.ActiveId = Synth_.ActiveCardId;
      update();
    }
    return;
  }
  Dragging_ = false;
  const int32_t target = CardIdAtPoint(at.x(), at.y());
  // Letting go over empty ground or over the source card itself makes no wire.
  if (target >= 0 && target != source) {
    const TSynthCardPanel* to = PanelOfCard(target);
    if (const TPanelPort* port = to->HitPort(at.x() - to->Left, at.y() - to->Top)) {
      if (!port->IsInput) {
        if (Inform) Inform("Cannot connect an output to an output.");
      } else {
        Synth_.ConnectCards(source, DragPort_.Index, target, port->Index, DragPort_.Family, true);
        MarkModified();
        Refresh();
      }
    }
  }
  // Removes the rubber line from the screen, whether or not a connection was made.
  update();
}

void TRackView::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  const int32_t id = CardIdAtPoint(at.x(), at.y());
  if (id >= 0) {
    if (OpenCardPanel) OpenCardPanel(id);
  } else if (EmptyDoubleClick) {
    EmptyDoubleClick();
  }
}

// ---- wire gain ----------------------------------------------------------------

void TRackView::ShowWireGain(const TRackWire& wire, int x, int y) {
  if (!wire.Valid()) return;
  Selected_ = wire;
  // Puts the slider about a third of its height above the pointer: a click at y 100 places its top
  // at 42, and near the upper edge it stays at 0.
  GainBar_->move(x, std::max(0, y - kGainBarHeight / 3));
  RefreshWireGain();
  GainBar_->show();
  GainBar_->raise();
}

// Reads the gain from the wire itself, on the input side, and not from the snapshot, which may be
// out of date. Gain 0 maps to position 254, gain 1 to 127 and gain 2 to 0.
void TRackView::RefreshWireGain() {
  if (!Selected_.Valid()) return;
  double gain = 0.0;
  bool found = false;
  if (TDSPPLuginX* to = Synth_.CardObject(Selected_.ToId); to && Synth_.CardObject(Selected_.FromId)) {
    TAudioLockGuard lock;
    if (TCardWire* w = to->FindInputWire(Selected_.ToPort, Selected_.FromPort, Selected_.Kind == 1,
                                         Synth_.CardObject(Selected_.FromId)->RackId)) {
      gain = w->Gain;
      found = true;
    }
  }
  // Without this flag, setValue would write the rounded position back to the wire: a gain of 0.7
  // becomes position 165, which reads as about 0.7008.
  SettingBar_ = true;
  GainBar_->setValue(found ? static_cast<int>(std::lround(254 - 127 * gain)) : 0);
  SettingBar_ = false;
}

void TRackView::HideWireGain() {
  GainBar_->hide();
  // Clearing the selection also makes later slider movements do nothing.
  Selected_ = TRackWire{};
}

void TRackView::GainBarMoved(int position) {
  // Showing the bar sets its position from the gain: that must not round the gain.
  if (SettingBar_ || !Selected_.Valid()) return;
  TDSPPLuginX* from = Synth_.CardObject(Selected_.FromId);
  TDSPPLuginX* to = Synth_.CardObject(Selected_.ToId);
  if (!from || !to) return;
  // The inverse of the mapping in RefreshWireGain: positions 0 to 254 give gains from 2 down to 0.
  const double gain = 2.0 - position / 127.0;
  {
    TAudioLockGuard lock;
    const bool midi = Selected_.Kind == 1;
    // The gain is looked up and set on both the output and the input card, within one hold of the
    // lock so that the two change together.
    if (TCardWire* w = from->FindOutputWire(Selected_.FromPort, Selected_.ToPort, midi, to->RackId)) w->Gain = gain;
    if (TCardWire* w = to->FindInputWire(Selected_.ToPort, Selected_.FromPort, midi, from->RackId)) w->Gain = gain;
  }
  // The selection and the snapshot get the new gain directly, which spares a full snapshot for
  // each step of the slider.
  Selected_.Gain = gain;
  for (TRackWire& w : Shot_.Wires)
    if (w.FromId == Selected_.FromId && w.FromPort == Selected_.FromPort && w.ToId == Selected_.ToId &&
        w.ToPort == Selected_.ToPort && w.Kind == Selected_.Kind)
      w.Gain = gain;
  from->Notify(kNotifyWireGain, 0);
}
