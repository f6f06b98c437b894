/*
 * Paints a list's panel controls into the two cached images and keeps those images current.
 * RebuildPanelImage draws DrawPanelBackground into Background, copies it, and draws DrawPanelImage
 * over the copy. Both walk nested lists recursively and send each control to PaintPanelControl,
 * which records the drawn rectangle. RedrawControlInCache uses that record to repair one control
 * without a full rebuild. The stale flag and cache sit in the list that owns the panel, and one
 * recursive lock covers the drawing.
 */
#include "designer/gui/PanelImage.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QImageReader>
#include <algorithm>
#include <cmath>

#include "base/NumberHelpers.h"
#include "designer/CustomProcessor.h"
#include "designer/SPSwitches.h"
#include "designer/SPVUMeter.h"
#include "ui/SkinThemes.h"
#include "ui/gui/SkinDraw.h"

namespace {

QRect ToQRect(const TPanelRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }
// The right and bottom edges are exclusive, unlike QRect::right(): x 10 with width 5 gives 15
// here, while right() would give 14.
TPanelRect FromQRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

// Panel pictures decoded once per picture bytes.
struct TDecodedPicture {
  // The full bytes are the lookup key, compared whole in DecodePanelPicture.
  std::vector<uint8_t> Bytes;
  QImage Image;
};

QString CaptionText(const TSPGuiControl& c) { return c.ShowCaption ? QString::fromStdString(c.Caption) : QString(); }

std::string ValueText(const TSPGuiControl& c) {
  if (!c.ShowValue) return "";
  std::string t = c.GetValueText(c.GetValue(-1));
  // Whole numbers lose their decimals: "12.00" becomes "12", while "12.50" stays. The size test
  // leaves a bare ".00" alone.
  if (t.size() > 3 && t.compare(t.size() - 3, 3, ".00") == 0) t.resize(t.size() - 3);
  return t;
}

// An empty total leaves the control's stored size as it was, so a draw that reports no area can't
// shrink it to nothing.
void TakeSize(TSPGuiControl& c, const QRect& total) {
  if (total.width() > 0 && total.width() != c.Width) c.Width = total.width();
  if (total.height() > 0 && total.height() != c.Height) c.Height = total.height();
}

void PaintPicture(TSPPicture& p, QPainter& dc) {
  const QRect r(p.PanelX, p.PanelY, p.Width, p.Height);
  dc.save();
  QImage image = DecodePanelPicture(p.Picture);
  if (image.isNull()) {
    // Also what a picture Qt cannot read (a Windows metafile) shows.
    dc.fillRect(r, QBrush(QColor(192, 192, 192), Qt::DiagCrossPattern));
    dc.fillRect(QRect(r.left(), r.top(), r.width(), 15), Qt::black);
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(8);
    dc.setFont(font);
    dc.setPen(Qt::white);
    dc.drawText(QRect(r.left() + 2, r.top() + 2, std::max(0, r.width() - 2), 13), Qt::AlignLeft | Qt::AlignTop,
                "NO PICTURE ASSIGNED");
    p.SetDecodedSize(0, 0);
  } else {
    p.SetDecodedSize(image.width(), image.height());
    // RGB32 has no alpha, so the picture covers what lies beneath it.
    if (!p.Transparent) image = image.convertToFormat(QImage::Format_RGB32);
    dc.setClipRect(r);
    switch (p.DrawMode) {
      case 1:
        // Tiles start at the top left corner and the clip cuts the last ones: a 40 pixel wide
        // image in a 100 pixel wide control is drawn at offsets 0, 40 and 80. A decoded image has
        // at least one pixel per side, so the loops advance.
        for (int y = r.top(); y < r.bottom() + 1; y += image.height())
          for (int x = r.left(); x < r.right() + 1; x += image.width()) dc.drawImage(x, y, image);
        break;
      case 2: dc.drawImage(r, image); break;
      default:
        // In this mode the control takes the image's own size, so clipping to the old rectangle
        // would cut a larger image. This also lifts the caller's clip, until the restore below.
        dc.setClipping(false);
        if (image.width() != p.Width || image.height() != p.Height) {
          p.Width = image.width();
          p.Height = image.height();
        }
        dc.drawImage(r.topLeft(), image);
        break;
    }
  }
  dc.restore();
  // Built from the fields and not from r, since the default mode may just have changed Width and
  // Height.
  p.MarkDrawn({p.PanelX, p.PanelY, p.PanelX + p.Width, p.PanelY + p.Height});
}

// The container of a nested list drawn in its parent's panel, or null.
TSignalProcessorContainer* InParentContainer(TSPBase* p) {
  auto* c = dynamic_cast<TSignalProcessorContainer*>(p);
  return c && c->InParentPanel && c->InnerList ? c : nullptr;
}

// Both layer bounds are inclusive, and out is written only when the answer is true.
bool ShownControl(TSPBase* p, int layerFrom, int layerTo, TSPGuiControl*& out) {
  auto* c = dynamic_cast<TSPGuiControl*>(p);
  if (!c || !c->ShownOnPanel || c->Layer < layerFrom || c->Layer > layerTo) return false;
  out = c;
  return true;
}

}  // namespace

