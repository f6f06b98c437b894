/*
 * Lets the user settle on a sample rate and hands it back as a number. The text in edtSamplerate
 * is the one working value: a click in the list or on a factor button rewrites it, and GetRate
 * parses it afresh on each call. Rate holds only the starting value, which FillRateList copies
 * into the box, so that call has to come before Exec or the dialog opens with an empty box and
 * list.
 */
#include "dialogs/gui/CustomSamplerateDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "base/UiServices.h"
#include "dialogs/CustomSamplerateModel.h"

TfrmCustomSamplerate::TfrmCustomSamplerate(int32_t rate) : TSeqDialog("023", "Custom Samplerate...", 0), Rate(rate) {
  auto* all = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  all->addLayout(left);
  edtSamplerate = new QLineEdit(this);
  edtSamplerate->setObjectName("edtSamplerate");
  left->addWidget(edtSamplerate);
  auto* times = new QHBoxLayout;
  QuickButton3 = new QPushButton("X 2", this);
  QuickButton4 = new QPushButton("X 0.5", this);
  QuickButton5 = new QPushButton("X 1.5", this);
  QuickButton3->setObjectName("QuickButton3");
  QuickButton4->setObjectName("QuickButton4");
  QuickButton5->setObjectName("QuickButton5");
  times->addWidget(QuickButton3);
  times->addWidget(QuickButton4);
  times->addWidget(QuickButton5);
  left->addLayout(times);
  for (const char* note : {"The rate is in Hertz: 44100 is the CD rate.",
                           "Sound is processed at this rate and converted to the sound card's rate at the output.",
                           "Higher rates need more memory and CPU."}) {
    auto* l = new QLabel(note, this);
    l->setWordWrap(true);
    left->addWidget(l);
  }
  left->addStretch(1);
  AddButtonRow(left);
  btnOK->setText("&Ok"), btnCancel->setText("&Cancel");
  lbRate = new QListWidget(this);
  lbRate->setObjectName("lbRate");
  lbRate->setMaximumWidth(110);
  all->addWidget(lbRate);
  connect(lbRate, &QListWidget::itemClicked, this, [this] { lbRateClick(); });
  // The factor applies to whatever the box holds at that moment, typed text included, and the
  // result goes back into the box, so repeated presses build on each other.
  connect(QuickButton3, &QPushButton::clicked, this,
          [this] { edtSamplerate->setText(QString::fromStdString(SamplerateTimes2(edtSamplerate->text().toStdString()))); });
  connect(QuickButton4, &QPushButton::clicked, this,
          [this] { edtSamplerate->setText(QString::fromStdString(SamplerateHalf(edtSamplerate->text().toStdString()))); });
  connect(QuickButton5, &QPushButton::clicked, this, [this] {
    edtSamplerate->setText(QString::fromStdString(SamplerateTimes1_5(edtSamplerate->text().toStdString())));
  });
}

void TfrmCustomSamplerate::FillRateList() {
  edtSamplerate->setText(QString::number(Rate));
  lbRate->clear();
  for (const std::string& r : SamplerateListItems()) lbRate->addItem(QString::fromStdString(r));
}

int64_t TfrmCustomSamplerate::GetRate() const { return SamplerateOfText(edtSamplerate->text().toStdString()); }

// Without a current row the text stays as it is. Trimming drops any padding around the list text
// before it reaches the box.
void TfrmCustomSamplerate::lbRateClick() {
  if (QListWidgetItem* item = lbRate->currentItem()) edtSamplerate->setText(item->text().trimmed());
}

// An empty message means the rate is accepted. Otherwise the message is shown and false keeps the
// dialog open with the entry intact for correction.
bool TfrmCustomSamplerate::AcceptOk() {
  const std::string message = SamplerateLimitMessage(GetRate());
  if (message.empty()) return true;
  ShowInfoMessage(message);
  return false;
}

int32_t ExecCustomSamplerateDlg(int32_t rate) {
  TfrmCustomSamplerate dlg(rate);
  dlg.FillRateList();
  if (dlg.Exec() != kModalOk) return -1;
  // The narrowing relies on AcceptOk having passed this same text: the accepted limits lie far
  // inside 32 bits.
  return static_cast<int32_t>(dlg.GetRate());
}
