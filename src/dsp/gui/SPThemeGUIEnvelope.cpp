/*
 * Draws a multi-point envelope over a time grid and turns mouse gestures and knob moves into
 * changes of it. UpdateLayout sets the rectangles from the control's position and UpdateScale
 * derives the visible span and the units per pixel from the envelope; painting, hit tests and
 * edits read those fields, so the scale has to be current before coordinates are converted. A
 * paint first reduces the curves and points to plain integers and compares them with the last
 * picture to decide whether the kept image can be copied. MouseDown finds what lies under the
 * press, MouseMove drags it, and MouseUp treats a press without movement as a click. Changes run
 * inside Locked and are followed by a redraw and DoChange.
 */
#include "dsp/gui/SPThemeGUIEnvelope.h"

#include <QPen>
#include <QPolygon>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "base/NumberHelpers.h"
#include "ui/gui/KitFonts.h"

namespace {
const QColor kLabelGrey(170, 170, 170);
const QColor kLineLight(136, 136, 136);
const QColor kLineDark(85, 85, 85);
const QColor kShade(68, 68, 85);

// Saturates instead of wrapping: a view start near INT32_MAX plus the visible width gives
// INT32_MAX, not a negative end that would hide every point.
int32_t ClampToInt32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// A private player and settings whose hold is off: the preview never touches
// what the voices read.
struct TPreview {
  TMultiPointEnvSettings Settings;
  TMultiPointEnvTempo Tempo{0.0f};
  TMultiPointEnvPlayer Player;
  // Held by reference, so a preview must not outlive its envelope; ComputePicture keeps one on the
  // stack for a single pass.
  const TMultiPointEnvelopeData& E;
  explicit TPreview(const TMultiPointEnvelopeData& e) : Settings(*e.Settings), E(e) {
    Settings.Advance = 0;
    InitMultiPointEnvPlayer(Player);
    // The player points at this struct's own Tempo, so a copy of a TPreview would still refer to
    // the Tempo of the first one.
    Player.Tempo = &Tempo;
    MultiPointEnvResetPlayer(const_cast<TMultiPointEnvelopeData*>(&e), &Player);
  }
  // Puts the player at time t and evaluates there with the private settings; callers then read
  // Player.EnvValue and Player.LfoValue. The handles are sampled after the columns, at earlier
  // times, so Locate has to cope with steps backwards.
  void At(float t) {
    E.Locate(Player, t);
    E.ValueAtWith(Player, Settings);
  }
};
}  // namespace

// The knobs are created on the editor's parent, not on the editor, so that they can stand beside
// it. Their callbacks may therefore be called when the editor is gone: each one holds a weak
// pointer to Life_ and returns before it touches this once that has expired, leaving the value as
// it was passed in.
TSPThemeGUIEnvelopeEditor::TSPThemeGUIEnvelopeEditor(TSPThemeGUIControl* AParent) : TSPThemeGUIControl(AParent) {
  GridStep = 36;
  Layer = 2;
  std::weak_ptr<int> alive = Life_;
  // Id is the key by which GetKnobValue and SetKnobValue choose the setting, so the numbers passed
  // below and the cases of those two switches have to change together.
  auto setup = [&](TSPThemeGUIFader* k, const char* caption, int16_t id) {
    k->Caption = caption;
    k->IsBar = false;
    k->Step = 0.00025f;
    k->ShowValue = false;
    k->ThemeIndex = 0;
    k->StyleIndex = 0;
    k->ParamIndex = 0;
    k->OnGetValueText = nullptr;
    k->HAlign = 2;
    k->VAlign = 1;
    k->Id = id;
    k->OnGetValue = [this, alive](TSPThemeGUIControl* s, float& v) {
      if (alive.expired()) return;
      GetKnobValue(s, v);
    };
    k->OnSetValue = [this, alive](TSPThemeGUIControl* s, float& v) {
      if (alive.expired()) return;
      SetKnobValue(s, v);
    };
    k->SPUpdate();
    return k;
  };
  TSPThemeGUIControl* parent = AParent;
  ZoomKnob = new TSPThemeGUIEZoom(parent);
  PulseWidthKnob = new TSPThemeGUIFader(parent);
  SpeedKnob = new TSPThemeGUIFader(parent);
  PhaseKnob = new TSPThemeGUIFader(parent);
  SkewKnob = new TSPThemeGUIFader(parent);
  CurveKnob = new TSPThemeGUIFader(parent);
  setup(SpeedKnob, "Spd", 0);
  setup(PhaseKnob, "Phs", 1);
  setup(SkewKnob, "Skew", 2);
  setup(CurveKnob, "Curv", 3);
  setup(PulseWidthKnob, "PW", 4);
  // The zoom knob gets the common callbacks as well as the pair below. Through Id 5 it exchanges a
  // normalised value, while OnGetZoom and OnZoomSelected exchange the resolution itself, in units
  // per grid cell.
  setup(ZoomKnob, "Zoom", 5);
  ZoomKnob->OnGetZoom = [this, alive](TSPThemeGUIControl* s, float& v) {
    if (alive.expired()) return;
    GetZoom(s, v);
  };
  ZoomKnob->OnZoomSelected = [this, alive](TSPThemeGUIControl* s, float& v) {
    if (alive.expired()) return;
    ZoomSelected(s, v);
  };
}