std::recursive_mutex& PanelDrawingLock() {
  static std::recursive_mutex lock;
  return lock;
}

QImage DecodePanelPicture(const TPictureData& picture) {
  if (picture.Empty()) return {};
  static std::vector<TDecodedPicture> cache;
  for (const TDecodedPicture& d : cache)
    if (d.Bytes == picture.Bytes) return d.Image;
  // A copy of the bytes that must outlive buffer and reader, which read from it.
  QByteArray bytes(reinterpret_cast<const char*>(picture.Bytes.data()), static_cast<qsizetype>(picture.Bytes.size()));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // A static setting in megabytes: it holds for every QImageReader in the process, not just this
  // one.
  QImageReader::setAllocationLimit(256);
  QImage image;
  // A failed read is cached as a null image too, so an unreadable picture isn't decoded again at
  // each paint.
  if (!reader.read(&image)) image = QImage();
  // The entry that was added first goes, even if it was used a moment ago.
  if (cache.size() >= 32) cache.erase(cache.begin());
  cache.push_back({picture.Bytes, image});
  return image;
}

void PaintPanelControl(TSPGuiControl& c, QPainter& dc, const TSPTheme* skin) {
  // The order of the casts decides the drawing. Pictures need no skin, and outlines and shapes
  // only record their rectangle, so both are handled before the style lookup.
  if (auto* p = dynamic_cast<TSPPicture*>(&c)) return PaintPicture(*p, dc);
  QRect rect(c.PanelX, c.PanelY, c.Width, c.Height);
  if (dynamic_cast<TSPOutline*>(&c) || dynamic_cast<TSPShape*>(&c)) {
    c.MarkDrawn(FromQRect(rect));
    return;
  }
  const TSPThemeControl* style = skin ? c.GetSkinStyle(*skin) : nullptr;
  if (!style) {
    DrawNoThemeControl(dc, rect);
    c.MarkDrawn(FromQRect(rect));
    return;
  }
  const std::string caption = CaptionText(c).toStdString();
  QRect total = rect;
  if (auto* f = dynamic_cast<TSPFader*>(&c)) {
    const std::string value = ValueText(c);
    if (c.ValueEdit) {
      DrawState(*style, dc, rect, true, caption, value, total);
    } else {
      const float range = c.Max - c.Min;
      // Position along the track from 0 to 1: Min -10, Max 30 and value 10 give 20 * 100 / 40 *
      // 0.01 = 0.5. An empty range gives 0 instead of dividing by zero.
      const float pos = range == 0.0f ? 0.0f : (c.GetValue(-1) - c.Min) * 100.0f / range * 0.01f;
      QRect thumb;
      // The cast is unchecked: GetSkinStyle has to answer a TSPThemeFader for a fader, as it has
      // to answer a TSPThemeVUMeter for a meter below.
      DrawFader(static_cast<const TSPThemeFader&>(*style), dc, rect, thumb, pos, caption, value, total);
      f->ThumbRect = FromQRect(thumb);
    }
    TakeSize(c, total);
  } else if (auto* s = dynamic_cast<TSPSwitchBase*>(&c)) {
    // The clamp bounds the work in DrawSelector when a design carries an absurd Max.
    const int n = std::clamp(RoundToInt(c.Max), 0, 1024);
    const int sel = RoundToInt(c.GetValue(-1));
    const std::vector<std::string> labels = s->PositionLabels();
    if (c.ValueEdit) {
      // A value outside the labels shows an empty label instead of reading past the vector.
      const std::string label = sel >= 0 && sel < static_cast<int>(labels.size()) ? labels[static_cast<size_t>(sel)] : "";
      DrawState(*style, dc, rect, true, caption, label, total);
    } else {
      QRect cell;
      DrawSelector(*style, dc, rect, c.Horizontal && n <= 2, cell, n, sel, caption, labels, total);
      c.ThumbRect = FromQRect(cell);
    }
    TakeSize(c, total);
  } else if (auto* m = dynamic_cast<TSPVUMeter*>(&c)) {
    DrawMeter(static_cast<const TSPThemeVUMeter&>(*style), dc, rect, total, caption, static_cast<float>(m->Shown));
    TakeSize(c, total);
  } else {
    DrawCaption(*style, dc, rect, c.Caption);
  }
  // Joins the old rectangle with what was really drawn, so the next RedrawControlInCache restores
  // both.
  c.MarkDrawn(FromQRect(total.united(rect)));
}

// ---- cache ---------------------------------------------------------------------------------------

TPanelCache& PanelCacheOf(TSPList& list) {
  TSPList& owner = *list.PanelOwner();
  if (!owner.PanelCache) owner.PanelCache = std::make_shared<TPanelCache>();
  if (owner.PanelImageStale) RebuildPanelImage(owner);
  return *static_cast<TPanelCache*>(owner.PanelCache.get());
}

