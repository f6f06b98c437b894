// The 27 gradient styles of FillGradient.
#include <QPolygon>
#include <cmath>

#include "ui/gui/GraphicsX.h"

namespace {

// Carries the painter, the target's origin and size and the two end colours to the style routines.
// They work in coordinates that start at 0,0; the helpers cut off fractions and then add L and T.
// Band must run before the shape it colours, since it only sets the brush.
struct TGradCtx {
  QPainter& p;
  int L, T, W, H;
  TColor A, B;
  void Band(int i, int n) { p.setBrush(ToQColor(GradientBandColor(A, B, i, n))); }
  // A filled rectangle as the rectangle fill call does it (right/bottom excluded).
  void Fill(double l, double t, double r, double b) {
    int x1 = static_cast<int>(l) + L, y1 = static_cast<int>(t) + T;
    int x2 = static_cast<int>(r) + L, y2 = static_cast<int>(b) + T;
    if (x2 > x1 && y2 > y1) p.fillRect(QRect(x1, y1, x2 - x1, y2 - y1), p.brush());
  }
  // A rectangle shape drawn without a pen covers one pixel less on the right and bottom.
  void Shape(double l, double t, double r, double b) {
    int x1 = static_cast<int>(l) + L, y1 = static_cast<int>(t) + T;
    int x2 = static_cast<int>(r) + L, y2 = static_cast<int>(b) + T;
    if (x2 - 1 > x1 && y2 - 1 > y1) p.fillRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1), p.brush());
  }
  void Ellipse(double l, double t, double r, double b) {
    int x1 = static_cast<int>(l) + L, y1 = static_cast<int>(t) + T;
    int x2 = static_cast<int>(r) + L, y2 = static_cast<int>(b) + T;
    if (x2 - 1 > x1 && y2 - 1 > y1) p.drawEllipse(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
  }
  void RoundRect(double l, double t, double r, double b, int cw, int ch) {
    int x1 = static_cast<int>(l) + L, y1 = static_cast<int>(t) + T;
    int x2 = static_cast<int>(r) + L, y2 = static_cast<int>(b) + T;
    if (x2 - 1 <= x1 || y2 - 1 <= y1) return;
    QRect rc(x1, y1, x2 - x1 - 1, y2 - y1 - 1);
    // A corner size of zero means square corners; step 0 of FillRoundAndRing uses this to colour
    // the corners as well.
    if (cw <= 0 || ch <= 0) p.fillRect(rc, p.brush());
    else p.drawRoundedRect(rc, cw / 2.0, ch / 2.0, Qt::AbsoluteSize);
  }
  void Poly(std::initializer_list<std::pair<double, double>> pts) {
    QPolygon poly;
    for (auto& pt : pts) poly << QPoint(static_cast<int>(pt.first) + L, static_cast<int>(pt.second) + T);
    p.drawPolygon(poly);
  }
};

// Neighbouring bands get their shared edge from the same MulDiv, so they meet without gap or
// overlap: with H = 512, band 3 fills rows 6 and 7 and band 4 starts at row 8.
void FillBands(TGradCtx& g) {
  const int W = g.W, H = g.H;
  for (int i = 0; i <= 255; ++i) { g.Band(i, 255); g.Fill(0, MulDiv(i, H, 256), W, MulDiv(i + 1, H, 256)); }
}

void FillColumns(TGradCtx& g) {
  const int W = g.W, H = g.H;
  for (int i = 0; i <= 255; ++i) { g.Band(i, 255); g.Fill(MulDiv(i, W, 256), 0, MulDiv(i + 1, W, 256), H); }
}

// Paints shrinking shapes over each other from the outside in, so each leaves only a thin ring of
// the one before. The ellipse styles leave the corners outside the first ellipse as they were on
// the canvas.
void FillRings(TGradCtx& g, TFillDirection direction) {
  const int W = g.W, H = g.H;
  double sx = W * 0.5 / 255, sy = H * 0.5 / 255;
  // The two extra pixels make up for the first inward step and for the pixel that Shape and
  // Ellipse drop: W = 255 gives edges 0 and 256 at i = 0, so columns 0 to 254 are filled.
  double x1 = 0, y1 = 0, x2 = W + 2, y2 = H + 2;
  bool ell = direction == fdCircOut || direction == fdCircIn;
  for (int i = 0; i <= 255; ++i) {
    x1 += sx; y1 += sy; x2 -= sx; y2 -= sy;
    g.Band(i, 255);
    if (ell) g.Ellipse(x1, y1, x2, y2); else g.Shape(x1, y1, x2, y2);
  }
}