// This is the order from top to bottom on screen, not the order of the Ids. SPUpdate pairs the
// list by index with its array of six offsets, so a seventh knob here needs a seventh offset
// there.
std::vector<TSPThemeGUIControl*> TSPThemeGUIEnvelopeEditor::Knobs() const {
  return {SpeedKnob, PhaseKnob, PulseWidthKnob, CurveKnob, SkewKnob, ZoomKnob};
}

// Pairs BeginEdit with EndEdit on both ways out: when f throws, the edit is closed first and the
// exception then goes on to the caller. Callers keep f down to the change itself and do the redraw
// and DoChange after it returns.
void TSPThemeGUIEnvelopeEditor::Locked(const std::function<void()>& f) {
  BeginEdit();
  try {
    f();
  } catch (...) {
    EndEdit();
    throw;
  }
  EndEdit();
}

// Fetches the envelope again and derives the scale from it. A grid cell is GridStep pixels wide
// and covers ZoomOf units: a step of 36 and a zoom of 120 give 0.3 pixels per unit and 3.33 units
// per pixel, so a graph 576 pixels wide shows 1920 units. Without an envelope the scale fields
// keep their old values, so callers test for null before using them.
void TSPThemeGUIEnvelopeEditor::UpdateScale(bool create) {
  Envelope = GetEnvelope(create);
  if (!Envelope) return;
  const int32_t units = ZoomOf(*Envelope);
  // The step is a divisor below, so it counts as at least one pixel; PaintGrid applies the same
  // limit.
  const int step = std::max<int>(1, GridStep);
  PixelsPerUnit = static_cast<float>(step) / static_cast<float>(units);
  UnitsPerPixel = static_cast<float>(units) / static_cast<float>(step);
  ViewStart = Envelope->ViewLength;
  // The end is exclusive: ComputePicture takes points with X below it. It is summed in floating
  // point and clamped, since a large ViewLength plus the width could leave the int32 range.
  ViewEnd = ClampToInt32(
      static_cast<int64_t>(std::llround(static_cast<double>(GraphRect.Width()) * UnitsPerPixel + ViewStart)));
}

// Cuts 12 pixels off the top for the ruler and 12 off the bottom for the scroll strip. The graph's
// width is 16 grid steps and does not follow Width: a step of 36 gives 576 pixels. A Height of 24
// leaves nothing between the two strips, which is the limit TooSmall tests.
void TSPThemeGUIEnvelopeEditor::UpdateLayout() {
  FrameRect = {Left, Top, Left + Width, Top + Height};
  GraphRect = {Left, Top + 12, Left + 16 * GridStep, Top + Height - 12};
  ScrollRect = {GraphRect.L, GraphRect.B, GraphRect.R, FrameRect.B};
  RulerRect = {FrameRect.L, FrameRect.T, GraphRect.R, GraphRect.T - 1};
}

// Positions outside the graph count as its first or last column, so a drag beyond the edge stays
// within the view. With ViewStart 480 and 3.33 units per pixel, column 36 gives time 600.
float TSPThemeGUIEnvelopeEditor::XToTime(int x) const {
  // The inner max keeps the upper bound from falling below 0 for a graph without width; std::clamp
  // requires ordered bounds.
  const int c = std::clamp(x - GraphRect.L, 0, std::max(0, GraphRect.Width() - 1));
  return static_cast<float>(c) * UnitsPerPixel + static_cast<float>(ViewStart);
}

// Screen y grows downwards, so the level is measured up from the bottom: in a graph from 12 to
// 112, y 37 gives 75 / 100 = 0.75. The result is a fraction from 0 to 1 also for a signed
// envelope; Range and Signed affect only the shade and the labels here.
float TSPThemeGUIEnvelopeEditor::YToLevel(int y) const {
  const int h = GraphRect.Height();
  if (h <= 0) return 0.0f;
  return std::clamp(static_cast<float>(GraphRect.B - y) / static_cast<float>(h), 0.0f, 1.0f);
}

