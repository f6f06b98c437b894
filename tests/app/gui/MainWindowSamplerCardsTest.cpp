// The sampler cards reached from the real main window: the rack window's
// catalogue lists "Jorvex2", "Sampler2" and "WaveSynth" under its synths and
// creates each, on the project's engine (Jorvex2 on its own bank's).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <functional>

#include "app/gui/MainWindowTestSupport.h"
#include "cards/instruments/SamplerBankCards.h"
#include "rack/Synth.h"
#include "rack/gui/RackWindow.h"
#include "sampler/SamplerEngine.h"

namespace mainwindowtest {
namespace {

using MainWindowSamplerCards = TMainWindowTest;

TEST_F(MainWindowSamplerCards, TheCatalogueMakesEachSamplerCardOnItsEngine) {
  auto* synth = dynamic_cast<TSynth*>(Seq->Synth);
  ASSERT_NE(synth, nullptr);
  TAForm_Synth* rack = ShowRackWindow();
  ASSERT_NE(rack, nullptr);
  synth->AutoCreateTracks = false;
  emit rack->pmSynths->aboutToShow();
  for (const char* caption : {"Jorvex2 V 1.02", "Sampler2", "WaveSynth"}) {
    QAction* item = nullptr;
    std::function<void(QMenu*)> find = [&](QMenu* m) {
      for (QAction* a : m->actions()) {
        if (a->text() == caption) item = a;
        if (a->menu()) find(a->menu());
      }
    };
    find(rack->pmSynths);
    ASSERT_NE(item, nullptr) << caption;
    const int before = synth->CardCount();
    item->trigger();
    ASSERT_EQ(synth->CardCount(), before + 1) << caption;
    auto* card = dynamic_cast<samplerx::TSamplerCore*>(synth->CardObject(synth->SlotAt(before).Id));
    ASSERT_NE(card, nullptr) << caption;
    EXPECT_EQ(card->GetDisplayName(), caption);
    const bool own = std::string(caption) == "Jorvex2 V 1.02";
    EXPECT_EQ(card->OwnBankMode, own);
    EXPECT_EQ(card->Engine, own ? ProgramSamplerEngine() : dynamic_cast<TSamplerEngine*>(synth->SamplerEngine))
        << caption;
    EXPECT_EQ(card->VoicePlayer(0, 2) != nullptr, own) << caption;
  }
}

}  // namespace
}  // namespace mainwindowtest
