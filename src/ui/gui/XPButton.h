#pragma once
// A small flat push button drawn by itself: a face that follows the mouse
// (rest, hovered, held down), a one-pixel light/dark border, and either one
// frame of a picture strip or a centred caption. It takes the focus and can
// close its dialog with a result.

#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>

#include "ui/ColorIdents.h"
#include "ui/gui/GraphicsX.h"

// A colour as RGB: system colours from the application's palette.
TColor ResolveColor(TColor c);

class TXPSpeedButton : public QWidget {
  Q_OBJECT
 public:
  explicit TXPSpeedButton(QWidget* owner = nullptr);
  ~TXPSpeedButton() override;

  const QImage& Picture() const { return FPicture; }
  void SetPicture(const QImage& picture);
  bool PictureTransparent() const { return FPictureTransparent; }
  void SetPictureTransparent(bool v);
  int NumImages() const { return FNumImages; }
  void SetNumImages(int v);
  bool ImagesVert() const { return FImagesVert; }
  void SetImagesVert(bool v);
  TColor ColorMouseOver() const { return FColorMouseOver; }
  void SetColorMouseOver(TColor c);
  TColor ColorMouseOut() const { return FColorMouseOut; }
  void SetColorMouseOut(TColor c);
  TColor ColorMouseDown() const { return FColorMouseDown; }
  void SetColorMouseDown(TColor c);
  bool FadeColorProp() const { return FFadeColorProp; }
  void SetFadeColorProp(bool v);
  bool FontResize() const { return FFontResize; }
  void SetFontResize(bool v);
  TFillDirection GradientStyle() const { return FGradientStyle; }
  void SetGradientStyle(TFillDirection d);
  bool Cancel() const { return FCancel; }
  void SetCancel(bool v) { FCancel = v; }
  bool Default() const { return FDefault; }
  void SetDefault(bool v) { FDefault = v; }
  int ModalResult() const { return FModalResult; }
  void SetModalResult(int v) { FModalResult = v; }
  TColor BorderLight() const { return FBorderLight; }
  void SetBorderLight(TColor c);
  TColor BorderDark() const { return FBorderDark; }
  void SetBorderDark(TColor c);
  bool BorderSolid() const { return FBorderSolid; }
  void SetBorderSolid(bool v);
  TColor Color() const { return FColor; }
  void SetColor(TColor c);
  QString Caption() const { return FCaption; }
  void SetCaption(const QString& c);

  bool IsHovered() const { return FIsHovered; }
  bool IsDown() const { return FIsDown; }
  // The face of the current state, as RGB.
  TColor FaceColor() const;
  // The strip frame shown in the current state.
  int FrameIndex() const;
  // The look has nothing for this button; it keeps its own colours.
  void ApplyQuickLookIfForced() {}

  std::function<void(TXPSpeedButton*)> OnClick;
  // Sets the enclosing dialog's result (when not none), then OnClick.
  void Click();

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void changeEvent(QEvent*) override;
  void focusInEvent(QFocusEvent*) override;
  void focusOutEvent(QFocusEvent*) override;

 private:
  void DrawFace(QPainter& p);
  void DrawButtonCaption(QPainter& p);
  QImage FPicture;
  bool FPictureTransparent = true;
  int FNumImages = 3;
  bool FImagesVert = true;
  TColor FColorMouseOver = 0xF5F5F5, FColorMouseOut = 0xEBEBEB, FColorMouseDown = 0x646464;
  bool FFadeColorProp = true, FFontResize = false;
  TFillDirection FGradientStyle = fdUp;
  bool FCancel = false, FDefault = false;
  int FModalResult = 0;
  TColor FBorderLight = clBtnHighlight, FBorderDark = clBtnShadow;
  bool FBorderSolid = false;
  TColor FColor = clBtnFace;
  QString FCaption;
  bool FIsHovered = false, FIsDown = false;
};
