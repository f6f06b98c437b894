#pragma once
// The windowed themed button (it takes the focus; dialogs use it for OK and
// Cancel) and the chooser button built on it, which shows the current entry
// of a list and lets the user pick another from a menu or a popup list.
// Both stay push buttons, so default buttons, focus, click() and
// accessibility work as for any other push button.

#include <QFont>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <functional>

#include "ui/QuickLook.h"

class QKeyEvent;
class QMenu;
class TAForm_QuickPopup;

class TQuickButtonX : public QPushButton {
  Q_OBJECT
 public:
  explicit TQuickButtonX(QWidget* owner = nullptr);
  ~TQuickButtonX() override;

  virtual void ApplyQuickLook();
  void ApplyQuickLookIfForced();
  void Loaded();

  QString Caption() const { return text(); }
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
  // Enter in the dialog clicks the Default button, Escape the Cancel one.
  bool Cancel() const { return FCancel; }
  void SetCancel(bool v) { FCancel = v; }
  // The toolkit's default-button flag, so setDefault() counts as well.
  bool Default() const { return isDefault(); }
  void SetDefault(bool v) { setDefault(v); }
  int ModalResult() const { return FModalResult; }
  void SetModalResult(int v) { FModalResult = v; }
  bool Flat() const { return FFlat; }
  void SetFlat(bool v);
  bool Hot() const { return FHot; }
  bool Pressed() const { return isDown(); }
  int ShadeRest() const { return FShadeRest; }
  int ShadeHot() const { return FShadeHot; }

  std::function<void(TQuickButtonX*)> OnClick;
  // As a user's click (nothing while disabled).
  void Click() { click(); }

 protected:
  // What a click does: the owning form takes ModalResult (none leaves it
  // open), then OnClick.
  virtual void Clicked();
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void changeEvent(QEvent*) override;
  // The chooser button writes its text from the left.
  virtual bool CaptionFromLeft() const { return false; }
  void SetLookFonts(const TQFontDesc& font, const TQFontDesc& hover);
  int FShadeRest = 0, FShadeHot = 0;
  int FBorderWidth = 1;
  TColor FColor = 0xDCDCDC, FColorHover = 0xF3F3F3;
  TColor FBorderTopLeftColor = clWhite, FBorderBottomRightColor = 0x808080;

 private:
  TColor FFontColor = clBlack;
  QFont FFontHover;
  TColor FFontHoverColor = clBlack;
  int FModalResult = 0;
  bool FForceDefaults = true, FBorderReverse = false, FCancel = false, FFlat = false;
  bool FHot = false;
};

// A form's Enter and Escape: clicks its enabled Default (Enter) or Cancel
// (Escape) button; false when the form has none, so the key goes on.
bool AnswerDialogKey(QWidget* form, const QKeyEvent* e);

// The one maker of a dialog's command buttons (OK, Cancel, Help, Close ...):
// the look's button set 1, the object name, and the result it closes with.
TQuickButtonX* MakeDialogButton(QWidget* parent, const QString& caption, const QString& name = {},
                                int modalResult = 0);

class TQuickPopupCombo : public TQuickButtonX {
  Q_OBJECT
 public:
  explicit TQuickPopupCombo(QWidget* owner = nullptr);
  ~TQuickPopupCombo() override;

  void ApplyQuickLook() override;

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
  // Opens the menu or the list window instead: no modal result, no OnClick.
  void Clicked() override;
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
