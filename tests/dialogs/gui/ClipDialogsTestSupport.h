#pragma once
// The song, settings file and snap answers the clip and clipboard dialog
// tests share: a headless song with a track as the current sequencer, a
// fresh global settings file, snap answers queued on the headless services,
// and the dialog driver.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/GlobalSettings.h"
#include "base/UndoManager.h"
#include "dialogs/gui/DialogDriver.h"
#include "sequencer/SeqTestSupport.h"
#include "sequencer/SnapDialogs.h"

class ClipDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zarvo-clipdlg-XXXXXX";
    Dir = ::mkdtemp(tmpl);
    Ini = Dir + "/Zarvo_L.ini";
    OpenGlobalIni(Ini);
    Song.Seq->UndoManager->SetFolder(Dir);
    CurrentSequencer = Song.Seq.get();
  }
  void TearDown() override {
    CurrentSequencer = nullptr;
    Song.Seq->UndoManager->Clear();
    CloseGlobalIni();
    std::filesystem::remove_all(Dir);
  }
  // The settings file as it is on disk (every write goes there at once).
  std::string IniText() {
    std::ifstream in(Ini);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<std::string> Infos() { return Song.Ui->Texts(HeadlessUiServices::TCallKind::Info); }
  // Bar n (from 1) in ticks: 4/4 at 120 TPQN.
  static int32_t Bar(int n) { return (n - 1) * 480; }

  // The user's answer to the next snap dialog of the fields' type: OK with the
  // resolution (recording what the dialog was opened with), or Cancel.
  template <class TFields>
  void QueueSnap(int32_t resolution, bool ok = true) {
    if (!ok) {
      Song.Ui->QueueDialogCancel<TFields>();
      return;
    }
    Song.Ui->QueueDialogEdit<TFields>([this, resolution](TFields& f) {
      if constexpr (requires { f.Initial; })
        Snapped.push_back({f.Initial, f.Tpqn});
      else
        Snapped.push_back({f.Resolution, f.Tpqn});
      f.Resolution = resolution;
    });
  }
  struct TSnapAsked {
    int32_t Initial, Tpqn;
  };
  std::vector<TSnapAsked> Snapped;  // the snap dialogs answered OK, in order

  TSongHarness Song;
  TDialogDriver Driver;
  std::string Dir, Ini;
};

// The dialog the driver hands an action, as its own class.
template <class T>
T& As(TSeqDialog& d) {
  T* f = dynamic_cast<T*>(&d);
  if (!f) ADD_FAILURE() << "another dialog: " << d.Caption();
  return *f;
}
