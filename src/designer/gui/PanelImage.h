#pragma once
// The front panel of a design as pixels: each panel control painted through
// the skin drawing, and the two cached images of a list that has its own
// panel (the background with the surface, nested captions and the static
// controls; the image with the dynamic controls over it). Nested lists in
// their parent's panel draw into the parent's images. GUI thread.

#include <QImage>
#include <QPainter>
#include <QRect>
#include <mutex>

#include "designer/ProcessorList.h"
#include "designer/SPFader.h"

class TSPTheme;

// The largest cache side: a damaged design's panel size is kept, only what fits is drawn.
constexpr int kMaxPanelImageSide = 16384;

// Paints one control at its panel position with the skin (null: the
// placeholder); records where it drew and, for the kinds whose size follows
// their style, takes that size.
void PaintPanelControl(TSPGuiControl& control, QPainter& dc, const TSPTheme* skin);

// The cache of a list that has its own panel (kept in the list, freed with it).
struct TPanelCache {
  QImage Background;
  QImage Image;
};

// The drawing lock held while any list draws (re-entered by nested lists).
std::recursive_mutex& PanelDrawingLock();

// The cache of the list that shows this list's panel, rebuilt first when stale.
TPanelCache& PanelCacheOf(TSPList& list);
void RebuildPanelImage(TSPList& list);
void DrawPanelBackground(TSPList& list, QPainter& dc, int x, int y);
void DrawPanelImage(TSPList& list, QPainter& dc, int x, int y);
// The control's rectangle in the cache: restored from the background, the
// control painted again. Answers the rectangle touched, in panel pixels of
// the list that has the panel.
QRect RedrawControlInCache(TSPGuiControl& control);
// The picture of a picture control decoded for display (Qt's allocation
// limit applies); null for an empty or unreadable picture.
QImage DecodePanelPicture(const TPictureData& picture);