// UpdatePosition has to run before UpdateLayout, which builds the rectangles from Left, Top, Width
// and Height.
void TSPThemeGUIEnvelopeEditor::SPUpdate() {
  TSPThemeGUIControl::SPUpdate();
  UpdatePosition();
  UpdateLayout();
  const int tops[6] = {4, 24, 44, 64, 84, 104};  // Spd, Phs, PW, Curv, Skew, Zoom
  const std::vector<TSPThemeGUIControl*> knobs = Knobs();
  for (size_t i = 0; i < knobs.size(); ++i) {
    // The knobs share the editor's parent, so their offsets start from the editor's own RelLeft
    // and RelTop: a column two pixels to the right of its edge.
    knobs[i]->RelLeft = static_cast<int16_t>(RelLeft + Width + 2);
    knobs[i]->RelTop = static_cast<int16_t>(RelTop + tops[i]);
    knobs[i]->SPUpdate();
  }
}

// Looks with create false, so a refresh makes no envelope. Without one the knobs are not posted
// and only the editor is repainted, which then shows the prompt to assign one.
void TSPThemeGUIEnvelopeEditor::RefreshData() {
  TSPThemeGUIControl::RefreshData();
  if (GetEnvelope(false))
    for (TSPThemeGUIControl* k : Knobs()) k->PostRedraw(false);
  PostRedraw(false);
}

// Draws either into GridImage_ or straight onto the target. Whatever it reads that can change must
// also be a field of TGridKey: a further envelope setting used here without a field there would
// leave an outdated grid on screen.
void TSPThemeGUIEnvelopeEditor::PaintGrid(QPainter& dc, const TMultiPointEnvelopeData& e_) {
  const TMultiPointEnvelopeData* e = &e_;
  dc.fillRect(FrameRect.ToQRect(), QColor(17, 17, 17));
  dc.fillRect(RulerRect.ToQRect(), QColor(34, 34, 34));
  dc.fillRect(ScrollRect.ToQRect(), QColor(170, 170, 170));
  const int w = GraphRect.Width(), h = GraphRect.Height();
  // 4. background and level labels
  dc.setFont(KitSmallFont());
  const int th = TextHeight(dc);
  const std::string range = std::to_string(e->Range);
  // A signed envelope with Range 2 is labelled 2 at the top and -2 at the bottom, so the middle
  // line stands for zero and the shade is split there. An unsigned one runs from 0 up to the
  // range.
  const std::string bottom = e->Signed ? "-" + range : std::string("0");
  if (e->Signed) {
    DrawShade(dc, {GraphRect.L, GraphRect.T, GraphRect.R, GraphRect.T + h / 2}, kShade, 1, 0.75);
    DrawShade(dc, {GraphRect.L, GraphRect.T + h / 2, GraphRect.R, GraphRect.B}, kShade, 0, 0.75);
  } else {
    DrawShade(dc, GraphRect, kShade, 1, 0.75);
  }
  TextAt(dc, GraphRect.L + 2, GraphRect.T + 2, range, kLabelGrey);
  TextAt(dc, GraphRect.R - 4 - TextWidth(dc, range), GraphRect.T + 2, range, kLabelGrey);
  TextAt(dc, GraphRect.L + 2, GraphRect.B - 2 - th, bottom, kLabelGrey);
  TextAt(dc, GraphRect.R - 4 - TextWidth(dc, bottom), GraphRect.B - 2 - th, bottom, kLabelGrey);
  // 5. name
  if (!e->Caption.empty()) {
    const int y = (GraphRect.T + GraphRect.B) / 2 - 2 - th;
    TextAt(dc, GraphRect.L + 2, y, e->Caption, kLabelGrey);
    TextAt(dc, GraphRect.R - 4 - TextWidth(dc, e->Caption), y, e->Caption, kLabelGrey);
  }
  // 6. level lines
  for (int i = 1; i <= 7; ++i) {
    const int y = RoundToInt(GraphRect.T + h * 0.125 * i);
    EditorLine(dc, i == 4 ? kLineLight : kLineDark, GraphRect.L, y, GraphRect.R, y);
  }
  // 7. time grid and its labels
  const int step = std::max<int>(1, GridStep);
  // The grid is fixed to time 0 and the view slides over it: s is the view start in pixels, and
  // its remainder is the part of the first cell cut off at the left. With ViewStart 500, 0.3
  // pixels per unit and a step of 36, s is 150, the first offset is -6 and its number is 4, which
  // stands for time 480 at a zoom of 120.
  const int64_t s = std::llround(static_cast<double>(ViewStart) * PixelsPerUnit);
  int64_t offset = -(s % step);
  int64_t number = s / step;
  for (; offset < w + step; offset += step, ++number) {
    const int x = static_cast<int>(GraphRect.L + offset);
    // The first line can lie left of the graph, like the -6 above, and the loop runs up to one
    // step past the width, so both ends are filtered here.
    if (x < GraphRect.L || x >= GraphRect.R) continue;
    // The numbers count cells from time 0, so the same times stay major while the view scrolls.
    const bool major = number % 4 == 0;
    EditorLine(dc, major ? kLineLight : kLineDark, x, GraphRect.T, x, GraphRect.B);
    if (major) {
      const std::string label = std::to_string(number * ZoomOf(*e));
      int lx = x - TextWidth(dc, label) / 2;
      // A label centred on a line near the left edge would be clipped, so it is pushed inside the
      // ruler.
      if (lx <= RulerRect.L) lx = RulerRect.L + 2;
      TextAt(dc, lx, RulerRect.T + 1, label, QColor(119, 119, 119));
    }
  }
}

