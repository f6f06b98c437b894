// Track > KT719 ... Trevanik2 on the real main window: each item adds one
// track on a new card of its kind, which plays a note; the card not built yet
// (Universal) stays disabled and says so.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>

#include <cmath>

#include "app/MenuCommands.h"
#include "app/gui/MainWindowTestSupport.h"
#include "engine/AudioLock.h"
#include "rack/Synth.h"
#include "sequencer/Sequencer.h"
#include "song/SequencerTrack.h"
#include "song/TrackList.h"

namespace mainwindowtest {
namespace {

using MainWindowTrackCards = TMainWindowTest;

TEST_F(MainWindowTrackCards, EachMonoCardItemPutsAPlayingCardOnANewTrack) {
  struct TItem {
    const char* Caption;
    const char* DisplayName;
  };
  const TItem items[] = {{"KT719", "KT719"},       {"KT852", "KT852 V 1.02"},       {"Pellomar", "Pellomar SynthV 1.01"},
                         {"Wuxen1", "Wuxen1 V 1.02"}, {"Wuxen2", "Wuxen2 V 1.02"}, {"Trevanik", "Trevanik V 1.02"},
                         {"Trevanik2", "Trevanik2"}, {"Wuxen3", "Wuxen3"}};
  TSynth* synth = CurrentProjectSynth();
  ASSERT_NE(synth, nullptr);
  emit Window->FindMenu("Track")->aboutToShow();
  Screenshot(*Window, "track-menu-mono-cards.png");
  for (const TItem& item : items) {
    const int tracks = Seq->Tracks->Count();
    Trigger((std::string("Track/") + item.Caption).c_str());
    ASSERT_EQ(Seq->Tracks->Count(), tracks + 1) << item.Caption;
    TSequencerTrack* track = nullptr;
    for (int i = 0; i < Seq->Tracks->Count(); ++i)
      if (Seq->Tracks->GetTrack(i)->Port >= 0) track = Seq->Tracks->GetTrack(i);
    TDSPPLuginX* card = nullptr;
    for (int i = 0; i < Seq->Tracks->Count(); ++i)
      if (TDSPPLuginX* c = synth->CardById(Seq->Tracks->GetTrack(i)->Port); c && c->GetDisplayName() == item.DisplayName)
        card = c;
    ASSERT_NE(card, nullptr) << item.Caption;
    (void)track;
    card->MidiIn(TSynthCardEventData{0x90, 60, 120, 0});
    double peak = 0;
    for (int b = 0; b < 60; ++b) {
      TAudioLockGuard lock;
      card->Process();
      const double* out = card->AudioOutputs[0]->OutputSum->OutputBlock();
      for (int32_t f = 0; f < 2 * card->BlockFrames(); ++f) peak = std::max(peak, std::fabs(out[f]));
    }
    EXPECT_GT(peak, 0.001) << item.Caption;
  }
  QAction* wuxen3 = Window->FindAction("Track/Wuxen3");
  ASSERT_NE(wuxen3, nullptr);
  EXPECT_FALSE(wuxen3->isEnabled());
  EXPECT_FALSE(wuxen3->statusTip().isEmpty());
}

}  // namespace
}  // namespace mainwindowtest
