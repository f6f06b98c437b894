// One skinned knob per paint: a 48-frame strip with its caption and value
// text, drawn by the skin drawing code, against the same frame and texts drawn
// by hand with one drawImage and two drawText calls. Targets: at most 20 us a
// paint, and at most twice the hand-written paint.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <memory>
#include <vector>

#include "ui/SkinThemes.h"
#include "ui/gui/GraphicsX.h"
#include "ui/gui/PictureDecoderQt.h"
#include "ui/gui/SkinDraw.h"

namespace {

constexpr int kFrames = 48;
constexpr int kSide = 30;

QApplication& App() {
  static int argc = 1;
  static char name[] = "skin_paint";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
  return app;
}

QImage StripImage() {
  QImage img(kSide * kFrames, kSide, QImage::Format_RGB32);
  img.fill(Qt::black);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  for (int i = 0; i < kFrames; ++i) {
    p.setBrush(QColor(90 + i, 90 + i, 100));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRect(i * kSide + 2, 2, kSide - 4, kSide - 4));
  }
  return img;
}

struct TKnobScene {
  std::unique_ptr<TSPThemeFader> Knob = std::make_unique<TSPThemeFader>();
  QImage Canvas{200, 120, QImage::Format_RGB32};

  TKnobScene() {
    App();
    InstallQtPictureDecoder();
    Knob->IsSlider = false;
    Knob->SetDefaults();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    StripImage().save(&buf, "PNG");
    TSPThemeControlStyle& b = Knob->Background;
    b.BeginUpdate();
    b.SetFrameCount(kFrames);
    b.SetPictureTransparent(true);
    b.LoadPictureBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()), "knob.png");
    b.EndUpdate();
    Canvas.fill(Qt::gray);
  }
};

void BM_SkinKnob(benchmark::State& state) {
  TKnobScene scene;
  QPainter p(&scene.Canvas);
  int i = 0;
  for (auto _ : state) {
    QRect r(60, 40, 100, 100), thumb, total;
    DrawFader(*scene.Knob, p, r, thumb, static_cast<float>(i % kFrames) / (kFrames - 1), "Cutoff", "1.25 kHz",
              total);
    benchmark::DoNotOptimize(total);
    ++i;
  }
}
BENCHMARK(BM_SkinKnob);

// The same pixels by hand: the frame cut from the strip and two texts at
// positions worked out once.
void BM_HandKnob(benchmark::State& state) {
  TKnobScene scene;
  const TSPThemeControlStyle& b = scene.Knob->Background;
  const TSPThemeControlStyle& f = scene.Knob->Foreground;
  const QImage strip = WorkImage(b);
  const QFont captionFont = MakeFont(b), valueFont = MakeFont(f);
  const QColor captionColor = ToQColor(b.Font.Color), valueColor = ToQColor(f.Font.Color);
  const QString caption = "Cutoff", value = "1.25 kHz";
  const QFontMetrics cm(captionFont), vm(valueFont);
  const QPoint captionAt(60 + (kSide + 2 - cm.horizontalAdvance(caption)) / 2 - 1, 39 - cm.height() + cm.ascent());
  const QPoint valueAt(60 + (kSide + 2 - vm.horizontalAdvance(value)) / 2 - 1, 40 + kSide + 1 + vm.ascent());
  QPainter p(&scene.Canvas);
  int i = 0;
  for (auto _ : state) {
    const int frame = i % kFrames;
    p.drawImage(QPoint(60, 40), strip, QRect(frame * kSide, 0, kSide, kSide));
    p.setFont(captionFont);
    p.setPen(captionColor);
    p.drawText(captionAt, caption);
    p.setFont(valueFont);
    p.setPen(valueColor);
    p.drawText(valueAt, value);
    ++i;
  }
}
BENCHMARK(BM_HandKnob);

}  // namespace
