#pragma once
// Base of the program's own dialogs and tool windows: takes the panel colour
// and font of the global look at creation and at every look change, paints
// its own background, and offers a nested show/hide pair.

#include <QWidget>

#include "ui/QuickLook.h"

class TQuickForm : public QWidget {
  Q_OBJECT
 public:
  explicit TQuickForm(QWidget* owner = nullptr, Qt::WindowFlags flags = Qt::Window);
  ~TQuickForm() override;

  // Not virtual by design: the registry walk calls it for every live form.
  void ApplyQuickLook();
  // Forms with a modal run close with this result (their command buttons
  // call it); a plain form has none to take.
  virtual void SetModalResult(int /*result*/) {}
  void ShowNested();
  void HideNested();

  TColor Color() const { return FColor; }
  void SetColor(TColor c);
  TColor FontColor() const { return FFontColor; }
  int NestedShowCount() const { return FNestedShow; }
  bool LookApplied() const { return FLookApplied; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

  TColor FLightBorder = 0, FDarkBorder = 0;  // for descendant forms
  bool FFirstFlag = false, FLookApplied = false, FForceDefaults = true;
  int FLookValue = 0, FSecondValue = 0;

 private:
  TColor FColor = 0xC0C0C0;
  TColor FFontColor = clBlack;
  int FNestedShow = 0;
};
