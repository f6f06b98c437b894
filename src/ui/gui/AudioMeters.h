#pragma once
// Two small meters fed by their owners: the two-channel bar meter that
// averages what it was handed and redraws at its timer interval (solid bars or
// LED columns, on the frame clock of that interval, so a mixer's meters
// redraw together), and the one-channel peak meter with a slowly falling hold.
// The arithmetic lives in ui/FaderModel. GUI thread.

#include <QImage>
#include <QWidget>
#include <functional>
#include <vector>

#include "ui/FaderModel.h"

class TAudioLevelMeter : public QWidget {
  Q_OBJECT
 public:
  explicit TAudioLevelMeter(QWidget* owner = nullptr);
  ~TAudioLevelMeter() override;

  // One pair of values, 1.0 = full scale.
  void AddLevel(float first, float second) { FModel.AddLevel(first, second); }
  uint32_t TimerInterval() const { return FModel.TimerInterval(); }
  // Below 20 ms or unchanged: ignored.
  void SetTimerInterval(uint32_t ms);
  bool IsVertical() const { return FVertical; }
  void SetIsVertical(bool v);
  bool BarStyle() const { return FBarStyle; }
  void SetBarStyle(bool v) { FBarStyle = v; }
  bool Falloff() const { return FModel.Falloff; }
  void SetFalloff(bool v) { FModel.Falloff = v; }
  // Codes: kMeterEventOver (a channel above full scale).
  std::function<void(TAudioLevelMeter*, int32_t)> OnMeterEvent;

  // The timer's work: nothing while the parent is missing or hidden.
  void TimerTick();
  const TBarMeterModel& Model() const { return FModel; }
  const QImage& Buffer() const { return FBuffer; }
  bool TimerActive() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void Draw();
  void DrawBars(QPainter& p);
  void DrawLeds(QPainter& p);
  void ApplyConstraints();

  TBarMeterModel FModel;
  QImage FBuffer;
  // What the picture is made of (size, style, the lit lengths), as DrawBars
  // and DrawLeds use it; the buffer shows FDrawn.
  std::vector<int32_t> PictureKey() const;
  std::vector<int32_t> FDrawn;
  bool FVertical = false, FBarStyle = true, FInResize = false;
};

class TAudioVUMeter : public QWidget {
  Q_OBJECT
 public:
  explicit TAudioVUMeter(QWidget* owner = nullptr);

  void Input(double x) { FModel.Input(x); }
  double InputValue() const { return FModel.InputValue(); }
  double HeldPeak() const { return FModel.HeldPeak(); }
  bool Vertical() const { return FOrientation != 0; }
  void SetOrientation(int8_t o);
  void SetInputType(TVUMeterModel::TInputType t);
  void Recalculate();
  // Draws the held peak into the buffer and shows it.
  void PaintMeter();
  void Clear();
  const QImage& Buffer() const { return FBuffer; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  TVUMeterModel FModel;
  TVUMeterModel::TInputType FType = TVUMeterModel::itInteger;
  int8_t FOrientation = 0;
  QImage FBuffer;
};
