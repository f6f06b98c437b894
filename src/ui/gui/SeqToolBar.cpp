/*
 * Draws the toolbar's buttons into images that the owner paints itself. Layout comes first: it
 * sets the rectangles and captions from the snap value and the ticks per quarter note, and
 * rendering then sizes each image from its rectangle. Both states of a button are drawn in the
 * same pass, so showing one as pressed needs no new drawing. The theme and the owner's brushes are
 * held by reference and must outlive the toolbar.
 */
#include "ui/gui/SeqToolBar.h"

#include <QFontMetrics>
#include <QPainter>

#include "ui/SeqTheme.h"
#include "ui/gui/GraphicsX.h"

namespace {

constexpr const char* kGlyphNames[kSeqToolButtonCount] = {
    "SEQT_TRACKSCMD", "SEQT_SELCLIPS", "SEQT_AUTOSEL", "SEQT_SELSNAP", "SEQT_COPY",     "SEQT_PASTE",
    "SEQT_DELETE",    "SEQT_EDIT",     "SEQT_UNDO",    "SEQT_REDO",    "SEQT_SEQWAVES", "SEQT_HELP"};
constexpr int kGlyphSize = 22;

// The glyph with its key colour (the bottom-left pixel) made transparent.
QImage KeyedGlyph(const QImage& glyph) {
  QImage out = glyph.convertToFormat(QImage::Format_ARGB32);
  // The key is read before the loop, because the loop clears that very pixel.
  const QRgb key = out.pixel(0, out.height() - 1);
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x)
      if (line[x] == key) line[x] = 0;
  }
  return out;
}

}  // namespace

TDCToolbar::TDCToolbar(const TSeqToolBrushes& ownerBrushes, const TSeqTheme& theme)
    : OwnerBrushes_(ownerBrushes), Theme_(theme), TextFont_(MakeQFont("Arial", 8, 0)) {
  for (const char* name : kGlyphNames) ButtonImages_.AddFromResource(name);
  WorkDib_.SetSize(150, 25);
  GlyphBitmap_ = QImage(kGlyphSize, kGlyphSize, QImage::Format_RGB888);
  GlyphBitmap_.fill(Qt::white);
  for (auto& d : NormalImages_) d = std::make_unique<TXDib>();
  for (auto& d : ActiveImages_) d = std::make_unique<TXDib>();
  // TpqnSource cannot be set yet, so this first layout uses 120 ticks; lay out again once a source
  // is assigned.
  LayoutButtons();
}

TDCToolbar::~TDCToolbar() = default;

int TDCToolbar::TextWidth(const std::string& text) const {
  return QFontMetrics(TextFont_).horizontalAdvance(QString::fromStdString(text));
}

void TDCToolbar::LayoutButtons() {
  const int32_t tpqn = TpqnSource ? TpqnSource() : 120;
  LayoutSeqToolButtons(Layout_, SnapValue_, tpqn, [this](const std::string& s) { return TextWidth(s); });
}

void TDCToolbar::RenderButtons() {
  ++RenderCount_;
  for (int i = 0; i < kSeqToolButtonCount; ++i) {
    RenderButton(*NormalImages_[static_cast<size_t>(i)], i, Theme_.ToolCmdBg, Theme_.ToolCmdTopLeft,
                 Theme_.ToolCmdBottomRight, OwnerBrushes_.Normal, false);
    RenderButton(*ActiveImages_[static_cast<size_t>(i)], i, Theme_.ToolCmdSelBg, Theme_.ToolCmdTopLeft,
                 Theme_.ToolCmdBottomRight, OwnerBrushes_.Active, true);
  }
}

void TDCToolbar::SetSnap(int32_t value) {
  if (value == SnapValue_) return;
  SnapValue_ = value;
  // Layout must precede rendering, since a new snap caption can change the button rectangles the
  // images are sized from.
  LayoutButtons();
  RenderButtons();
}

void TDCToolbar::RenderButton(TXDib& image, int index, TColor face, TColor topLeft, TColor bottomRight,
                              TColor brush, bool active) {
  const TSeqToolRect& rect = Layout_.ButtonRects[static_cast<size_t>(index)];
  image.SetSize(rect.Width(), rect.Height());
  QPainter& dc = *image.DC();
  const QRect r(0, 0, image.Width(), image.Height());
  // The gradient starts from the theme's face colour; the owner's brush is used only when either
  // gradient switch is off.
  if (Theme_.GradientToolCmd && Theme_.GradientsOn)
    DrawFadeLines(dc, r, face, 0, 0.3);
  else
    dc.fillRect(r, ToQColor(brush));
  DrawBevelDC(dc, r, topLeft, 1, bottomRight);

  // The glyph on its key colour, inverted when active, then drawn without the key.
  if (const QImage* glyph = ButtonImages_.Image(index); glyph && !glyph->isNull()) {
    // Filling with the glyph's own key colour makes the uncovered part of the 22x22 bitmap
    // transparent as well when a glyph is smaller.
    GlyphBitmap_.fill(glyph->pixelColor(0, glyph->height() - 1));
    {
      QPainter g(&GlyphBitmap_);
      g.drawImage(0, 0, *glyph);
    }
    // The copy is inverted before the key is looked up, so the key colour is inverted with it and
    // still matches the bottom-left pixel.
    QImage drawn = GlyphBitmap_;
    if (active) drawn.invertPixels();
    dc.drawImage(2, 2, KeyedGlyph(drawn));
  }

  const std::string& upper = Layout_.UpperCaptions[static_cast<size_t>(index)];
  const std::string& lower = Layout_.LowerCaptions[static_cast<size_t>(index)];
  dc.setFont(TextFont_);
  dc.setPen(active ? Qt::white : Qt::black);
  dc.setBrush(Qt::NoBrush);
  const QFontMetrics fm(TextFont_);
  int line = 0;
  for (const std::string* caption : {&upper, &lower}) {
    if (!caption->empty()) {
      const int x = SeqToolCaptionX(image.Width(), TextWidth(*caption));
      dc.drawText(x, line + fm.ascent(), QString::fromStdString(*caption));
    }
    // The step is taken for an empty caption too, so the lower caption keeps its place on the
    // second line.
    line += 11;
  }
}
