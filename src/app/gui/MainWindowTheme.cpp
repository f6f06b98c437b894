/*
 * Turns the theme folder into a menu and applies the chosen preset to the song's track master.
 * RebuildThemeMenu empties the menu and fills it again through the recursive FillFolder; its items
 * call LoadThemeItem, which changes the theme and then refreshes the colour editor if that is open
 * on it.
 */
#include "app/gui/MainWindowTheme.h"

#include <QMenu>
#include <algorithm>
#include <filesystem>
#include <vector>

#include "app/gui/MainMenuKit.h"
#include "arrangement/TrackMaster.h"
#include "arrangement/TrackMasterTheme.h"
#include "base/Streams.h"
#include "base/UiServices.h"
#include "dialogs/gui/SequencerColorsDlg.h"
#include "sequencer/Sequencer.h"
#include "ui/SeqTheme.h"
#include "views/gui/ArrangementWindowAdapter.h"

namespace {

namespace fs = std::filesystem;

// Fills menu from folder; false when it stayed empty.
bool FillFolder(QMenu* menu, const fs::path& folder, TSequencer* seq) {
  std::vector<fs::path> dirs, files;
  std::error_code ec;
  // With the error code a missing or unreadable folder throws nothing: the loop runs zero times
  // and the menu stays empty.
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    if (e.is_directory(ec))
      dirs.push_back(e.path());
    else if (e.is_regular_file(ec) && e.path().extension() == kSeqThemeExtension)
      files.push_back(e.path());
  }
  std::sort(dirs.begin(), dirs.end());
  std::sort(files.begin(), files.end());
  bool any = false;
  for (const fs::path& d : dirs) {
    QMenu* sub = menu->addMenu(QString::fromStdString(d.filename().string()));
    // The submenu must exist before its folder is read, so one that received no items is deleted
    // again, which also takes its entry out of the parent.
    if (FillFolder(sub, d, seq))
      any = true;
    else
      delete sub;
  }
  for (const fs::path& f : files) {
    QAction* a = menu->addAction(QString::fromStdString(f.stem().string()));
    const std::string file = f.string();
    // The item keeps the bare song pointer, so the menu has to be rebuilt when the song changes.
    QObject::connect(a, &QAction::triggered, menu, [seq, file] {
      if (seq) LoadThemeItem(*seq, file);
    });
    any = true;
  }
  return any;
}

// Compares the written form of both themes, so any setting that is saved counts as a difference,
// not only a colour.
bool HasDefaultColours(const TSeqTheme& theme) {
  TMemoryStream now, defaults;
  theme.WriteToStream(now);
  TSeqTheme("").WriteToStream(defaults);
  return now.Bytes() == defaults.Bytes();
}

}  // namespace

void RebuildThemeMenu(QMenu* menu, TSequencer* seq) {
  menu->clear();
  // clear() removes the actions but leaves submenus alive as children of the menu; without this
  // they would pile up at each rebuild.
  for (QMenu* sub : menu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) delete sub;
  menu->setEnabled(seq && seq->TrackMaster);
  if (!menu->isEnabled()) return;
  SetAvailable(menu->menuAction(), true);  // drops a tip left from when no song was open
  // The program's own colours first, so the theme can be switched back before any preset was saved.
  QAction* def = menu->addAction("Default");
  QObject::connect(def, &QAction::triggered, menu, [seq] { LoadThemeItem(*seq, ""); });
  const bool isDefault = HasDefaultColours(TrackMasterTheme(*seq->TrackMaster));
  def->setEnabled(!isDefault);
  def->setStatusTip(isDefault ? "The song already shows the program's default colours." : "");
  menu->addSeparator();
  FillFolder(menu, fs::path(TrackMasterTheme(*seq->TrackMaster).ThemeFolder()), seq);
}

void LoadThemeItem(TSequencer& seq, const std::string& fileName) {
  if (!seq.TrackMaster) return;
  TSeqTheme& theme = TrackMasterTheme(*seq.TrackMaster);
  InstallArrangementWindow(&theme);
  try {
    if (fileName.empty())
      theme.SetDefaults();
    else
      theme.LoadFromFile(fileName);
  } catch (const std::exception& e) {
    Ui().ShowErrorMessage(fileName + ": " + e.what());
    return;
  }
  // An editor open on another song's theme is left alone. A failed load has returned before this
  // point.
  if (TfrmSeqColors* dlg = SeqColorsDialog(); dlg && dlg->Theme() == &theme) {
    dlg->ShowTheme();
    dlg->ShowFontsAndAmounts();
  }
}
