#pragma once
// The picture button of tool bars: a gradient (or see-through) face, a
// centred picture, a border that follows the mouse, and an on state that a
// click may toggle and that the owner sets (for example while playing).
// It never shows a caption.

#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>

#include "ui/ColorIdents.h"
#include "ui/gui/GraphicsX.h"

enum TSPBDrawStyleX { dsForward, dsBackward, dsBoth };

class TSpeedButtonX : public QWidget {
  Q_OBJECT
 public:
  explicit TSpeedButtonX(QWidget* owner = nullptr);
  ~TSpeedButtonX() override;

  bool ButtonOn() const { return FButtonOn; }
  void SetButtonOn(bool v);
  bool ClickTogglesOn() const { return FClickTogglesOn; }
  void SetClickTogglesOn(bool v) { FClickTogglesOn = v; }
  bool HoldOn() const { return FHoldOn; }
  void SetHoldOn(bool v) { FHoldOn = v; }
  const QImage& PictureOff() const { return FPictureOff; }
  void SetPictureOff(const QImage* picture);  // null is ignored
  const QImage& PictureOn() const { return FPictureOn; }
  void SetPictureOn(const QImage* picture);
  TColor ColorHover() const { return FColorHover; }
  void SetColorHover(TColor c);
  TFillDirection GradientStyle() const { return FGradientStyle; }
  void SetGradientStyle(TFillDirection d);
  TColor GradientColor() const { return FGradientColor; }
  void SetGradientColor(TColor c);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool v);
  bool FadedBorder() const { return FFadedBorder; }
  void SetFadedBorder(bool v);
  TSPBDrawStyleX DrawStyle() const { return FDrawStyle; }
  void SetDrawStyle(TSPBDrawStyleX v) { FDrawStyle = v; }
  int Loop() const { return FLoop; }
  void SetLoop(int v);             // negative gives 0
  int FramesPerSecond() const { return FFramesPerSecond; }
  void SetFramesPerSecond(int v);  // 1..100
  int Speed() const { return FSpeed; }
  void SetSpeed(int v);            // 1..512
  TColor Color() const { return FColor; }
  void SetColor(TColor c);
  // A caption is refused: the button shows pictures only.
  QString Caption() const { return QString(); }
  void SetCaption(const QString&) {}

  bool Hover() const { return FHover; }
  bool Pressed() const { return FPressed; }
  // The look has nothing for this button; it keeps its own colours.
  void ApplyQuickLookIfForced() {}
  // After the properties were streamed in: rebuilds the face pictures.
  void Loaded();

  std::function<void(TSpeedButtonX*)> OnClick;
  // OnClick first, then the toggle when ClickTogglesOn.
  void Click();

 signals:
  void clicked();
  // The mouse button went down or up on the button (winding buttons act while held).
  void pressed();
  void released();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void changeEvent(QEvent*) override;

 private:
  void RebuildFaces();
  bool FButtonOn = false, FClickTogglesOn = true, FHoldOn = false;
  QImage FPictureOff, FPictureOn;
  QImage FOffBitmap, FOnBitmap;
  TColor FColorHover = clWhite;
  TFillDirection FGradientStyle = fdLNW;
  TColor FGradientColor = clWhite;
  bool FTransparent = true, FFadedBorder = true;
  TSPBDrawStyleX FDrawStyle = dsForward;
  int FLoop = 0, FFramesPerSecond = 10, FSpeed = 400;
  TColor FColor = clBtnFace;
  bool FHover = false, FPressed = false;
};
