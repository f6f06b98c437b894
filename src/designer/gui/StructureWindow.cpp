/*
 * Runs the structure windows of a design: one main window per master, plus one for each custom
 * processor the user opens. A per-master window set records them, and a hook on the master
 * detaches them before its list is replaced or destroyed. A window is made, bound to its list by
 * InitWindow and then shown; from then on its buttons, menus and edit keys act on the list that
 * ProcessorList returns. The Ready flag keeps moves and resizes made by the program out of the
 * geometry stored in the list. A window that has been detached holds no master and no list, so its
 * remaining handlers and its destructor do nothing to the design.
 */
#include "designer/gui/StructureWindow.h"

#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <filesystem>
#include <map>

#include "base/DataFolderTree.h"
#include "base/GlobalSettings.h"
#include "base/Paths.h"
#include "base/UiServices.h"
#include "designer/ControlOrders.h"
#include "designer/CustomProcessor.h"
#include "designer/DesignExport.h"
#include "designer/DesignMaster.h"
#include "designer/DesignerProperties.h"
#include "designer/ProcessorList.h"
#include "designer/gui/DesignWindowSet.h"
#include "designer/gui/PanelWindow.h"
#include "designer/gui/StructureEditor.h"
#include "designer/gui/StructureScheme.h"
#include "ui/WindowCaption.h"

// ---- the windows of a master -------------------------------------------------------------

namespace structure_window_local {
// Keyed by the master's address, so an entry must go before that master does. Map nodes do not
// move, so a reference to one set stays valid while sets for other masters are added.
std::map<const TSPMaster*, TDesignWindowSet>& AllWindows() {
  static std::map<const TSPMaster*, TDesignWindowSet> all;
  return all;
}
}  // namespace structure_window_local
using namespace structure_window_local;

TDesignWindowSet* FindWindowsOf(const TSPMaster& master) {
  auto it = AllWindows().find(&master);
  return it == AllWindows().end() ? nullptr : &it->second;
}

// The first call for a master makes its set and installs the replacing hook; later calls just
// return the set. Use FindWindowsOf where a lookup must not create an entry.
TDesignWindowSet& WindowsOf(TSPMaster& master) {
  auto [it, added] = AllWindows().try_emplace(&master);
  if (added) {
    TSPMaster* m = &master;
    // Custom and floating windows show lists that belong to the outgoing design, so they are
    // detached as if the master were destroyed, even when only the list is swapped. The main
    // structure and panel windows survive a swap and are passed the real flag.
    master.OnListReplacing = [m](bool destroying) {
      TDesignWindowSet* set = FindWindowsOf(*m);
      if (!set) return;
      for (auto& w : set->Custom)
        if (w) {
          // The window lets go of the list right here; the widget itself is deleted later, from
          // the event loop, so a window whose own handler started the replacement is not deleted
          // under it.
          w->ListReplacing(true);
          w->deleteLater();
        }
      set->Custom.clear();
      for (auto& w : set->Floating)
        if (w) {
          w->ListReplacing(true);
          w->deleteLater();
        }
      set->Floating.clear();
      if (set->Structure) set->Structure->ListReplacing(destroying);
      if (set->Panel) set->Panel->ListReplacing(destroying);
      if (destroying) {
        if (set->Structure) set->Structure->deleteLater();
        if (set->Panel) set->Panel->deleteLater();
        // Must come last, because set points into the entry that is erased here.
        AllWindows().erase(m);
      }
    };
  }
  return it->second;
}

TAForm_SPStructureDlgBase* StructureWindowOf(const TSPMaster& master) {
  TDesignWindowSet* set = FindWindowsOf(master);
  return set ? set->Structure.data() : nullptr;
}

// ---- the base window -----------------------------------------------------------------------

TSPStructureDlg::TSPStructureDlg(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("SPStructureDlg");
  setGeometry(235, 110, 544, 376);
  setWindowTitle(QString::fromStdString(MakeWindowCaption("zzz", "Structure")));
  // The standard edit keys reach the edited list.
  auto add = [this](QKeySequence::StandardKey key, void (TSPStructureDlg::*run)(), const char* name) {
    auto* a = new QAction(this);
    a->setObjectName(name);
    a->setShortcut(key);
    // The keys work wherever the focus is inside this window, and each open structure window edits
    // its own list.
    a->setShortcutContext(Qt::WindowShortcut);
    connect(a, &QAction::triggered, this, run);
    addAction(a);
  };
  add(QKeySequence::Cut, &TSPStructureDlg::CutSelection, "actCut");
  add(QKeySequence::Copy, &TSPStructureDlg::CopySelection, "actCopy");
  add(QKeySequence::Paste, &TSPStructureDlg::PasteClipboard, "actPaste");
  add(QKeySequence::Delete, &TSPStructureDlg::DeleteSelection, "actDelete");
}

