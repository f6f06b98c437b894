// The controller map window reached from the running program: the piano
// roll's "CC" dialog by card id, the card menu's "Controllers" and the VST
// window's link all open the card's one map window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include "app/MenuCommands.h"
#include "app/gui/MainWindowTestSupport.h"
#include "app/gui/QtDialogRegistry.h"
#include "base/MenuModel.h"
#include "base/UiServices.h"
#include "plugin/gui/ControllerMapDialog.h"
#include "plugin/gui/OldControllerMapDialog.h"
#include "plugin/gui/VstPluginWindow.h"
#include "rack/Synth.h"
#include "sequencer/Sequencer.h"
#include "views/ViewDialogs.h"
#include "song/SequencerTrack.h"
#include "song/TrackList.h"

namespace mainwindowtest {
namespace {

using MainWindowControllerMap = TMainWindowTest;

TEST_F(MainWindowControllerMap, TheCardsMapWindowOpensFromEveryCommand) {
  TSynth* synth = CurrentProjectSynth();
  ASSERT_NE(synth, nullptr);
  Trigger("Track/KT719");
  ASSERT_GT(Seq->Tracks->Count(), 0);
  const int32_t id = Seq->Tracks->GetTrack(Seq->Tracks->Count() - 1)->Port;
  TDSPPLuginX* card = synth->CardObject(id);
  ASSERT_NE(card, nullptr);

  TCardControllerMapFields fields{id, 0};
  RunQtTypedDialog(typeid(TCardControllerMapFields), &fields, Window.get());
  TAForm_ParamMapInfoDlg* w = ControllerMapWindowOf(*card);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->xGrid->rowCount(), 131);

  TMenuModel menu;
  card->BuildPopupMenu(menu, 0);
  ASSERT_NE(menu.Find({"Controllers"}), nullptr);
  EXPECT_TRUE(menu.Find({"Controllers"})->Enabled);
  EXPECT_TRUE(menu.Trigger({"Controllers"}));
  EXPECT_EQ(ControllerMapWindowOf(*card), w);  // one window per card

  ASSERT_TRUE(static_cast<bool>(VstWindowLinks().ShowControllerMap));
  VstWindowLinks().ShowControllerMap(*card);
  EXPECT_EQ(ControllerMapWindowOf(*card), w);
  CloseControllerMapWindow(*card);
  EXPECT_EQ(ControllerMapWindowOf(*card), nullptr);
}

// The rack's question about old cards runs the real dialog in the program.
TEST_F(MainWindowControllerMap, TheOldCardsQuestionIsTheProgramsDialog) {
  std::vector<TSynthCardState> states(1);
  states[0].Version = "1.70";
  QTimer::singleShot(0, [] {
    auto* d = qobject_cast<TfrmConvertOldCC*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    for (QPushButton* b : d->findChildren<QPushButton*>())
      if (b->text() == "Convert used CCs only") b->click();
  });
  EXPECT_EQ(OldControllerConversion(states), 2);
}

}  // namespace
}  // namespace mainwindowtest
