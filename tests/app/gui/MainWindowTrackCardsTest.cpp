// Track > KT719 ... Wuxen3, Sorvane6 and Universal on the real main window:
// each item adds one track on a new card of its kind, which plays a note.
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
                         {"Trevanik2", "Trevanik2"}, {"Wuxen3", "Wuxen3"}, {"Sorvane6", "Sorvane6 V 1.02"},
                         {"Universal", "Ririrurid Erara Z 1.02"}};
  TSynth* synth = CurrentProjectSynth();
  ASSERT_NE(synth, nullptr);
  QMenu* menu = Window->FindMenu("Track");
  ASSERT_NE(menu, nullptr);
  emit menu->aboutToShow();
  menu->popup(Window->mapToGlobal(QPoint(0, 0)));
  QApplication::processEvents();
  Screenshot(*menu, "track-menu-mono-cards.png");
  menu->hide();
  for (const TItem& item : items) {
    const int tracks = Seq->Tracks->Count();
    Trigger((std::string("Track/") + item.Caption).c_str());
    ASSERT_EQ(Seq->Tracks->Count(), tracks + 1) << item.Caption;
    // The new track's card: the rack's slot of the card id the track plays on.
    TDSPPLuginX* card = nullptr;
    for (int i = 0; i < Seq->Tracks->Count(); ++i)
      for (int32_t k = 0; k < synth->CardCount(); ++k)
        if (const TSynthCardSlot& slot = synth->SlotAt(k); slot.Id == Seq->Tracks->GetTrack(i)->Port && slot.Card() &&
                                                          slot.Card()->GetDisplayName() == item.DisplayName)
          card = slot.Card();
    ASSERT_NE(card, nullptr) << item.Caption;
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
}

}  // namespace
}  // namespace mainwindowtest
