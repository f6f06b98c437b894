/*
 * Declares Qt widgets that one look change can restyle in place. QUICK_CONTROL_PROTOCOL gives the
 * classes that use it an FForceDefaults flag and the calls that test it; the registry walk in
 * QuickGlobalControls.cpp asks ForceDefaults() and then calls ApplyQuickLook(). TQuickTrackBar
 * spells out a similar interface by hand, while TQuickValueEdit and TKeySafeCombo inherit it from
 * their bases and are restyled through the base-class branches of that walk. The inline setters
 * that affect drawing store the value and call update(), so the painting itself happens later,
 * from the event loop.
 */
#pragma once
// Themed versions of the standard controls. Each registers in the live-control
// registry and takes its colours and fonts from the global look while its
// ForceDefaults is set.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

#include "ui/gui/KeySafeControls.h"
#include "ui/gui/QuickPanels.h"
#include "ui/gui/XPControls.h"

enum TTextLayout { tlTop, tlCenter, tlBottom };

// Declares the family protocol in a class body.
#define QUICK_CONTROL_PROTOCOL                          \
 public:                                                \
  virtual void ApplyQuickLook();                        \
  virtual void ApplyQuickLookIfForced() {               \
    if (FForceDefaults) ApplyQuickLook();               \
  }                                                     \
  void Loaded() {                                       \
    if (FForceDefaults) ApplyQuickLook();               \
  }                                                     \
  bool ForceDefaults() const { return FForceDefaults; } \
  void SetForceDefaults(bool v) {                       \
    if (v == FForceDefaults) return;                    \
    FForceDefaults = v;                                 \
    if (v) {                                            \
      ApplyQuickLook();                                 \
      update();                                         \
    }                                                   \
  }                                                     \
                                                        \
 protected:                                             \
  bool FForceDefaults = true;

// A label built straight on QWidget, not on QLabel, so it keeps its own caption, alignment and
// flags and draws them in paintEvent(). The protocol macro ends in a protected section, so a class
// using it has to reopen public: before its own interface.
class TQuickLabel : public QWidget {
  Q_OBJECT
  QUICK_CONTROL_PROTOCOL
 public:
  explicit TQuickLabel(QWidget* owner = nullptr);
  ~TQuickLabel() override;

  QString Caption() const { return FCaption; }
  void SetCaption(const QString& c);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment a) { FAlignment = a; update(); }
  TTextLayout Layout() const { return FLayout; }
  void SetLayout(TTextLayout l) { FLayout = l; update(); }
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool v) { FWordWrap = v; update(); }
  bool ShowAccelChar() const { return FShowAccelChar; }
  void SetShowAccelChar(bool v) { FShowAccelChar = v; update(); }
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool v) { FTransparent = v; update(); }
  TColor Color() const { return FColor; }
  void SetColor(TColor c) { FColor = c; update(); }
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool v);
  TColor OverrideFontColor() const { return FOverrideFontColor; }
  // Compares first, so setting the same colour again costs no repaint. Colour and flag are
  // independent: the colour can be stored while UseOverrideFontColor is still off, and switching
  // the flag leaves the stored colour alone.
  void SetOverrideFontColor(TColor c) { if (c != FOverrideFontColor) { FOverrideFontColor = c; update(); } }
  bool UseOverrideFontColor() const { return FUseOverrideFontColor; }
  void SetUseOverrideFontColor(bool v) { if (v != FUseOverrideFontColor) { FUseOverrideFontColor = v; update(); } }
  // The colour the text is drawn in when enabled.
  TColor TextColor() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent*) override;

 private:
  void AdjustBounds();
  QString FCaption;
  TAlignment FAlignment = taLeftJustify;
  TTextLayout FLayout = tlTop;
  bool FWordWrap = false, FShowAccelChar = true, FTransparent = true, FAutoSize = true;
  // All three channels are 0xC0, so this grey reads the same in either channel order.
  TColor FColor = 0xC0C0C0;
  TColor FOverrideFontColor = clBlack;
  bool FUseOverrideFontColor = false;
};

