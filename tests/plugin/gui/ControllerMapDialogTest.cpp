// The controller map window and its entry editor, offscreen on the real
// dialogs, with the card dispatching controllers through the map.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

#include "base/GlobalSettings.h"
#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "plugin/TestCard.h"
#include "plugin/gui/ControllerMapDialog.h"
#include "plugin/gui/MapControllerDialog.h"
#include "ui/gui/ScreenArea.h"

namespace {

// Answers the next entry editor the window opens.
void AnswerEditor(std::function<void(TfrmMapController&)> answer) {
  // Call this before the step that opens the editor: that step blocks in the modal loop, where the
  // timer then fires. One call answers one editor. The answer is captured by copy, since the
  // caller's function object may be gone by then.
  QTimer::singleShot(0, [answer] {
    auto* editor = qobject_cast<TfrmMapController*>(QApplication::activeModalWidget());
    ASSERT_NE(editor, nullptr);
    answer(*editor);
  });
}

// The entry editor's choice of a parameter target, then OK.
std::function<void(TfrmMapController&)> ChooseParameter(int type, int number, int parameter) {
  // The order matters: the type decides the list of numbers, and the map-to choice decides which
  // rows the grid holds, so each is set before the selection that depends on it. The arguments are
  // copied because the function runs later.
  return [=](TfrmMapController& e) {
    e.cmbxType->setCurrentIndex(type);
    e.cmbxNumber->setCurrentIndex(number);
    e.cmbxMapTo->setCurrentIndex(TfrmMapController::kMapParameter);
    e.dgParams->selectRow(parameter);
    e.btnOk->click();
  };
}

// Finds the row in the view now shown, so the result goes stale when the view or the map changes.
// Gives -1 when the controller has no row there.
int RowOf(const TAForm_ParamMapInfoDlg& w, int kind, int number) {
  for (size_t i = 0; i < w.Rows().size(); ++i)
    if (w.Rows()[i].Kind == kind && w.Rows()[i].Number == number) return static_cast<int>(i);
  return -1;
}

QString Cell(QTableWidget* grid, int row, int column) {
  QTableWidgetItem* item = grid->item(row, column);
  return item ? item->text() : QString("<none>");
}

class ControllerMapDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitAudioLocks();
    InstallControllerMapWindow();
  }
  void TearDown() override {
    // The window goes first, while the card it shows and the static hooks are still in place.
    CloseControllerMapWindow(Card);
    TDSPBasePlugin::ControllerMapWindowShow = nullptr;
    TDSPBasePlugin::ControllerMapWindowClose = nullptr;
  }
  // The card's map holds exactly what edit puts in.
  void MapOnly(const std::function<void(TParamCtrlMap&)>& edit) {
    // The new map is filled aside and handed over whole, so the card takes ownership of a finished
    // map. EnsureDefaults after the edit adds no labelled row, as the "empty standard" case shows.
    auto map = std::make_unique<TParamCtrlMap>();
    edit(*map);
    map->EnsureDefaults();
    Card.InstallControllerMap(std::move(map));
  }
  // Declared before Card, so it is destroyed after it: the card can still reach the UI services
  // while it goes away.
  ScopedHeadlessUi Ui;
  TTestCard Card;
};

