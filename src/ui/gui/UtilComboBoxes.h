#pragma once
// Choosers of a gradient fill direction: a self-painted control that hosts one
// drop-down list of the 27 directions and shows a preview square of the
// chosen one at its right edge.

#include <QWidget>
#include <functional>

#include "ui/ColorMath.h"
#include "ui/gui/GraphicsX.h"

class QComboBox;

// A control around one inner drop-down list (owned, made with the control).
class TComboSelect : public QWidget {
  Q_OBJECT
 public:
  explicit TComboSelect(QWidget* owner = nullptr);
  ~TComboSelect() override;

  // Places the inner list and refills it; the base only repaints.
  virtual void Rebuild();
  // Shows the control's value in the inner list; nothing in the base.
  virtual void SelectCurrent() {}
  // The inner list's change: OnChange, then a repaint.
  virtual void Changed();

  QComboBox* List() const { return FList; }
  TColor Color() const { return FColor; }
  void SetColor(TColor c);

  std::function<void(TComboSelect*)> OnChange;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  bool event(QEvent* e) override;

  QComboBox* FList;
  TColor FColor;
  bool FRebuilding = false;
};

class TFillDirectionCombo : public TComboSelect {
  Q_OBJECT
 public:
  explicit TFillDirectionCombo(QWidget* owner = nullptr);

  TFillDirection FillDirection() const { return FFillDirection; }
  void SetFillDirection(TFillDirection d);
  // The same field under its second name.
  TFillDirection GradientStyle() const { return FFillDirection; }
  void SetGradientStyle(TFillDirection d) { SetFillDirection(d); }

  void Rebuild() override;
  void SelectCurrent() override;
  void Changed() override;

  // The texts of the 27 entries, in the order of the directions.
  static const char* EntryText(int index);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  TFillDirection FFillDirection = fdUp;
};

class TGradientStyleCombo : public TFillDirectionCombo {
  Q_OBJECT
 public:
  explicit TGradientStyleCombo(QWidget* owner = nullptr) : TFillDirectionCombo(owner) {}
};