TSPStructureDlg::~TSPStructureDlg() = default;

// List is set only for a custom processor's window. The main window asks the master each time, so
// it follows a replaced list without keeping a pointer to the old one.
TSPList* TSPStructureDlg::ProcessorList() const {
  if (List) return List;
  return Master ? Master->List() : nullptr;
}

void TSPStructureDlg::RefreshStructure() {
  // The editor is made in the derived constructor, while event() can call this for the plain base
  // window too.
  if (!Editor) return;
  Editor->SyncBlocks();
  Editor->RepaintBlocks();
  Editor->Canvas()->update();
}

void TSPStructureDlg::CutSelection() {
  TSPList* l = ProcessorList();
  // Must run before the cut: the selection tells which processors are going, and windows open on
  // lists inside them have to release those lists first. DeleteSelection keeps the same order.
  if (l && Master) CloseWindowsInsideSelection(*Master, *l);
  if (l) l->CutSelection();
  RefreshStructure();
}
void TSPStructureDlg::CopySelection() {
  if (TSPList* l = ProcessorList()) l->CopySelection();
  RefreshStructure();
}
void TSPStructureDlg::PasteClipboard() {
  if (TSPList* l = ProcessorList()) l->PasteClipboard();
  RefreshStructure();
}
void TSPStructureDlg::DeleteSelection() {
  TSPList* l = ProcessorList();
  if (l && Master) CloseWindowsInsideSelection(*Master, *l);
  if (l) l->DeleteSelection();
  RefreshStructure();
}

bool TSPStructureDlg::event(QEvent* e) {
  // The song's settings changed (the palette or fonts): show them.
  if (e->type() == QEvent::PaletteChange || e->type() == QEvent::FontChange) RefreshStructure();
  return QWidget::event(e);
}

// ---- the structure window --------------------------------------------------------------------

TAForm_SPStructureDlgBase::TAForm_SPStructureDlgBase(QWidget* parent) : TSPStructureDlg(parent) {
  setObjectName("AForm_SPStructureDlgBase");
  // Closing deletes the window, so entries in the window set can turn null and are tested before
  // use.
  setAttribute(Qt::WA_DeleteOnClose);
  // Read once here; a later change of the option shows only in windows made after it.
  if (StructureScheme().KeepOnTop) setWindowFlag(Qt::WindowStaysOnTopHint, true);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  auto* bar = new QWidget;
  bar->setObjectName("QuickPanel2");
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(2, 2, 2, 2);
  QuickLabel1 = new QLabel("Voices");
  cmbxVoices = new QComboBox;
  cmbxVoices->setObjectName("cmbxVoices");
  cmbxVoices->setPlaceholderText("Voices...");
  btnNavigate = new QPushButton("Navigate");
  btnNavigate->setObjectName("btnNavigate");
  btnReset = new QPushButton("Reset");
  btnReset->setObjectName("btnReset");
  btnMenu = new QPushButton("Menu");
  btnMenu->setObjectName("btnMenu");
  btnPanel = new QPushButton("Panel");
  btnPanel->setObjectName("btnPanel");
  cmbxPresets = new QComboBox;
  cmbxPresets->setObjectName("cmbxPresets");
  cmbxPresets->setPlaceholderText("Choose Preset...");
  cmbxPresets->setMinimumWidth(120);
  for (QWidget* w : std::initializer_list<QWidget*>{QuickLabel1, cmbxVoices, btnNavigate, btnReset, btnMenu, btnPanel,
                                                    cmbxPresets})
    row->addWidget(w);
  row->addStretch(1);
  root->addWidget(bar);
  Editor = new TSPStructureEditor(this);
  root->addWidget(Editor, 1);
  BuildMenu();
  connect(btnMenu, &QPushButton::clicked, this, [this] { pmMenu->popup(btnMenu->mapToGlobal(btnMenu->rect().bottomLeft())); });
  connect(btnNavigate, &QPushButton::clicked, this,
          [this] { NavigateMenu()->popup(btnNavigate->mapToGlobal(btnNavigate->rect().bottomLeft())); });
  connect(btnReset, &QPushButton::clicked, this, [this] {
    if (!Master) return;
    Master->BeginUpdate();
    Master->Compile();
    Master->EndUpdate();
    RefreshStructure();
  });
  connect(btnPanel, &QPushButton::clicked, this, [this] {
    if (!Master) return;
    TSPList* list = MainWindow ? Master->List() : List;
    if (list) ShowPanelWindow(*list, *Master, Card);
  });
  // The activated signal comes from the user's choice and not from setCurrentIndex, so refilling
  // the box does not load a preset.
  connect(cmbxPresets, &QComboBox::activated, this, [this](int index) {
    if (TSPList* l = ProcessorList()) l->SelectPreset(index);
  });
  connect(cmbxVoices, &QComboBox::activated, this, [this](int index) {
    TSPList* l = ProcessorList();
    if (!l || !Master || Filling_) return;
    Master->BeginUpdate();
    // A custom window has "Parent" at index 0, so index 3 means 3 voices there. The main window
    // has no such entry and starts at 1, so index 3 means 4 voices.
    if (!MainWindow && index == 0) l->SetUseParentVoices(true);
    else {
      l->SetUseParentVoices(false);
      l->SetVoiceCount(MainWindow ? index + 1 : index);
    }
    Master->Compile();
    Master->EndUpdate();
    Master->Modified = true;
  });
}