TEST_F(ControllerMapDialogTest, ViewsListTheirControllersWithTheirLabels) {
  struct TCase {
    const char* Name;
    std::function<void(TParamCtrlMap&)> Map;
    int View;
    int Rows;
    int LabelledRow;  // the only row with a label (-1: none)
    const char* Head;
    const char* Label;
  };
  // The standard view has 131 rows: three leading ones, with the pitch wheel at row 2, then the
  // 128 controllers. CC 20 therefore stands at row 3 + 20 = 23. The view of all mappings lists
  // just what is mapped, so one alias gives one row.
  const TCase cases[] = {
      {"empty standard", [](TParamCtrlMap&) {}, 0, 131, -1, "", ""},
      {"rpn 3", [](TParamCtrlMap& m) { m.AddMapping(20, kTargetParameter, TTestCard::kCutoff, 3); }, 1, 10, 3, "3",
       "Cutoff"},
      {"cc 20 labelled",
       [](TParamCtrlMap& m) {
         m.AddMapping(176, kTargetParameter, TTestCard::kCutoff, 20);
         // The mapping's own label wins over the parameter name "Cutoff", and its outer spaces are
         // trimmed for display.
         m.GetMappings(176, 20)->Label = "  Filter  ";
       },
       0, 131, 3 + 20, "20", "Filter"},
      {"unnamed internal", [](TParamCtrlMap& m) { m.AddMapping(176, kTargetInternal, 3, 9); }, 0, 131, -1, "9", ""},
      {"alias in all", [](TParamCtrlMap& m) { m.AddMapping(21, kTargetAlias, 7, 7); }, 3, 1, 0, "NRPN-7",
       "Alias(Set The Label)"},
      {"pitch wheel", [](TParamCtrlMap& m) { m.AddMapping(224, kTargetParameter, 999, 0); }, 0, 131, 2, "PitchWheel",
       "Reserved"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    MapOnly(c.Map);
    TAForm_ParamMapInfoDlg* w = ShowControllerMapWindow(Card);
    w->SetView(c.View);
    w->UpdateInfo();
    ASSERT_EQ(w->xGrid->rowCount(), c.Rows);
    // Checking the other rows for an empty label also catches a label that appears twice or on the
    // wrong row.
    for (int r = 0; r < c.Rows; ++r) {
      if (r == c.LabelledRow) {
        EXPECT_EQ(Cell(w->xGrid, r, 0).toStdString(), c.Head);
        EXPECT_EQ(Cell(w->xGrid, r, 1).toStdString(), c.Label);
      } else {
        EXPECT_EQ(Cell(w->xGrid, r, 1), "") << "row " << r;
      }
    }
    // Closed within the loop, so the next case opens a new window on its own map.
    CloseControllerMapWindow(Card);
  }
}

TEST_F(ControllerMapDialogTest, UnnamedInternalTargetShowsNoTargetInTheTargetGrid) {
  MapOnly([](TParamCtrlMap& m) { m.AddMapping(176, kTargetInternal, 3, 9); });
  TAForm_ParamMapInfoDlg* w = ShowControllerMapWindow(Card);
  // Selecting the controller's row fills the target grid and decides which panels show. Internal
  // controller 3 has no name, so the main grid leaves its label blank although the mapping exists.
  w->xGrid->setCurrentCell(RowOf(*w, 176, 9), 1);
  EXPECT_EQ(Cell(w->xGrid, RowOf(*w, 176, 9), 1), "");
  ASSERT_EQ(w->dgTargets->rowCount(), 1);
  EXPECT_EQ(Cell(w->dgTargets, 0, 1), "No Target");
  EXPECT_EQ(Cell(w->dgTargets, 0, 2), "Internal CC");
  // isHidden tells whether the panel itself was hidden, whatever the state of its parents;
  // isVisible would also depend on the whole window being shown.
  EXPECT_FALSE(w->pnlInternalCC->isHidden());
  EXPECT_FALSE(w->pnlCurve->isHidden());
  EXPECT_TRUE(w->pnlParam->isHidden());
  EXPECT_TRUE(w->btnDeleteTarget->isHidden());  // one target only
}

TEST_F(ControllerMapDialogTest, DeleteTargetOnASingleTargetDeletesTheController) {
  // CC 20 has a single target and CC 21 has two, one for each way DeleteTarget can go.
  MapOnly([](TParamCtrlMap& m) {
    m.AddMapping(176, kTargetParameter, TTestCard::kCutoff, 20);
    m.AddMapping(176, kTargetParameter, TTestCard::kCutoff, 21);
    m.AddMapping(176, kTargetParameter, TTestCard::kVoices, 21);
  });
  TAForm_ParamMapInfoDlg* w = ShowControllerMapWindow(Card);
  w->xGrid->setCurrentCell(RowOf(*w, 176, 20), 1);
  // The answer is queued first because DeleteTarget asks its question before it returns.
  Ui->QueueYesNo(true);
  w->DeleteTarget();
  EXPECT_EQ(Ui->Texts(HeadlessUiServices::TCallKind::Confirm).back(),
            "Delete selected? This will clear all the controller targets...");
  // Null here means that the whole controller entry is gone, not just that its target list is
  // empty.
  EXPECT_EQ(Card.ControllerMap().GetMappings(176, 20), nullptr);

  // Two targets: only the selected one goes, after its own question.
  w->xGrid->setCurrentCell(RowOf(*w, 176, 21), 1);
  EXPECT_FALSE(w->btnDeleteTarget->isHidden());
  // Row 1 is the second target added, kVoices, so kCutoff must be the one left.
  w->dgTargets->setCurrentCell(1, 1);
  Ui->QueueYesNo(true);
  w->DeleteTarget();
  EXPECT_EQ(Ui->Texts(HeadlessUiServices::TCallKind::Confirm).back(), "Delete selected target?");
  ASSERT_NE(Card.ControllerMap().GetMappings(176, 21), nullptr);
  ASSERT_EQ(Card.ControllerMap().GetMappings(176, 21)->Targets.size(), 1u);
  EXPECT_EQ(Card.ControllerMap().GetMappings(176, 21)->Targets[0].TargetIndex, TTestCard::kCutoff);
}

TEST_F(ControllerMapDialogTest, MinimumTrackbarChangesTheCurveAndTheNextDispatchedValue) {
  MapOnly([](TParamCtrlMap& m) { m.AddMapping(176, kTargetParameter, TTestCard::kCutoff, 20); });
  TAForm_ParamMapInfoDlg* w = ShowControllerMapWindow(Card);
  w->xGrid->setCurrentCell(RowOf(*w, 176, 20), 1);
  ASSERT_FALSE(w->pnlCurve->isHidden());
  EXPECT_EQ(w->lblMin->text(), "0.000");
  // Taken before the slider moves, so that the later comparison proves the curve was redrawn.
  const QImage before = w->pbCurve->grab().toImage();

  // The slider counts 4000 steps to 1.0, so 2000 reads as 0.500 and is kept both as the raw
  // Minimum and as MinF.
  w->tbMin->setValue(2000);
  EXPECT_EQ(w->lblMin->text(), "0.500");
  EXPECT_NE(w->pbCurve->grab().toImage(), before);
  const TParamCtrl* t = Card.ControllerMap().GetMapping(176, 20, 0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Minimum, 2000);
  EXPECT_DOUBLE_EQ(t->MinF, 0.5);

  // The lowest controller value must now land on the curve's minimum instead of 0. The tolerance
  // leaves room for rounding to a whole parameter step: 64 of 127 is 0.504.
  Card.MidiIn(Ev(176, 20, 0));
  RunBlock(Card);
  EXPECT_NEAR(Card.GetParamNormalized(TTestCard::kCutoff), 0.5, 0.01);

  // "Reset Curve" puts the linear curve back.
  Ui->QueueYesNo(true);
  w->ResetCurve();
  // Looked up again rather than read through t, so the check does not rely on the old target
  // object outliving the reset.
  EXPECT_EQ(Card.ControllerMap().GetMapping(176, 20, 0)->Minimum, 0);
  EXPECT_EQ(w->tbMin->value(), 0);
}

TEST_F(ControllerMapDialogTest, NewTargetsMoveTheViewToTheirController) {
  struct TCase {
    int FromView;
    int Type;  // editor type index
    int Number;
    int WantView;
    int Kind;
  };
  // Editor types 0, 1 and 2 stand for CC, RPN and NRPN, stored as kinds 176, 20 and 21. The views
  // use the same order, with 3 for all mappings, so a new target switches to the view numbered
  // like its type unless all are shown.
  const TCase cases[] = {
      {0, 2, 5, 2, 21},    // NRPN from "Standard"
      {0, 1, 4, 1, 20},    // RPN from "Standard"
      {1, 0, 33, 0, 176},  // CC from "RPN"
      {2, 1, 6, 1, 20},    // RPN from "NRPN"
      {3, 2, 8, 3, 21},    // "All Mappings" stays
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Number);
    MapOnly([](TParamCtrlMap&) {});
    TAForm_ParamMapInfoDlg* w = ShowControllerMapWindow(Card);
    w->SetView(c.FromView);
    w->UpdateInfo();
    AnswerEditor(ChooseParameter(c.Type, c.Number, TTestCard::kCutoff));
    // Row -1 and target -1 ask for a new mapping instead of an edit of an existing one.
    ASSERT_TRUE(w->EditMapping(-1, -1));
    EXPECT_EQ(w->cmbxMIDIType->currentIndex(), c.WantView);
    const TParamCtrl* t = Card.ControllerMap().GetMapping(c.Kind, c.Number, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->TargetIndex, TTestCard::kCutoff);
    // The new controller must also be selected, at its row in the view the window has moved to.
    const int r = w->SelectedRow();
    ASSERT_GE(r, 0);
    EXPECT_EQ(w->Rows()[static_cast<size_t>(r)].Number, c.Number);
    CloseControllerMapWindow(Card);
  }
}

