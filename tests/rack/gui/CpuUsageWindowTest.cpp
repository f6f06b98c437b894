// The CPU usage window offscreen on a real rack: the period from its file
// (limited, short files, the big step), the grid and labels at a tick, the
// timer following the period box, one window however often it is shown, its
// place on the screen and its picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "rack/CpuUsage.h"
#include "rack/SynthTestSupport.h"
#include "rack/gui/CPUUsageDlg.h"
#include "ui/gui/AudioEdit.h"

namespace {

class CpuUsageWindowTest : public RackTest {
 protected:
  void SetUp() override {
    RackTest::SetUp();
    char tmpl[] = "/tmp/zarvo-cpuwin-XXXXXX";
    Dir = mkdtemp(tmpl);
    File = Dir + "/CPUDlg.Set";
  }
  void TearDown() override {
    CloseCpuWindow();
    RackTest::TearDown();
    std::filesystem::remove_all(Dir);
  }
  void Write(const std::string& bytes) { std::ofstream(File, std::ios::binary) << bytes; }
  std::string Dir, File;
};

TEST_F(CpuUsageWindowTest, ThePeriodComesFromTheFileLimitedAndAShortFileKeepsTheDefaults) {
  struct TCase {
    std::string Bytes;  // empty: no file
    int Period;
    double BigStep;
  };
  const TCase cases[] = {{"", 200, 10},
                         {EncodeCpuSettings(50), 200, 100},
                         {EncodeCpuSettings(40000), 32767, 100},
                         {EncodeCpuSettings(1000), 1000, 100},
                         {EncodeCpuSettings(1000).substr(0, 3), 200, 10}};
  for (const TCase& c : cases) {
    std::filesystem::remove(File);
    if (!c.Bytes.empty()) Write(c.Bytes);
    TAForm_CPUUsage w(File);
    EXPECT_EQ(w.aeUpdatePeriod->IntValue(), c.Period) << c.Bytes.size();
    EXPECT_EQ(w.aeUpdatePeriod->BigIncrement(), c.BigStep) << c.Bytes.size();
    w.InitForSynth();
    EXPECT_EQ(w.Timer1->interval(), c.Period);
    // The big step moves the period by that much.
    w.aeUpdatePeriod->ButtonDown(true, true);
    w.aeUpdatePeriod->ButtonUp(true);
    EXPECT_EQ(w.aeUpdatePeriod->IntValue(), std::min(32767, c.Period + static_cast<int>(c.BigStep)));
    EXPECT_EQ(w.Timer1->interval(), w.aeUpdatePeriod->IntValue());  // at once
  }
  // Destroying the window wrote the last period; the next one opens with it.
  TAForm_CPUUsage next(File);
  EXPECT_EQ(next.aeUpdatePeriod->IntValue(), 210);
}

TEST_F(CpuUsageWindowTest, ATickFillsOneRowPerCardAndTheLabels) {
  const int32_t a = Add(kSineCardId);
  Rack->MasterSlot->Card()->ElapsedTicks = 100;  // 10 %
  Rack->CardObject(a)->ElapsedTicks = 1500;      // 150 %
  TAForm_CPUUsage w(File);
  w.Synth = Rack.get();
  w.TicksPerMs = 1000.0;
  w.InitForSynth();
  EXPECT_EQ(w.lblAvailCPU->text(), "CPU Available");  // design captions until the first tick
  EXPECT_EQ(w.CellText(1, 0), "Plugin");
  EXPECT_EQ(w.CellText(2, 0), "Class");
  EXPECT_EQ(w.CellText(3, 0), "CPU%");
  EXPECT_EQ(w.sgCPU->columnWidth(1), 100);
  w.UpdateDisplay();
  ASSERT_EQ(w.sgCPU->rowCount(), Rack->CardCount() + 1);
  for (int i = 0; i < Rack->CardCount(); ++i) {
    const TSynthCardSlot& slot = Rack->SlotAt(i);
    EXPECT_EQ(w.CellText(0, i + 1), QString::number(i + 1));
    EXPECT_EQ(w.CellText(1, i + 1).toStdString(), std::to_string(slot.Id) + "-" + slot.Caption);
    EXPECT_EQ(w.CellText(2, i + 1).toStdString(), slot.Card()->GetDisplayName());
    EXPECT_EQ(w.CellText(3, i + 1), slot.Id == a ? "150.00%" : slot.Id == MasterId() ? "10.00%" : "0.00%");
  }
  EXPECT_EQ(w.lblAvailCPU->text(), "CPU % Free = -60.00");
  EXPECT_EQ(w.lblMaster->text(), "Master process = 10.00");
  EXPECT_TRUE(w.lblInternalSampler->text().startsWith("Internal Sampler:- "));
  // A deleted card drops its row at the next tick.
  ASSERT_TRUE(Rack->DeleteCard(a));
  w.UpdateDisplay();
  EXPECT_EQ(w.sgCPU->rowCount(), Rack->CardCount() + 1);
}

TEST_F(CpuUsageWindowTest, ShownTwiceItIsOneWindowAtTheBottomRightAndClosingFreesIt) {
  QWidget near;
  near.resize(200, 100);
  TAForm_CPUUsage* first = ShowCpuWindow(*Rack, &near);
  ASSERT_NE(first, nullptr);
  QPointer<TAForm_CPUUsage> firstAlive = first;
  TAForm_CPUUsage* second = ShowCpuWindow(*Rack, &near);
  EXPECT_TRUE(firstAlive.isNull());
  int windows = 0;
  for (QWidget* t : QApplication::topLevelWidgets())
    if (qobject_cast<TAForm_CPUUsage*>(t)) ++windows;
  EXPECT_EQ(windows, 1);
  EXPECT_EQ(RackCpuWindow(), second);
  const QRect area = near.screen()->availableGeometry();
  const QRect frame = second->frameGeometry();
  EXPECT_TRUE(area.contains(frame));
  EXPECT_EQ(frame.right(), area.right() - 27);
  EXPECT_EQ(frame.bottom(), area.bottom() - 75);
  QPointer<TAForm_CPUUsage> alive = second;
  second->close();
  QApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alive.isNull());
  EXPECT_EQ(RackCpuWindow(), nullptr);
}

