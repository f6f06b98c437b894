/*
 * Draws the wave view while its file records. Paint fills the view, writes the caption, takes one
 * animation step, draws its trace and blinking disc, and adds the byte count when there is a
 * recorder. Since the step is taken inside Paint, an extra repaint takes an extra step.
 */
#include "views/gui/WaveRecordingPainter.h"

#include <QPainter>
#include <QWidget>

#include "audio/WaveFile.h"
#include "audio/WavePlaybackState.h"

TWaveRecordingPainter::TWaveRecordingPainter(QWidget* view) : QObject(view) {
  setObjectName("WaveRecordingPainter");
}

TWaveRecordingPainter* TWaveRecordingPainter::Of(QWidget* view) {
  auto* p = view->findChild<TWaveRecordingPainter*>(QString(), Qt::FindDirectChildrenOnly);
  // The view becomes the parent and deletes the helper with its other children, so callers need
  // not delete it.
  return p ? p : new TWaveRecordingPainter(view);
}

QPixmap TWaveRecordingPainter::Picture(bool first) {
  // A disc with a record light that is lit in the first picture only.
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(60, 60, 60), 1));
  p.setBrush(QColor(200, 200, 210));
  p.drawEllipse(QRectF(1, 1, 30, 30));
  p.setBrush(QColor(120, 120, 130));
  p.drawEllipse(QRectF(12, 12, 8, 8));
  p.setBrush(first ? QColor(230, 20, 20) : QColor(90, 20, 20));
  p.drawEllipse(QRectF(22, 2, 8, 8));
  return pm;
}

void TWaveRecordingPainter::Paint(QPainter& p, TWaveFileObject& wave, QColor background, QColor text, QColor trace) {
  auto* view = static_cast<QWidget*>(parent());
  p.fillRect(view->rect(), background);
  p.setPen(text);
  const QFontMetrics fm(view->font());
  p.drawText(5, 5 + fm.ascent(), "RECORDING");
  // With graphics off no step is taken and Last keeps the values of the previous picture.
  if (!ShowGraphics) return;
  Last = Animation.Step(fm.height(), wave.Paused);
  p.setPen(trace);
  for (const auto& pt : Last.Trace) p.drawPoint(pt.X, pt.Y);
  p.drawPixmap(138, Last.PictureY, Picture(Last.FirstPicture));
  if (!wave.Recorder) return;
  TWavePlaybackState* state = FindPlaybackState(&wave);
  // Without a playback state or a take the count shown is 0.
  const int64_t bytes = state && state->Take() ? static_cast<int64_t>(state->Take()->BytesWritten()) : 0;
  p.setPen(text);
  p.drawText(5, Last.TextY + fm.ascent(), QString::fromStdString(RecordingBytesText(bytes)));
}
