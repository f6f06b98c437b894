/*
 * Splits a number into a coarse and a fine part of seven bits each and joins them again. Each
 * button's slot reads its source boxes through ReadClamped and writes the result to the other
 * side, so the text in the boxes is the only state the two directions share. The free functions at
 * the end keep one dialog through a guarded pointer: the first show creates it, later shows raise
 * the same one.
 */
#include "plugin/gui/RPNXCalculator.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "ui/TextFormatting.h"
#include "ui/WindowCaption.h"

namespace {
// Becomes null by itself when the dialog is destroyed, for instance along with its parent, so the
// next show makes a new one.
QPointer<TfrmRPNXCalculator> g_instance;

// Reads a box (malformed text reads 0), clamps it and writes the bound back when it had to.
int32_t ReadClamped(QLineEdit* box, int32_t lo, int32_t hi) {
  int32_t v = SafeStrToInt(box->text().toStdString());
  if (v < lo) {
    v = lo;
    box->setText(QString::number(v));
  } else if (v > hi) {
    v = hi;
    box->setText(QString::number(v));
  }
  return v;
}
}  // namespace

TfrmRPNXCalculator::TfrmRPNXCalculator(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setWindowTitle(QString::fromStdString(MakeWindowCaption("080", "Coarse/Fine (MSB/LSB) Calculator")));
  setSizeGripEnabled(true);
  auto* grid = new QGridLayout(this);
  edtEncoded = new QLineEdit("0", this);
  edtCoarse = new QLineEdit("0", this);
  edtFine = new QLineEdit("0", this);
  auto* deEncode = new QPushButton("De-Encode", this);
  auto* encode = new QPushButton("Encode", this);
  grid->addWidget(new QLabel("Encoded Coarse/Fine Value (0..16383)", this), 0, 0, 1, 2);
  grid->addWidget(edtEncoded, 1, 0);
  grid->addWidget(deEncode, 1, 1);
  grid->addWidget(new QLabel("Coarse/MSB", this), 2, 0);
  grid->addWidget(new QLabel("Fine/LSB", this), 2, 1);
  grid->addWidget(edtCoarse, 3, 0);
  grid->addWidget(edtFine, 3, 1);
  grid->addWidget(encode, 4, 1);
  auto* note = new QLabel(
      "Encoded numbers are how humans think of them and the un-encoded MSB/LSB pair is how MIDI thinks of "
      "these numbers. Example RPN 129 is MSB=1 and LSB=1 to MIDI.",
      this);
  note->setWordWrap(true);
  grid->addWidget(note, 5, 0, 1, 2);
  connect(deEncode, &QPushButton::clicked, this, &TfrmRPNXCalculator::DeEncode);
  connect(encode, &QPushButton::clicked, this, &TfrmRPNXCalculator::Encode);
}

void TfrmRPNXCalculator::DeEncode() {
  const int32_t v = ReadClamped(edtEncoded, 0, 16383);
  // With 300 in the box this gives coarse 2 and fine 44; the clamp above keeps the quotient within
  // 127.
  edtCoarse->setText(QString::number(v / 128));
  edtFine->setText(QString::number(v % 128));
}

void TfrmRPNXCalculator::Encode() {
  const int32_t c = ReadClamped(edtCoarse, 0, 127);
  const int32_t f = ReadClamped(edtFine, 0, 127);
  // 2 and 44 give 2 * 128 + 44 = 300, and 127 in both boxes gives the upper bound 16383.
  edtEncoded->setText(QString::number(c * 128 + f));
}

TfrmRPNXCalculator* ShowRPNXCalculator(QWidget* parent) {
  if (!g_instance) g_instance = new TfrmRPNXCalculator(parent);
  g_instance->show();
  g_instance->raise();
  return g_instance;
}

TfrmRPNXCalculator* RPNXCalculatorInstance() { return g_instance; }

// Deleting null does nothing, so this may be called when there is no dialog.
void FreeRPNXCalculator() { delete g_instance.data(); }
