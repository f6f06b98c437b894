/*
 * Shows one set of beat figures in several linked fields and recalculates them all when the user
 * changes one. Each edit handler passes its value to the shared model Calc_, and ShowValues then
 * writes the model back to the fields. The handlers hang on signals that react to user edits, so
 * this writing back does not start another calculation. The window deletes itself on close, and a
 * guarded pointer lets the next request open a new one.
 */
#include "dialogs/gui/BeatCalculatorDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "dialogs/gui/DialogControls.h"
#include "dialogs/gui/DialogConventions.h"
#include "ui/gui/HelpContextProperty.h"
#include "ui/gui/QuickButtonX.h"

namespace {

// QPointer turns null by itself when the window is destroyed, so closing the calculator needs no
// code here to forget it.
QPointer<TAForm_BeatCalculator> g_calculator;

QLineEdit* RealField(QWidget* parent, const char* name, const char* hint) {
  QLineEdit* e = MakeTextEdit(parent, name);
  e->setToolTip(hint);
  return e;
}

}  // namespace

TAForm_BeatCalculator::TAForm_BeatCalculator(std::function<int32_t()> tpqn, QWidget* parent)
    : QDialog(parent), Tpqn_(std::move(tpqn)) {
  setObjectName("AForm_BeatCalculator");
  setWindowTitle(QString::fromStdString(DialogCaption("016", "Beat Calculator")));
  SetHelpContext(this, 1183);
  // Closing destroys the window together with its model, so values typed earlier are gone when it
  // is next opened.
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  auto* v = new QVBoxLayout(this);
  auto* grid = new QGridLayout();
  aeTempo = MakeValueEdit(this, "aeTempo", aekInteger);
  aeTempo->SetMinValue(TBeatCalculator::kMinTempo);
  aeTempo->SetMaxValue(TBeatCalculator::kMaxTempo);
  aeFrequency = RealField(this, "aeFrequency", "Frequency of a beat .");
  aeTickLength = RealField(this, "aeTickLength", "Length of a tick .");
  aeBarLength = RealField(this, "aeBarLength", "Length of a bar .");
  aeSixteenth = RealField(this, "aeSixteenth", "Length of a sixteenth .");
  // A sixteenth is a result only: no handler is connected to this field, and ShowValues alone
  // fills it.
  aeSixteenth->setReadOnly(true);
  aeTPQN = MakeValueEdit(this, "aeTPQN", aekInteger);
  aeTPQN->SetMinValue(TBeatCalculator::kMinTpqn);
  aeTPQN->SetMaxValue(TBeatCalculator::kMaxTpqn);
  aeTPQN->setToolTip("Current TPQN for project .");
  aeBeatsPerMeasure = MakeValueEdit(this, "aeBeatsPerMeasure", aekInteger);
  aeBeatsPerMeasure->SetMinValue(TBeatCalculator::kMinBeats);
  aeBeatsPerMeasure->SetMaxValue(TBeatCalculator::kMaxBeats);
  cmbxBeatValue = new QComboBox(this);
  cmbxBeatValue->setObjectName("cmbxBeatValue");
  // Items are added in table order, so a combo index is also the index into kBeatCalcValues. The
  // activated handler and ShowValues both rely on this.
  for (int32_t b : kBeatCalcValues) cmbxBeatValue->addItem(QString::number(b));
  AddLabelledRow(grid, "Tempo(BPM)", aeTempo);
  AddLabelledRow(grid, "Frequency(Hz)", aeFrequency);
  AddLabelledRow(grid, "Tick Length(ms)", aeTickLength);
  AddLabelledRow(grid, "Sixteenth", aeSixteenth);
  AddLabelledRow(grid, "Bar length (ms)", aeBarLength);
  AddLabelledRow(grid, "TPQN", aeTPQN);
  AddLabelledRow(grid, "Beats Per Measure", aeBeatsPerMeasure);
  AddLabelledRow(grid, "Beat Value", cmbxBeatValue);
  v->addLayout(grid);
  auto* row = new QHBoxLayout();
  ButtonDefaults = new QPushButton("Defaults", this);
  ButtonDefaults->setObjectName("ButtonDefaults");
  ButtonOK = MakeDialogButton(this, "&Ok");
  ButtonOK->setObjectName("ButtonOK");
  ButtonHelp = MakeDialogButton(this, "&Help");
  ButtonHelp->setObjectName("ButtonHelp");
  row->addWidget(ButtonDefaults);
  row->addStretch(1);
  row->addWidget(ButtonOK);
  row->addWidget(ButtonHelp);
  v->addLayout(row);

  // Only the user's edits recompute: values shown by the calculation do not.
  aeTempo->OnChange = [this](QObject*) {
    Calc_.FromTempo(aeTempo->Value());
    ShowValues();
  };
  aeTPQN->OnChange = [this](QObject*) {
    Calc_.SetTpqn(aeTPQN->IntValue());
    ShowValues();
  };
  aeBeatsPerMeasure->OnChange = [this](QObject*) {
    Calc_.SetBeatsPerMeasure(aeBeatsPerMeasure->IntValue());
    ShowValues();
  };
  // activated fires for a choice by the user but not for setCurrentIndex, so ShowValues can select
  // an item without coming back here.
  connect(cmbxBeatValue, &QComboBox::activated, this, [this](int i) {
    Calc_.SetBeatValue(kBeatCalcValues[std::clamp(i, 0, 5)]);
    ShowValues();
  });
  // textEdited, unlike textChanged, stays silent on setText. With textChanged, each field filled
  // by ShowValues would feed its displayed text back into the model.
  connect(aeFrequency, &QLineEdit::textEdited, this, [this] { FromText(aeFrequency, &TBeatCalculator::FromFrequency); });
  connect(aeTickLength, &QLineEdit::textEdited, this, [this] { FromText(aeTickLength, &TBeatCalculator::FromTickLength); });
  connect(aeBarLength, &QLineEdit::textEdited, this, [this] { FromText(aeBarLength, &TBeatCalculator::FromBarLength); });
  connect(ButtonDefaults, &QPushButton::clicked, this, [this] { Defaults(); });
  connect(ButtonOK, &QPushButton::clicked, this, [this] { close(); });
  connect(ButtonHelp, &QPushButton::clicked, this, [] { ShowSequencerDialogHelp(1183); });
}

