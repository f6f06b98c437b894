// The card properties and about dialogs offscreen: texts, rows by kind,
// Cancel keeps the card as it was, OK copies back, a long list scrolls.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>

#include "rack/SynthTestSupport.h"
#include "rack/gui/CardProperties.h"
#include "sequencer/Sequencer.h"
#include "support/DialogWindowsUi.h"

namespace {

// Tests the properties dialog in two ways: some load a dialog straight from a card and its slot
// and read its widgets, others run the modal EditCardProperties command while a queued callback
// plays the user. SetUp gives each test a slot captioned "Pass 1" with eight properties, so a row
// number is an index into that list. After a modal run the tests compare the slot and card with
// what they held before. The last test covers the about dialog, filled from the same card.
class CardPropertiesTest : public RackTest {
 protected:
  void SetUp() override {
    RackTest::SetUp();
    Id = Add(kPassCardId);
    Slot = Rack->SlotById(Id);
    Slot->Caption = "Pass 1";
    // The third field is the kind, which decides the row's editor. The fourth is IntValue, the
    // sixth Flag and the last the text, so "Enabled" starts with Flag 1 and "MIDI Channel" with
    // IntValue 3.
    Slot->Properties = {
        {"Enabled", "Switches it", 1, 0, 0.0, 1, ""},      {"MIDI Channel", "", 2, 3, 0.0, 0, ""},
        {"Gain", "", 3, 0, 0.5, 0, ""},                    {"Label", "", 4, 0, 0.0, 0, "abc"},
        {"Control", "", 5, 8, 0.0, 0, ""},                 {"Mapping", "", 6, 90, 0.0, 0, ""},
        {"Undenormalize", "", 16, 2, 0.0, 0, ""},          {"Odd", "", 99, 7, 0.0, 0, ""},
    };
  }
  // Runs the rack's properties command through the dialog window, driven by `drive`.
  bool Run(std::function<void(TAForm_SynthCardProperties&)> drive) {
    TDialogWindowsUi windows;
    windows.Show<TCardPropertiesFields>([](TCardPropertiesFields& f) { return ExecCardPropertiesDialog(f, nullptr); });
    // Queued before the command starts, because the command blocks in the dialog's own event loop.
    // The timer fires inside that loop, when the dialog is the active modal widget. `drive` has to
    // end by closing the dialog, or the command does not return.
    QTimer::singleShot(0, [drive] {
      auto* d = qobject_cast<TAForm_SynthCardProperties*>(QApplication::activeModalWidget());
      ASSERT_NE(d, nullptr);
      drive(*d);
    });
    return EditCardProperties(*Rack, *Slot);
  }
  int32_t Id = 0;
  TSynthCardSlot* Slot = nullptr;
};

TEST_F(CardPropertiesTest, RowsShowEachKindsValue) {
  TAForm_SynthCardProperties d;
  d.Load(*Slot->Card(), *Slot);
  EXPECT_EQ(d.edtName->text(), "Pass");
  EXPECT_TRUE(d.edtName->isReadOnly());
  EXPECT_EQ(d.edtCaption->text(), "Pass 1");
  // qobject_cast gives null both for a missing editor and for one of another type, so a non-null
  // result also proves that the row holds a combo box.
  auto combo = [&](int row) { return qobject_cast<QComboBox*>(d.Editor->RowEditor(row)); };
  ASSERT_NE(combo(0), nullptr);
  EXPECT_EQ(combo(0)->currentText(), "True");
  EXPECT_EQ(qobject_cast<QSpinBox*>(d.Editor->RowEditor(1))->value(), 3);
  EXPECT_EQ(qobject_cast<QLineEdit*>(d.Editor->RowEditor(3))->text(), "abc");
  EXPECT_EQ(combo(4)->currentText(), "Knob Line");
  EXPECT_EQ(combo(5)->currentText(), "Concave1");
  EXPECT_EQ(combo(6)->currentText(), "Silence");
  EXPECT_EQ(d.Editor->RowEditor(7), nullptr);  // an unknown kind: the label only
}

TEST_F(CardPropertiesTest, CancelKeepsTheCardOkCopiesBack) {
  TDSPPLuginX& card = *Slot->Card();
  const std::string description = card.Description;
  EXPECT_FALSE(Run([](TAForm_SynthCardProperties& d) {
    // The list runs "True", "False": index 1 stands for Flag 0, the reverse of the number stored.
    qobject_cast<QComboBox*>(d.Editor->RowEditor(0))->setCurrentIndex(1);  // "False"
    d.edtCaption->setText("Renamed");
    d.Button2->click();
  }));
  EXPECT_EQ(Slot->Properties[0].Flag, 1);
  EXPECT_EQ(Slot->Caption, "Pass 1");
  EXPECT_EQ(card.Description, description);

  // The cancelled run left Flag at 1, so this second dialog opens on "True" again and index 1 is a
  // real change.
  EXPECT_TRUE(Run([](TAForm_SynthCardProperties& d) {
    qobject_cast<QComboBox*>(d.Editor->RowEditor(0))->setCurrentIndex(1);
    qobject_cast<QSpinBox*>(d.Editor->RowEditor(1))->setValue(5);
    qobject_cast<QComboBox*>(d.Editor->RowEditor(6))->setCurrentIndex(4);  // "Add noise"
    d.edtCaption->setText("Renamed");
    d.moDescription->setPlainText(QString(300, 'x'));
    d.Button1->click();
  }));
  EXPECT_EQ(Slot->Properties[0].Flag, 0);
  EXPECT_EQ(Slot->Properties[1].IntValue, 5);
  EXPECT_EQ(Slot->Properties[6].IntValue, 4);
  EXPECT_EQ(Slot->Caption, "Renamed");
  // 300 characters were typed; the card keeps the first 255.
  EXPECT_EQ(card.Description, std::string(255, 'x'));
}

TEST_F(CardPropertiesTest, AnEmptyCaptionIsRefused) {
  EXPECT_FALSE(Run([this](TAForm_SynthCardProperties& d) {
    d.edtCaption->clear();
    // With no caption, this click leaves the dialog open, so the checks run inside its event loop
    // and Button2 is needed to end the run.
    d.Button1->click();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(Ui->Texts(HeadlessUiServices::TCallKind::Info), std::vector<std::string>{"Must have a caption"});
    d.Button2->click();
  }));
  EXPECT_EQ(Slot->Caption, "Pass 1");
}

TEST_F(CardPropertiesTest, EditorHeightFollowsTheRows) {
  TAForm_SynthCardProperties d;
  Slot->Properties.clear();
  d.Load(*Slot->Card(), *Slot);
  EXPECT_EQ(d.Editor->ContentHeight(), 79);
  // The same dialog is loaded a second time, so Load has to replace the earlier rows and work out
  // the height anew: 79 with no rows, 200 with 40.
  Slot->Properties.assign(40, TCardProperty{"Count", "", 2, 1, 0.0, 0, ""});
  d.Load(*Slot->Card(), *Slot);
  EXPECT_EQ(d.Editor->ContentHeight(), 200);
  d.show();
  EXPECT_GT(d.Editor->verticalScrollBar()->maximum(), 0);  // the 40 rows scroll
  const QString dir = QString(ZARVO_TEST_OUTPUT) + "/card-dialogs";
  // Saving a picture does not create missing directories, so the path is made first.
  QDir().mkpath(dir);
  EXPECT_TRUE(d.grab().save(dir + "/card-properties.png"));
}

TEST_F(CardPropertiesTest, AboutShowsTheIdentityAndClosesOnAClick) {
  TDSPPLuginX& card = *Slot->Card();
  card.Author = "Someone";
  card.Version = 12;
  card.Description = "Passes audio.";
  TAForm_AboutCard about;
  about.Fill(card);
  EXPECT_EQ(about.windowTitle(), "About ...");
  EXPECT_EQ(about.lblName->text(), "Pass");
  EXPECT_EQ(about.lblAuthor->text(), "Author : Someone");
  EXPECT_EQ(about.lblVersion->text(), "Version : 12");
  EXPECT_EQ(about.moAbout->toPlainText(), "Passes audio.");
  about.show();
  // The press goes to a label, not to the dialog itself, so a click on the text has to close it
  // too. A new dialog's result is Rejected, which means Accepted can only come from this press.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(about.lblAuthor, &press);
  EXPECT_EQ(about.result(), QDialog::Accepted);
}

}  // namespace
