#pragma once
// The stereo output meter of the transport area: two level bars, two thin
// peak bars, their values as numbers and a small decibel scale, redrawn on
// the frame clock of its interval from what arrived since its last tick. GUI thread only:
// the engine's thread posts its levels to the main window, which calls AddLevels.

#include <QImage>
#include <QWidget>
#include <vector>

#include "ui/LevelMeterModel.h"

class TAudioLevelMeterEx : public QWidget {
  Q_OBJECT
 public:
  explicit TAudioLevelMeterEx(QWidget* owner = nullptr);
  ~TAudioLevelMeterEx() override;

  uint32_t TimerInterval() const { return FModel.TimerInterval(); }
  // Below 20 ms or unchanged: ignored.
  void SetTimerInterval(uint32_t ms);
  bool IsVertical() const { return FIsVertical; }
  void SetIsVertical(bool v);
  bool BarStyle() const { return FBarStyle; }
  void SetBarStyle(bool v) { FBarStyle = v; }

  // One pair of levels (tenths of a decibel, 960 = 0 dB); x and y are not used.
  void AddLevels(float left, float right, float x = 0, float y = 0);
  // The main window stops the meter when it is hidden; nothing restarts it.
  void StopMeter();
  bool TimerActive() const;
  // The timer's work: nothing while the parent is missing or hidden.
  void MeterTick();

  const TLevelMeterModel& Model() const { return FModel; }
  const QImage& BackBuffer() const { return FBuffer; }
  TFieldRect BarRect(TLevelBar bar) const { return MeterBarRect(bar, width(), height()); }
  int TicksDrawn() const { return FTicksDrawn; }
  // Where the last render wrote its texts; a text that had no room of its own was left out.
  const std::vector<QRect>& TextRects() const { return FTextRects; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void Render();
  void ApplyConstraints();

  TLevelMeterModel FModel;
  QImage FBuffer;
  bool FIsVertical = false, FBarStyle = true, FInResize = false;
  int FFontSize = 8;
  int FTicksDrawn = 0;
  std::vector<QRect> FTextRects;
  // Where each text of the last renders landed (the meter's few labels and
  // level texts come back at every tick): laying one out to measure it led
  // the render's cost.
  struct TPlacedText {
    QRect Box;
    QString Text;
    QFont Font;
    QRect Used;
  };
  std::vector<TPlacedText> FPlaced;
};
