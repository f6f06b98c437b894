#pragma once
// Base of the fully custom-drawn controls: a foreground and a background
// buffer of the control's size, each with its own pen, brush and fill mode; it
// paints the foreground fill, a hook for descendants, an optional bevel border
// and a caption that may be turned by any angle and cast a shadow, then
// copies the foreground buffer to the screen in one block. GUI thread.

#include <QBrush>
#include <QImage>
#include <QPen>
#include <QString>
#include <QWidget>
#include <functional>

#include "ui/CaptionGeometry.h"
#include "ui/gui/GraphicsX.h"

class TXSCustomControl : public QWidget {
  Q_OBJECT
 public:
  explicit TXSCustomControl(QWidget* owner = nullptr);
  ~TXSCustomControl() override;

  // Draws the caption turned by angle degrees and with its shadow into canvas.
  virtual void DrawCaption(QImage& canvas, const TFieldRect& r, const QString& caption, TRectPosition align,
                           TColor shadowColor, int shadowY, int shadowX, int angle);
  // Descendants draw their content into the foreground buffer here.
  virtual void PaintContent(QPainter&) {}
  virtual void BrushChanged() { RebuildBuffer(); }
  virtual void PenChanged() { RebuildBuffer(); }
  virtual void DrawBorder(QPainter& p);
  virtual void UpdateClientArea();
  virtual void RebuildBuffer();

  // Stored forms: writers that rebuild wait for Loaded.
  void BeginLoad() { FLoading = true; }
  void Loaded();

  bool AllowEraseBkGnd() const { return FAllowErase; }
  void SetAllowEraseBkGnd(bool v);
  QBrush BrushFgnd() const { return FBrushFg; }
  void SetBrushFgnd(const QBrush& b);
  QBrush BrushBkGnd() const { return FBrushBg; }
  void SetBrushBkGnd(const QBrush& b);
  QPen PenFgnd() const { return FPenFg; }
  void SetPenFgnd(const QPen& p);
  QPen PenBkGnd() const { return FPenBg; }
  void SetPenBkGnd(const QPen& p);
  QString Caption() const { return FCaption; }
  void SetCaption(const QString& c);
  TColor FontColor() const { return FFontColor; }
  void SetFontColor(TColor c);
  int CaptionAngle() const { return FCaptionAngle; }
  void SetCaptionAngle(int a);
  TColor CaptionShadowColor() const { return FShadowColor; }
  void SetCaptionShadowColor(TColor c);
  int CaptionShadowX() const { return FShadowX; }
  void SetCaptionShadowX(int v);
  int CaptionShadowY() const { return FShadowY; }
  void SetCaptionShadowY(int v);
  TRectPosition CaptionAlign() const { return FCaptionAlign; }
  void SetCaptionAlign(TRectPosition a);
  int CaptionX() const { return FCaptionX; }
  void SetCaptionX(int v);
  int CaptionY() const { return FCaptionY; }
  void SetCaptionY(int v);
  TFillDirection GradientStyleFgnd() const { return FGradStyleFg; }
  void SetGradientStyleFgnd(TFillDirection d);
  TFillDirection GradientStyleBkGnd() const { return FGradStyleBg; }
  void SetGradientStyleBkGnd(TFillDirection d);
  TColor GradientColorFGnd() const { return FGradColorFg; }
  void SetGradientColorFGnd(TColor c);
  TColor GradientColorBkGnd() const { return FGradColorBg; }
  void SetGradientColorBkGnd(TColor c);
  bool Blend() const { return FBlend; }
  void SetBlend(bool v);
  float BlendAmount() const { return FBlendAmount; }
  void SetBlendAmount(float v);  // repaints; nothing reads it
  TBrushFillMode FillModeFGnd() const { return FFillFg; }
  void SetFillModeFGnd(TBrushFillMode m);
  TBrushFillMode FillModeBkGnd() const { return FFillBg; }
  void SetFillModeBkGnd(TBrushFillMode m);
  const QImage& PictFGnd() const { return FPictFg; }
  void SetPictFGnd(const QImage& p);
  const QImage& PictBkGnd() const { return FPictBg; }
  void SetPictBkGnd(const QImage& p);
  // A transparent picture lets the fill beneath show where it has the colour
  // of its bottom-left pixel.
  bool PictFGndTransparent() const { return FPictFgTransparent; }
  void SetPictFGndTransparent(bool v);
  bool PictBkGndTransparent() const { return FPictBgTransparent; }
  void SetPictBkGndTransparent(bool v);
  int BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int w);
  bool BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(bool single);

  std::function<void(QObject*)> OnMouseEnter, OnMouseLeave;
  std::function<void(QObject*, TFieldRect&)> OnCalcDrawRect;
  // Declared for descendants; the base never calls it.
  std::function<void(QObject*)> OnCustomPaint;

  // Fills the buffers as a paint does (steps before the copy to the screen).
  void RenderBuffers();
  const QImage& Foreground() const { return FFg; }
  const QImage& Background() const { return FBg; }
  const TFieldRect& DrawRect() const { return FDrawRect; }
  float CentreX() const { return FCentreX; }
  float CentreY() const { return FCentreY; }
  int RebuildCount() const { return FRebuilds; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void focusInEvent(QFocusEvent*) override;
  void focusOutEvent(QFocusEvent*) override;
  void changeEvent(QEvent*) override;

  void FillByMode(QImage& canvas, const QBrush& brush, const QPen& pen, const TFieldRect& r, TColor gradColor,
                  TFillDirection style, TBrushFillMode mode, const QImage& picture, bool transparent);
  void Rebuild() {
    if (!FLoading && !FDestroying) RebuildBuffer();
  }

  QImage FFg, FBg;
  TFieldRect FDrawRect;
  float FCentreX = 0, FCentreY = 0;

 private:
  QBrush FBrushFg, FBrushBg;
  QPen FPenFg, FPenBg;
  QString FCaption;
  TColor FFontColor = clBlack;
  int FCaptionAngle = 0;
  TColor FShadowColor = clWhite;
  int FShadowX = 0, FShadowY = 0;
  TRectPosition FCaptionAlign = rpBottomLeft;
  int FCaptionX = 0, FCaptionY = 0;
  TFillDirection FGradStyleFg = fdUp, FGradStyleBg = fdUp;
  TColor FGradColorFg = clBlack, FGradColorBg = clBlack;
  bool FBlend = false, FAllowErase = false;
  float FBlendAmount = 0;
  TBrushFillMode FFillFg = bmBrush, FFillBg = bmBrush;
  QImage FPictFg, FPictBg;
  int FBorderWidth = 0;
  bool FBorderStyle = false;
  bool FPictFgTransparent = false, FPictBgTransparent = false;
  bool FLoading = false, FDestroying = false;
  int FRebuilds = 0;
};