void FillFromSidesIn(TGradCtx& g) {
  const int W = g.W, H = g.H;
  int half = W / 2;
  if (half == 0) return;
  // Each step paints one column from either side. With W = 5 both fills of step 2 hit column 2;
  // with W = 4 they repaint the middle columns 2 and 1 in the end colour.
  for (int i = 0; i <= half; ++i) {
    g.Band(i, half);
    g.Fill(i, 0, i + 1, H);
    g.Fill(W - i - 1, 0, W - i, H);
  }
}

void FillFromTopAndBottomIn(TGradCtx& g) {
  const int W = g.W, H = g.H;
  int half = H / 2;
  if (half == 0 || W == 0) return;
  for (int i = 0; i <= half; ++i) {
    g.Band(i, half);
    g.Fill(0, i, W, i + 1);
    g.Fill(0, H - i - 1, W, H - i);
  }
}

// Cuts the rectangle into slanted bands between lines that join points equally far along two edge
// paths. Only the run from the top left is computed; fix mirrors it for the other three
// directions.
void FillDiagonal(TGradCtx& g, TFillDirection direction) {
  const int W = g.W, H = g.H;
  int Hp = direction == fdNWSE ? H + 1 : H;
  double step = (W + Hp) / 255.0;
  bool mirrorX = direction == fdNESW || direction == fdSENW;
  bool mirrorY = direction == fdSENW || direction == fdSWNE;
  auto fix = [&](double x, double y) {
    int xi = std::min(static_cast<int>(x), W - 1), yi = std::min(static_cast<int>(y), Hp - 1);
    if (mirrorX) xi = W - 1 - xi;
    if (mirrorY) yi = Hp - 1 - yi;
    return QPoint(xi + g.L, yi + g.T);
  };
  // p1 goes along the top edge and then down the right, p2 down the left edge and then along the
  // bottom. With W = 100 and Hp = 155 the step is 1, so distance 120 joins 99,20 to 0,120.
  auto p1 = [&](double d) { return d < W ? fix(d, 0) : fix(W - 1, d - W); };
  auto p2 = [&](double d) { return d < Hp ? fix(0, d) : fix(d - Hp, Hp - 1); };
  for (int i = 0; i <= 254; ++i) {
    double a = i * step, a2 = (i + 1) * step;
    g.Band(i, 255);
    QPolygon poly;
    poly << p1(a) << p1(a2) << p2(a2) << p2(a);
    g.p.drawPolygon(poly);
  }
}

// Each band is an eight-point bracket open on the right, which X mirrors for fdULeft. The arms
// close in by half the height while the spine crosses the full width, so both finish together.
void FillSidewaysU(TGradCtx& g, TFillDirection direction) {
  const int W = g.W, H = g.H;
  double ry = H * 0.5 / 255, sx = W / 255.0;
  bool mir = direction == fdULeft;
  auto X = [&](double x) { return mir ? W - 1 - x : x; };
  for (int i = 0; i <= 255; ++i) {
    g.Band(i, 255);
    g.Poly({{X(W - 1), i * ry}, {X(i * sx), i * ry}, {X(i * sx), H - 1 - i * ry}, {X(W - 1), H - 1 - i * ry},
            {X(W - 1), H - 1 - i * ry - ry}, {X(sx + i * sx), H - 1 - i * ry - ry},
            {X(sx + i * sx), ry + i * ry}, {X(W - 1), ry + i * ry}});
  }
}

