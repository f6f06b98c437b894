// The scale, details and quick-help dialogs offscreen, reached the way the
// card's commands reach them: through UiServices::Ask.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "base/UiServices.h"
#include "plugin/ParamDetails.h"
#include "plugin/ProgramTestCard.h"
#include "plugin/gui/ParamDetailsDlg.h"
#include "plugin/gui/QuickHelpDlg.h"
#include "plugin/gui/ScaleParamDlg.h"

namespace {

// Headless answers, but the card dialogs open for real; OpenUrl answers Browser.
class TDialogUi : public HeadlessUiServices {
 public:
  // The type index tells what the untyped fields pointer really points to, so each cast is valid
  // only under its own comparison. A type without a branch here is still noted, then answered with
  // false and no dialog.
  bool RunDialog(std::type_index type, void* fields) override {
    Note(DialogTypeName(type));
    if (type == typeid(TScaleParameterFields))
      return ExecScaleParameterDialog(*static_cast<TScaleParameterFields*>(fields));
    if (type == typeid(TParameterDetailsFields))
      return ExecParameterDetailsDialog(*static_cast<TParameterDetailsFields*>(fields));
    if (type == typeid(TQuickHelpFields)) return ExecQuickHelpDialog(static_cast<TQuickHelpFields*>(fields)->Address);
    return false;
  }
  // The address is recorded before the answer is given, so Urls also holds the ones for which
  // Browser is false.
  bool OpenUrl(const std::string& url) override {
    Urls.push_back(url);
    return Browser;
  }
  void Note(const std::string& dialog) { Dialogs.push_back(dialog); }
  std::vector<std::string> Dialogs, Urls;
  bool Browser = true;
};

class TScopedDialogUi {
 public:
  // The current services are read before Ui_ is installed over them, so that the destructor can
  // put them back.
  TScopedDialogUi() : Previous_(&Ui()) { InstallUiServices(&Ui_); }
  // Runs while Ui_ is still alive, as members are destroyed after this body. If the remembered
  // services are Ui_ itself, nullptr is installed instead, so no pointer to the dying object stays
  // behind.
  ~TScopedDialogUi() { InstallUiServices(Previous_ == &Ui_ ? nullptr : Previous_); }
  TDialogUi* operator->() { return &Ui_; }