namespace {
// Flattens a rectangle into the array form TGridKey stores, which its defaulted comparison
// compares element by element.
void Corners(const TEdgeRect& r, int (&out)[4]) {
  out[0] = r.L;
  out[1] = r.T;
  out[2] = r.R;
  out[3] = r.B;
}

// The picture can be copied in: a plain image at one device pixel per pixel,
// reached through a whole-pixel shift at most.
bool CopiesExactly(QPainter& dc) {
  const QPaintDevice* d = dc.device();
  // Paint casts the device to QImage on the strength of this test. A pixel ratio of 2 would also
  // stretch the kept picture, which holds one device pixel per pixel.
  if (!d || d->devType() != QInternal::Image || d->devicePixelRatio() != 1.0) return false;
  const QTransform t = dc.combinedTransform();
  // A shift by a fraction, such as 0.5, would place the copy between pixels and is refused as
  // well.
  return t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx()) && t.dy() == std::floor(t.dy());
}
}  // namespace

// Fetches the envelope with create false, so painting makes none. Each early way out after save
// has its own restore, and a further one would need it too.
void TSPThemeGUIEnvelopeEditor::Paint(QPainter& dc) {
  if (!IsActive()) return;
  PaintedRect = BoundsRect();
  dc.save();
  dc.setClipRect(FrameRect.ToQRect());
  if (TooSmall()) {
    dc.fillRect(FrameRect.ToQRect(), QColor(17, 17, 17));
    dc.restore();
    return;
  }
  UpdateScale(false);
  const QFont small = KitSmallFont();
  const TMultiPointEnvelopeData* e = Envelope;
  if (!e) {
    dc.fillRect(FrameRect.ToQRect(), QColor(17, 17, 17));
    dc.fillRect(RulerRect.ToQRect(), QColor(34, 34, 34));
    dc.fillRect(ScrollRect.ToQRect(), QColor(170, 170, 170));
    DrawShade(dc, GraphRect, kShade, 1, 0.75);
    dc.setFont(EditorFont(8));
    TextAt(dc, GraphRect.L + 2, GraphRect.T + 2, "Envelope Unassigned ( Click to Assign )", QColor(238, 238, 238));
    dc.restore();
    return;
  }
  TPicture& picture = Scratch_;  // kept between paints: no allocation once sized
  // The picture is computed at every paint, also when nothing changed, because comparing it is the
  // only way to notice an edited point or curve.
  ComputePicture(*e, picture);
  if (KeepGridImage && CopiesExactly(dc) && FrameRect.Width() > 0 && FrameRect.Height() > 0) {
    const auto* image = static_cast<const QImage*>(dc.device());
    TGridKey key;
    Corners(FrameRect, key.Frame);
    Corners(GraphRect, key.Graph);
    Corners(RulerRect, key.Ruler);
    Corners(ScrollRect, key.Scroll);
    key.Step = GridStep;
    key.ViewStart = ViewStart;
    key.Zoom = ZoomOf(*e);
    key.Range = e->Range;
    key.PixelsPerUnit = PixelsPerUnit;
    key.Signed = e->Signed;
    key.Caption = e->Caption;
    key.Font = small.key();
    // Resolution and format belong to the key because the image takes them from the target, and
    // text sized in points comes out larger or smaller with the resolution.
    key.DotsX = image->dotsPerMeterX();
    key.DotsY = image->dotsPerMeterY();
    key.Format = image->format();
    const bool newGrid = GridImage_.isNull() || !(key == GridKey_);
    if (newGrid) {
      // A new QImage starts with undefined pixels; PaintGrid's first fill covers the whole frame.
      GridImage_ = QImage(FrameRect.Width(), FrameRect.Height(), key.Format);
      GridImage_.setDotsPerMeterX(key.DotsX);
      GridImage_.setDotsPerMeterY(key.DotsY);
      QPainter grid(&GridImage_);
      // PaintGrid works in the control's coordinates, so the frame's corner is moved to the
      // image's origin.
      grid.translate(-FrameRect.L, -FrameRect.T);
      PaintGrid(grid, *e);
      GridKey_ = std::move(key);
    }
    // When neither grid nor picture changed, the paint ends with a plain copy of Shown_.
    if (newGrid || Shown_.isNull() || !(picture == Picture_)) {
      if (Shown_.size() != GridImage_.size() || Shown_.format() != GridImage_.format()) {
        Shown_ = QImage(GridImage_.size(), GridImage_.format());
        Shown_.setDotsPerMeterX(GridImage_.dotsPerMeterX());
        Shown_.setDotsPerMeterY(GridImage_.dotsPerMeterY());
      }
      QPainter layer(&Shown_);
      // Source mode replaces the pixels of the previous picture outright instead of blending the
      // grid over them; the lines and points after it need normal blending again.
      layer.setCompositionMode(QPainter::CompositionMode_Source);
      layer.drawImage(0, 0, GridImage_);
      layer.setCompositionMode(QPainter::CompositionMode_SourceOver);
      layer.translate(-FrameRect.L, -FrameRect.T);
      layer.setFont(small);
      DrawPicture(layer, picture);
      // The drawn picture becomes the one to compare with next time, and the old one's buffers
      // return to Scratch_ for reuse. The name picture still refers to Scratch_, so after this
      // line it no longer holds what was drawn.
      std::swap(Picture_, Scratch_);
    }
    dc.drawImage(FrameRect.L, FrameRect.T, Shown_);
  } else {
    PaintGrid(dc, *e);
    dc.setFont(small);
    DrawPicture(dc, picture);
  }
  dc.restore();
}

