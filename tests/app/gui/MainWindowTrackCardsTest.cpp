// Track > KT719 ... Wuxen3, Sorvane6 and Universal on the real main window:
// each item adds one track on a new card of its kind, which plays a note.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/MenuCommands.h"
#include "app/gui/MainWindowTestSupport.h"
#include "engine/AudioLock.h"
#include "rack/Synth.h"
#include "rack/SynthStream.h"
#include "sequencer/Sequencer.h"
#include "song/SequencerTrack.h"
#include "song/TrackList.h"

namespace mainwindowtest {
namespace {

using MainWindowTrackCards = TMainWindowTest;

// The Edit menu's item at index (0 Undo, 1 Redo: their captions name the step).
QAction* EditMenuAt(TAAForm_Main& w, int index) {
  QAction* edit = w.FindAction("Edit");
  if (!edit || !edit->menu()) return nullptr;
  emit edit->menu()->aboutToShow();
  return edit->menu()->actions().value(index);
}
void TriggerEditMenuAt(TAAForm_Main& w, int index) {
  QAction* a = EditMenuAt(w, index);
  ASSERT_NE(a, nullptr) << index;
  ASSERT_TRUE(a->isEnabled()) << a->text().toStdString();
  a->trigger();
  QApplication::processEvents();
}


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

// Undo of Track > (a card) takes the card out of the rack with its track (and
// out of what is saved); redo brings both back, the track playing that card.
TEST_F(MainWindowTrackCards, UndoTakesTheCardWithItsTrackAndRedoBringsBoth) {
  TSynth* synth = CurrentProjectSynth();
  ASSERT_NE(synth, nullptr);
  const int tracks = Seq->Tracks->Count(), cards = synth->CardCount();
  Trigger("Track/Universal");
  ASSERT_EQ(Seq->Tracks->Count(), tracks + 1);
  ASSERT_EQ(synth->CardCount(), cards + 1);
  const int32_t id = synth->SlotAt(cards).Id;
  auto savedIds = [&] {
    std::vector<int32_t> ids;
    for (const TSynthCardState& st : synth->StoreCardStates()) ids.push_back(st.CardId);
    return ids;
  };
  TriggerEditMenuAt(*Window, 0);
  EXPECT_EQ(Seq->Tracks->Count(), tracks);
  EXPECT_EQ(synth->CardCount(), cards);
  EXPECT_EQ(synth->SlotById(id), nullptr);
  const std::vector<int32_t> saved = savedIds();
  EXPECT_EQ(std::count(saved.begin(), saved.end(), id), 0);
  TriggerEditMenuAt(*Window, 1);
  ASSERT_EQ(Seq->Tracks->Count(), tracks + 1);
  EXPECT_EQ(synth->CardCount(), cards + 1);
  ASSERT_NE(synth->SlotById(id), nullptr);
  int playing = 0;
  for (int i = 0; i < Seq->Tracks->Count(); ++i)
    if (const TSequencerTrack* t = Seq->Tracks->GetTrack(i); t->Port == id && t->OutputCard == synth->CardById(id))
      ++playing;
  EXPECT_EQ(playing, 1);
}

}  // namespace
}  // namespace mainwindowtest