TEST_F(CpuUsageWindowTest, AWindowWhoseRackIsNoLongerCurrentClosesItself) {
  TSynth* current = Rack.get();
  QPointer<TAForm_CPUUsage> w = ShowCpuWindow(*Rack, nullptr, [&current] { return current; });
  w->UpdateDisplay();
  EXPECT_TRUE(w->isVisible());
  current = nullptr;  // the project went away
  w->UpdateDisplay();
  QApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(w.isNull());
}

TEST_F(CpuUsageWindowTest, ThePictureHasGreyTitlesAndWhiteCells) {
  Add(kSineCardId);
  TAForm_CPUUsage w(File);
  w.Synth = Rack.get();
  w.TicksPerMs = 1000.0;
  w.InitForSynth();
  w.UpdateDisplay();
  w.show();
  QApplication::processEvents();
  const QImage shot = w.grab().toImage();
  const QString dir = QString(ZARVO_TEST_OUTPUT) + "/screenshots";
  QDir().mkpath(dir);
  EXPECT_TRUE(shot.save(dir + "/cpu-usage-window.png"));
  QTableWidget* g = w.sgCPU;
  // dx, dy below 0 count from the cell's right or bottom edge (-1: the edge itself).
  auto at = [&](int column, int row, int dx, int dy) {
    const QRect r = g->visualRect(g->model()->index(row, column));
    const QPoint p(dx >= 0 ? r.left() + dx : r.left() + r.width() + dx, dy >= 0 ? r.top() + dy : r.top() + r.height() + dy);
    return shot.pixelColor(g->viewport()->mapTo(&w, p));
  };
  EXPECT_EQ(at(2, 0, -4, -4), QColor(204, 204, 204));  // title row, right of its text
  EXPECT_EQ(at(0, 1, -4, -4), QColor(204, 204, 204));  // number column
  EXPECT_EQ(at(2, 1, -4, -4), QColor(Qt::white));      // a plain cell, right of its text
  EXPECT_EQ(at(2, 1, -1, -1), QColor(170, 170, 170));  // its grey bottom-right edge
  EXPECT_EQ(at(2, 1, 0, 4), QColor(Qt::white));        // its white left edge
  EXPECT_EQ(at(2, 1, 4, 0), QColor(Qt::white));        // and top edge
}

}  // namespace