class TQuickCheckBox : public QCheckBox {
  Q_OBJECT
  QUICK_CONTROL_PROTOCOL
 public:
  explicit TQuickCheckBox(QWidget* owner = nullptr);
  ~TQuickCheckBox() override;
  bool Indeterminate() const { return FIndeterminate; }
  void SetIndeterminate(bool v);
  int PaintCount() const { return FPaintCount; }

 protected:
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void paintEvent(QPaintEvent*) override;

 private:
  // A private member template: its body must be visible wherever it is used, so keep the callers
  // next to the definition.
  template <class F> void WithoutRedraw(F f);
  bool FIndeterminate = false;
  bool FWasChecked = false;
  int FPaintCount = 0;
};

class TQuickRadioButton : public QRadioButton {
  Q_OBJECT
  QUICK_CONTROL_PROTOCOL
 public:
  explicit TQuickRadioButton(QWidget* owner = nullptr);
  ~TQuickRadioButton() override;
};

class TQuickListBox : public QListWidget {
  Q_OBJECT
  QUICK_CONTROL_PROTOCOL
 public:
  explicit TQuickListBox(QWidget* owner = nullptr);
  ~TQuickListBox() override;
};

class TQuickComboBox : public QComboBox {
  Q_OBJECT
  QUICK_CONTROL_PROTOCOL
 public:
  explicit TQuickComboBox(QWidget* owner = nullptr);
  ~TQuickComboBox() override;
  bool Indeterminate() const { return FIndeterminate; }
  void SetIndeterminate(bool v);
  // No colour member stands behind this getter, unlike the label's and the group box's.
  TColor Color() const;
  void SetColor(TColor c);

 private:
  bool FIndeterminate = false;
};

// Adds no text storage of its own: the text stays in the QPlainTextEdit document. Lines() returns
// its list by value, so changing that list does not change the memo until it is passed to
// SetLines().
class TQuickMemo : public QPlainTextEdit {
  Q_OBJECT
  QUICK_CONTROL_PROTOCOL
 public:
  explicit TQuickMemo(QWidget* owner = nullptr);
  ~TQuickMemo() override;
  QStringList Lines() const;
  void SetLines(const QStringList& lines);
};

class TQuickGroupBox : public QGroupBox {
  Q_OBJECT
  QUICK_CONTROL_PROTOCOL
 public:
  explicit TQuickGroupBox(QWidget* owner = nullptr);
  ~TQuickGroupBox() override;
  TColor Color() const { return FColor; }
  void SetColor(TColor c);
  // Stored; the frame and caption are drawn by the platform group box.
  TColor BorderTopLeftColor = clWhite, BorderBottomRightColor = 0x808080;
  // These public fields have no setters, so writing one neither restyles nor repaints the box.
  bool BorderReverse = false;
  bool UseParentColor = true;
  // Has no matching public setter, and the field behind it is private, so only the class itself
  // can change the value.
  TColor TextColor() const { return FTextColor; }

 protected:
  void changeEvent(QEvent*) override;

 private:
  TColor FColor = 0xC0C0C0;
  TColor FTextColor = clBlack;
};

// Derives from QGroupBox directly, not from TQuickGroupBox, so the registry walk needs a separate
// branch for it and the border fields of the group box do not exist here.
class TQuickRadioGroup : public QGroupBox {
  Q_OBJECT
  QUICK_CONTROL_PROTOCOL
 public:
  explicit TQuickRadioGroup(QWidget* owner = nullptr);
  ~TQuickRadioGroup() override;
  TColor Color() const { return FColor; }
  void SetColor(TColor c);
  QStringList Items() const { return FItems; }
  void SetItems(const QStringList& items);
  int ItemIndex() const;
  void SetItemIndex(int i);
  // Empty until assigned. Calling an empty std::function throws std::bad_function_call, so test it
  // before each call.
  std::function<void(QObject*)> OnClick;

