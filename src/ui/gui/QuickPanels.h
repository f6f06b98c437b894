#pragma once
// Container panels of the own control set: the application panel with shaded
// face, bevel and caption, and the tool-panel look of the tool bar (which
// lines its children up in a row) and the footer bar.

#include <QString>
#include <QWidget>

#include "ui/QuickLook.h"

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

class TCustomQuickPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TCustomQuickPanel(QWidget* owner = nullptr) : QWidget(owner) {}
  TColor FontColor() const { return FTextColor; }
  void SetFontColor(TColor c);
  void SetFontDesc(const TQFontDesc& desc);

 protected:
  TColor FTextColor = clBlack;
};

class TQuickPanel : public TCustomQuickPanel {
  Q_OBJECT
 public:
  explicit TQuickPanel(QWidget* owner = nullptr);
  ~TQuickPanel() override;

  virtual void ApplyQuickLook();
  virtual void ApplyQuickLookIfForced();
  virtual void FreeChildControls();
  void Loaded();

  QString Caption() const { return FCaption; }
  void SetCaption(const QString& c);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment a);
  TColor Color() const { return FColor; }
  void SetColor(TColor c);
  TColor BorderTopLeftColor() const { return FBorderTopLeftColor; }
  void SetBorderTopLeftColor(TColor c);
  TColor BorderBottomRightColor() const { return FBorderBottomRightColor; }
  void SetBorderBottomRightColor(TColor c);
  bool BorderReverse() const { return FBorderReverse; }
  void SetBorderReverse(bool v);
  int BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int w);
  bool ForceDefaults() const { return FForceDefaults; }
  void SetForceDefaults(bool v);
  int Shading() const { return FShading; }
  void SetShading(int g);
  // The area children are placed in: inside the border.
  QRect ClientRect() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent*) override;
  void ApplyPanelSettings(TColor face, int grad, const TQFontDesc& font, int borderWidth, int borderOpt,
                          TColor fixedLight, TColor fixedDark);

 private:
  QString FCaption;
  TAlignment FAlignment = taCenter;
  TColor FColor = 0xC0C0C0;
  TColor FBorderTopLeftColor = clWhite, FBorderBottomRightColor = 0x808080;
  int FBorderWidth = 1;
  int FShading = 0;
  bool FForceDefaults = true, FBorderReverse = false;
};

class TQuickToolBar : public TQuickPanel {
  Q_OBJECT
 public:
  explicit TQuickToolBar(QWidget* owner = nullptr);
  void ApplyQuickLook() override;
  // Lines the children up in one row and fits the bar's height to them.
  void AlignControls();

 protected:
  bool event(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  bool FAligning = false;
  bool FAlignPosted = false;
};

class TQuickFooterBar : public TQuickPanel {
  Q_OBJECT
 public:
  explicit TQuickFooterBar(QWidget* owner = nullptr);
  void ApplyQuickLook() override;
};