TAForm_SPStructureDlgBase::~TAForm_SPStructureDlgBase() {
  Ready = false;
  if (Master) {
    // Master is null after ListReplacing(true), so a detached window skips this and cannot reach a
    // set that is already erased.
    if (TDesignWindowSet* set = FindWindowsOf(*Master)) {
      if (MainWindow) {
        // The design's panel windows go with its structure window.
        for (auto& w : set->Floating)
          if (w) w->deleteLater();
        set->Floating.clear();
      }
    }
  }
  // The blocks go while the editor still exists; as a child widget it is deleted later, by the
  // QWidget destructor.
  if (Editor) Editor->FreeBlocks();
}

void TAForm_SPStructureDlgBase::BuildMenu() {
  pmMenu = new QMenu(this);
  pmMenu->setObjectName("pmMenu");
  // Adds one entry with its object name and handler and returns it, so callers can keep it,
  // disable it or give it a tip.
  auto item = [this](QMenu* into, const char* name, const char* caption, auto run) {
    QAction* a = into->addAction(caption);
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, run);
    return a;
  };
  item(pmMenu, "Savepreset1", "Save preset", [this] {
    if (TSPList* l = ProcessorList()) l->SavePresetDialog(cmbxPresets->currentIndex());
    LoadPresetList();
  });
  QMenu* presets = pmMenu->addMenu("Presets");
  presets->menuAction()->setObjectName("Presets1");
  QAction* deletePreset = item(presets, "DeltePreset1", "Delete Preset", [this] {
    if (TSPList* l = ProcessorList()) l->DeletePreset(cmbxPresets->currentIndex());
    LoadPresetList();
  });
  // Worked out at each opening, since the chosen preset and the list can change while the menu
  // exists. The index is -1 when nothing is chosen, which leaves the entry disabled.
  connect(presets, &QMenu::aboutToShow, this, [this, deletePreset] {
    TSPList* l = ProcessorList();
    const int i = cmbxPresets->currentIndex();
    const bool any = l && i >= 0 && i < static_cast<int>(l->PresetNames().size());
    deletePreset->setEnabled(any);
    deletePreset->setStatusTip(any ? QString() : QString("Choose a preset in the list first."));
  });
  item(presets, "ClearPreset1", "Clear Presets", [this] {
    if (TSPList* l = ProcessorList()) l->ClearPresetsDialog();
    LoadPresetList();
  });
  QMenu* file = pmMenu->addMenu("File");
  file->menuAction()->setObjectName("File1");
  miNewPlugin = item(file, "miNewPlugin", "New Plugin", [this] {
    // QuerySave returning false stops the command before the present design is touched; opening a
    // plugin follows the same rule.
    if (!Master || !Master->QuerySave()) return;
    Master->NewDesign();
  });
  miOpenPlugin = item(file, "miOpenPlugin", "Open Plugin", [this] {
    if (!Master || !Master->QuerySave()) return;
    std::string name;
    if (!Ui().OpenFileDialog("Open Vevave Vivezed Plugin", "Vevave Vivezed Files (*.scd)|*.scd", name)) return;
    std::string error;
    if (!Master->OpenDesign(name, &error)) ShowErrorMessage(error);
  });
  miSavePlugin = item(file, "miSavePlugin", "Save Plugin / Export To VST", [this] { SavePlugin(); });
  QMenu* edit = pmMenu->addMenu("Edit");
  edit->menuAction()->setObjectName("Edit1");
  QAction* cut = item(edit, "Cut1", "Cut", [this] { CutSelection(); });
  QAction* copy = item(edit, "Copy1", "Copy", [this] { CopySelection(); });
  QAction* paste = item(edit, "Paste1", "Paste", [this] { PasteClipboard(); });
  Delete1 = item(edit, "Delete1", "Delete", [this] {
    // A selected wire goes first: with both a wire and processors selected, one Delete removes the
    // wire and leaves the processors.
    if (Editor && Editor->HasSelectedWire) Editor->DeleteWire();
    else DeleteSelection();
  });
  // Edits need something to work on: the menu says what is missing.
  connect(edit, &QMenu::aboutToShow, this, [this, cut, copy, paste] {
    TSPList* l = ProcessorList();
    const bool selected = l && l->HasSelection();
    const bool wire = Editor && Editor->HasSelectedWire;
    std::error_code ec;
    // The error code overload does not throw; a path that cannot be checked counts as nothing
    // copied.
    const bool clipboard = DesignClipboardHolds() || std::filesystem::exists(DesignClipboardFile(), ec);
    const QString select("Select processors first.");
    for (QAction* a : {cut, copy}) {
      a->setEnabled(selected);
      a->setStatusTip(selected ? QString() : select);
    }
    Delete1->setEnabled(selected || wire);
    Delete1->setStatusTip(selected || wire ? QString() : QString("Select processors or a wire first."));
    paste->setEnabled(l && clipboard);
    paste->setStatusTip(clipboard ? QString() : QString("Nothing copied yet."));
  });
  miEditPluginInfo = item(pmMenu, "miEditPluginInfo", "Plugin Info", [this] {
    if (Master && Master->List() && EditDesignInfo(*Master->List())) Master->Modified = true;
  });
  ControllerOrders1 = item(pmMenu, "ControllerOrders1", "Parameters List", [this] {
    if (Master && Master->List()) EditControlOrders(*Master->List());
  });
  pmMenu->addSeparator();
  // The help and keyboard entries are enabled or disabled once, while the menu is built, so the
  // services have to be set before the window is made. The handlers test the hook again before
  // calling it.
  item(pmMenu, "Help1", "Help", [] {
    if (DesignerServices().ShowHelp) DesignerServices().ShowHelp(1205);
  })->setEnabled(bool(DesignerServices().ShowHelp));
  item(pmMenu, "PCKeyboardMap1", "PC Keyboard Map", [] {
    if (DesignerServices().ShowKeyboardMap) DesignerServices().ShowKeyboardMap();
  })->setEnabled(bool(DesignerServices().ShowKeyboardMap));
  item(pmMenu, "ResetPCKeyboard1", "Reset PC Keyboard", [] {
    if (DesignerServices().ResetKeyboard) DesignerServices().ResetKeyboard();
  })->setEnabled(bool(DesignerServices().ResetKeyboard));
  Settings1 = item(pmMenu, "Settings1", "Settings", [this] {
    if (Master && EditDesignSettings(*Master)) Master->Recompile();
  });
  // Covers the top-level entries only. Those in the submenus get their tips when the submenu
  // opens.
  for (QAction* a : pmMenu->actions())
    if (!a->isEnabled() && a->statusTip().isEmpty()) a->setStatusTip("This command needs a window this run does not have.");
}