TEST_F(ControllerMapDialogTest, EditingATargetMovesItsControllerAndAsksBeforeOverwriting) {
  MapOnly([](TParamCtrlMap& m) {
    m.AddMapping(176, kTargetParameter, TTestCard::kCutoff, 20);
    m.AddMapping(176, kTargetParameter, TTestCard::kVoices, 30);
  });
  TAForm_ParamMapInfoDlg* w = ShowControllerMapWindow(Card);
  // Refusing the overwrite cancels the move but not the edit: EditMapping still returns true, and
  // CC 20 takes the new target while CC 30 keeps its own.
  Ui->QueueYesNo(false);  // keep CC 30
  AnswerEditor(ChooseParameter(0, 30, TTestCard::kVoices));
  ASSERT_TRUE(w->EditMapping(RowOf(*w, 176, 20), 0));
  EXPECT_EQ(Ui->Texts(HeadlessUiServices::TCallKind::Confirm).back(),
            "Moving mapping to already allocated mapping index, overwrite?");
  ASSERT_NE(Card.ControllerMap().GetMapping(176, 30, 0), nullptr);
  EXPECT_EQ(Card.ControllerMap().GetMappings(176, 30)->Targets.size(), 1u);
  // The target changed in place; the controller stayed.
  EXPECT_EQ(Card.ControllerMap().GetMapping(176, 20, 0)->TargetIndex, TTestCard::kVoices);

  // CC 40 is free, so no answer is queued. The mapping moves, which must leave nothing behind on
  // CC 20.
  AnswerEditor(ChooseParameter(0, 40, TTestCard::kCutoff));
  ASSERT_TRUE(w->EditMapping(RowOf(*w, 176, 20), 0));
  EXPECT_EQ(Card.ControllerMap().GetMappings(176, 20), nullptr);
  ASSERT_NE(Card.ControllerMap().GetMapping(176, 40, 0), nullptr);
  EXPECT_EQ(Card.ControllerMap().GetMapping(176, 40, 0)->TargetIndex, TTestCard::kCutoff);
}

