// The old controller-map conversion question.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "base/UiServices.h"
#include "plugin/gui/OldControllerMapDialog.h"

namespace {

// close() and reject() are each turned down with one Info message, which makes the count of 2, and
// the choice stays at -1.
TEST(OldControllerMapDialogTest, RefusesToCloseWithoutAChoice) {
  ScopedHeadlessUi ui;
  TfrmConvertOldCC dialog;
  dialog.show();
  EXPECT_EQ(dialog.Choice(), -1);
  EXPECT_FALSE(dialog.close());
  dialog.reject();  // Escape
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Info), 2u);
  EXPECT_EQ(ui->Texts(HeadlessUiServices::TCallKind::Info).front(), "Please select how to handle the conversion.");
  EXPECT_EQ(dialog.lblConvertXX->text(), "Loading bank from older format. Please choose action to take...");
}

TEST(OldControllerMapDialogTest, EachButtonGivesItsChoice) {
  ScopedHeadlessUi ui;
  const struct {
    const char* Caption;
    int Choice;
  } cases[] = {{"Take no action", 0}, {"Map as it was", 1}, {"Convert used CCs only", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Caption);
    // Queued before the Exec call below blocks in its modal loop, which is what lets this callback
    // run with the dialog as the active modal widget. The click ends that loop and decides the
    // returned number.
    QTimer::singleShot(0, [caption = QString(c.Caption)] {
      auto* d = qobject_cast<TfrmConvertOldCC*>(QApplication::activeModalWidget());
      ASSERT_NE(d, nullptr);
      d->close();  // refused: still open
      for (QPushButton* b : d->findChildren<QPushButton*>())
        if (b->text() == caption) b->click();
    });
    EXPECT_EQ(ExecConvertOldCCDialog(), c.Choice);
  }
  // One refused close() in each of the three rounds; the clicks add no message of their own.
  EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Info), 3u);
}

}  // namespace