void TAForm_SPStructureDlgBase::SavePlugin() {
  if (!Master) return;
  const bool canExport = bool(DesignWindowHooks().ExportDesign);
  std::string name = Master->FileName;
  // A design without a folder of its own starts where designs were last saved;
  // else in the program folder's plug-in folder, where an export is found again
  // (the designs folder when nothing can be exported).
  namespace fs = std::filesystem;
  std::error_code ec;
  // A bare "a.scd" has no parent path, so it fails the folder test and gets a starting folder
  // below while keeping its name. A path whose folder no longer exists is treated the same way.
  if (name.empty() || !fs::is_directory(fs::path(name).parent_path(), ec)) {
    std::string folder = ReadGlobalString("PATHS", "SCDFILES", "");
    // The remembered folder is used only if it still exists and can be written to; otherwise the
    // default folder takes its place.
    if (folder.empty() || !fs::is_directory(folder, ec) || ::access(folder.c_str(), W_OK) != 0)
      folder = canExport ? DataFolders().PluginsFolder : DataFolders().DesignsFolder;
    std::string file = fs::path(name).filename().string();
    if (file.empty()) file = "Untitled.scd";
    name = (fs::path(folder) / file).string();
  }
  const std::string filter =
      std::string("Vevave Vivezed Files (*.scd)") + (canExport ? std::string(";;") + kPluginFileFilter : "");
  if (!Ui().SaveFileDialog("Save Vevave Vivezed Plugin", filter, name)) return;
  // Remembered as soon as the dialog is accepted, for exports as well as designs, and before the
  // outcome of the write is known.
  WriteGlobalString("PATHS", "SCDFILES", fs::path(name).parent_path().string());
  // An export returns early and leaves FileName and the title alone, so the design stays tied to
  // its own file.
  if (canExport && IsPluginExportName(name)) {
    const std::string error = DesignWindowHooks().ExportDesign(*Master, name);
    if (!error.empty()) ShowErrorMessage(error);
    return;
  }
  // The length test comes first because size() - 4 would wrap around for a shorter name. "lead"
  // becomes "lead.scd", and "lead.scd" stays as it is.
  if (name.size() < 4 || name.compare(name.size() - 4, 4, ".scd") != 0) name += ".scd";
  std::string error;
  if (!Master->SaveDesign(name, false, &error)) {
    ShowErrorMessage(error);
    return;
  }
  // Reached only after a successful save, so a failed one leaves the design under its former name.
  Master->FileName = name;
  setWindowTitle(QString::fromStdString("Vevave Vivezed :- " + name));
}