TEST_F(ControllerMapDialogTest, ClearDefaultsAndLoadSwapWholeMaps) {
  const std::string file = (std::filesystem::temp_directory_path() / "zarvo_ctrlmap_test.ccm").string();
  {
    TParamCtrlMap saved;
    saved.AddMapping(21, kTargetParameter, TTestCard::kVoices, 2);
    saved.SaveToFile(file);
  }
  TAForm_ParamMapInfoDlg* w = ShowControllerMapWindow(Card);
  Ui->QueueYesNo(true);
  w->ClearAll();
  EXPECT_EQ(Card.ControllerMap().ActiveCount(176), 0);
  // Clearing the map does not shorten this view, because it lists controllers whether or not they
  // are mapped.
  EXPECT_EQ(w->xGrid->rowCount(), 131);

  // Stands in for the file choice that LoadMap asks for.
  Ui->QueueText(file);
  w->LoadMap();
  ASSERT_NE(Card.ControllerMap().GetMapping(21, 2, 0), nullptr);
  w->SetView(TAForm_ParamMapInfoDlg::kViewAll);
  w->UpdateInfo();
  // The view of all mappings shows the size of the loaded map: the one NRPN entry saved above.
  EXPECT_EQ(w->xGrid->rowCount(), 1);

  Ui->QueueYesNo(true);
  w->Defaults();
  // Defaults also switches the view back from all mappings to the standard one, and the loaded
  // NRPN entry goes with the map it replaces.
  EXPECT_EQ(w->cmbxMIDIType->currentIndex(), TAForm_ParamMapInfoDlg::kViewStandard);
  EXPECT_EQ(Card.ControllerMap().GetMapping(21, 2, 0), nullptr);
  EXPECT_NE(Card.ControllerMap().GetMappings(176, 7), nullptr);  // the card's default volume controller
  std::remove(file.c_str());
}

