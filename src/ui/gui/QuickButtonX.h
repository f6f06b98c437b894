#pragma once
// The windowed themed button (it takes the focus; dialogs use it for OK and
// Cancel) and the chooser button built on it, which shows the current entry
// of a list and lets the user pick another from a menu or a popup list.

#include <QFont>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "ui/QuickLook.h"

class QMenu;
class TAForm_QuickPopup;

class TQuickButtonX : public QWidget {
  Q_OBJECT
 public:
  explicit TQuickButtonX(QWidget* owner = nullptr);
  ~TQuickButtonX() override;

  virtual void ApplyQuickLook();
  void ApplyQuickLookIfForced();
  void Loaded();

  QString Caption() const { return FCaption; }
  void SetCaption(const QString& c);
  TColor Color() const { return FColor; }
  void SetColor(TColor c);
  TColor FontColor() const { return FFontColor; }
  QFont FontHover() const { return FFontHover; }
  TColor FontHoverColor() const { return FFontHoverColor; }
  void SetFontHover(const QFont& f, TColor color);
  TColor ColorHover() const { return FColorHover; }
  void SetColorHover(TColor c);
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
  bool Cancel() const { return FCancel; }
  void SetCancel(bool v) { FCancel = v; }
  bool Default() const { return FDefault; }
  void SetDefault(bool v) { FDefault = v; }
  int ModalResult() const { return FModalResult; }
  void SetModalResult(int v) { FModalResult = v; }
  bool Flat() const { return FFlat; }
  void SetFlat(bool v);
  bool Hot() const { return FHot; }
  bool Pressed() const { return FPressed; }
  int ShadeRest() const { return FShadeRest; }
  int ShadeHot() const { return FShadeHot; }

  std::function<void(TQuickButtonX*)> OnClick;
  // The enclosing dialog closes with ModalResult (unless none), then OnClick.
  virtual void Click();

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void changeEvent(QEvent*) override;
  void focusInEvent(QFocusEvent*) override;
  void focusOutEvent(QFocusEvent*) override;
  // The chooser button writes its text from the left.
  virtual bool CaptionFromLeft() const { return false; }
  void SetLookFonts(const TQFontDesc& font, const TQFontDesc& hover);
  int FShadeRest = 0, FShadeHot = 0;
  int FBorderWidth = 1;
  TColor FColor = 0xDCDCDC, FColorHover = 0xF3F3F3;
  TColor FBorderTopLeftColor = clWhite, FBorderBottomRightColor = 0x808080;

 private:
  QString FCaption;
  TColor FFontColor = clBlack;
  QFont FFontHover;
  TColor FFontHoverColor = clBlack;
  int FModalResult = 0;
  bool FForceDefaults = true, FBorderReverse = false, FCancel = false, FDefault = false, FFlat = false;
  bool FHot = false, FPressed = false, FLoading = false;
};

class TQuickPopupCombo : public TQuickButtonX {
  Q_OBJECT
 public:
  explicit TQuickPopupCombo(QWidget* owner = nullptr);
  ~TQuickPopupCombo() override;

  void ApplyQuickLook() override;
  void Click() override;

  const QStringList& Items() const { return FItems; }
  void SetItems(const QStringList& items);
  int ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int v);
  QString Text() const { return Caption(); }
  void SetText(const QString& t) { SetCaption(t); }
  QString UnselectedText() const { return FUnselectedText; }
  void SetUnselectedText(const QString& t);
  bool PopupAsMenu() const { return FPopupAsMenu; }
  void SetPopupAsMenu(bool v) { FPopupAsMenu = v; }
  int MinPopupWidth() const { return FMinPopupWidth; }
  void SetMinPopupWidth(int v) { FMinPopupWidth = v; }
  int MinPopupHeight() const { return FMinPopupHeight; }
  void SetMinPopupHeight(int v) { FMinPopupHeight = v; }
  bool AlwaysSendChange() const { return FAlwaysSendChange; }
  void SetAlwaysSendChange(bool v) { FAlwaysSendChange = v; }
  // The menu of the last click (menu mode), owned by the control.
  QMenu* PopupMenu() const { return FMenu; }

  std::function<void(TQuickPopupCombo*)> OnChange;
  std::function<void(TQuickPopupCombo*)> OnPopup;
  // Called with the chooser before it runs (tests answer it from here).
  static std::function<void(TAForm_QuickPopup*)> ChooserOpened;

 protected:
  bool CaptionFromLeft() const override { return true; }

 private:
  void ShowCurrent();
  void Choose(int index);
  QStringList FItems;
  QMenu* FMenu = nullptr;
  QString FUnselectedText;
  int FItemIndex = -1;
  int FMinPopupWidth = 120, FMinPopupHeight = 120;
  bool FPopupAsMenu = true, FAlwaysSendChange = true;
};
