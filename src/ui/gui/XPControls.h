#pragma once
// The off-screen buffer, the gradient panel that paints from it, and the
// custom-painted track bar.

#include <QImage>
#include <QObject>
#include <QSlider>
#include <QWidget>
#include <memory>

#include "ui/gui/GraphicsX.h"
#include "ui/gui/QuickPanels.h"

// Off-screen buffer of a given logical size (a "memory DC"): painters draw
// into Image() and copy it to the screen in one block. Kept at the device
// pixel ratio of its owner so that it stays sharp.
class TXPMemoryDC : public QObject {
  Q_OBJECT
 public:
  explicit TXPMemoryDC(QObject* owner = nullptr) : QObject(owner) {}
  ~TXPMemoryDC() override { Release(); }
  void SetSize(int width, int height, qreal devicePixelRatio = 1.0);
  void Allocate();
  void Release();
  bool Allocated() const { return FAllocated; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  QImage* Image() { return FImage.get(); }
  int AllocationCount() const { return FAllocations; }

 private:
  bool FAllocated = false;
  int FWidth = 0, FHeight = 0;
  qreal FRatio = 1.0;
  std::unique_ptr<QImage> FImage;
  int FAllocations = 0;
};

enum TBevelCut { bvNone, bvLowered, bvRaised };

// A panel whose background is a two-colour gradient, the parent's background
// or a plain colour, rendered once into a buffer and copied on every paint.
class TXPPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TXPPanel(QWidget* owner = nullptr);
  ~TXPPanel() override;

  void MarkBufferDirty();
  void Loaded() { MarkBufferDirty(); }

  QString Caption() const { return FCaption; }
  void SetCaption(const QString& c);
  TFillDirection GradientStyle() const { return FGradientStyle; }
  void SetGradientStyle(TFillDirection d);
  TColor GradientColor() const { return FGradientColor; }
  void SetGradientColor(TColor c);
  TColor Color() const { return FColor; }
  void SetColor(TColor c);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool v);
  bool XSurfaceAlways() const { return FXSurfaceAlways; }
  void SetXSurfaceAlways(bool v) { FXSurfaceAlways = v; }
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment a);
  TColor FontColor() const { return FFontColor; }
  void SetFontColor(TColor c);
  TBevelCut BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TBevelCut b);
  TBevelCut BevelInner() const { return FBevelInner; }
  void SetBevelInner(TBevelCut b);
  int BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(int w);
  int BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int w);

  int RenderCount() const { return FRenderCount; }
  TXPMemoryDC* MemoryDC() { return FMemDC; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void changeEvent(QEvent*) override;
  void RenderBuffer(qreal devicePixelRatio = 1.0);

 private:
  TXPMemoryDC* FMemDC;
  bool FDirty = true;
  qreal FBufferRatio = 1.0;
  QString FCaption;
  TFillDirection FGradientStyle = fdLNW;
  TColor FGradientColor = clWhite;
  TColor FColor = 0xC8D0D4;
  TColor FFontColor = clBlack;
  bool FTransparent = false, FXSurfaceAlways = false;
  TAlignment FAlignment = taCenter;
  TBevelCut FBevelOuter = bvRaised, FBevelInner = bvNone;
  int FBevelWidth = 1, FBorderWidth = 0;
  int FRenderCount = 0;
};

// The program's track bar: the platform slider for position, range, keys and
// mouse, with its whole appearance painted here.
class TXPTrackbar : public QSlider {
  Q_OBJECT
 public:
  explicit TXPTrackbar(QWidget* owner = nullptr);
  ~TXPTrackbar() override;

  virtual void PaintTrackBar(QPainter& canvas);

  int BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int w) { FBorderWidth = w; update(); }
  TColor Color() const { return FColor; }
  void SetColor(TColor c) { FColor = c; update(); }
  TColor GradientColor() const { return FGradientColor; }
  void SetGradientColor(TColor c) { FGradientColor = c; update(); }
  TColor ThumbColor() const { return FThumbColor; }
  void SetThumbColor(TColor c) { FThumbColor = c; update(); }
  TColor ThumbBorderLight() const { return FThumbBorderLight; }
  void SetThumbBorderLight(TColor c) { FThumbBorderLight = c; update(); }
  TColor ThumbBorderDark() const { return FThumbBorderDark; }
  void SetThumbBorderDark(TColor c) { FThumbBorderDark = c; update(); }
  TColor BorderDark() const { return FBorderDark; }
  void SetBorderDark(TColor c) { FBorderDark = c; update(); }
  TColor BorderLight() const { return FBorderLight; }
  void SetBorderLight(TColor c) { FBorderLight = c; update(); }
  TFillDirection ThumbGradientStyle() const { return FThumbGradientStyle; }
  void SetThumbGradientStyle(TFillDirection d) { FThumbGradientStyle = d; update(); }
  TFillDirection SurfaceGradientStyle() const { return FSurfaceGradientStyle; }
  void SetSurfaceGradientStyle(TFillDirection d) { FSurfaceGradientStyle = d; update(); }
  // Stored for forms; nothing draws them.
  QImage ThumbPictureOn, ThumbPictureOff, ThumbPictureDown;
  void SetThumbPictureOn(const QImage& p) { ThumbPictureOn = p; update(); }
  void SetThumbPictureOff(const QImage& p) { ThumbPictureOff = p; update(); }
  void SetThumbPictureDown(const QImage& p) { ThumbPictureDown = p; update(); }
  int SurfaceShade = 0;

  // The thumb rectangle as painted (widened by one pixel each side, y 2..h-2).
  QRect ThumbRect() const;
  std::function<void(QObject*)> OnChange;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  TXPMemoryDC* FMemDC;
  int FBorderWidth = 1;
  TColor FColor = 0x808080, FGradientColor = 0;
  TColor FThumbColor = 0xC0C0C0, FThumbBorderLight = clWhite, FThumbBorderDark = clBlack;
  TColor FBorderDark = clBlack, FBorderLight = clWhite;
  TFillDirection FThumbGradientStyle = fdUp, FSurfaceGradientStyle = fdUp;
};
