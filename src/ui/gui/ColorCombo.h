#pragma once
// The colour field: a list of colour names, each with its swatch, and a
// "..." button that opens the colour dialog. Simple mode lists "Default",
// "Custom" and eighteen names; the other mode "Custom Color" and every named
// colour identifier (plain and system colours).

#include <QComboBox>
#include <QString>
#include <QWidget>
#include <functional>

#include "ui/ColorIdents.h"

class QColorDialog;
class TXPSpeedButton;

enum TColorComboMode { cmSimple, cmDefault };

class TSelectColorComboBoxNew : public QWidget {
  Q_OBJECT
 public:
  explicit TSelectColorComboBoxNew(QWidget* owner = nullptr);
  ~TSelectColorComboBoxNew() override;

  TColor Color() const { return FColor; }
  void SetColor(TColor c);  // selects the matching entry
  TColorComboMode Mode() const { return FMode; }
  void SetMode(TColorComboMode m);  // the list follows at the next ApplyComboLook
  bool ColorBox() const { return FColorBox; }
  void SetColorBox(bool v);
  QString ColorString() const { return FColorString; }
  void SetColorString(const QString& s) { FColorString = s; }
  QString WebColor() const;
  void SetWebColor(const QString& text);

  virtual void FillColorList();
  void ApplyComboLook();
  void SelectCurrentColor();
  // The "..." path: asks the shared colour dialog.
  void ChooseColorClick();

  QComboBox* List() const { return FList; }
  TXPSpeedButton* Button() const { return FButton; }
  // One colour dialog for every colour field, made on first use.
  static QColorDialog* SharedColorDialog();

  std::function<void(TSelectColorComboBoxNew*)> OnChange;

  // As high as its list, so a layout never cuts it.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void changeEvent(QEvent*) override;

 private:
  void ComboChange(int index);
  void LayoutCombo();
  void RefreshCustomSwatch();
  QComboBox* FList;
  TXPSpeedButton* FButton;
  TColor FColor = 0;
  TColorComboMode FMode = cmDefault;
  bool FColorBox = false;
  QString FColorString;
};

// The colour field of the scheme, skin and designer dialogs.
class TXSColorCombo : public TSelectColorComboBoxNew {
  Q_OBJECT
 public:
  explicit TXSColorCombo(QWidget* owner = nullptr) : TSelectColorComboBoxNew(owner) {}
};
