// The keyboard and CPU windows reached from the real main window: Tools >
// "Virtual MIDI Keyboard" plays the rack's active card, Help > "PC Keyboard
// Map" opens the map, View > "CPU Monitor" lists the rack's cards.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTableWidget>
#include <QTest>
#include <cmath>

#include "app/MenuCommands.h"
#include "app/gui/MainWindowTestSupport.h"
#include "engine/AudioLock.h"
#include "rack/OnScreenKeyboard.h"
#include "rack/Synth.h"
#include "rack/gui/CPUUsageDlg.h"
#include "rack/gui/PCKeyboardMapDlg.h"
#include "rack/gui/PCKeyboardWindow.h"
#include "song/SequencerTrack.h"
#include "song/TrackList.h"

namespace mainwindowtest {
namespace {

using MainWindowKeyboard = TMainWindowTest;

// The card of the track the Track menu item added last.
TDSPPLuginX* NewTrackCard(TSequencer& seq, TSynth& synth, int32_t& id) {
  TSequencerTrack* track = seq.Tracks->GetTrack(seq.Tracks->Count() - 1);
  for (int32_t k = 0; k < synth.CardCount(); ++k)
    if (const TSynthCardSlot& slot = synth.SlotAt(k); slot.Id == track->Port && slot.Card()) {
      id = slot.Id;
      return slot.Card();
    }
  return nullptr;
}

double Peak(TDSPPLuginX& card, int blocks) {
  double peak = 0;
  for (int b = 0; b < blocks; ++b) {
    TAudioLockGuard lock;
    card.Process();
    const double* out = card.AudioOutputs[0]->OutputSum->OutputBlock();
    for (int32_t f = 0; f < 2 * card.BlockFrames(); ++f) peak = std::max(peak, std::fabs(out[f]));
  }
  return peak;
}

TEST_F(MainWindowKeyboard, TheVirtualKeyboardPlaysTheActiveCard) {
  TSynth* synth = CurrentProjectSynth();
  ASSERT_NE(synth, nullptr);
  Trigger("Track/KT719");
  int32_t id = 0;
  TDSPPLuginX* card = NewTrackCard(*Seq, *synth, id);
  ASSERT_NE(card, nullptr);
  synth->SetActiveCard(id);
  EXPECT_EQ(KeyboardDestination(), kKeyboardToSynth);  // "Auto" follows the active card
  Trigger("Tools/Virtual MIDI Keyboard");
  TAForm_Keyboard* keyboard = VirtualKeyboardWindow();
  ASSERT_NE(keyboard, nullptr);
  EXPECT_TRUE(keyboard->isVisible());
  EXPECT_EQ(keyboard->lblDest->text(), "Dest: Active Plugin");
  const double quiet = Peak(*card, 20);
  QTest::keyPress(keyboard, Qt::Key_Z);
  const double playing = Peak(*card, 40);
  EXPECT_LT(quiet, 1e-4);
  EXPECT_GT(playing, 0.001);
  QTest::keyRelease(keyboard, Qt::Key_Z);
  Screenshot(*keyboard, "virtual-midi-keyboard-main.png");
  // The same item shows the same window again.
  Trigger("Tools/Virtual MIDI Keyboard");
  EXPECT_EQ(VirtualKeyboardWindow(), keyboard);
  // A press in the song window sends the keyboard to the current track ("Auto").
  QWidget* area = ShowArrangement();
  ASSERT_NE(area, nullptr);
  QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(area->width() / 2, area->height() - 5));
  EXPECT_EQ(KeyboardDestination(), kKeyboardToTrack);
  EXPECT_EQ(keyboard->lblDest->text(), "Dest: Sequencer Track");
  keyboard->close();
}

TEST_F(MainWindowKeyboard, HelpOpensTheKeyMapAndViewOpensTheCpuMonitor) {
  Trigger("Help/PC Keyboard Map");
  ASSERT_NE(PCKeyMapDialog(), nullptr);
  EXPECT_TRUE(PCKeyMapDialog()->isVisible());
  EXPECT_EQ(PCKeyMapDialog()->windowTitle(), "PC Keyboard Map");
  PCKeyMapDialog()->close();

  TSynth* synth = CurrentProjectSynth();
  ASSERT_NE(synth, nullptr);
  Trigger("Track/KT719");
  Trigger("View/CPU Monitor");
  TAForm_CPUUsage* cpu = RackCpuWindow();
  ASSERT_NE(cpu, nullptr);
  EXPECT_TRUE(cpu->isVisible());
  cpu->UpdateDisplay();
  ASSERT_EQ(cpu->sgCPU->rowCount(), synth->CardCount() + 1);
  QStringList classes;
  for (int r = 1; r < cpu->sgCPU->rowCount(); ++r) classes << cpu->CellText(2, r);
  EXPECT_TRUE(classes.contains("KT719")) << classes.join(", ").toStdString();
  for (int i = 0; i < synth->CardCount(); ++i)
    EXPECT_EQ(cpu->CellText(1, i + 1).toStdString(), std::to_string(synth->SlotAt(i).Id) + "-" + synth->SlotAt(i).Caption);
  Screenshot(*cpu, "cpu-monitor-main.png");
  CloseCpuWindow();
}

}  // namespace
}  // namespace mainwindowtest