// The same bracket turned upright: the spine moves down from the top while the arms close in. Y
// flips this for fdUUp.
void FillUprightU(TGradCtx& g, TFillDirection direction) {
  const int W = g.W, H = g.H;
  double ry = H / 255.0, sx = W * 0.5 / 255;
  bool mir = direction == fdUUp;
  auto Y = [&](double y) { return mir ? H - 1 - y : y; };
  for (int i = 0; i <= 255; ++i) {
    g.Band(i, 255);
    g.Poly({{i * sx, Y(H - 1)}, {i * sx, Y(i * ry)}, {W - 1 - i * sx, Y(i * ry)}, {W - 1 - i * sx, Y(H - 1)},
            {W - 1 - i * sx - sx, Y(H - 1)}, {W - 1 - i * sx - sx, Y(ry + i * ry)},
            {sx + i * sx, Y(ry + i * ry)}, {sx + i * sx, Y(H - 1)}});
  }
}

void FillRoundAndRing(TGradCtx& g, TFillDirection direction) {
  const int W = g.W, H = g.H;
  bool mix = direction == fdRCMix;
  double W2 = mix ? W + 2 : W, H2 = mix ? H + 2 : H;
  double sx = W2 * 0.5 / 255, sy = H2 * 0.5 / 255;
  bool flag = false;
  for (int i = 0; i <= 255; ++i) {
    g.Band(i, 255);
    double l = i * sx, t = i * sy, rr = W2 - i * sx, b = H2 - 1 - i * sy;
    bool round;
    if (mix) {
      round = i <= 62;
    } else {
      // Step 0 flips the flag at once, so steps 0 to 9 are rounded boxes, 10 to 19 ellipses, and
      // so on inwards.
      if (i % 10 == 0) flag = !flag;
      round = flag;
    }
    if (round)
      g.RoundRect(l, t, rr, b, static_cast<int>((W2 - 2 * i * sx) / 4) * (i > 0),
                  static_cast<int>((H2 - 2 * i * sy) / 4) * (i > 0));
    else
      g.Ellipse(l, t, rr, b);
  }
}

// Nests shrinking boxes in each quarter. With W = 100 the left boxes start as columns 0 to 49 and
// the right ones begin at column 49, so no gap shows between them.
void FillQuarters(TGradCtx& g) {
  const int W = g.W, H = g.H;
  double sx = W * 0.25 / 255, sy = H * 0.25 / 255;
  int hw = W / 2, hh = H / 2;
  for (int i = 0; i <= 255; ++i) {
    g.Band(i, 255);
    g.Shape(i * sx, i * sy, hw + 1 - i * sx, hh + 1 - i * sy);
    g.Shape(hw - 1 + i * sx, i * sy, W - 1 - i * sx, hh + 1 - i * sy);
    g.Shape(i * sx, hh - 1 + i * sy, hw + 1 - i * sx, H - 1 - i * sy);
    g.Shape(hw - 1 + i * sx, hh - 1 + i * sy, W - 1 - i * sx, H - 1 - i * sy);
  }
}

void FillHalves(TGradCtx& g) {
  const int W = g.W, H = g.H;
  double W2 = W + 2, H2 = H + 2;
  double sx = W2 * 0.25 / 255, sy = H2 * 0.5 / 255;
  int hw = static_cast<int>(W2) / 2;
  for (int i = 0; i <= 255; ++i) {
    g.Band(i, 255);
    g.Shape(i * sx, i * sy, hw + 1 - i * sx, H2 - 1 - i * sy);
    g.Shape(hw - 1 + i * sx, i * sy, W2 - 1 - i * sx, H2 - 1 - i * sy);
  }
}

// Each band is an L whose elbow travels from the bottom left corner to the top right.
void FillCornerNE(TGradCtx& g) {
  const int W = g.W, H = g.H;
  double ry = H / 255.0, sx = W / 255.0;
  for (int i = 0; i <= 255; ++i) {
    g.Band(i, 255);
    g.Poly({{i * sx, 0}, {i * sx, H - 1 - i * ry}, {W - 1, H - 1 - i * ry}, {W - 1, H - 1 - i * ry - ry},
            {sx + i * sx, H - 1 - i * ry - ry}, {sx + i * sx, 0}});
  }
}

// The elbow travels from the bottom right to the top left. Growing the size by one puts the first
// outer edge just past the last pixel, where the clip cuts it.
void FillCornerNW(TGradCtx& g) {
  const int W = g.W, H = g.H;
  double Wp = W + 1, Hp = H + 1;
  double ry = Hp / 255, sx = Wp / 255;
  for (int i = 0; i <= 255; ++i) {
    g.Band(i, 255);
    g.Poly({{Wp - 1 - i * sx, 0}, {Wp - 1 - i * sx, Hp - 1 - i * ry}, {0, Hp - 1 - i * ry},
            {0, Hp - 1 - i * ry - ry}, {Wp - 1 - i * sx - sx, Hp - 1 - i * ry - ry}, {Wp - 1 - i * sx - sx, 0}});
  }
}

