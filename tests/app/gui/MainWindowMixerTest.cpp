// The mixer window in the running program: the transport's "Mixer" button and
// the M key in the sequencer window open it on the song; M in the mixer frees it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QtTest/QTest>

#include "../../base/ProgramHome.h"
#include "app/DeltaApplication.h"
#include "app/Project.h"
#include "app/ProjectList.h"
#include "app/StartupSequence.h"
#include "app/gui/MainWindow.h"
#include "app/gui/MainWindowMixer.h"
#include "arrangement/TrackMaster.h"
#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "sequencer/Sequencer.h"
#include "song/SequencerTrack.h"
#include "song/TrackList.h"
#include "ui/gui/QuickButtons.h"
#include "views/gui/MixerWindow.h"

TEST(MainWindowMixer, ButtonAndKeysOpenTheMixerOnTheSongAndMInTheMixerFreesIt) {
  TProgramHome home;
  ScopedHeadlessUi ui;
  {
    TAAForm_Main w;
    ASSERT_TRUE(w.InitWholeSystem());
    auto* project = dynamic_cast<TCustomDeltaProject*>(GlobalProjects->Get(0));
    ASSERT_NE(project, nullptr);
    TSequencer* seq = project->Sequencer();
    TSequencerTrack* t = seq->TrackMaster->InsertTrackAt(seq->TrackMaster.get());
    t->SetTrackType(ttMidi);
    w.show();
    QApplication::processEvents();

    auto* button = w.findChild<TQuickButton*>("QuickButtonMixer");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    ASSERT_TRUE(button->OnClick);
    button->OnClick(button);
    QPointer<TAAForm_Mixer> mixer = MainMixer(w);
    ASSERT_FALSE(mixer.isNull());
    EXPECT_TRUE(mixer->isVisible());
    EXPECT_EQ(mixer->Sequencer(), seq);
    EXPECT_EQ(static_cast<int>(mixer->Strips().size()), seq->Tracks->Count());
    button->OnClick(button);
    EXPECT_EQ(MainMixer(w), mixer.data()) << "one mixer";

    // M in the mixer frees it.
    QApplication::setActiveWindow(mixer);
    ASSERT_EQ(QApplication::activeWindow(), mixer.data());
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : mixer.data(), Qt::Key_M);
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(mixer.isNull());

    // M in the sequencer window opens it again.
    w.findChild<TQuickButton*>("btnViewSequencer")->OnClick(w.findChild<TQuickButton*>("btnViewSequencer"));
    QWidget* arrangement = w.findChild<QWidget*>("AForm_Sequencer");
    ASSERT_NE(arrangement, nullptr);
    QWidget* top = arrangement->window();
    top->show();
    QApplication::setActiveWindow(top);
    ASSERT_EQ(QApplication::activeWindow(), top);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : top, Qt::Key_M);
    QApplication::processEvents();
    ASSERT_NE(MainMixer(w), nullptr);
    EXPECT_TRUE(MainMixer(w)->isVisible());
    w.close();
  }
  ShutdownSequence();
  FinalizeUnits();
}