TEST_F(ControllerMapDialogTest, DeletingTheCardClosesItsWindowFirst) {
  auto card = std::make_unique<TTestCard>();
  // A QPointer turns null when its widget is destroyed, so it can be tested after the card is
  // gone, where a plain pointer would dangle.
  QPointer<TAForm_ParamMapInfoDlg> w = ShowControllerMapWindow(*card);
  ASSERT_FALSE(w.isNull());
  EXPECT_EQ(ShowControllerMapWindow(*card), w.data());  // one window per card
  // No events run between this and the check, so the window has to be deleted during the card's
  // destruction; a deferred delete would come too late.
  card.reset();
  EXPECT_TRUE(w.isNull());
}

TEST_F(ControllerMapDialogTest, LearningMapsTheControllerToTheParameter) {
  TAForm_ParamMapInfoDlg* w = ShowControllerMapWindow(Card);
  AnswerEditor([](TfrmMapController& e) {
    // Preset by the learning: a controller aimed at the clicked parameter.
    EXPECT_EQ(e.GetStatus(), 176);
    EXPECT_EQ(e.GetTarget(), TTestCard::kCutoff);
    e.cmbxNumber->setCurrentIndex(74);
    e.btnOk->click();
  });
  // Returns after the editor has closed, so the mapping can be checked right away.
  w->MapParamToNewController(TTestCard::kCutoff, 176);
  ASSERT_NE(Card.ControllerMap().GetMapping(176, 74, 0), nullptr);
  Card.MidiIn(Ev(176, 74, 127));
  RunBlock(Card);
  EXPECT_EQ(Card.GetParamInt(TTestCard::kCutoff), 127);
}

TEST_F(ControllerMapDialogTest, AReopenedWindowComesBackWhereItWasMoved) {
  const std::string ini = (std::filesystem::temp_directory_path() / "zarvo_ctrlmap_place.ini").string();
  // A file left by an earlier run could hold a window place and decide the result.
  std::remove(ini.c_str());
  OpenGlobalIni(ini);
  // A fixed area makes the result independent of the machine's screen; the place 310, 220 lies
  // well inside it.
  SetAvailableAreaOverride(QRect(0, 0, 1920, 1080));
  TAForm_ParamMapInfoDlg* w = ShowControllerMapWindow(Card);
  w->move(310, 220);
  QApplication::processEvents();
  CloseControllerMapWindow(Card);
  w = ShowControllerMapWindow(Card);
  EXPECT_EQ(w->pos(), QPoint(310, 220));
  CloseControllerMapWindow(Card);
  // The area override and the global settings outlast the test, so both are put back, after the
  // window has closed and before the file is removed.
  SetAvailableAreaOverride(std::nullopt);
  CloseGlobalIni();
  std::remove(ini.c_str());
}

TEST_F(ControllerMapDialogTest, ScreenshotOfTheWindow) {
  MapOnly([](TParamCtrlMap& m) { m.AddMapping(176, kTargetParameter, TTestCard::kCutoff, 20); });
  TAForm_ParamMapInfoDlg* w = ShowControllerMapWindow(Card);
  w->xGrid->setCurrentCell(RowOf(*w, 176, 20), 1);
  // QPixmap::save does not create folders, so the path has to exist first.
  QDir().mkpath(ZARVO_TEST_OUTPUT);
  EXPECT_TRUE(w->grab().save(QString(ZARVO_TEST_OUTPUT) + "/controller-map-window.png"));
  EXPECT_EQ(w->windowTitle(), "TestCard - Controllers");
}

