#pragma once
// The audio fader: a vertical or horizontal fader or a rotary knob, drawn
// from the kit's own skin pictures, with gradients and bevels, or left to its
// owner. The arithmetic lives in TFaderModel. GUI thread.

#include <QImage>
#include <functional>

#include "ui/FaderModel.h"
#include "ui/gui/XSCustomControl.h"

class TAudioFader : public TXSCustomControl {
  Q_OBJECT
 public:
  explicit TAudioFader(QWidget* owner = nullptr);

  const TFaderModel& Model() const { return FModel; }

  double Position() const { return FModel.Position(); }
  // The position rule, a repaint, then OnChange (also when the value stays).
  void SetPosition(double v);
  double MinValue() const { return FModel.MinValue; }
  void SetMinValue(double v);
  double MaxValue() const { return FModel.MaxValue; }
  void SetMaxValue(double v);
  double StepSize() const { return FModel.StepSize(); }
  void SetStepSize(double v);
  TFaderKind Kind() const { return FModel.Kind; }
  // Between the fader kinds width and height swap; a knob becomes square.
  void SetKind(TFaderKind k);
  TFaderDrawStyle Style() const { return FModel.Style; }
  void SetStyle(TFaderDrawStyle s);
  int ThumbFactor() const { return FModel.ThumbFactor(); }
  void SetThumbFactor(int v);
  float FaderLineScale() const { return FModel.FaderLineScale(); }
  void SetFaderLineScale(float v);
  void SetFaderThumbScale(float v);
  void SetKnobTopOffset(float v);
  bool KnobTicks() const { return FKnobTicks; }
  void SetKnobTicks(bool v);
  int KnobTickCount() const { return FModel.KnobTickCount(); }
  void SetKnobTickCount(int v);
  void SetHotPosStyle(THotPosStyle s);
  void SetHotPosRange(THotPosRange r);
  void SetHotPosParts(THotPosParts p);
  void SetHotColors(TColor from, TColor to);
  void SetBorders(bool base, bool top, int width, TColor dark, TColor light);

  std::function<void(TAudioFader*)> OnChange;

  // The thumb as last drawn (the mouse test uses it).
  const TFaderRect& ThumbRect() const { return FThumb; }
  bool Dragging() const { return FDragging; }
  bool Grabbed() const { return FGrabbed; }
  int FaceBuilds() const { return FFaceBuilds; }

  void PaintContent(QPainter& p) override;
  void RebuildBuffer() override;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void GeometryDirty();
  void FaceDirty();
  void PaintFader(QPainter& p);
  void PaintKnob(QPainter& p);
  void BuildKnobFace();
  void Click(int x, int y);

  TFaderModel FModel;
  QImage FFace;
  TFaderRect FThumb;
  bool FFaceDirty = true, FGeometryDirty = true, FKnobTicks = false;
  bool FDragging = false, FGrabbed = false, FPressed = false;
  bool FBorderBase = false, FBorderTop = false;
  int FBordersWidth = 1;
  TColor FBorderDark = clBlack, FBorderLight = 0xC0C0C0;
  int FGrab = 0, FLastX = 0, FLastY = 0;
  int FFaceBuilds = 0;
};
