// The sampler window reached from the running program: View › Sampler and the
// transport's Sampler button open the song's one window, on its own or inside
// the shared workspace window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPointer>

#include "MainWindowTestSupport.h"
#include "app/MainInputRouting.h"
#include "app/gui/MainWindowInput.h"
#include "base/MidiStatus.h"
#include "cards/support/SamplerCardTestSupport.h"
#include "cards/instruments/Mireval.h"
#include "engine/AudioLock.h"
#include "rack/OnScreenKeyboard.h"
#include "rack/Synth.h"
#include "rack/gui/PCKeyboardWindow.h"
#include "song/EventRecord.h"
#include "song/xsStreamUtils.h"
#include "app/DeltaApplication.h"
#include "app/Project.h"
#include "app/ProjectList.h"
#include "app/gui/MainWindow.h"
#include "app/gui/QtDialogRegistry.h"
#include "app/gui/QtUiServices.h"
#include "sequencer/Sequencer.h"
#include "ui/gui/QuickButtons.h"
#include "sampler/SamplerEngine.h"
#include "views/gui/SamplerWindow.h"

#include <QMdiArea>
#include <algorithm>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QLabel>
#include <QTest>

namespace {

class MainWindowSampler : public mainwindowtest::TMainWindowTest {};

}  // namespace

TEST_F(MainWindowSampler, ViewMenuAndTransportButtonOpenTheSongsOneSamplerWindow) {
  auto* engine = dynamic_cast<TSamplerEngine*>(Seq->SamplerEngine);
  ASSERT_NE(engine, nullptr);
  GlobalApp->Options.MDIMainWindows = false;
  Trigger("View/Sampler");
  QPointer<TSamplerWindow> w = FindSamplerWindow(engine);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(w->isWindow());
  EXPECT_EQ(w->parentWidget(), Window.get());
  EXPECT_TRUE(engine->EditorVisible);
  // The song has no bank yet: the notice with its open button.
  EXPECT_TRUE(w->findChild<QPushButton*>("QuickButton2")->isVisible());
  w->close();
  EXPECT_FALSE(engine->EditorVisible);
  TQuickButton* button = Window->findChild<TQuickButton*>("btnEditSampler");
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->isEnabled());
  button->Click();
  QApplication::processEvents();
  EXPECT_EQ(FindSamplerWindow(engine), w.data());
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(Window->findChildren<TSamplerWindow*>().size(), 1);
}

TEST_F(MainWindowSampler, WithSharedWindowsTheSamplerOpensInTheWorkspaceAndStays) {
  auto* engine = dynamic_cast<TSamplerEngine*>(Seq->SamplerEngine);
  ASSERT_NE(engine, nullptr);
  GlobalApp->Options.MDIMainWindows = true;
  Window->resize(1400, 900);
  Trigger("View/Sampler");
  QPointer<TSamplerWindow> w = FindSamplerWindow(engine);
  ASSERT_NE(w, nullptr);
  auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->mdiArea(), Window->ChildArea());
  EXPECT_TRUE(Window->ChildArea()->isVisible());
  // The frame holds the window at its own size, not at its layout's small
  // hint, as far as the workspace reaches (the frame stays inside it).
  const QSize room = Window->ChildArea()->viewport()->size() - (sub->size() - w->size());
  EXPECT_GE(w->width(), std::min(824, room.width()));
  EXPECT_GE(w->height(), std::min(552, room.height()));
  EXPECT_GT(w->width(), w->sizeHint().width());
  w->close();
  QApplication::processEvents();
  EXPECT_TRUE(w->isVisible());
  // With the option turned off later, the window made in the workspace is shown there.
  GlobalApp->Options.MDIMainWindows = false;
  sub->showMinimized();
  Trigger("View/Sampler");
  EXPECT_EQ(FindSamplerWindow(engine), w.data());
  EXPECT_EQ(w->parentWidget(), sub);
  EXPECT_FALSE(sub->isMinimized());
}

