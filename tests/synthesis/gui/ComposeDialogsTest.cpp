/*
 * Drives two compose dialogs through their real widgets and checks the settings records that come
 * back. A record goes into the constructor, controls found by label are edited, and Result() or
 * the Exec call hands the edit out. Modal runs are ended by a timer armed beforehand, and file
 * prompts are answered by paths queued on the headless UI.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "base/UiServices.h"
#include "synthesis/gui/ComposeDialogs.h"
#include "ui/xsMusic.h"

namespace {

namespace fs = std::filesystem;

// The process id keeps parallel runs apart, and the wipe clears leftovers under a reused id. The
// caller removes the directory.
fs::path TempDir() {
  fs::path p = fs::temp_directory_path() / ("zarvo-compose-dlg-" + std::to_string(::getpid()));
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

QPushButton* Button(QWidget& w, const QString& text) {
  for (QPushButton* b : w.findChildren<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

// Ends the next modal dialog with OK or Cancel once it shows, after an edit.
void EndNextDialog(bool ok, int stepChance) {
  // The timer needs a running event loop, so this is called before the blocking Exec call, whose
  // own loop then fires it with the dialog active.
  QTimer::singleShot(0, [ok, stepChance] {
    auto* dlg = qobject_cast<TfrmComposeBase*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    dlg->Spin("Step Chance")->setValue(stepChance);
    if (ok) dlg->accept();
    else dlg->reject();
  });
}

}  // namespace

TEST(ComposeDialogs, ControlsShowTheRecordAndOkReturnsTheEdit) {
  BuildChordTable();
  TMarpComposeSettings record = DefaultMarpComposePreset();
  record.Lanes[kMarpBend].Max = 37;
  record.Common.Chord = 2;
  record.Common.RiffApply = kRiffApplySeparate;
  TfrmMarpCompose dlg("/tmp", record);
  EXPECT_EQ(dlg.Spin("Bend Max")->value(), 37);
  EXPECT_EQ(dlg.Combo("Chord")->currentIndex(), 2);
  EXPECT_EQ(dlg.Combo("Riff Apply")->currentText(), "Separate");
  dlg.Spin("Pitch Min")->setValue(-30);
  dlg.Combo("Misses")->setCurrentIndex(kMissZero);
  const TMarpComposeSettings out = dlg.Result();
  EXPECT_EQ(out.Lanes[kMarpPitch].Min, -30);
  EXPECT_EQ(out.Common.Misses, kMissZero);
  EXPECT_EQ(out.Lanes[kMarpBend].Max, 37);

  TMarpComposeSettings kept = record;
  EndNextDialog(false, 3);
  EXPECT_FALSE(ExecMarpCompose(nullptr, "/tmp", kept));
  // Cancel drops the edit, although Step Chance was already set to 3 when the dialog was rejected.
  EXPECT_EQ(kept, record);
  EndNextDialog(true, 3);
  EXPECT_TRUE(ExecMarpCompose(nullptr, "/tmp", kept));
  EXPECT_EQ(kept.Common.StepChance, 3);
}

TEST(ComposeDialogs, DefaultsOpenAndSaveGoThroughThePresetFiles) {
  ScopedHeadlessUi ui;
  const fs::path dir = TempDir();
  TSeq64ComposeSettings record = DefaultSeq64ComposePreset();
  record.NormTies = 3;
  TfrmSeq64Compose dlg(dir.string(), record);
  dlg.Spin("Amp Max")->setValue(777);
  // The queued name has no extension; saving adds it and gives mine.seq64.
  ui->QueueText((dir / "mine").string());
  Button(dlg, "Save...")->click();
  ASSERT_TRUE(fs::exists(dir / "mine.seq64"));
  TSeq64ComposeSettings saved;
  ASSERT_TRUE(ReadSeq64ComposePreset(saved, (dir / "mine.seq64").string()));
  EXPECT_EQ(saved.Lanes[kSeq64Amp].Max, 777);
  EXPECT_EQ(saved.NormTies, 3);

  // Resetting first proves that the 777 seen after Open comes from the file.
  Button(dlg, "Defaults")->click();
  EXPECT_EQ(dlg.Result(), DefaultSeq64ComposePreset());

  ui->QueueText((dir / "mine.seq64").string());
  Button(dlg, "Open...")->click();
  EXPECT_EQ(dlg.Spin("Amp Max")->value(), 777);

  // The temporary stream closes at the end of this statement, so the bytes are written before
  // LoadPreset reads them.
  std::ofstream((dir / "bad.seq64").string()) << "not a preset";
  EXPECT_FALSE(dlg.LoadPreset((dir / "bad.seq64").string()));
  EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Error), 1u);
  EXPECT_EQ(dlg.Spin("Amp Max")->value(), 777);
  fs::remove_all(dir);
}
