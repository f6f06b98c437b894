#pragma once
// Two small owners of bitmaps: TXDib, a 24-bit off-screen surface with a
// painter that stays open on it for its whole life (callers draw through DC()
// and copy Image() to the screen), and TXResImages, an index-addressed list of
// pictures loaded from the program's own bitmap resources. GUI thread.

#include <QImage>
#include <QPainter>
#include <memory>
#include <string>
#include <vector>

class TXDib {
 public:
  TXDib();
  ~TXDib();
  TXDib(const TXDib&) = delete;
  TXDib& operator=(const TXDib&) = delete;

  // The previous pixels are lost. Sizes below 1 become 1, so a collapsed
  // owner still has pixel memory to draw into.
  void SetSize(int width, int height);
  void Recreate();
  // Closes the painter and frees the pixels; a second call does nothing.
  void ReleaseDib();

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  // Null while released.
  QPainter* DC() const { return FDC.get(); }
  const QImage& Image() const { return FImage; }
  // Row-major pixel memory (3 bytes a pixel, rows padded to 4 bytes); null while released.
  uchar* Bits() { return FImage.isNull() ? nullptr : FImage.bits(); }

 private:
  int FWidth = 10, FHeight = 10;
  QImage FImage;
  std::unique_ptr<QPainter> FDC;
};

class TXResImages {
 public:
  TXResImages();
  ~TXResImages();
  // The list owns the picture from then on.
  void Add(std::unique_ptr<QImage> bitmap);
  // The resource ":/bitmaps/<name>" as a 24-bit work bitmap; a name without a
  // resource (or one that does not decode) adds an empty picture, so the
  // indices after it stay as the caller expects.
  void AddFromResource(const std::string& name);
  int Count() const { return static_cast<int>(FImages.size()); }
  // Null past the end.
  const QImage* Image(int index) const;

 private:
  std::vector<std::unique_ptr<QImage>> FImages;
};