// MIDI in while the sampler window is the active window (MIDI-in mode Auto)
// goes through the engine to the window, which hands it to the rack's sampler
// card on channel 0: the card sounds the bank the window shows.
TEST_F(MainWindowSampler, MidiInToTheActiveSamplerWindowPlaysTheRacksSamplerCard) {
  auto* engine = dynamic_cast<TSamplerEngine*>(Seq->SamplerEngine);
  auto* rack = dynamic_cast<TSynth*>(Seq->Synth);
  ASSERT_TRUE(engine && rack && rack->SamplerSlot);
  auto* card = dynamic_cast<smpcard1::TMirevalBase*>(rack->SamplerSlot->Card());
  ASSERT_NE(card, nullptr);
  GlobalApp->Options.MDIMainWindows = false;
  Trigger("View/Sampler");
  QPointer<TSamplerWindow> w = FindSamplerWindow(engine);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(InputWindowKind(w), TInputWindow::Sampler);
  Seq->ProjectSettings.SetByte(psMidiInMode, kMidiInAuto);
  auto noteOn = [&] {
    TEventRecord e;
    e.EventType = midi::kNoteOn;
    e.Channel = 5;
    e.Data1 = 60;
    e.Data2 = 100;
    Window->Input()->Router.MidiEventReceived(e, 1, 0, InputWindowKind(w));
    for (int i = 0; i < 20; ++i) {
      TAudioLockGuard lock;
      card->Process();
    }
  };
  engine->Banks.InstallBank(MakeSineBank(1));
  w->FullRefresh();
  w->ShowPage(2);  // the instrument, as the window's own keyboard would play it
  QApplication::processEvents();
  noteOn();
  EXPECT_GT(card->ActiveVoices, 0);
  w->close();
  delete w.data();  // the engine no longer reaches a window
  EXPECT_FALSE(engine->EditorMidi);
  engine->NotifyEditor(midi::kNoteOn, 60, 100);
}

TEST_F(MainWindowSampler, TheVirtualKeyboardFollowsTheSamplerWindowAndPlaysItsSample) {
  auto* engine = dynamic_cast<TSamplerEngine*>(Seq->SamplerEngine);
  auto* rack = dynamic_cast<TSynth*>(Seq->Synth);
  ASSERT_TRUE(engine && rack && rack->SamplerSlot);
  auto* card = dynamic_cast<smpcard1::TMirevalBase*>(rack->SamplerSlot->Card());
  ASSERT_NE(card, nullptr);
  const bool wasAuto = KeyboardOutputAuto();
  SetKeyboardOutputAuto(true);
  KeyboardDestination() = kKeyboardToTrack;
  GlobalApp->Options.MDIMainWindows = false;
  Trigger("View/Sampler");
  QPointer<TSamplerWindow> w = FindSamplerWindow(engine);
  ASSERT_NE(w, nullptr);
  engine->Banks.InstallBank(MakeSineBank(1));
  w->FullRefresh();
  w->ShowPage(1);  // the samples page: the keyboard plays the shown sample
  QApplication::processEvents();
  EXPECT_EQ(KeyboardDestination(), kKeyboardToSampler);
  Trigger("Tools/Virtual MIDI Keyboard");
  TAForm_Keyboard* keyboard = VirtualKeyboardWindow();
  ASSERT_NE(keyboard, nullptr);
  EXPECT_EQ(keyboard->lblDest->text(), "Dest: Sampler Section");
  QTest::keyPress(keyboard, Qt::Key_Z);
  for (int i = 0; i < 20; ++i) {
    TAudioLockGuard lock;
    card->Process();
  }
  EXPECT_GT(card->ActiveVoices, 0);
  QTest::keyRelease(keyboard, Qt::Key_Z);
  keyboard->close();
  w->close();
  SetKeyboardOutputAuto(wasAuto);
}