// Converts the envelope to pixel positions held as integers, so two pictures compare exactly and
// DrawPicture needs no envelope. UpdateLayout and UpdateScale must have run. The vectors in out
// are refilled and keep their capacity.
void TSPThemeGUIEnvelopeEditor::ComputePicture(const TMultiPointEnvelopeData& env, TPicture& out) {
  const TMultiPointEnvelopeData* e = &env;
  const int w = std::max(GraphRect.Width(), 0), h = GraphRect.Height();
  // 8. scroll thumb
  const int tc = e->ViewLength <= 0 ? -13160 : RoundMsToTimecents(static_cast<float>(e->ViewLength));
  int tx = RoundToInt((tc + 13160) / 25160.0 * ScrollRect.Width() + ScrollRect.L);
  // The thumb is 8 pixels wide; one that would stick out more than 4 pixels at the right is moved
  // back by its own width.
  if (ScrollRect.R + 4 < tx + 8) tx -= 8;
  out.Thumb = tx;
  // 9. curves: both pens read the same columns, each sampled once.
  const int32_t count = e->Count();
  const float lastTime = count > 0 ? static_cast<float>(e->GetPoint(count - 1)->X) : 0.0f;
  // These are the LFO entries of the Env Mode menu; modes 0 and 3 draw the envelope curve alone.
  out.Lfo = e->EnvMode == 1 || e->EnvMode == 2 || e->EnvMode == 4 || e->EnvMode == 5;
  TPreview preview(*e);
  out.EnvY.resize(static_cast<size_t>(w));
  // Emptied without an LFO, so columns left from an earlier mode cannot make equal pictures
  // compare as different.
  out.LfoY.resize(out.Lfo ? static_cast<size_t>(w) : 0);
  out.FirstAfter = w;
  float t = static_cast<float>(ViewStart);
  for (int c = 0; c < w; ++c) {
    preview.At(t);
    out.EnvY[static_cast<size_t>(c)] = RoundToInt(GraphRect.B - h * static_cast<double>(preview.Player.EnvValue));
    if (out.Lfo)
      out.LfoY[static_cast<size_t>(c)] = RoundToInt(GraphRect.B - h * static_cast<double>(preview.Player.LfoValue));
    // Set once, at the first column at or after the last point; w means the view ends before it.
    // Without points lastTime is 0, so a view starting at 0 is drawn wholly with the second pen.
    if (out.FirstAfter == w && !(t < lastTime)) out.FirstAfter = c;
    t += UnitsPerPixel;
  }
  // 10. points, marks and curve handles, in drawing order
  out.Items.clear();
  // Moves a mark that crosses an edge back inside, so points at level 0 or 1 or at the start of
  // the view keep a whole square.
  auto keepInside = [&](int& x, int& y, int size) {
    if (x < GraphRect.L) x = GraphRect.L;
    if (x + size > GraphRect.R) x = GraphRect.R - size;
    if (y < GraphRect.T) y = GraphRect.T;
    if (y + size > GraphRect.B) y = GraphRect.B - size;
  };
  for (int32_t i = 0; i < count; ++i) {
    const TMultiPointBreakPoint& p = *e->GetPoint(i);
    if (p.X >= ViewStart && p.X < ViewEnd) {
      const int px = RoundToInt((static_cast<double>(p.X) - ViewStart) * PixelsPerUnit) + GraphRect.L;
      const int py = GraphRect.B - RoundToInt(h * static_cast<double>(p.Y));
      int mx = px - 2, my = py - 2;
      keepInside(mx, my, 6);
      // The number indexes kMarks in DrawPicture: 1 is S, 2 LD, 3 D and 4 L. A sustain point shows
      // only S, even if it is also the decay or loop start point.
      const int mark = p.SustainPoint                   ? 1
                       : (p.DecayPoint && p.LoopStart) ? 2
                       : p.DecayPoint                  ? 3
                       : p.LoopStart                   ? 4
                                                       : 0;
      // px goes along unshifted, so the vertical line of a mark stays at the point's true time
      // when keepInside has moved its square.
      out.Items.push_back({0, mx, my, mark, px});
    }
    if (i + 1 < count) {
      const TMultiPointBreakPoint& n = *e->GetPoint(i + 1);
      // Halfway in time between the two points: 100 and 300 give 200. Points at the same time, or
      // in reverse order, use the first one's time.
      const float m = n.X > p.X ? p.X + (static_cast<float>(n.X) - p.X) * 0.5f : static_cast<float>(p.X);
      if (m >= ViewStart && m < ViewEnd) {
        // The level is sampled from the envelope rather than averaged from the two points, so the
        // handle sits on the bent curve.
        preview.At(m);
        int hx = RoundToInt((m - ViewStart) * PixelsPerUnit) + GraphRect.L - 3;
        int hy = RoundToInt(GraphRect.B - h * static_cast<double>(preview.Player.EnvValue)) - 3;
        // Size 7 for a 6 pixel ellipse, because its outline covers one pixel more at the right and
        // bottom.
        keepInside(hx, hy, 7);
        out.Items.push_back({1, hx, hy, 0, 0});
      }
    }
  }
}

