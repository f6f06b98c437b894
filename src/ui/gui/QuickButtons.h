/*
 * Keeps a button's whole look in plain fields that callers can set one at a time and a theme can
 * overwrite together. ForceDefaults says whether a theme is applied by itself, and OverrideForce
 * how much of it is taken. Clicks go out through a callback and a signal, so users can connect
 * either way.
 */
#pragma once
// The flat, self-drawn push button of the own control set and its two
// tool-bar variants, styled by one of four button themes of the global look.

#include <QFont>
#include <QString>
#include <QWidget>
#include <functional>

#include "ui/QuickLook.h"

// Selects the button set that ApplyTheme reads; qbtDefault and qbtButton1 both stand for set 1.
enum TQBTheme { qbtDefault, qbtButton1, qbtButton2, qbtButton3, qbtToolButton };
// How much of a theme is taken over: ovNone takes all of it, ovMode1 leaves the hover colours and
// both fonts alone, ovModeHoverColor leaves only the hover colours.
enum TOverrideForce { ovNone, ovMode1, ovModeHoverColor };

class TQuickButton : public QWidget {
  Q_OBJECT
 public:
  explicit TQuickButton(QWidget* owner = nullptr);
  ~TQuickButton() override;

  virtual void ApplyTheme();
  // Does nothing unless AutoSize is on.
  virtual void AutoAdjustSize();
  virtual void ApplyThemeIfForced();
  // After the properties were streamed in.
  void Loaded();

  QString Caption() const { return FCaption; }
  void SetCaption(const QString& c);
  TColor Color() const { return FColor; }
  void SetColor(TColor c);
  TColor FontColor() const { return FFontColor; }
  void SetFontColor(TColor c);
  void SetFontDesc(const TQFontDesc& desc);  // Font with its colour
  QFont FontHover() const { return FFontHover; }
  TColor FontHoverColor() const { return FFontHoverColor; }
  void SetFontHover(const QFont& f, TColor color);
  TColor ColorHover() const { return FColorHover; }
  // Does not store the given colour: a value other than the present one makes the hover colour be
  // computed from Color(), so set that first.
  void SetColorHover(TColor c);
  TColor ColorOn() const { return FColorOn; }
  // Also computes OnHoverColor, which has no setter of its own.
  void SetColorOn(TColor c);
  TColor OnHoverColor() const { return FOnHoverColor; }
  bool IsOn() const { return FIsOn; }
  void SetIsOn(bool v);
  TColor BorderTopLeftColor() const { return FBorderTopLeftColor; }
  void SetBorderTopLeftColor(TColor c);
  TColor BorderBottomRightColor() const { return FBorderBottomRightColor; }
  void SetBorderBottomRightColor(TColor c);
  int BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int w);
  bool BorderReverse() const { return FBorderReverse; }
  void SetBorderReverse(bool v);
  bool ForceDefaults() const { return FForceDefaults; }
  void SetForceDefaults(bool v);
  TOverrideForce OverrideForce() const { return FOverrideForce; }
  void SetOverrideForce(TOverrideForce v);
  TQBTheme QBTheme() const { return FQBTheme; }
  void SetQBTheme(TQBTheme v);
  bool Flat() const { return FFlat; }
  void SetFlat(bool v);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool v);
  int ShadeRest() const { return FGradRest; }
  int ShadeHot() const { return FGradHot; }
  bool Hot() const { return FHot; }
  bool Pressed() const { return FPressed; }

  std::function<void(TQuickButton*)> OnClick;
  // While this is set, the second click of a double click calls it and not OnClick.
  std::function<void(TQuickButton*)> OnDblClick;
  void Click();

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void changeEvent(QEvent*) override;
  // Holds back automatic sizing while true; Loaded() clears it.
  bool FLoading = false;

 private:
  QString FCaption;
  TOverrideForce FOverrideForce = ovNone;
  TQBTheme FQBTheme = qbtDefault;
  TColor FColor = 0xDCDCDC;
  TColor FFontColor = clBlack;
  TColor FBorderTopLeftColor = clWhite, FBorderBottomRightColor = 0x808080;
  QFont FFontHover;
  TColor FFontHoverColor = clBlack;
  // The starting values fit the setters' formulas: a face channel of 0xDC is 220, and (220 + 510)
  // / 3 = 243 = 0xF3; an on colour of 0 gives 255 / 3 = 85 = 0x55.
  TColor FColorHover = 0xF3F3F3, FColorOn = 0, FOnHoverColor = 0x555555;
  // Signed percentages; 0 paints a plain fill.
  int FGradRest = 0, FGradHot = 0;
  int FBorderWidth = 1;
  bool FIsOn = false, FForceDefaults = true, FBorderReverse = false, FFlat = false, FAutoSize = false;
  bool FHot = false, FPressed = false;
};

// Uses button set 2 and sizes itself to its caption.
class TQuickToolBarButton : public TQuickButton {
  Q_OBJECT
 public:
  explicit TQuickToolBarButton(QWidget* owner = nullptr);
  void ApplyTheme() override;
};

// Uses button set 4 and does not size itself.
class TQuickToolButton : public TQuickButton {
  Q_OBJECT
 public:
  explicit TQuickToolButton(QWidget* owner = nullptr);
  void ApplyTheme() override;
};
