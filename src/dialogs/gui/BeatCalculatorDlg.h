#pragma once
// The beat calculator window: tempo, beat frequency, tick, sixteenth and bar
// lengths for a TPQN and a meter. Modeless, one at a time; it changes nothing
// in the song. GUI thread.

#include <QDialog>
#include <functional>

#include "dialogs/BeatCalculatorModel.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class TAudioEdit;

class TAForm_BeatCalculator : public QDialog {
  Q_OBJECT
 public:
  // tpqn gives the project's TPQN when "Defaults" runs (0 when there is no project).
  TAForm_BeatCalculator(std::function<int32_t()> tpqn, QWidget* parent = nullptr);
  void Defaults();
  const TBeatCalculator& Model() const { return Calc_; }
  // The model's values into the fields; edits from here do not recompute.
  void ShowValues();

  TAudioEdit* aeTempo;
  QLineEdit* aeFrequency;
  QLineEdit* aeTickLength;
  QLineEdit* aeBarLength;
  QLineEdit* aeSixteenth;
  TAudioEdit* aeTPQN;
  TAudioEdit* aeBeatsPerMeasure;
  QComboBox* cmbxBeatValue;
  QPushButton* ButtonOK;
  QPushButton* ButtonHelp;
  QPushButton* ButtonDefaults;

 private:
  void FromText(QLineEdit* edit, void (TBeatCalculator::*from)(double));
  TBeatCalculator Calc_;
  std::function<int32_t()> Tpqn_;
};

// Shows the open calculator, or opens one with its defaults.
TAForm_BeatCalculator* ShowBeatCalculator(std::function<int32_t()> tpqn, QWidget* parent = nullptr);
// The open calculator, or null.
TAForm_BeatCalculator* BeatCalculatorInstance();