// Made afresh for each press, so it lists the windows and titles of that moment. Without a master
// the menu is empty.
QMenu* TAForm_SPStructureDlgBase::NavigateMenu() {
  auto* menu = new QMenu(this);
  menu->setObjectName("pmNavigate");
  menu->setAttribute(Qt::WA_DeleteOnClose);
  if (!Master) return menu;
  if (TDesignWindowSet* set = FindWindowsOf(*Master)) {
    auto add = [&](QWidget* w) {
      if (!w) return;
      // The window may be gone by the time its entry is chosen; the guarded pointer is null then
      // and the entry does nothing.
      QPointer<QWidget> target = w;
      connect(menu->addAction(w->windowTitle()), &QAction::triggered, menu, [target] {
        if (target) {
          target->show();
          target->raise();
          target->activateWindow();
        }
      });
    };
    add(set->Structure);
    add(set->Panel);
    for (auto& w : set->Custom) add(w);
    for (auto& w : set->Floating) add(w);
  }
  return menu;
}

// Binds a new window to its design and must run before it is shown. A null container makes it the
// master's main window; otherwise it edits the container's inner list. Either way the window is
// entered in the set, which is how the replacing hook finds it.
void TAForm_SPStructureDlgBase::InitWindow(TSPMaster& master, const TDesignCardLink& card,
                                           TSignalProcessorContainer* container) {
  Master = &master;
  Card = card;
  Container = container;
  MainWindow = container == nullptr;
  TDesignWindowSet& set = WindowsOf(master);
  if (MainWindow) {
    set.Structure = this;
    List = nullptr;
    FillAsDesignWindow();
  } else {
    set.Custom.push_back(this);
    // Borrowed from the container, which keeps ownership. ListReplacing has to clear this pointer
    // before the container goes.
    List = container->InnerList.get();
    Editor->SetList(List, Master);
    Editor->AttachList();
    FillVoices();
    LoadPresetList();
    setWindowTitle(QString::fromStdString("Design structure : " + container->Caption));
    // The stored size has a floor: a width of 0 opens at 200 and a height of 100 at 150.
    setGeometry(List->StructureWindowLeft, List->StructureWindowTop, std::max(200, List->StructureWindowWidth),
                std::max(150, List->StructureWindowHeight));
    // These commands concern the design as a whole, so a custom processor's window hides them.
    miEditPluginInfo->setVisible(false);
    miOpenPlugin->setVisible(false);
    miNewPlugin->setVisible(false);
  }
  miSavePlugin->setStatusTip(DesignWindowHooks().ExportDesign
                                 ? "Saves the design (.scd), or exports it as a Linux VST plug-in (.so)"
                                 : "Saves the design (.scd)");
  // Set last, so the geometry applied above is not written straight back to the list.
  Ready = true;
}

