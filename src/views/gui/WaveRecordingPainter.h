#pragma once
// The wave view's picture while its file records, kept as a helper object
// of the view it paints (found or made on first use).

#include <QColor>
#include <QObject>
#include <QPixmap>

#include "views/WaveRecordingDisplay.h"

class QPainter;
class QWidget;
class TWaveFileObject;

class TWaveRecordingPainter : public QObject {
  Q_OBJECT
 public:
  explicit TWaveRecordingPainter(QWidget* view);
  static TWaveRecordingPainter* Of(QWidget* view);
  // Fills the view and draws one step of the animation.
  void Paint(QPainter& p, TWaveFileObject& wave, QColor background, QColor text, QColor trace);
  // The blinker's two pictures (32 by 32).
  static QPixmap Picture(bool first);

  bool ShowGraphics = true;
  TRecordingAnimation Animation;
  TRecordingPicture Last;  // what the latest paint drew
};
