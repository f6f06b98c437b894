/*
 * Keeps an off-screen image with an open painter, and a list of pictures decoded from the bitmap
 * resources. The painter in FDC points at FImage, so ReleaseDib ends it before the image goes, and
 * Recreate passes through ReleaseDib before it makes the next pair.
 */
#include "ui/gui/XDib.h"

#include <QFile>
#include <algorithm>

#include "ui/gui/GraphicsX.h"

// The bitmap resources live in the GUI library; a static library keeps them
// only when something asks for them. (Global namespace: the resource's
// initialiser is declared where it is called.)
static void EnsureBitmapResources() {
  static const bool done = [] {
    Q_INIT_RESOURCE(bitmaps);
    return true;
  }();
  (void)done;
}

TXDib::TXDib() { Recreate(); }

TXDib::~TXDib() { ReleaseDib(); }

void TXDib::SetSize(int width, int height) {
  FWidth = std::max(width, 1);
  FHeight = std::max(height, 1);
  Recreate();
}

void TXDib::Recreate() {
  ReleaseDib();
  FImage = QImage(FWidth, FHeight, QImage::Format_RGB888);
  FImage.fill(Qt::black);
  FDC = std::make_unique<QPainter>(&FImage);
}

void TXDib::ReleaseDib() {
  if (!FDC) return;
  FDC->end();
  FDC.reset();
  FImage = QImage();
}

TXResImages::TXResImages() { EnsureBitmapResources(); }

TXResImages::~TXResImages() = default;

void TXResImages::Add(std::unique_ptr<QImage> bitmap) {
  // A null pointer becomes an empty QImage, so each call adds exactly one index and Image()
  // returns null only for an index out of range.
  FImages.push_back(bitmap ? std::move(bitmap) : std::make_unique<QImage>());
}

void TXResImages::AddFromResource(const std::string& name) {
  QImage loaded;
  QFile f(":/bitmaps/" + QString::fromStdString(name));
  if (!name.empty() && f.open(QIODevice::ReadOnly)) loaded.loadFromData(f.readAll());
  if (loaded.isNull()) {
    Add(std::make_unique<QImage>());
    return;
  }
  std::unique_ptr<QImage> work = NewWorkBitmap();
  *work = QImage(loaded.size(), work->format());
  // White shows wherever the decoded picture is transparent; the fresh image has no defined pixels
  // until this fill.
  work->fill(Qt::white);
  {
    QPainter p(work.get());
    p.drawImage(0, 0, loaded);
  }
  Add(std::move(work));
}

const QImage* TXResImages::Image(int index) const {
  return index >= 0 && index < Count() ? FImages[static_cast<size_t>(index)].get() : nullptr;
}