void RebuildPanelImage(TSPList& list) {
  std::lock_guard<std::recursive_mutex> lock(PanelDrawingLock());
  if (!list.PanelCache) list.PanelCache = std::make_shared<TPanelCache>();
  auto& cache = *static_cast<TPanelCache*>(list.PanelCache.get());
  // Cleared before painting, so a stale mark set while the controls draw survives and causes
  // another rebuild.
  list.PanelImageStale = false;
  // A width of 0 becomes 1, so the image is never created empty; 40000 becomes 16384 while
  // list.PanelWidth keeps its value.
  const int w = std::clamp(list.PanelWidth, 1, kMaxPanelImageSide);
  const int h = std::clamp(list.PanelHeight, 1, kMaxPanelImageSide);
  cache.Background = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
  // The white fill makes the background opaque, so copying a part of it over Image fully replaces
  // the old pixels.
  cache.Background.fill(Qt::white);
  {
    // The inner scope ends this painter before Background is copied.
    QPainter dc(&cache.Background);
    DrawPanelBackground(list, dc, 0, 0);
  }
  cache.Image = cache.Background.copy();
  QPainter dc(&cache.Image);
  DrawPanelImage(list, dc, 0, 0);
}

void DrawPanelBackground(TSPList& list, QPainter& dc, int x, int y) {
  if (!list.HasOwnPanel() && !list.HasVisibleControls()) return;
  std::lock_guard<std::recursive_mutex> lock(PanelDrawingLock());
  dc.save();
  dc.translate(x, y);
  const QRect r(0, 0, list.PanelWidth, list.PanelHeight);
  if (const TSPThemeControl* style = list.CurrentStyle()) {
    if (list.HasOwnPanel() || !list.FrameOnly) Paint(style->Background, dc, r);
    else PaintBorder(style->Background, dc, r);
    if (!list.HasOwnPanel() && list.ShowCaption && list.Container) {
      dc.setFont(MakeFont(style->Background));
      QRect text = r.adjusted(1, 1, -1, -1);
      PlaceText(dc, text, true, 0, 0, list.Container->Caption);
    }
  }
  const TSPTheme* skin = list.CurrentSkin();
  // One pass per layer puts layer 1 above layer 0 whatever their order in the list.
  for (int layer = 0; layer <= 1; ++layer)
    for (const auto& p : list.Processors) {
      TSPGuiControl* c = nullptr;
      if (ShownControl(p.get(), layer, layer, c)) PaintPanelControl(*c, dc, skin);
    }
  for (const auto& p : list.Processors)
    if (TSignalProcessorContainer* c = InParentContainer(p.get()))
      DrawPanelBackground(*c->InnerList, dc, c->InnerList->PanelLeft, c->InnerList->PanelTop);
  dc.restore();
}

void DrawPanelImage(TSPList& list, QPainter& dc, int x, int y) {
  std::lock_guard<std::recursive_mutex> lock(PanelDrawingLock());
  dc.save();
  dc.translate(x, y);
  // Replaces the caller's clip until the restore, so a nested list is cut to its own panel size.
  dc.setClipRect(QRect(0, 0, list.PanelWidth, list.PanelHeight));
  // Nested lists go first, so this list's own dynamic controls lie over them.
  for (const auto& p : list.Processors)
    if (TSignalProcessorContainer* c = InParentContainer(p.get()); c && c->InnerList->HasVisibleControls())
      DrawPanelImage(*c->InnerList, dc, c->InnerList->PanelLeft, c->InnerList->PanelTop);
  const TSPTheme* skin = list.CurrentSkin();
  for (const auto& p : list.Processors) {
    TSPGuiControl* c = nullptr;
    // Layers from 2 up are painted in list order, not sorted by layer.
    if (ShownControl(p.get(), 2, 1 << 30, c)) PaintPanelControl(*c, dc, skin);
  }
  dc.restore();
}

QRect RedrawControlInCache(TSPGuiControl& control) {
  if (!control.List) return {};
  std::lock_guard<std::recursive_mutex> lock(PanelDrawingLock());
  TSPList& list = *control.List;
  // May rebuild the whole image first. The lock is already held here and is taken again inside,
  // which is why it is recursive.
  TPanelCache& cache = PanelCacheOf(list);
  int ox = 0, oy = 0;
  list.AddPanelOffset(ox, oy);
  if (list.HasOwnPanel() && list.ParentList) ox = oy = 0;
  // Covers the last drawn place and the present one, so a moved control leaves no trace. With a
  // control at 10,20 sized 40 by 30 in a nested list offset by 100,50, area starts at 110,70.
  const QRect before = ToQRect(control.DrawnRect).united(QRect(control.PanelX, control.PanelY, control.Width, control.Height));
  QPainter dc(&cache.Image);
  const QRect area = before.translated(ox, oy);
  dc.drawImage(area.topLeft(), cache.Background, area);
  dc.translate(ox, oy);
  // Only the restored pixels may be painted, or half-transparent drawing would build up outside
  // them.
  dc.setClipRect(before);
  PaintPanelControl(control, dc, list.CurrentSkin());
  return area.united(ToQRect(control.DrawnRect).translated(ox, oy));
}