 private:
  // Starts a little darker than the group box: 0xB2 is 178 per channel, against 192 for 0xC0.
  TColor FColor = 0xB2B2B2;
  QStringList FItems;
  // Raw pointers: emptying or destroying the vector does not delete the buttons, so their lifetime
  // has to be settled elsewhere, such as by a Qt parent.
  std::vector<QRadioButton*> FButtons;
};

class TQuickEdit : public TKeySafeEdit {
  Q_OBJECT
  QUICK_CONTROL_PROTOCOL
 public:
  explicit TQuickEdit(QWidget* owner = nullptr);
  bool AutoSize() const { return FAutoSize; }
  // Stores the flag only, so switching it on does not resize the edit at that moment.
  void SetAutoSize(bool v) { FAutoSize = v; }
  int KeptShading() const { return FKeptShading; }
  TColor Color() const;
  void SetColor(TColor c);
  void FitHeight();
  std::function<void(QObject*)> OnExit;

 protected:
  void changeEvent(QEvent*) override;
  void focusOutEvent(QFocusEvent*) override;
  // Takes shading, font and colour as arguments and is protected, so a subclass's ApplyQuickLook()
  // can feed other look values through the same path.
  void ApplyEditLook(int grad, const TQFontDesc& font, TColor color);
  int FKeptShading = 0;
  bool FAutoSize = true;
  bool FInFit = false;
};

// Does not repeat the protocol macro: a second use would declare another FForceDefaults that hides
// the one in TQuickEdit. While the TQuickEdit constructor runs, a virtual ApplyQuickLook() call
// still resolves to the base version, so the override counts only from this class's own
// constructor on.
class TQuickValueEdit : public TQuickEdit {
  Q_OBJECT
 public:
  explicit TQuickValueEdit(QWidget* owner = nullptr);
  void ApplyQuickLook() override;
};

// Differs from the macro classes in three ways: there is no Loaded(), the flag is private, and
// turning ForceDefaults on does not apply the look at once. The look then arrives with the next
// ApplyQuickLook() call, for instance from ReapplyQuickLook().
class TQuickTrackBar : public TXPTrackbar {
  Q_OBJECT
 public:
  explicit TQuickTrackBar(QWidget* owner = nullptr);
  ~TQuickTrackBar() override;
  virtual void ApplyQuickLook();
  virtual void ApplyQuickLookIfForced() {
    if (FForceDefaults) ApplyQuickLook();
  }
  bool ForceDefaults() const { return FForceDefaults; }
  // Only stores and repaints.
  void SetForceDefaults(bool v) { FForceDefaults = v; update(); }
  bool Indeterminate() const { return FIndeterminate; }
  void SetIndeterminate(bool v);

 private:
  bool FForceDefaults = true;
  bool FIndeterminate = false;
};

// The key-safe combo box: a themed combo box with OnKeySafeChange.
class TKeySafeCombo : public TQuickComboBox {
  Q_OBJECT
 public:
  explicit TKeySafeCombo(QWidget* owner = nullptr);
  ~TKeySafeCombo() override;
  void FireKeySafeChange();
  void KeyTimerTick();
  QTimer* KeyTimer() { return FTimer; }
  std::function<void(QObject*)> OnChange;
  std::function<void(QObject*)> OnKeySafeChange;

 protected:
  // Keys typed in a plain combo arrive here, but those typed in an editable one go to its line
  // edit first, which is why an event filter is declared as well.
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  // An editable combo types into its line edit: watch its keys.
  void childEvent(QChildEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;
  void Change();

 private:
  void KeyDown(QKeyEvent* e);
  void KeyUp(QKeyEvent* e);
  TKeySafeState FState;
  // A plain pointer, so it does not turn null by itself when the object it names is destroyed.
  QObject* FWatched = nullptr;
  // Has no initialiser here, so the constructor must set it before KeyTimer() or a key handler can
  // use it.
  QTimer* FTimer;
};