// Controllers dispatch on another thread, through the audio lock, while the
// window edits the map: no edit may free what dispatch reads (ASan, TSan).
TEST_F(ControllerMapDialogTest, DispatchRunsWhileTheWindowEditsTheMap) {
  const std::string file = (std::filesystem::temp_directory_path() / "zarvo_ctrlmap_thread.ccm").string();
  {
    TParamCtrlMap saved;
    // Maps CC 0 to 39, the same range the render thread sends, so that its events meet real
    // mappings whenever this file is loaded.
    for (int n = 0; n < 40; ++n) saved.AddMapping(176, kTargetParameter, TTestCard::kCutoff, n);
    saved.SaveToFile(file);
  }
  TAForm_ParamMapInfoDlg* w = ShowControllerMapWindow(Card);
  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  // The thread uses stop, blocks and Card by reference, so it must be joined before they go.
  // Destroying a thread that is still joinable ends the process, which is why nothing on the way
  // to join may leave the test early.
  std::thread render([&] {
    int16_t n = 0;
    while (!stop.load()) {
      // Numbers wrap within 0 to 39 and values stay within 0 to 127: at n = 39 and k = 1 the
      // number is 0 and the value 117.
      for (int16_t k = 0; k < 8; ++k) Card.MidiIn(Ev(176, static_cast<int16_t>((n + k) % 40), static_cast<int16_t>(n * 3 % 128)));
      RunBlock(Card);
      n = static_cast<int16_t>((n + 1) % 40);
      // fetch_add gives the count before adding, so this runs on the first block and then on each
      // 256th after it, which keeps the card's records from growing for the whole run.
      if (blocks.fetch_add(1) % 256 == 0) {
        TAudioLockGuard lock;
        Card.ClearRecords();
      }
    }
  });
  // Each round adds CC 40 + i, bends its curve, moves it to CC 50 + i and then swaps the whole map
  // several times, so single edits and full replacements both meet the running dispatch.
  for (int i = 0; i < 8; ++i) {
    AnswerEditor(ChooseParameter(0, 40 + i, TTestCard::kCutoff));
    w->EditMapping(-1, -1);
    w->xGrid->setCurrentCell(RowOf(*w, 176, 40 + i), 1);
    w->tbMin->setValue(100 * i);
    AnswerEditor(ChooseParameter(0, 50 + i, TTestCard::kVoices));
    w->EditMapping(RowOf(*w, 176, 40 + i), 0);  // moves the controller
    Ui->QueueYesNo(true);
    w->ClearAll();
    Ui->QueueText(file);
    w->LoadMap();
    Ui->QueueYesNo(true);
    w->Defaults();
    // Loaded whole, then taken apart controller by controller.
    Ui->QueueText(file);
    w->LoadMap();
    for (int n = 0; n < 40; ++n) {
      // The row is looked up anew for each controller, as a deletion may have rebuilt the grid.
      w->xGrid->setCurrentCell(RowOf(*w, 176, n), 1);
      Ui->QueueYesNo(true);
      w->DeleteController();
    }
  }
  // Set before join, since the render loop has no other way to end.
  stop = true;
  render.join();
  EXPECT_GT(blocks.load(), 0);
  std::remove(file.c_str());
}

// ---- the entry editor ----

struct MapControllerEditorTest : ::testing::Test {
  ScopedHeadlessUi Ui;
  TTestCard Card;
};

TEST_F(MapControllerEditorTest, NumberListsFollowTheType) {
  TfrmMapController e(Card);
  e.PrepareDialog();
  // The cases run in order on one editor, so the number index left by one case is the starting
  // point of the next.
  struct TCase {
    int Status;
    int Choose;  // -1: choose nothing
    int WantCount;
    int WantIndex;
  };
  // RPN and NRPN numbers have 14 bits, giving 16384 entries; controllers have 128. Index 200 does
  // not fit the shorter list and falls back to 0, while 100 fits both and survives the changes of
  // type. A one-entry list forces it to 0 again.
  const TCase cases[] = {
      {20, 200, 16384, 200}, {176, -1, 128, 0},    // 200 is beyond the CC numbers
      {176, 100, 128, 100}, {21, -1, 16384, 100},  // kept
      {176, -1, 128, 100},  {208, -1, 1, 0},
      {160, -1, 1, 0},      {224, -1, 1, 0},
      {99, -1, 1, 0},  // no controller status: refreshes only
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Status);
    e.SetStatus(c.Status);
    // Comes after SetStatus, because the index counts within the list that the status has just
    // chosen.
    if (c.Choose >= 0) e.SetNumberIndex(c.Choose);
    EXPECT_EQ(e.cmbxNumber->count(), c.WantCount);
    EXPECT_EQ(e.GetNumberIndex(), c.WantIndex);
  }
  EXPECT_EQ(e.cmbxNumber->itemText(0), "0");
}