void TAForm_BeatCalculator::Defaults() {
  // An empty std::function throws when called, so it is tested first. A missing callback and a
  // TPQN of 0 or less both end at 120.
  const int32_t tpqn = Tpqn_ ? Tpqn_() : 0;
  Calc_.Defaults(tpqn > 0 ? tpqn : 120);
  ShowValues();
}

void TAForm_BeatCalculator::FromText(QLineEdit* edit, void (TBeatCalculator::*from)(double)) {
  bool ok = false;
  const double v = edit->text().trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(v)) return;  // still typing
  (Calc_.*from)(v);
  ShowValues();
}

void TAForm_BeatCalculator::ShowValues() {
  // Rounding affects the display alone. A tempo of 117.6 worked out from another field shows as
  // 118 while Calc_ keeps 117.6 for the other figures.
  aeTempo->SetValue(std::round(Calc_.Tempo));
  aeTPQN->SetValue(Calc_.Tpqn);
  aeBeatsPerMeasure->SetValue(Calc_.BeatsPerMeasure);
  for (int i = 0; i < 6; ++i)
    if (kBeatCalcValues[i] == Calc_.BeatValue) cmbxBeatValue->setCurrentIndex(i);
  // The field being typed in keeps its text.
  auto show = [](QLineEdit* e, const std::optional<double>& value) {
    // Rewriting the focused field would replace a half-typed number such as "0." and move the
    // cursor. An empty optional is passed on as well, and BeatCalcText chooses its text.
    if (!e->hasFocus()) e->setText(QString::fromStdString(BeatCalcText(value)));
  };
  show(aeFrequency, Calc_.Frequency);
  show(aeTickLength, Calc_.TickMs);
  show(aeBarLength, Calc_.BarMs);
  show(aeSixteenth, Calc_.SixteenthMs);
}

// The callback is kept for the life of the window, so whatever it refers to must last as long. If
// a calculator is already open, the tpqn and parent given here are not used, and its current
// values stay because Defaults runs just for a new window.
TAForm_BeatCalculator* ShowBeatCalculator(std::function<int32_t()> tpqn, QWidget* parent) {
  if (!g_calculator) {
    g_calculator = new TAForm_BeatCalculator(std::move(tpqn), parent);
    g_calculator->Defaults();
  }
  g_calculator->show();
  g_calculator->raise();
  return g_calculator;
}

TAForm_BeatCalculator* BeatCalculatorInstance() { return g_calculator; }
