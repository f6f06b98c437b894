#pragma once
// Small self-painting controls that redraw on a timer: a row of LED squares
// with one moving light, and a progress bar drawn from two gradient pictures.
// Each frame is painted into a back buffer and copied in one step.

#include <QImage>
#include <QWidget>
#include <memory>

#include "ui/ColorMath.h"
#include "ui/gui/GraphicsX.h"

class QTimer;

class TAnimatedControl : public QWidget {
  Q_OBJECT
 public:
  explicit TAnimatedControl(QWidget* owner = nullptr);
  ~TAnimatedControl() override;

  int FrameRate() const { return FFrameRate; }
  // Below 10 gives 10; above 10000 gives 1000.
  void SetFrameRate(int ms);
  TColor BrushColor() const { return FBrushColor; }
  void SetBrushColor(TColor c);
  TColor PenColor() const { return FPenColor; }
  void SetPenColor(TColor c);
  int BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int w);  // negative gives 0
  TColor BorderHighlight() const { return FBorderHighlight; }
  void SetBorderHighlight(TColor c);
  TColor BorderShadow() const { return FBorderShadow; }
  void SetBorderShadow(TColor c);
  QTimer* Timer() const { return FTimer; }
  // The look has nothing for these controls; they keep their own colours.
  void ApplyQuickLookIfForced() {}

 protected:
  virtual void Redraw();
  // First step of every frame: the buffer at the control's size, its painter set up.
  void BeginFrame(QPainter& canvas);
  void DrawBorder(QPainter& canvas);
  void BlitBuffer();
  QImage FBuffer;

 private:
  QTimer* FTimer;
  int FFrameRate = 100;
  TColor FBrushColor = clBlack, FPenColor = 0x00FF00;
  int FBorderWidth = 0;
  TColor FBorderHighlight = clWhite, FBorderShadow = clBlack;
};

class TSquaresAnim : public TAnimatedControl {
  Q_OBJECT
 public:
  explicit TSquaresAnim(QWidget* owner = nullptr);
  ~TSquaresAnim() override;

  int Counter() const { return FCounter; }
  int LedSpace() const { return FLedSpace; }
  void SetLedSpace(int v);
  int LedHeight() const { return FLedHeight; }
  void SetLedHeight(int v);
  int LedWidth() const { return FLedWidth; }
  void SetLedWidth(int v);
  int NumLeds() const { return FNumLeds; }
  void SetNumLeds(int v);
  TColor ColorOn() const { return FColorOn; }
  void SetColorOn(TColor c);
  TColor ColorOff() const { return FColorOff; }
  void SetColorOff(TColor c);
  // The LED row's own width and height.
  QSize sizeHint() const override;
  const QImage* OnBitmap() const { return FOnBitmap.get(); }
  const QImage* OffBitmap() const { return FOffBitmap.get(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void RebuildLeds();
  int FCounter = 0;
  int FLedSpace = 2, FLedHeight = 6, FLedWidth = 6, FNumLeds = 5;
  TColor FColorOn = 0x0BF40B, FColorOff = 0x0B420B;
  std::unique_ptr<QImage> FOnBitmap, FOffBitmap;
};

class TAnimProgress : public TAnimatedControl {
  Q_OBJECT
 public:
  explicit TAnimProgress(QWidget* owner = nullptr);
  ~TAnimProgress() override;

  int Position() const { return FPosition; }
  void SetPosition(int v);  // held to Min, then to Max
  int Min() const { return FMin; }
  void SetMin(int v);
  int Max() const { return FMax; }
  void SetMax(int v);
  TFillDirection GStyleDone() const { return FGStyleDone; }
  void SetGStyleDone(TFillDirection d);
  TFillDirection GStyleUnDone() const { return FGStyleUnDone; }
  void SetGStyleUnDone(TFillDirection d);
  // Columns of the done picture shown: 0..width.
  int DoneWidth() const;
  void Loaded();

 protected:
  void Redraw() override;
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void RebuildBars();
  int FPosition = 50, FMin = 0, FMax = 100;
  TFillDirection FGStyleUnDone = fdLNW, FGStyleDone = fdVertCenter;
  std::unique_ptr<QImage> FDoneBitmap, FUnDoneBitmap;
};
