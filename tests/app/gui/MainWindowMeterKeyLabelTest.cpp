// The transport's meter/key label edits the meter in force at the song
// position on a double-click, in the running program.
#include "MainWindowTestSupport.h"

#include <QLabel>
#include <QMouseEvent>
#include <QSpinBox>

#include "dialogs/gui/MeterKeyDialogs.h"
#include "song/MeterKeys.h"

namespace {

class MainWindowMeterKeyLabel : public mainwindowtest::TMainWindowAnswersTest {
 protected:
  // Sends a lone double-click event to the widget's centre, with no press or release before it.
  // sendEvent delivers it at once, so a dialog it opens is answered before this returns.
  void DoubleClick(QWidget& w, Qt::MouseButton button) {
    const QPointF at(w.width() / 2.0, w.height() / 2.0);
    QMouseEvent e(QEvent::MouseButtonDblClick, at, w.mapToGlobal(at), button, button, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
    QApplication::processEvents();
  }
};

}  // namespace

TEST_F(MainWindowMeterKeyLabel, DoubleClickEditsTheMeterAtTheSongPosition) {
  auto* label = Window->findChild<QLabel*>("lblMeterKey");
  ASSERT_NE(label, nullptr);
  TBarRecord third;
  Seq->MeterKeys->GetBarByNumber(3, third);
  // Ten ticks into bar 3 rather than on its start, so the bar has to be found from a position
  // inside it.
  Seq->SetSongPosition(third.BarStart + 10);
  int shownMeasure = -1;
  // Queued before the double-click that opens the dialog.
  Answers.Then([&](TSeqDialog& d) {
    auto* m = qobject_cast<TAForm_MeterKeys*>(&d);
    ASSERT_NE(m, nullptr);
    shownMeasure = m->MeasureNumEdit->value();
    m->BPMEdit->setValue(3);
    mainwindowtest::Screenshot(*m, "meter_key_from_transport.png");
    m->SetModalResult(kModalOk);
  });
  DoubleClick(*label, Qt::LeftButton);
  ExpectAllAnswered();
  EXPECT_EQ(shownMeasure, 3);
  TBarRecord bar;
  Seq->MeterKeys->GetBarByNumber(3, bar);
  EXPECT_EQ(bar.Numerator, 3);
  // Bar 2 must keep its 4, so the edit starts at bar 3 and does not reach back.
  Seq->MeterKeys->GetBarByNumber(2, bar);
  EXPECT_EQ(bar.Numerator, 4);
  EXPECT_TRUE(label->text().startsWith("3/4")) << label->text().toStdString();

  DoubleClick(*label, Qt::RightButton);  // only the left button edits
  ExpectAllAnswered();
}