// Uses only the picture and the layout rectangles, in the control's coordinates, so the same code
// serves the kept image and direct painting. It leaves the pen changed, which both callers'
// painters can bear.
void TSPThemeGUIEnvelopeEditor::DrawPicture(QPainter& dc, const TPicture& picture) {
  const int th = TextHeight(dc);  // of the small font the caller set
  dc.fillRect(QRect(picture.Thumb, ScrollRect.T, 8, ScrollRect.Height()), QColor(17, 17, 17));
  dc.setRenderHint(QPainter::Antialiasing, false);
  const int w = static_cast<int>(picture.EnvY.size());
  QPolygon run;
  run.reserve(w);
  for (int pass = 0; pass < (picture.Lfo ? 2 : 1); ++pass) {
    const QPen before(pass == 0 ? QColor(0, 153, 255) : QColor(204, 204, 0), pass == 0 ? 1 : 2);
    const QPen after(pass == 0 ? QColor(255, 0, 0) : QColor(170, 170, 170), pass == 0 ? 1 : 2);
    const std::vector<int>& ys = pass == 0 ? picture.EnvY : picture.LfoY;
    // Runs of one pen as polylines; the segment into the first column after
    // the last point belongs to the second pen.
    auto draw = [&](int from, int to, const QPen& pen) {
      if (to - from < 2) return;
      run.clear();
      for (int c = from; c < to; ++c) run << QPoint(GraphRect.L + c, ys[static_cast<size_t>(c)]);
      dc.setPen(pen);
      dc.drawPolyline(run);
    };
    draw(0, picture.FirstAfter, before);
    // Starts one column early so that the two runs meet without a gap: a FirstAfter of 100 gives
    // columns 0 to 99 and then 99 onwards. If it equals w, this run has one column and is dropped
    // by the length test.
    draw(std::max(picture.FirstAfter - 1, 0), w, after);
  }
  static const char* const kMarks[] = {nullptr, "S", "LD", "D", "L"};
  for (const TPictureItem& item : picture.Items) {
    if (item.Kind == 0) {
      dc.fillRect(QRect(item.X, item.Y, 6, 6), Qt::white);
      if (item.Mark != 0) {
        EditorLine(dc, Qt::white, item.Px, GraphRect.T, item.Px, GraphRect.B);
        TextAt(dc, item.Px + 2, GraphRect.B - 1 - th, kMarks[item.Mark], kLabelGrey);
      }
    } else {
      dc.setPen(QColor(0, 153, 255));
      dc.setBrush(QColor(0, 0, 255));
      dc.drawEllipse(QRect(item.X, item.Y, 6, 6));
      dc.setBrush(Qt::NoBrush);
    }
  }
}

// ---- mouse ----------------------------------------------------------------------------------

void TSPThemeGUIEnvelopeEditor::SetCursorShape(bool hand) {
  TSPThemeGUIBody* body = Body();
  // The cursor is set on the body's host window and not on this control, so it must be given back
  // when nothing here can be grabbed.
  QWidget* host = body ? body->HostWindow : nullptr;
  if (!host) return;
  if (hand)
    host->setCursor(Qt::PointingHandCursor);
  else
    host->unsetCursor();
}

