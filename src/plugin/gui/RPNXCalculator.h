#pragma once
// The coarse/fine (MSB/LSB) calculator ("080"): converts a 14-bit controller
// number or value (0..16383, as RPN and NRPN numbers are written here) to the
// coarse/fine byte pair MIDI carries, and back. One program-wide instance,
// shown modeless. GUI thread.

#include <QDialog>

class QLineEdit;

class TfrmRPNXCalculator : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmRPNXCalculator(QWidget* parent = nullptr);

  // "De-Encode": the encoded box (clamped to 0..16383 in place) into coarse and fine.
  void DeEncode();
  // "Encode": coarse and fine (each clamped to 0..127 in place) into the encoded box.
  void Encode();

  QLineEdit* edtEncoded = nullptr;
  QLineEdit* edtCoarse = nullptr;
  QLineEdit* edtFine = nullptr;
};

// Creates the one instance when there is none, then shows it.
TfrmRPNXCalculator* ShowRPNXCalculator(QWidget* parent = nullptr);
// The instance, or null.
TfrmRPNXCalculator* RPNXCalculatorInstance();
// Frees the instance (a closing controller map dialog does this).
void FreeRPNXCalculator();
