/*
 * Decodes an image held in memory through QImage and copies it, row by row from the top, into a
 * TPicture of 32-bit ARGB pixels. The result is built aside and moved over only on success, so a
 * failed decode leaves the caller's picture as it was.
 */
#include "ui/gui/PictureDecoderQt.h"

#include <QImage>
#include <algorithm>
#include <cstdint>

bool QtDecodePicture(const std::string& bytes, TPicture& picture) {
  // The size is narrowed to int below, so larger input is refused here.
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) return false;
  QImage image;
  if (!image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size())) ||
      image.isNull())
    return false;
  image = image.convertToFormat(QImage::Format_ARGB32);
  TPicture p;
  p.Width = image.width();
  p.Height = image.height();
  p.Pixels.resize(static_cast<size_t>(p.Width) * static_cast<size_t>(p.Height));
  for (int y = 0; y < p.Height; ++y) {
    const auto* line = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
    std::copy(line, line + p.Width, p.Pixels.begin() + static_cast<ptrdiff_t>(y) * p.Width);
  }
  picture = std::move(p);
  return true;
}

void InstallQtPictureDecoder() { SetPictureDecoder(QtDecodePicture); }