// Serves both the first opening and the return after the master has swapped its list, so it takes
// everything from the master's present list.
void TAForm_SPStructureDlgBase::FillAsDesignWindow() {
  if (!Master || !Master->List()) return;
  TSPList& list = *Master->List();
  Editor->SetList(&list, Master);
  FillVoices();
  LoadPresetList();
  Editor->AttachList();
  // The window may be visible here, and setGeometry then triggers move and resize events. With
  // Ready off they cannot overwrite the stored values while these are still being applied.
  const bool ready = Ready;
  Ready = false;
  setGeometry(list.StructureWindowLeft, list.StructureWindowTop, std::max(200, list.StructureWindowWidth),
              std::max(150, list.StructureWindowHeight));
  // 2 is the code StoreGeometry writes for maximized. A stored 1, minimized, is not restored, so
  // the window opens at its normal size.
  if (list.StructureWindowState == 2) setWindowState(Qt::WindowMaximized);
  Ready = ready;
  setWindowTitle(QString::fromStdString("Vevave Vivezed :- " + Master->FileName));
  RefreshStructure();
}

void TAForm_SPStructureDlgBase::FillVoices() {
  TSPList* l = ProcessorList();
  if (!l) return;
  // Makes the voices handler ignore anything that happens during the refill, so showing the count
  // does not recompile the design.
  Filling_ = true;
  cmbxVoices->clear();
  if (!MainWindow) cmbxVoices->addItem("Parent");
  for (int i = 1; i <= 10; ++i) cmbxVoices->addItem(QString::number(i));
  // Four voices are index 3 in the main window. In a custom window "Parent" shifts them to index
  // 4, the reverse of the mapping in the voices handler.
  if (MainWindow) cmbxVoices->setCurrentIndex(l->VoiceCount() - 1);
  else cmbxVoices->setCurrentIndex(l->UseParentVoices ? 0 : l->VoiceCount());
  Filling_ = false;
}

void TAForm_SPStructureDlgBase::LoadPresetList() {
  cmbxPresets->clear();
  TSPList* l = ProcessorList();
  if (!l) return;
  for (const std::string& n : l->PresetNames()) cmbxPresets->addItem(QString::fromStdString(n));
  // A preset number outside the list is left unselected instead of being passed to the box.
  if (l->CurrentPreset >= 0 && l->CurrentPreset < cmbxPresets->count()) cmbxPresets->setCurrentIndex(l->CurrentPreset);
}

void TAForm_SPStructureDlgBase::RefreshPresetList() {
  LoadPresetList();
  update();
}

// Lets go of the outgoing list. The blocks are freed before the editor loses its list, and Ready
// goes off first so no event stores geometry meanwhile. A main window keeps its master through a
// swap and refills later; in the other cases the window stays empty until it is deleted.
void TAForm_SPStructureDlgBase::ListReplacing(bool destroying) {
  Ready = false;
  Editor->FreeBlocks();
  Editor->SetList(nullptr, destroying ? nullptr : Master);
  List = nullptr;
  if (destroying || !MainWindow) {
    Master = nullptr;
    return;
  }
  // Shows the new design once the master has swapped it in.
  QPointer<TAForm_SPStructureDlgBase> self = this;
  QTimer::singleShot(0, this, [self] {
    // Between the call and the timer the window can be deleted or its master destroyed, which
    // clears Master; there is nothing to show in either case.
    if (!self || !self->Master) return;
    self->FillAsDesignWindow();
    self->Ready = true;
  });
}

