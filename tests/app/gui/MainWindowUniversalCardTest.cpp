// The universal card in the running program: a rack holding one, saved as a
// ".dsc" file through the rack window, cleared and loaded again, brings the
// card back with its values; the rack window's "Parameters" lists its
// parameters by their names with their value texts.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <fstream>
#include <string>

#include "MainWindowTestSupport.h"
#include "cards/base/CardRegistrar.h"
#include "engine/AudioLock.h"
#include "plugin/DSPPluginX.h"
#include "rack/Synth.h"
#include "rack/gui/CardParamWindow.h"
#include "rack/gui/RackWindow.h"

namespace {

class MainWindowUniversalCard : public mainwindowtest::TMainWindowTestOf<HeadlessUiServices> {};

// The row of the parameter window named name; -1 when none is.
int RowNamed(const TAForm_SynthCard& w, const std::string& name) {
  for (int r = 0; r < w.RowCount(); ++r)
    if (w.RowName(r) == name) return r;
  return -1;
}

TEST_F(MainWindowUniversalCard, ARackWithTheCardReopensAndListsItsParameters) {
  auto* synth = dynamic_cast<TSynth*>(Seq->Synth);
  ASSERT_NE(synth, nullptr);
  const int32_t id = synth->NewCardId();
  {
    TAudioLockGuard lock;
    ASSERT_TRUE(synth->AddSynthCard(CardModuleIdOf("PAMSynth2"), 0, 0, id, false));
    ASSERT_NE(synth->MasterSlot, nullptr);
    synth->ConnectCards(id, 0, synth->MasterSlot->Id, 0, 0, false);
  }
  TDSPPLuginX* card = synth->CardObject(id);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->UniqueId, 0x55763838);
  card->SetParamValue(1876, 8);     // oscillator 3's source: the sampler bank
  card->SetParamValue(6287, 500);   // "FM 3->1"
  card->SetParamValue(10049, 1);    // the last step of the fourth 64-step sequencer
  const float last = card->GetParamNormalized(10049);

  TAForm_Synth* rack = ShowRackWindow();
  ASSERT_NE(rack, nullptr);
  SaveClearAndReloadRack(*rack, *synth, "universal-rack.dsc");
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(synth->CardCount(), 2);
  card = synth->SlotAt(1).Card();
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->UniqueId, 0x55763838);
  EXPECT_EQ(card->GetParamInt(1876), 8);
  EXPECT_EQ(card->GetParamInt(6287), 500);
  EXPECT_FLOAT_EQ(card->GetParamNormalized(10049), last);

  // The card menu's "Parameters": every parameter by name, with its text.
  rack->PrepareCardMenu(synth->SlotAt(1).Id);
  for (QAction* a : rack->pmSynthCards->actions())
    if (a->objectName() == "miProperties1") a->trigger();
  QApplication::processEvents();
  TAForm_SynthCard* w = rack->ExistingParamWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_GE(w->RowCount(), 10050);
  const struct {
    const char* Name;
    const char* Text;
  } kRows[] = {{"Osc3 Source.", "Samplerbank"}, {"FM 3->1", ""}, {"Osc1 Volume", ""}, {"Amp Track Src", "KeyScale"}};
  for (const auto& row : kRows) {
    const int r = RowNamed(*w, row.Name);
    ASSERT_GE(r, 0) << row.Name;
    if (*row.Text) {
      EXPECT_EQ(w->RowValueText(r), row.Text) << row.Name;
    }
  }
  mainwindowtest::Screenshot(*w, "universal-card-parameters.png");
  w->close();
  Seq->Modified = 0;
  Trigger("File/New");
}

}  // namespace
