#pragma once
// "Keyboard Settings": what the on-screen keyboard's first utility slider
// and its XY pad's two axes send (a controller, RPN, NRPN or channel
// aftertouch, and a number). Type changes and checked numbers are stored in
// "KBDX" at once, so the keyboard hears them as soon as it reads them again;
// closed without "&Ok", the dialog puts back the values it found at opening.
//
// GUI thread, modal.

#include <QDialog>
#include <array>

class QComboBox;

class TfrmKeyboardSettings : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmKeyboardSettings(QWidget* parent = nullptr);

  // Fills the combos from the settings (the first call also keeps them for a cancel).
  void LoadSettings();
  void OkClick();
  void DefaultsClick();

  // Groups: 0 "Util CC", 1 "X CC", 2 "Y CC".
  std::array<QComboBox*, 3> TypeCombo{}, NumberCombo{};

  void done(int result) override;

 private:
  void TypeChanged(int group);
  void FillNumbers(int group);
  int Loading_ = 0;
  bool Kept_ = false;
  std::array<int, 6> Opening_{};
};