TEST_F(MapControllerEditorTest, TargetsListTheirRows) {
  TfrmMapController e(Card);
  e.PrepareDialog();
  // Parameters: one row each; one without a name shows "Reserved".
  EXPECT_EQ(e.dgParams->rowCount(), Card.ParamCount());
  EXPECT_EQ(Cell(e.dgParams, TTestCard::kCutoff, 1), "Cutoff");
  EXPECT_EQ(e.dgParams->horizontalHeaderItem(1)->text(), "Parameter");
  // Both names have to be blank before "Reserved" appears; a caption of spaces counts as blank.
  Card.Descriptor(TTestCard::kFlat).ShortName.clear();
  Card.Descriptor(TTestCard::kFlat).Caption = "  ";
  // The rows were filled from the descriptors earlier and do not follow later changes by
  // themselves.
  e.RebuildRows();
  EXPECT_EQ(Cell(e.dgParams, TTestCard::kFlat, 1), "Reserved");
  e.SelectTarget(TTestCard::kVoices);
  EXPECT_EQ(e.GetTarget(), TTestCard::kVoices);

  // Internal: the three pseudo controllers first, unnumbered, then the named ones only.
  e.SetMapToIndex(TfrmMapController::kMapInternal);
  // Has to stop the test on failure, because the next check reads four entries from the start of
  // the list.
  ASSERT_GE(e.InternalList().size(), 4u);
  EXPECT_EQ(std::vector<int32_t>(e.InternalList().begin(), e.InternalList().begin() + 4),
            (std::vector<int32_t>{128, 129, 130, 0}));
  for (int r = 0; r < 3; ++r) EXPECT_EQ(Cell(e.dgParams, r, 0), "");
  EXPECT_EQ(Cell(e.dgParams, 3, 0), "0");
  for (int32_t c : e.InternalList()) EXPECT_NE(c, 3);  // controller 3 has no name
  // Takes a controller number, not a row: the three pseudo controllers come first and unnamed
  // controllers are left out, so the two differ.
  e.SelectTarget(7);
  EXPECT_EQ(e.GetTarget(), 7);

  // Alias: no grid, and OK needs no row.
  e.SetMapToIndex(TfrmMapController::kMapAlias);
  EXPECT_TRUE(e.pnlParams->isHidden());
  // Without a grid there is no row to read a target from, so -1 is the normal answer here and does
  // not make the selection invalid.
  EXPECT_EQ(e.GetTarget(), -1);
  EXPECT_TRUE(e.IsSelectionValid());
}

TEST_F(MapControllerEditorTest, InputLevelWithoutInputsKeepsTheEditorOpen) {
  TfrmMapController e(Card);
  e.PrepareDialog();
  e.SetMapToIndex(TfrmMapController::kMapInput);
  EXPECT_EQ(e.dgParams->rowCount(), static_cast<int>(e.InputList().size()));
  // The refusal below needs an empty input list; with an input to choose, the selection could be
  // valid.
  if (!e.InputList().empty()) GTEST_SKIP() << "the test card has wired inputs";
  EXPECT_FALSE(e.IsSelectionValid());
  // Shown without exec, so the test is not blocked, and isVisible can then tell an editor that
  // stayed open from one that closed.
  e.show();
  e.TryAccept();
  EXPECT_EQ(Ui->Texts(HeadlessUiServices::TCallKind::Info).back(),
            "Please check that all selected indexes are valid before proceeding...");
  EXPECT_TRUE(e.isVisible());
  // Accepting would have set the result to 1. A rejected dialog also gives 0, so this check needs
  // the visibility check beside it.
  EXPECT_EQ(e.result(), 0);
}

}  // namespace
