// The beat calculator window: defaults from the project's TPQN, typed
// lengths recomputing the others, a dash where a value cannot be had.
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "dialogs/gui/BeatCalculatorDlg.h"
#include "ui/gui/AudioEdit.h"

TEST(BeatCalculatorDlg, OneWindowTypedLengthsAndDashes) {
  int32_t tpqn = 120;
  // The callback holds tpqn by reference, so the change to 2 further down reaches the open window.
  TAForm_BeatCalculator* w = ShowBeatCalculator([&] { return tpqn; });
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(ShowBeatCalculator([] { return 0; }), w);  // one at a time
  EXPECT_EQ(w->aeFrequency->text(), "2");
  // A beat of 500 ms gives 500 / 120 = 4.1667 per tick, 500 / 4 = 125 per sixteenth and 4 * 500 =
  // 2000 per bar.
  EXPECT_EQ(w->aeTickLength->text(), "4.1667");
  EXPECT_EQ(w->aeSixteenth->text(), "125");
  EXPECT_EQ(w->aeBarLength->text(), "2000");
  EXPECT_EQ(w->cmbxBeatValue->currentText(), "4");

  w->aeBarLength->clear();
  QTest::keyClicks(w->aeBarLength, "1000");
  // 1000 ms for four beats is 250 ms a beat: 60000 / 250 = 240 a minute, 4 a second.
  EXPECT_EQ(w->aeTempo->IntValue(), 240);
  EXPECT_EQ(w->aeFrequency->text(), "4");

  tpqn = 2;
  QTest::mouseClick(w->ButtonDefaults, Qt::LeftButton);
  EXPECT_EQ(w->aeTPQN->IntValue(), 2);
  EXPECT_EQ(w->aeSixteenth->text(), "0");
  w->aeBarLength->clear();
  QTest::keyClicks(w->aeBarLength, "5");
  EXPECT_EQ(w->aeTickLength->text(), "\u2014");
  EXPECT_EQ(w->aeFrequency->text(), "\u2014");

  w->resize(w->sizeHint());
  const QString dir = QString::fromUtf8(ZARVO_TEST_OUTPUT) + "/screenshots";
  QDir().mkpath(dir);
  EXPECT_TRUE(w->grab().save(dir + "/beat_calculator.png"));
  w->close();
  // No event loop runs here, so the deletion posted by close() has to be delivered by hand before
  // the instance is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(BeatCalculatorInstance(), nullptr);
}
