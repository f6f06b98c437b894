// The SysEx bank editor on screen: the whole grid of bank numbers, banks made,
// marked, ported and filled through the byte editor, Cancel and OK; and the
// byte editor's checks.
#include <QDir>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "base/UiServices.h"
#include "dialogs/gui/DialogDriver.h"
#include "dialogs/gui/EditSysXBytesDlg.h"
#include "dialogs/gui/SysXEditDlg.h"
#include "ui/gui/AudioEdit.h"
#include "ui/gui/KitFonts.h"
#include "ui/gui/QuickCtrls1.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The bank is handed over to the list, which owns it from then on. The number is narrowed to 16
// bits; the banks used here, up to 8190, fit.
void AddBank(TSysXBanks& banks, int number, const std::string& name, Bytes data) {
  auto b = std::make_unique<TSysXBank>();
  b->Name = name;
  b->BankNumber = static_cast<int16_t>(number);
  b->Data = std::move(data);
  banks.InsertBank(std::move(b));
}

// Bank numbers start at 1 and model rows at 0. The grid is scrolled first because the click goes
// to a point of the viewport, and a row outside it could not be hit.
void PressCell(TAForm_SysX& d, int bank, int column) {
  const QModelIndex i = d.GridModel->index(bank - 1, column);
  d.sysXGrid->scrollTo(i);
  QTest::mouseClick(d.sysXGrid->viewport(), Qt::LeftButton, {}, d.sysXGrid->visualRect(i).center());
}

}  // namespace

// Each case sets OK on the dialog and then looks whether it is still running, which tells a
// refusal from a normal close. The caller's bytes change only for the last case.
TEST(EditSysXBytesDialog, ChecksTheBytesAndTakesOnlyAChangedText) {
  ScopedHeadlessUi ui;
  const Bytes start = {0xF0, 0x43, 0x10, 0xF7};
  struct Row {
    const char* text;  // null: the text as shown
    bool ok;
    Bytes bytes;
    const char* message;
  };
  // The middle case has an F7 before the end and is refused even though it starts and ends
  // correctly. In the last case blank lines and small letters are accepted, and the single digit 4
  // is read as the byte 04.
  const Row rows[] = {
      {nullptr, false, start, nullptr},
      {"F0 12 3F7", false, start, "System Exclusive messages always end with F7 ..."},
      {"F0 43 F7 10 F7", false, start, nullptr},
      {"F", false, start, "System Exclusive messages always start with F0 ..."},
      {"\nF0 7e 4 F7\n", true, {0xF0, 0x7E, 0x04, 0xF7}, nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text ? r.text : "unchanged");
    // Messages of the previous case are dropped, so the count of one below belongs to this text
    // alone.
    ui->Clear();
    TDialogDriver driver;
    driver.Raw([&](TSeqDialog& d) {
      auto& dlg = static_cast<TAForm_EditSysXBytes&>(d);
      EXPECT_EQ(d.Caption(), "Edit SysX Bytes");
      EXPECT_EQ(d.HelpContext(), 1062);
      EXPECT_EQ(dlg.SysXData->toPlainText(), "F0 43 10 F7");
      if (r.text) dlg.SysXData->setPlainText(r.text);
      d.SetModalResult(kModalOk);
      // A refused text keeps the dialog open with its message.
      if (d.Running()) {
        EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Info), 1u);
        if (r.message) {
          EXPECT_EQ(ui->Texts(HeadlessUiServices::TCallKind::Info)[0], r.message);
        }
        // A refused dialog would stay open, so it is cancelled here to let the launcher return
        // false.
        d.SetModalResult(kModalCancel);
      }
    });
    Bytes bytes = start;
    EXPECT_EQ(ExecEditSysXBytesDlg(bytes), r.ok);
    EXPECT_EQ(bytes, r.bytes);
  }
}

