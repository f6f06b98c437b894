// The song's SoundFont list window reached from the running program: View ›
// SoundFonts opens one window on the song's list, brings it back when asked
// again, makes a new one after it was closed, and follows a list read anew.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTableWidget>

#include "MainWindowTestSupport.h"
#include "app/gui/MainWindow.h"
#include "dialogs/gui/SoundFontBanksDlg.h"
#include "sampler/SamplerEngine.h"
#include "sequencer/Sequencer.h"

namespace {

class MainWindowSoundFonts : public mainwindowtest::TMainWindowTest {
 protected:
  static void Put(TSoundFonts& list, int slot, const std::string& file) {
    auto e = std::make_unique<TSoundFontBank>();
    e->SlotIndex = static_cast<int16_t>(slot);
    e->FileName = file;
    list.PutEntry(std::move(e));
  }
  QList<TAForm_SoundFonts*> Windows() { return Window->findChildren<TAForm_SoundFonts*>(); }
};

TEST_F(MainWindowSoundFonts, ViewMenuOpensTheSongsOneListWindow) {
  auto* engine = dynamic_cast<TSamplerEngine*>(Seq->SamplerEngine);
  ASSERT_NE(engine, nullptr);
  Put(engine->SoundFonts, 3, "/banks/Strings.sf2");
  Trigger("View/SoundFonts");
  ASSERT_EQ(Windows().size(), 1);
  QPointer<TAForm_SoundFonts> w = Windows().front();
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(w->isWindow());
  EXPECT_EQ(w->sgFonts->item(4, 1)->text(), "Strings.sf2");  // row 0 is the header row

  w->hide();
  Trigger("View/SoundFonts");
  EXPECT_EQ(Windows().size(), 1);
  EXPECT_TRUE(w->isVisible());

  // A project's list read in its place shows at once.
  TSoundFonts read;
  Put(read, 7, "/banks/Drums.sf2");
  engine->SoundFonts = std::move(read);
  EXPECT_EQ(w->sgFonts->item(8, 1)->text(), "Drums.sf2");
  EXPECT_EQ(w->sgFonts->item(4, 1)->text(), "...");

  // Closed, it is freed; the next look makes a new one.
  w->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(w.isNull());
  Trigger("View/SoundFonts");
  ASSERT_EQ(Windows().size(), 1);
  EXPECT_TRUE(Windows().front()->isVisible());
}

}  // namespace
