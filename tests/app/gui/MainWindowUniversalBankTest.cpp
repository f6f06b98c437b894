// The universal card's sampler bank in the running program: the rack window's
// card menu shows the card's five bank items, and "Load Soundfont..." opens a
// bank file chosen in the file dialog into the card.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <filesystem>
#include <string>

#include "../../cards/support/SamplerCardTestSupport.h"
#include "MainWindowTestSupport.h"
#include "cards/base/CardRegistrar.h"
#include "cards/universal/UniversalSynth.h"
#include "engine/AudioLock.h"
#include "rack/Synth.h"
#include "rack/gui/RackWindow.h"
#include "support/FileFaults.h"

namespace {

class MainWindowUniversalBank : public mainwindowtest::TMainWindowTestOf<HeadlessUiServices> {};

QAction* ItemNamed(QMenu& menu, const QString& caption) {
  for (QAction* a : menu.actions())
    if (a->text() == caption) return a;
  return nullptr;
}

TEST_F(MainWindowUniversalBank, TheRackMenuLoadsABankIntoTheCard) {
  auto* synth = dynamic_cast<TSynth*>(Seq->Synth);
  ASSERT_NE(synth, nullptr);
  const int32_t id = synth->NewCardId();
  {
    TAudioLockGuard lock;
    ASSERT_TRUE(synth->AddSynthCard(CardModuleIdOf("PAMSynth2"), 0, 0, id, false));
  }
  auto* card = dynamic_cast<TPAMSynth2*>(synth->CardObject(id));
  ASSERT_NE(card, nullptr);
  filefaults::TScratchDir dir;
  const std::string file = dir / "Fixture Sine.mf2";
  ASSERT_GE(MakeSineBank(0)->SaveToFile(file), 1);

  TAForm_Synth* rack = ShowRackWindow();
  ASSERT_NE(rack, nullptr);
  rack->PrepareCardMenu(id);
  QMenu& menu = *rack->pmSynthCards;
  for (const char* caption : {"Load Soundfont...", "Re-Open", "Clear Loaded SoundFont", "Current Bank: Default Bank",
                              "Load Soundfont - WARNING"})
    EXPECT_NE(ItemNamed(menu, caption), nullptr) << caption;
  // Preparing the menu again shows the items once.
  rack->PrepareCardMenu(id);
  int loads = 0;
  for (QAction* a : menu.actions()) loads += a->text() == "Load Soundfont...";
  EXPECT_EQ(loads, 1);

  QtUi.QueueText(file);
  ItemNamed(menu, "Load Soundfont...")->trigger();
  EXPECT_GT(card->LoadedBank, 0);
  EXPECT_EQ(card->BankFileName, file);
  rack->PrepareCardMenu(id);
  ASSERT_NE(ItemNamed(menu, "Current Bank: Fixture Sine.mf2"), nullptr);

  QtUi.QueueYesNo(true);
  ItemNamed(menu, "Clear Loaded SoundFont")->trigger();
  EXPECT_EQ(card->LoadedBank, 0);
  // Another card's menu carries none of them.
  rack->PrepareCardMenu(synth->MasterSlot->Id);
  EXPECT_EQ(ItemNamed(menu, "Load Soundfont..."), nullptr);
  Seq->Modified = 0;
  Trigger("File/New");
}

}  // namespace