// Takes the capture, clears the previous drag and looks up what was hit. Apart from the right
// button, which opens the menu, a press changes no point: that is left to MouseMove and MouseUp.
void TSPThemeGUIEnvelopeEditor::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y,
                                          bool& handled) {
  if (!IsActive()) return;
  // A second button during a press is swallowed, so it cannot restart the drag with a new
  // position.
  if (CapturedControl == this) {
    handled = true;
    return;
  }
  if (!HitTest(x, y)) return;
  CapturedControl = this;
  handled = true;
  DownX = static_cast<int16_t>(x);
  DownY = static_cast<int16_t>(y);
  MouseIsDown = true;
  Dragged = false;
  DragPoint = DragHandle = nullptr;
  DragEnvelope_ = nullptr;
  if (TooSmall()) return;  // no graph: the press only holds the capture
  // create true, so a press on an unassigned editor asks the owner to make an envelope.
  UpdateScale(true);
  if (button == Qt::RightButton) {
    TSPThemeGUIBody* body = Body();
    if (!GetEnvelope(true) || !body) return;
    // Taken before the popup and tested right after it, because members may be touched only if the
    // editor still exists by then.
    std::weak_ptr<int> alive = Life_;
    BuildMenu(x, y);
    body->PopupMenuAt(body->ClientToScreen(QPoint(x, y)));
    if (alive.expired()) return;
    // The press ends here, whether or not a release reaches the editor after the popup.
    if (CapturedControl == this) CapturedControl = nullptr;
    MouseIsDown = false;
    Dragged = false;
    return;
  }
  TMultiPointEnvelopeData* e = GetEnvelope(true);
  if (!e || ScrollRect.Contains(x, y)) return;
  const float t = XToTime(x), v = YToLevel(y);
  // Both can be found for one press; MouseMove asks for DragPoint first, so a point wins over a
  // handle.
  DragPoint = e->FindPointNear(t, v, UnitsPerPixel);
  DragHandle = e->FindSegmentNear(t, v, UnitsPerPixel);
  DragEnvelope_ = e;
}

void TSPThemeGUIEnvelopeEditor::MouseMove(Qt::KeyboardModifiers, int x, int y, bool& handled) {
  if (!IsActive()) return;
  if (MouseIsDown) {
    handled = true;
    // The first move event, however small, turns the press into a drag, and MouseUp then adds no
    // point.
    Dragged = true;
    if (TooSmall()) return;
    // Where the press began decides, so scrolling goes on when the pointer leaves the strip.
    if (ScrollRect.Contains(DownX, DownY)) {
      ScrollTo(x);
      return;
    }
    UpdateScale(true);
    if (!DragPoint && !DragHandle) return;
    // The envelope may have been replaced meanwhile (a program change,
    // another window): a drag of points that are gone ends here.
    TMultiPointEnvelopeData* e = GetEnvelope(true);
    // The stored pointers are only compared and searched for here; they must not be dereferenced
    // before this test has passed.
    if (!e || e != DragEnvelope_ || (DragPoint && e->IndexOf(DragPoint) < 0) ||
        (DragHandle && e->IndexOf(DragHandle) < 0)) {
      DragPoint = DragHandle = nullptr;
      DragEnvelope_ = nullptr;
      return;
    }
    if (DragPoint) {
      const int c = std::clamp(x - GraphRect.L, 0, std::max(0, GraphRect.Width() - 1));
      const float t = static_cast<float>(c) * UnitsPerPixel + static_cast<float>(ViewStart);
      const float v = YToLevel(y);
      Locked([&] { e->MovePoint(DragPoint, RoundToInt(t), v); });
    } else {
      const TMultiPointBreakPoint* next = e->NextPoint(DragHandle);
      const bool rising = next && DragHandle->Y < next->Y;
      // Twenty pixels from the press give the full bend: 10 pixels up on a rising segment make d
      // 0.5 and CurveAmount 0.75, and no distance gives 0.5. On a falling or level segment the
      // direction is reversed.
      const double d = std::clamp((rising ? DownY - y : y - DownY) * 0.05, -1.0, 1.0);
      Locked([&] { DragHandle->CurveAmount = static_cast<float>((d + 1.0) * 0.5); });
    }
    PostRedraw(false);
    DoChange();
    return;
  }
  if (!HitTest(x, y) || CapturedControl) return;
  handled = true;
  TMultiPointEnvelopeData* e = GetEnvelope(false);
  if (!e || TooSmall()) {
    SetCursorShape(false);
    return;
  }
  UpdateScale(false);
  const float t = XToTime(x), v = YToLevel(y);
  SetCursorShape(e->FindPointNear(t, v, UnitsPerPixel) || e->FindSegmentNear(t, v, UnitsPerPixel));
}