void TAForm_SPStructureDlgBase::StoreGeometry() {
  TSPList* l = ProcessorList();
  if (!Ready || !isVisible() || !l) return;
  // The rectangle is stored only in the normal state, so a maximized window keeps the size it
  // returns to. The state code below is stored in each state.
  if (windowState() == Qt::WindowNoState) {
    l->StructureWindowTop = geometry().top();
    l->StructureWindowLeft = geometry().left();
    l->StructureWindowWidth = width();
    l->StructureWindowHeight = height();
  }
  // Maximized is tested first, so a window that is both maximized and minimized is stored as 2 and
  // opens maximized again.
  l->StructureWindowState = windowState() & Qt::WindowMaximized ? 2 : windowState() & Qt::WindowMinimized ? 1 : 0;
}

void TAForm_SPStructureDlgBase::resizeEvent(QResizeEvent* e) {
  TSPStructureDlg::resizeEvent(e);
  StoreGeometry();
}
void TAForm_SPStructureDlgBase::moveEvent(QMoveEvent* e) {
  TSPStructureDlg::moveEvent(e);
  StoreGeometry();
}
void TAForm_SPStructureDlgBase::changeEvent(QEvent* e) {
  TSPStructureDlg::changeEvent(e);
  if (e->type() == QEvent::WindowStateChange) StoreGeometry();
  // Tells the card when this window becomes the active one; losing activation passes by without a
  // call.
  if (e->type() == QEvent::ActivationChange && isActiveWindow() && Card.Activate) Card.Activate();
}

void TAForm_SPStructureDlgBase::closeEvent(QCloseEvent* e) {
  // Stored while the window is still visible, as StoreGeometry skips a hidden one. Ready then goes
  // off, so events during the close change nothing.
  StoreGeometry();
  Ready = false;
  TSPStructureDlg::closeEvent(e);
}

// A master has one main structure window. If it exists it is brought to the front and the card
// passed in is not used.
TAForm_SPStructureDlgBase* OpenStructureWindow(TSPMaster& master, const TDesignCardLink& card) {
  if (TAForm_SPStructureDlgBase* w = StructureWindowOf(master)) {
    w->show();
    w->raise();
    w->activateWindow();
    return w;
  }
  // Built outside the audio lock; the editor only reads the design.
  auto* w = new TAForm_SPStructureDlgBase;
  w->InitWindow(master, card);
  w->show();
  return w;
}

TAForm_SPStructureDlgBase* OpenCustomStructureWindow(TSPMaster& master, TSignalProcessorContainer& container) {
  // Windows are matched by the container's address, so each custom processor gets at most one,
  // while different processors can have theirs open together.
  if (TDesignWindowSet* set = FindWindowsOf(master))
    for (auto& w : set->Custom)
      if (w && w->Container == &container) {
        w->show();
        w->raise();
        return w;
      }
  auto* w = new TAForm_SPStructureDlgBase;
  TDesignCardLink card;
  // The card link comes from the main window, so activating a custom window reaches the same card.
  // Without a main window the link stays empty.
  if (TAForm_SPStructureDlgBase* main = StructureWindowOf(master)) card = main->Card;
  w->InitWindow(master, card, &container);
  w->show();
  return w;
}

// Closes the windows showing anything inside this processor, at any depth. A processor without a
// nested list, or a master without windows, ends the call at once.
void CloseWindowsInside(TSPMaster& master, const TSPBase* p) {
  TDesignWindowSet* set = FindWindowsOf(master);
  const TSPList* inner = NestedListOf(p);
  if (!set || !inner) return;
  for (auto& w : set->Custom)
    if (w && w->Container == p) {
      // Detaching clears Master, so the destructor leaves the set alone. The delete is immediate
      // because the caller is about to remove the processor. The set's entry turns null but stays
      // in the vector, which keeps this loop valid.
      w->ListReplacing(true);
      delete w.data();
    }
  for (auto& w : set->Floating)
    if (w && w->List == inner) {
      w->ListReplacing(true);
      delete w.data();
    }
  // Nested custom processors inside it go too.
  for (const auto& q : inner->Processors) CloseWindowsInside(master, q.get());
}

void CloseWindowsInsideSelection(TSPMaster& master, const TSPList& list) {
  // Looks at the selection of this list only; what lies deeper inside a selected processor is
  // reached through CloseWindowsInside, whether selected or not.
  for (const auto& p : list.Processors)
    if (p->Selected) CloseWindowsInside(master, p.get());
}
