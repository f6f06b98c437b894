#pragma once
// The small borderless list window the own choosers open under a control:
// one click on an entry chooses it, "Ok" takes the selected entry, "X" (or
// a click outside) keeps the old choice. Its opener fills, places, runs and
// frees it.

#include <QDialog>
#include <QStringList>

class TQuickListBox;
class TQuickPanel;
class TQuickToolBarButton;

class TAForm_QuickPopup : public QDialog {
  Q_OBJECT
 public:
  explicit TAForm_QuickPopup(QWidget* owner = nullptr);
  ~TAForm_QuickPopup() override;

  // Runs the window at r (fitted into the available area under it): the
  // chosen index on OK, -2 when left without a choice.
  int Choose(const QRect& r);

  TQuickPanel* QuickPanel1;
  TQuickPanel* Panel1;
  TQuickToolBarButton* QuickToolBarButton2;  // Ok
  TQuickToolBarButton* QuickToolBarButton1;  // X
  TQuickPanel* QuickPanel2;
  TQuickListBox* lbItems;
};

// Fills the window with the entries, selects `current` when it lies inside.
void FillQuickPopup(TAForm_QuickPopup& w, const QStringList& items, int current);