// The same steps run twice. Cancel comes first and must restore the single bank "Reset", which is
// also the starting state that the OK run needs.
TEST(SysXBanksDialog, TheWholeGridEditsBanksAndCancelBringsThemBack) {
  ScopedHeadlessUi ui;
  TSysXBanks banks;
  AddBank(banks, 2, "Reset", {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7});
  // The saved form is kept as the reference, so the comparison after Cancel covers what the banks
  // would write and not just their number.
  const Bytes before = banks.SavedBytes();
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    TDialogDriver driver;
    driver.Raw([&](TSeqDialog& d) {
      auto& dlg = static_cast<TAForm_SysX&>(d);
      EXPECT_EQ(dlg.Caption(), "System Exclusive Banks");
      EXPECT_EQ(dlg.HelpContext(), 1080);
      // One row per bank number below the headings.
      EXPECT_EQ(dlg.GridModel->rowCount() + 1, 8191);
      EXPECT_EQ(dlg.GridModel->columnCount(), 5);
      EXPECT_EQ(dlg.GridModel->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Bank Name");
      EXPECT_EQ(dlg.GridModel->index(8189, 0).data().toString(), "8190");
      dlg.resize(720, 520);

      // The last bank is used so that selecting, scrolling and clicking are tried at the far end
      // of the grid.
      dlg.SelectRow(8190);
      QTest::mouseClick(dlg.btnNewBank, Qt::LeftButton);
      // ASSERT stops the action here when no bank was made, because the lines below read through
      // this pointer.
      ASSERT_NE(banks.GetBankData(8190), nullptr);
      EXPECT_EQ(dlg.GridModel->index(8189, 1).data().toString(), "SysX8190");
      PressCell(dlg, 8190, TSysXBankEditor::kAutoColumn);
      EXPECT_EQ(banks.GetBankData(8190)->Auto, 1);
      // A press in this column opens a number editor inside the grid, which exists only while that
      // cell is being edited.
      PressCell(dlg, 8190, TSysXBankEditor::kPortColumn);
      TAudioEdit* port = dlg.PortEditor();
      ASSERT_NE(port, nullptr);
      EXPECT_EQ(port->font(), KitSmallFont());
      EXPECT_EQ(port->IntValue(), 1);
      // One press and release of the up button takes the port from 1 to 2, and the bank has it at
      // once, without leaving the editor.
      port->ButtonDown(true, false);
      port->ButtonUp(true);
      EXPECT_EQ(banks.GetBankData(8190)->Port, 2);
      // The byte editor, nested: its OK fills the bank.
      dlg.SelectRow(8190);
      // Selecting a row closes the port editor, so the pointer fetched above must not be used from
      // here on.
      EXPECT_EQ(dlg.PortEditor(), nullptr);
      QTest::mouseClick(dlg.Button1, Qt::LeftButton);
      EXPECT_EQ(banks.GetBankData(8190)->Data, (Bytes{0xF0, 0x01, 0x02, 0xF7}));
      // Column 2 shows the number of data bytes.
      EXPECT_EQ(dlg.GridModel->index(8189, 2).data().toString(), "4");
      // Clear All, seen in the grid.
      dlg.SelectRow(2);
      dlg.ClearAllClick();
      EXPECT_EQ(banks.Count(), 0);
      // Row 2 is still selected after Clear All, so the new bank gets number 2. It is the only
      // bank left when the dialog closes.
      dlg.NewBankClick();
      dlg.SelectRow(2);

      QImage shot = dlg.grab().toImage();
      ASSERT_FALSE(shot.isNull());
      QDir().mkpath(ZARVO_TEST_OUTPUT);
      const QString file = QString(ZARVO_TEST_OUTPUT) + "/AForm_SysX.png";
      EXPECT_TRUE(shot.save(file)) << file.toStdString();
      d.SetModalResult(ok ? kModalOk : kModalCancel);
    });
    // This answers the byte editor that Button1 opens from within the first action, so it is
    // queued second and before the launcher runs.
    driver.Then([](TSeqDialog& d) {
      static_cast<TAForm_EditSysXBytes&>(d).SysXData->setPlainText("F0 01 02 F7");
    });
    // 99 is neither of the expected answers, so a launcher that left the variable alone would be
    // noticed.
    int selected = 99;
    EXPECT_EQ(ExecSysXBanksDlg(banks, selected), ok);
    if (!ok) {
      EXPECT_EQ(selected, -1);
      EXPECT_EQ(banks.SavedBytes(), before);
    } else {
      EXPECT_EQ(selected, 2);
      ASSERT_EQ(banks.Count(), 1);
      // The name made from the number, not "Reset", shows that OK kept the new bank 2 and not the
      // one from the start.
      EXPECT_EQ(banks.GetBankData(2)->Name, "SysX2");
    }
  }
}
