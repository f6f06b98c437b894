/*
 * Builds the font on first use, with the application object already running, and shares it.
 */
#include "ui/gui/KitFonts.h"

#include <QFontDatabase>

const QFont& KitSmallFont() {
  static const QFont font = [] {
    QFont f = QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont);
    f.setPointSize(7);
    return f;
  }();
  return font;
}
