// Plug-in files reached from the rack window of the real main window: "Open
// VST..." on a library that is refused says which file and why and does not
// remember it, the VST menu offers only what a scan has tested, and an exported
// design plays under its file's name.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "app/gui/MainWindowTestSupport.h"
#include "base/Paths.h"
#include "plugin/PluginScan.h"
#include "rack/Synth.h"
#include "rack/gui/RackView.h"
#include "rack/gui/RackWindow.h"

namespace {

namespace fs = std::filesystem;

// The scan test libraries sit beside the test output, in the build folder.
const std::string kLibs = (fs::path(ZARVO_TEST_OUTPUT).parent_path() / "scan-plugins").string() + "/";

class MainWindowRackPlugins : public mainwindowtest::TMainWindowTestOf<HeadlessUiServices> {
 protected:
  void SetUp() override {
    TMainWindowTestOf<HeadlessUiServices>::SetUp();
    SetPluginProbeProgram(ZARVO_BATCH_EXE);
    SetPluginInfoFolder(Home.Path + "pli/");
    Synth = dynamic_cast<TSynth*>(Seq->Synth);
    ASSERT_NE(Synth, nullptr);
    Synth->AutoCreateTracks = false;
    Rack = ShowRackWindow();
    ASSERT_NE(Rack, nullptr);
  }
  void TearDown() override {
    SetPluginProbeTimeout(0);
    SetPluginInfoFolder("");
    SetPluginProbeProgram("");
    TMainWindowTestOf<HeadlessUiServices>::TearDown();
  }
  // A place on the rack with no card under it.
  QPoint EmptyPlace() {
    TRackView& view = *Rack->View();
    view.Refresh();
    for (int y = 20; y < 400; y += 20)
      for (int x = 20; x < 600; x += 20)
        if (view.CardIdAtPoint(x, y) < 0 && !view.WireAt(x, y).Valid()) return {x, y};
    ADD_FAILURE() << "no empty place on the rack";
    return {};
  }
  // The rack's right-click menu walked along the captions.
  void Choose(const QStringList& path) {
    QString seen;
    ASSERT_TRUE(mainwindowtest::ChooseFromPopup(Rack->View(), EmptyPlace(), path, seen)) << seen.toStdString();
  }
  // "Open VST..." with the file chosen in its dialog.
  void OpenVst(const std::string& file) {
    QtUi.QueueText(file);
    Choose({"Open VST..."});
  }
  QStringList RecentFiles() {
    emit Rack->pmSynths->aboutToShow();
    QStringList out;
    QMenu* recent = Rack->pmSynths->findChild<QMenu*>("miRecentPlugin");
    if (recent && recent->menuAction()->isVisible())
      for (QAction* a : recent->actions()) out << a->text();
    return out;
  }
  // The VST menu's items as "subfolder/caption", or empty while it is hidden.
  QStringList VstItems() {
    emit Rack->pmSynths->aboutToShow();
    QStringList out;
    QMenu* vst = Rack->pmSynths->findChild<QMenu*>("miVST");
    if (!vst || !vst->menuAction()->isVisible()) return out;
    for (QAction* a : vst->actions())
      if (a->menu())
        for (QAction* b : a->menu()->actions()) out << a->text() + "/" + b->text();
      else if (!a->isSeparator())
        out << a->text();
    return out;
  }

  TSynth* Synth = nullptr;
  TAForm_Synth* Rack = nullptr;
};

// Each refused library: one message naming the file and the reason, no card,
// and no "Recent Plugin" item; a plug-in that loads is remembered.
TEST_F(MainWindowRackPlugins, OpenVstOnARefusedLibrarySaysWhyAndDoesNotRememberIt) {
  const std::string text = Home.Path + "notes.so";
  std::ofstream(text) << "not a library";
  struct TCase {
    std::string File;
    int TimeoutMs;
    std::string Reason;
  };
  const TCase cases[] = {
      {text, 0, "it is not a shared library (.so) that this system can load"},
      {kLibs + "zarvo_scan_noentry.so", 0, "it is neither a VST 2 plug-in nor a card library"},
      {kLibs + "zarvo_scan_badmagic.so", 0, "it is neither a VST 2 plug-in nor a card library"},
      {kLibs + "zarvo_scan_crash.so", 0, "it crashed when it was tested, so it is not used"},
      // Tested once: the library is not run again.
      {kLibs + "zarvo_scan_crash.so", 0, "it crashed or did not answer in time when it was tested, so it is not used"},
      {kLibs + "zarvo_scan_hang.so", 2000, "it did not answer within 2 s when it was tested, so it is not used"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    SetPluginProbeTimeout(c.TimeoutMs);
    QtUi.Clear();
    const int before = Synth->CardCount();
    OpenVst(c.File);
    EXPECT_EQ(QtUi.Texts(HeadlessUiServices::TCallKind::Error),
              std::vector<std::string>{"Cannot open the plug-in \"" + c.File + "\": " + c.Reason + "."});
    EXPECT_EQ(Synth->CardCount(), before);
    EXPECT_EQ(RecentFiles(), QStringList{});
  }
  SetPluginProbeTimeout(60000);  // a busy machine starts the checking build's probe slowly
  QtUi.Clear();
  const std::string effect = kLibs + "zarvo_scan_effect.so";
  const int before = Synth->CardCount();
  OpenVst(effect);
  EXPECT_EQ(QtUi.Texts(HeadlessUiServices::TCallKind::Error), std::vector<std::string>{});
  EXPECT_EQ(Synth->CardCount(), before + 1);
  EXPECT_EQ(RecentFiles(), QStringList{QString::fromStdString(effect)});
}

// A new plug-in folder's libraries wait for "Scan VST Folders": then the
// plug-ins are listed by their own names under their subfolders, and a
// hanging library is said not to have answered in time.
TEST_F(MainWindowRackPlugins, TheVstMenuOffersOnlyWhatTheScanTested) {
  const std::string folder = Home.Path + "NewPlugins";
  fs::create_directories(folder + "/suite");
  fs::copy_file(kLibs + "zarvo_scan_synth.so", folder + "/synth.so");
  fs::copy_file(kLibs + "zarvo_scan_effect.so", folder + "/suite/effect.so");
  ASSERT_NE(GlobalPaths(), nullptr);
  std::vector<std::string>& folders = *GlobalPaths()->GetList(pkVst);
  const std::vector<std::string> kept = folders;
  folders = {folder};
  EXPECT_EQ(VstItems(), QStringList{});

  SetPluginProbeTimeout(60000);  // a busy machine starts the checking build's probe slowly
  QtUi.Clear();
  Choose({"VST", "Scan VST Folders"});
  EXPECT_EQ(QtUi.Texts(HeadlessUiServices::TCallKind::Error), std::vector<std::string>{});
  const QStringList listed{"suite/Scan Test Effect", "Scan Test Synth", "Scan VST Folders"};
  EXPECT_EQ(VstItems(), listed);

  // A library that hangs: not offered before the scan, and the scan says what it did.
  fs::copy_file(kLibs + "zarvo_scan_hang.so", folder + "/hang.so");
  EXPECT_EQ(VstItems(), listed);
  SetPluginProbeTimeout(2000);  // only the new library is probed
  Choose({"VST", "Scan VST Folders"});
  EXPECT_EQ(QtUi.Texts(HeadlessUiServices::TCallKind::Error),
            std::vector<std::string>{"VST Plugin " + folder + "/hang.so did not answer within 2 s when it was tested, "
                                     "so it is not used"});
  EXPECT_EQ(VstItems(), listed);
  folders = kept;
}

}  // namespace