 private:
  TDialogUi Ui_;
  UiServices* Previous_;
};

// Runs `drive` on the modal dialog of type D once it is up.
template <class D>
void WhenModal(std::function<void(D&)> drive) {
  // Call this before the command under test: the command blocks in the dialog's event loop, and
  // that loop fires the timer. The function is copied into the timer's lambda, but locals that it
  // captured by reference must outlive the dialog. It also has to close the dialog, or the command
  // does not return.
  QTimer::singleShot(0, [drive] {
    auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    drive(*d);
  });
}

struct TScaleCase {
  const char* Percent;
  int Row;           // -1: no selection
  bool Accepted;
};

// OkClick() is called on a dialog that was never executed, so result() is Rejected unless the
// handler accepts. The accepted texts include both ends, 0 and 999, while 1000, a negative number,
// letters and an empty text are refused. The last case has a good percentage but no selected row,
// and gets the same message.
TEST(ScaleParameterDialog, OkChecksPercentageAndSelection) {
  const TScaleCase cases[] = {
      {"100", 0, true}, {"0", 2, true},   {"999", 1, true}, {"1000", 1, false},
      {"abc", 1, false}, {"-5", 1, false}, {"", 1, false},  {"50", -1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Percent);
    ScopedHeadlessUi ui;
    TModalForm_ScaleParameter dialog;
    dialog.lbParam->addItems({"Level", "Pan", "Cutoff"});
    // A freshly filled list has no current row, so leaving this out is what produces the case
    // without a selection.
    if (c.Row >= 0) dialog.lbParam->setCurrentRow(c.Row);
    dialog.edtPercent->setText(c.Percent);
    dialog.OkClick();
    EXPECT_EQ(dialog.result() == QDialog::Accepted, c.Accepted);
    EXPECT_EQ(ui->Texts(HeadlessUiServices::TCallKind::Info),
              c.Accepted ? std::vector<std::string>{}
                         : std::vector<std::string>{"Select a parameter and check the percentage"});
  }
}

TEST(ScaleParameterDialog, DesignedTexts) {
  TModalForm_ScaleParameter dialog;
  EXPECT_EQ(dialog.windowTitle().toStdString(), "Scale Parameter");
  EXPECT_EQ(dialog.edtPercent->text(), "100");
  EXPECT_EQ(dialog.btnOk->text(), "&Ok");
  EXPECT_EQ(dialog.btnCancel->text(), "&Cancel");
}

// The command end to end: the names listed, the first selected, the chosen
// parameter scaled in every program; refusals and Cancel change nothing.
TEST(ScaleParameterDialog, CardCommandScalesEveryProgram) {
  struct TRun {
    const char* Percent;
    bool Cancel;
    // The percentage divided by 100, so 999 gives 9.99. Zero is a real factor that clears the
    // parameter, which is why only a negative value can mean "unchanged".
    double Factor;  // < 0: nothing changes
  };
  const TRun runs[] = {{"999", false, 9.99}, {"50", false, 0.5}, {"0", false, 0.0}, {"50", true, -1}};
  for (const auto& run : runs) {
    SCOPED_TRACE(run.Percent);
    TScopedDialogUi ui;
    TProgramTestCard card;
    card.Fill();
    const TProgramState before = StateOf(card);
    std::vector<std::string> listed;
    // The lambda writes to listed and reads run by reference; both live until
    // ScaleParameterDialog() below has returned, and by then the list has been filled.
    WhenModal<TModalForm_ScaleParameter>([&](TModalForm_ScaleParameter& d) {
      for (int i = 0; i < d.lbParam->count(); ++i) listed.push_back(d.lbParam->item(i)->text().toStdString());
      EXPECT_EQ(d.lbParam->currentRow(), 0);
      d.lbParam->setCurrentRow(TProgramTestCard::kCutoff);
      d.edtPercent->setText(run.Percent);
      (run.Cancel ? d.btnCancel : d.btnOk)->click();
    });
    EXPECT_EQ(card.ScaleParameterDialog(), run.Factor >= 0);
    // Stops the test on a wrong count, since the next line indexes into the list.
    ASSERT_EQ(listed.size(), static_cast<size_t>(TProgramTestCard::kParamCount));
    EXPECT_EQ(listed[TProgramTestCard::kCutoff], "Cutoff");
    const TProgramState after = StateOf(card);
    for (int p = 0; p < 128; ++p)
      for (int j = 0; j < TProgramTestCard::kParamCount; ++j) {
        const float old = before.Values[static_cast<size_t>(p)][static_cast<size_t>(j)];
        // Only the chosen parameter is expected to move, and its result is capped at 1: a value of
        // 0.5 scaled by 9.99 would be 4.995 and becomes 1.0, while at 0.5 it becomes 0.25. On
        // Cancel the old value is expected everywhere.
        const float want = run.Factor >= 0 && j == TProgramTestCard::kCutoff
                               ? std::min(1.0f, static_cast<float>(old * run.Factor))
                               : old;
        ASSERT_FLOAT_EQ(after.Values[static_cast<size_t>(p)][static_cast<size_t>(j)], want) << p << "/" << j;
      }
    // Going through all the programs must leave the selected one as it was.
    EXPECT_EQ(card.CurrentProgram, 3);
  }
}

TEST(ParameterDetailsDialog, ShowsTheParameterAndItsControllers) {
  TScopedDialogUi ui;
  TProgramTestCard card;
  card.Descriptor(TProgramTestCard::kFreq).Caption = "FREQ";
  TParamCtrlMap& map = card.ControllerMap();
  map.Clear();  // no default mappings: only the ones below
  // The mappings are added out of order on purpose. The dialog is expected to list the CCs first,
  // by number (7 before 9), then NRPN, pitch wheel and channel pressure, whatever the order they
  // were added in.
  map.AddMapping(ctrlkind::kPitchWheel, kTargetParameter, TProgramTestCard::kFreq, 0);
  map.AddMapping(ctrlkind::kNRPN, kTargetParameter, TProgramTestCard::kFreq, 300);
  map.AddMapping(ctrlkind::kCC, kTargetParameter, TProgramTestCard::kFreq, 9);
  // This flag is what puts "(Int)" after controller 7 in the expected list; controller 9 is mapped
  // without it.
  map.AddMapping(ctrlkind::kCC, kTargetParameter, TProgramTestCard::kFreq, 7)->MapAsInteger = 1;
  map.AddMapping(ctrlkind::kChannelPressure, kTargetParameter, TProgramTestCard::kFreq, 0);
  map.AddMapping(ctrlkind::kCC, kTargetParameter, TProgramTestCard::kTime, 8);    // another parameter
  map.AddMapping(ctrlkind::kCC, kTargetInternal, TProgramTestCard::kFreq, 10);   // an internal function, same index
  struct TCase {
    int Index;
    std::vector<std::string> Labels, Mapped;
  };
  // The second case is a valid parameter with no mapping and no caption, so the list holds one
  // line saying so. The last two are just outside the valid range, at -1 and at the parameter
  // count: there the labels keep their "Param" text and the list stays empty, without even that
  // line.
  const TCase cases[] = {
      {TProgramTestCard::kFreq,
       {"Parameter Name: Freq", "GUI Caption: FREQ", "Parameter Index: 12", "Details: Frequency"},
       {"Controller - 7 (Int)", "Controller - 9", "NRPN - 300", "Pitchbend", "ChanAft"}},
      {TProgramTestCard::kMode,
       {"Parameter Name: Mode", "GUI Caption: ", "Parameter Index: 16", "Details: Mode"},
       {"No controllers currently mapped for parameter"}},
      {-1, {"Param", "Param", "Param", "Param"}, {}},
      {TProgramTestCard::kParamCount, {"Param", "Param", "Param", "Param"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Index);
    std::vector<std::string> labels, mapped;
    std::string title;
    WhenModal<TModalForm_ParameterDetails>([&](TModalForm_ParameterDetails& d) {
      title = d.windowTitle().toStdString();
      for (QLabel* l : {d.lblName, d.lblGUiCaption, d.lblIndex, d.lblDetails}) labels.push_back(l->text().toStdString());
      for (int i = 0; i < d.lbMapped->count(); ++i) mapped.push_back(d.lbMapped->item(i)->text().toStdString());
      d.accept();
    });
    ShowParameterDetails(card, c.Index);
    EXPECT_EQ(title, "Parameter Details");
    EXPECT_EQ(labels, c.Labels);
    EXPECT_EQ(mapped, c.Mapped);
  }
}

// Three outcomes of the button: the browser starts and the dialog closes; the browser fails, a
// message appears and the dialog stays open; or there is no address, the button is disabled, and
// nothing is opened or reported.
TEST(QuickHelpDialog, OpensTheCardsOwnAddressOrNone) {
  struct TCase {
    const char* Address;
    bool Browser;
    bool ButtonEnabled;
    bool Closed;
    std::vector<std::string> Info;
  };
  const TCase cases[] = {
      {"https://example.org/card", true, true, true, {}},
      {"https://example.org/card", false, true, false, {"Could not start the web browser."}},
      {"", true, false, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Address);
    TScopedDialogUi ui;
    ui->Browser = c.Browser;
    TProgramTestCard card;
    card.WebAddress = c.Address;
    bool enabled = false, open = false;
    std::string memo;
    WhenModal<TModalForm_QuickHelp>([&](TModalForm_QuickHelp& d) {
      enabled = d.QuickButton1->isEnabled();
      memo = d.memo->toPlainText().toStdString();
      // The handler is called directly because click() on a disabled button does nothing. This way
      // the case without an address also shows that the handler itself opens nothing.
      d.QuickButton1Click();
      open = d.isVisible();
      // When the handler has left the dialog open, it must be ended here, or ShowQuickHelp() below
      // would not return.
      if (open) d.reject();
    });
    ShowQuickHelp(card);
    EXPECT_EQ(enabled, c.ButtonEnabled);
    EXPECT_EQ(!open, c.Closed);
    EXPECT_EQ(ui->Texts(HeadlessUiServices::TCallKind::Info), c.Info);
    // A failed browser start still counts as one request, so the expected list depends on the
    // button being enabled and not on Browser.
    EXPECT_EQ(ui->Urls, c.ButtonEnabled ? std::vector<std::string>{c.Address} : std::vector<std::string>{});
    EXPECT_NE(memo.find("MIDI CC Reset Mode"), std::string::npos);
  }
}

}  // namespace