// The left half runs down while the right half runs up: with H = 510, step 10 fills rows 20 and 21
// on the left, 487 and 488 on the right.
void FillUpAndDown(TGradCtx& g) {
  const int W = g.W, H = g.H;
  double s = H / 255.0;
  int hw = W / 2;
  for (int i = 0; i <= 255; ++i) {
    g.Band(i, 255);
    g.Fill(0, i * s, hw, s + i * s);
    g.Fill(hw, H - 1 - i * s - s, W - 1, H - 1 - i * s);
  }
}

void FillLeftAndRight(TGradCtx& g) {
  const int W = g.W, H = g.H;
  double Hp = H + 1, s = W / 255.0;
  int hh = static_cast<int>(Hp) / 2;
  for (int i = 0; i <= 255; ++i) {
    g.Band(i, 255);
    g.Fill(i * s, 0, s + i * s, hh);
    g.Fill(W - 1 - i * s - s, hh, W - 1 - i * s, Hp - 1);
  }
}

}  // namespace

void FillGradient(QPainter& canvas, const QRect& r, TFillDirection direction, TColor color) {
  QBrush saved = canvas.brush();
  TColor brush = FromQColor(saved.color());
  if (r.width() <= 0 || r.height() <= 0) return;
  canvas.save();
  canvas.setClipRect(r, Qt::IntersectClip);
  // Smoothed edges would let the colour beneath show through between neighbouring bands.
  canvas.setRenderHint(QPainter::Antialiasing, false);
  canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
  TGradCtx g{canvas, r.x(), r.y(), r.width(), r.height(), brush, color};
  switch (direction) {
    case fdDown: case fdRight: case fdRectOut: case fdCircOut:
      // Swapping the ends lets one routine serve a style and its reverse, as FillBands does for
      // fdUp and fdDown.
      g.A = color; g.B = brush; break;
    default: break;
  }
  bool penless = !(direction == fdUp || direction == fdDown || direction == fdLeft ||
                   direction == fdRight || direction == fdHorizCenter || direction == fdVertCenter);
  // The caller's pen would otherwise outline every polygon and ellipse; the six straight styles
  // use fillRect alone, which ignores the pen.
  if (penless) canvas.setPen(Qt::NoPen);
  switch (direction) {
    case fdUp: case fdDown:
      FillBands(g);
      break;
    case fdLeft: case fdRight:
      FillColumns(g);
      break;
    case fdRectOut: case fdRectIn: case fdCircOut: case fdCircIn:
      FillRings(g, direction);
      break;
    case fdHorizCenter:
      FillFromSidesIn(g);
      break;
    case fdVertCenter:
      FillFromTopAndBottomIn(g);
      break;
    case fdNWSE: case fdNESW: case fdSENW: case fdSWNE:
      FillDiagonal(g, direction);
      break;
    case fdUright: case fdULeft:
      FillSidewaysU(g, direction);
      break;
    case fdUDown: case fdUUp:
      FillUprightU(g, direction);
      break;
    case fdRCMix: case fdRCModulo:
      FillRoundAndRing(g, direction);
      break;
    case fdQuatro:
      FillQuarters(g);
      break;
    case fdDuo:
      FillHalves(g);
      break;
    case fdLNE:
      FillCornerNE(g);
      break;
    case fdLNW:
      FillCornerNW(g);
      break;
    case fdUpDown:
      FillUpAndDown(g);
      break;
    case fdLeftRight:
      FillLeftAndRight(g);
      break;
    case fdNone: default:
      canvas.fillRect(r, ToQColor(brush));
      break;
  }
  canvas.restore();
  canvas.setBrush(saved);
  // The pen keeps the caller's colour and width but comes back solid, and the composition mode
  // comes back as SourceOver, whatever they were on entry.
  QPen pen = canvas.pen();
  pen.setStyle(Qt::SolidLine);
  canvas.setPen(pen);
  canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
}
