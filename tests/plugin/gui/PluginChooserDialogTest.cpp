/*
 * Drives the plug-in chooser without a user: the fixture builds two small menu trees, gives the
 * dialog pointers to them and a target that records insertions, and calls Prepare once all of that
 * is set. The tests then select tree entries, press the buttons or emit the tree's double-click
 * signal, and read the outcome from the recorded strings and the dialog result. The last window
 * position is shared between dialogs through ChooserFormPosition, so each test starts by resetting
 * it.
 */
#include "plugin/gui/PluginChooserDialog.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "base/UiServices.h"

namespace {

TChooserMenuItem Item(const std::string& caption, int tag = 0, const std::string& hint = "", bool click = true) {
  TChooserMenuItem item;
  item.Caption = caption;
  item.Tag = tag;
  item.Hint = hint;
  item.HasClick = click;
  return item;
}

// Keeps each insertion as "reference@left,top", so a single comparison covers what was inserted,
// where and in which order.
struct TRecordingTarget : TChooserTarget {
  bool InsertCard(const std::string& reference, int left, int top) override {
    Inserts.push_back(reference + "@" + std::to_string(left) + "," + std::to_string(top));
    return true;
  }
  int ClientWidth() const override { return 800; }
  int ClientHeight() const override { return 600; }
  std::vector<std::string> Inserts;
};

// Two menus as the rack gives them: built-in cards, and VST plug-ins in a folder.
class ChooserDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without this reset, a move made in one test would decide where the next test's dialog opens.
    ChooserFormPosition() = {};
    Cards = Item("&Cards", 0, "", false);
    Cards.Children.push_back(Item("&Organ"));
    TChooserMenuItem gone = Item("Gone");
    gone.Visible = false;
    Cards.Children.push_back(gone);
    Vst = Item("VST", 0, "", false);
    TChooserMenuItem folder = Item("Re&verbs", 0, "", false);
    folder.Children.push_back(Item("Hall", 2, "/usr/lib/vst/Hall.so"));
    Vst.Children.push_back(folder);
    Dialog.SourceMenus = {&Cards, &Vst};
    // Organ has an empty hint and gets its reference from this callback, "MOD:Organ"; Hall carries
    // a path as its hint and is inserted by that path.
    Dialog.ModuleIdOf = [](const std::string& caption) { return "MOD:" + caption; };
    Dialog.Target = &Rack;
    Dialog.NextPosition = {40, 30};
    Dialog.Prepare();
  }
  // Returns null for several hits as well as for none, so a caption that shows up twice fails a
  // test just like a missing one.
  QTreeWidgetItem* Find(const QString& text) {
    const auto hits = Dialog.Tree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return hits.size() == 1 ? hits[0] : nullptr;
  }
  // The button is found by its object name, not by its caption.
  void ClickInsert() { Dialog.findChild<QPushButton*>(QStringLiteral("Insert"))->click(); }

  ScopedHeadlessUi Ui;
  // Declared before Dialog and therefore destroyed after it, because the dialog holds raw pointers
  // to these menus and to Rack.
  TChooserMenuItem Cards, Vst;
  TRecordingTarget Rack;
  TAForm_SelectVST Dialog;
};

TEST_F(ChooserDialogTest, ShowsTheMenusAsOneTreeWithoutAmpersandsOrHiddenItems) {
  EXPECT_EQ(Dialog.windowTitle(), QStringLiteral("Select Plugin"));
  ASSERT_EQ(Dialog.Tree()->topLevelItemCount(), 2);
  EXPECT_EQ(Dialog.Tree()->topLevelItem(0)->text(0), QStringLiteral("Cards"));
  EXPECT_EQ(Dialog.Tree()->topLevelItem(0)->childCount(), 1);  // "Gone" is hidden
  ASSERT_NE(Find(QStringLiteral("Reverbs")), nullptr);
  ASSERT_NE(Find(QStringLiteral("Organ")), nullptr);
  EXPECT_EQ(Dialog.NodeOf(Find(QStringLiteral("Organ")))->Reference, "MOD:Organ");
  Dialog.ExpandAll();
  EXPECT_TRUE(Find(QStringLiteral("Reverbs"))->isExpanded());
  Dialog.ContractAll();
  EXPECT_FALSE(Find(QStringLiteral("Reverbs"))->isExpanded());
}

TEST_F(ChooserDialogTest, InsertAddsCardsStepByStepAndRefusesFoldersOnTheButtonOnly) {
  Dialog.Tree()->setCurrentItem(Find(QStringLiteral("Reverbs")));
  // Emitting the signal runs the connected handler without mouse events or a visible window.
  emit Dialog.Tree()->itemDoubleClicked(Find(QStringLiteral("Reverbs")), 0);
  EXPECT_EQ(Ui->Count(HeadlessUiServices::TCallKind::Info), 0u);  // a double-click on a folder says nothing
  ClickInsert();
  EXPECT_EQ(Ui->Texts(HeadlessUiServices::TCallKind::Info), std::vector<std::string>{kChooserNotAPlugin});
  EXPECT_TRUE(Rack.Inserts.empty());

  Dialog.Tree()->setCurrentItem(Find(QStringLiteral("Hall")));
  ClickInsert();
  emit Dialog.Tree()->itemDoubleClicked(Find(QStringLiteral("Organ")), 0);
  ClickInsert();  // the double-click made Organ current
  // Each insertion moves the next one by 32 in both directions: 40,30 then 72,62 then 104,94.
  EXPECT_EQ(Rack.Inserts,
            (std::vector<std::string>{"/usr/lib/vst/Hall.so@40,30", "MOD:Organ@72,62", "MOD:Organ@104,94"}));
  // Rejected is also the result of a dialog that was never finished, so this shows that no
  // insertion accepted it.
  EXPECT_EQ(Dialog.result(), QDialog::Rejected);  // stays open without CloseOnInsert
}

TEST_F(ChooserDialogTest, CloseOnInsertEndsWithOkAndCloseWithCancel) {
  Dialog.CloseOnInsert = true;
  Dialog.show();
  Dialog.Tree()->setCurrentItem(Find(QStringLiteral("Hall")));
  ClickInsert();
  EXPECT_EQ(Dialog.result(), QDialog::Accepted);
  EXPECT_FALSE(Dialog.isVisible());

  TAForm_SelectVST other;
  // This chooser gets no Target, as closing it inserts nothing.
  other.SourceMenus = {&Cards};
  other.Prepare();
  other.show();
  const auto buttons = other.findChildren<QPushButton*>();
  for (QPushButton* b : buttons)
    if (b->text() == QStringLiteral("&Close")) b->click();
  EXPECT_EQ(other.result(), QDialog::Rejected);
}

TEST_F(ChooserDialogTest, FirstUseIsCentredThenItOpensWhereItWasLastMoved) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // Both halves use integer division, so an odd width or height rounds down here and must do so in
  // the dialog too.
  EXPECT_EQ(Dialog.pos(), area.center() - QPoint(Dialog.width() / 2, Dialog.height() / 2));
  Dialog.show();
  Dialog.move(17, 23);
  // Lets pending move events reach the dialog before it is hidden and the stored position is read.
  QApplication::processEvents();
  Dialog.hide();
  EXPECT_EQ(ChooserFormPosition().Left, 17);
  EXPECT_EQ(ChooserFormPosition().Top, 23);

  TAForm_SelectVST next;
  next.SourceMenus = {&Cards};
  next.Prepare();
  EXPECT_EQ(next.pos(), QPoint(17, 23));
}

}  // namespace