// Only a left press that never moved counts as a click: on the strip it scrolls, elsewhere it adds
// a point where the button went down. The drag state is cleared after this, since the click still
// needs it.
void TSPThemeGUIEnvelopeEditor::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers, int x, int,
                                        bool& handled) {
  if (!IsActive()) return;
  if (CapturedControl == this) CapturedControl = nullptr;
  handled = true;
  if (MouseIsDown && button == Qt::LeftButton && !Dragged && !TooSmall()) {
    if (ScrollRect.Contains(DownX, DownY))
      ScrollTo(x);
    else
      AddPointAt(DownX, DownY);
  }
  MouseIsDown = false;
  Dragged = false;
  DragPoint = DragHandle = nullptr;
  DragEnvelope_ = nullptr;
  SetCursorShape(false);
}

// Inverse of the thumb's placement in ComputePicture: pixel 288 of 576 gives f 0.5 and -580
// timecents. The result is stored in ViewLength, which UpdateScale takes as the new view start.
void TSPThemeGUIEnvelopeEditor::ScrollTo(int x) {
  TMultiPointEnvelopeData* e = GetEnvelope(true);
  if (!e) return;
  const int w = ScrollRect.Width();
  const int c = std::clamp(x - ScrollRect.L, 0, std::max(0, w - 1));
  const double f = w > 0 ? static_cast<double>(c) / w : 0.0;
  const int32_t ms = RoundTimecentsToMs(static_cast<float>(f * 25160.0 - 13160.0));
  Locked([&] { e->ViewLength = ms; });
  PostRedraw(false);
  DoChange();
}

void TSPThemeGUIEnvelopeEditor::AddPointAt(int x, int y) {
  UpdateScale(true);
  TMultiPointEnvelopeData* e = GetEnvelope(true);
  if (!e || TooSmall()) return;
  // The strip has the graph's left and right edges, so this yields the same time as XToTime.
  const int w = ScrollRect.Width();
  const int c = std::clamp(x - ScrollRect.L, 0, std::max(0, w - 1));
  const float t = static_cast<float>(c) * UnitsPerPixel + static_cast<float>(ViewStart);
  const int h = GraphRect.Height();
  const float v = h > 0 ? std::clamp(static_cast<float>(GraphRect.B - y) / static_cast<float>(h), 0.0f, 1.0f) : 0.0f;
  Locked([&] { e->AddPoint(t, v); });
  RedrawIdle = true;
  ForcePostRedraw(false);
  DoChange();
}

// ---- knobs ----------------------------------------------------------------------------------

void TSPThemeGUIEnvelopeEditor::GetKnobValue(TSPThemeGUIControl* sender, float& value) {
  const TMultiPointEnvelopeData* e = GetEnvelope(false);
  if (!e) {
    value = 0.0f;
    return;
  }
  switch (sender ? sender->Id : -1) {
    case 0: value = e->LfoRate; break;
    case 1: value = e->LfoPhase; break;
    case 2: value = e->LfoCentre; break;
    case 3: value = e->LfoCurve; break;
    case 4: value = e->LfoWidth; break;
    case 5: value = static_cast<float>(e->GetZoomNormalized()); break;
    default: break;
  }
}

void TSPThemeGUIEnvelopeEditor::SetKnobValue(TSPThemeGUIControl* sender, float& value) {
  TMultiPointEnvelopeData* e = GetEnvelope(true);
  if (!e) return;
  const float v = value;
  Locked([&] {
    switch (sender ? sender->Id : -1) {
      case 0: e->SetLfoRate(v); break;
      case 1: e->SetLfoPhase(v); break;
      case 2: e->SetLfoCentre(v); break;
      case 3: e->SetLfoCurve(v); break;
      case 4: e->SetLfoWidth(v); break;
      // Turns the knob's fraction into units: 0.03125 gives 120. A result of 0 is raised to 1.
      case 5: e->ZoomResolution = std::max(1, RoundToInt(v * 3840.0)); break;
      default: break;
    }
    // Runs inside the same lock as the setting, so the change and the updated markers become
    // visible together.
    e->UpdateMarkers();
  });
  PostRedraw(false);
  DoChange();
}

void TSPThemeGUIEnvelopeEditor::GetZoom(TSPThemeGUIControl*, float& value) {
  value = 120.0f;
  if (const TMultiPointEnvelopeData* e = GetEnvelope(false)) value = static_cast<float>(e->ZoomResolution);
}

// Takes the resolution directly, where SetKnobValue takes a fraction of 3840: a value of 120 is
// stored as 120.
void TSPThemeGUIEnvelopeEditor::ZoomSelected(TSPThemeGUIControl*, float& value) {
  TMultiPointEnvelopeData* e = GetEnvelope(true);
  if (!e) return;
  const float v = value;
  Locked([&] {
    e->ZoomResolution = std::max(1, RoundToInt(v));
    e->UpdateMarkers();
  });
  PostRedraw(false);
  DoChange();
}
