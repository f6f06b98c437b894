/*
 * Runs the window around a design's panel: its button bar, its menu, the preset and program lists,
 * and the stored window place. An opener sets Master, Card, InsideCard and List, then
 * BuildPanelView creates the panel and fills the controls from them. ListReplacing drops the panel
 * before its list goes away and may queue a new build. Built is true only between a finished build
 * and the next teardown, and it guards the writing of geometry into the list. The hooks at the end
 * keep a card's panel and structure windows from being open together.
 */
#include "designer/gui/PanelWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "base/NumberHelpers.h"
#include "base/TextTrim.h"
#include "base/UiServices.h"
#include "designer/DesignExport.h"
#include "designer/DesignMaster.h"
#include "designer/gui/DesignPanel.h"
#include "designer/gui/DesignWindowSet.h"
#include "designer/gui/StructureScheme.h"
#include "designer/gui/StructureWindow.h"

// Code that deletes the panel, as ListReplacing and closeEvent do, must also set Panel to null:
// SetLocked and OpenCardPanelWindow test it.
TDesignPanel* TSPPanelEditor::BuildPanel(TSPList& list) {
  Panel = new TDesignPanel(list);
  Panel->setObjectName("Panel");
  setWidget(Panel);
  list.AttachPanel(Panel, true);
  return Panel;
}

void TSPPanelEditor::SetLocked(bool locked) {
  if (!Panel) return;
  Panel->Locked = locked;
  // findChildren searches all depths, so panels nested in nested panels follow too. A child
  // created later keeps its own state until the next call.
  for (TDesignPanel* child : Panel->findChildren<TDesignPanel*>()) child->Locked = locked;
}

namespace panel_window_local {

// The left or top a window gets back when it would open off every screen.
QRect OnScreen(QRect r) {
  // The bounding box of all screens, so a gap between screens of different sizes counts as on
  // screen.
  QRect all;
  for (QScreen* s : QGuiApplication::screens()) all = all.united(s->availableGeometry());
  if (all.isNull()) return r;
  // With screens spanning 0 to 1919, a left of 2500 becomes 0, and so does -300 with width 200,
  // since the right edge lies at -100. A left of 1900 stays, as a strip is still visible.
  if (r.left() + r.width() < all.left() || r.left() > all.right()) r.moveLeft(0);
  if (r.top() + r.height() < all.top() || r.top() > all.bottom()) r.moveTop(0);
  return r;
}

}  // namespace panel_window_local
using namespace panel_window_local;

// Only builds widgets and connections. List, Master and Card are filled in by the opener
// afterwards, which is why the handlers test them on each click.
TAForm_SPPanelDlg::TAForm_SPPanelDlg(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("AForm_SPPanelDlg");
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  auto* bar = new QWidget;
  bar->setObjectName("QuickPanel1");
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(2, 2, 2, 2);
  btnMenu = new QPushButton("Menu");
  btnMenu->setObjectName("btnMenu");
  btnNavigate = new QPushButton("Navigate");
  btnNavigate->setObjectName("btnNavigate");
  btnStructure = new QPushButton("Structure");
  btnStructure->setObjectName("btnStructure");
  btnReset = new QPushButton("Reset");
  btnReset->setObjectName("btnReset");
  cmbxPresets = new QComboBox;
  cmbxPresets->setObjectName("cmbxPresets");
  cmbxPresets->setToolTip("Panel Presets.");
  cmbxPresets->setPlaceholderText("Panel Preset...");
  cmbxPresets->setMinimumWidth(120);
  cmPatches = new QComboBox;
  cmPatches->setObjectName("cmPatches");
  cmPatches->setToolTip("Plugin Programs");
  cmPatches->setPlaceholderText("Plugin Program...");
  cmPatches->setMinimumWidth(120);
  for (QWidget* w : std::initializer_list<QWidget*>{btnMenu, btnNavigate, btnStructure, cmbxPresets, cmPatches, btnReset})
    row->addWidget(w);
  row->addStretch(1);
  root->addWidget(bar);
  View = new TSPPanelEditor(this);
  root->addWidget(View, 1);
  BuildMenu();
  connect(btnMenu, &QPushButton::clicked, this,
          [this] { pmForms->popup(btnMenu->mapToGlobal(btnMenu->rect().topLeft() + QPoint(5, 5))); });
  connect(btnNavigate, &QPushButton::clicked, this, [this] {
    if (InsideCard || !Master) return;
    // The menu belongs to the structure window, so without such a window the button does nothing.
    if (TAForm_SPStructureDlgBase* s = StructureWindowOf(*Master))
      s->NavigateMenu()->popup(btnNavigate->mapToGlobal(btnNavigate->rect().bottomLeft()));
  });
  connect(btnStructure, &QPushButton::clicked, this, [this] {
    if (!Master || !List) return;
    // Only the window showing the master's own list opens the structure; for a nested list the
    // click has no effect.
    if (List == Master->List()) OpenStructureWindow(*Master, Card);
  });
  connect(btnReset, &QPushButton::clicked, this, [this] {
    if (!Master) return;
    Master->BeginUpdate();
    Master->Compile();
    Master->EndUpdate();
  });
  // activated comes from a choice by the user and not from setCurrentIndex, so LoadPanelPresets
  // can refill the box without selecting a preset in the design.
  connect(cmbxPresets, &QComboBox::activated, this, [this](int index) {
    if (List) List->SelectPreset(index);
  });
  connect(cmPatches, &QComboBox::activated, this, [this](int index) {
    if (Card.SelectProgram) Card.SelectProgram(index);
    // A program change can alter what both boxes should show, so they are read again. Refilling
    // cmPatches here doesn't fire activated, so there is no loop.
    RefreshAll();
  });
}

TAForm_SPPanelDlg::~TAForm_SPPanelDlg() { Built = false; }

void TAForm_SPPanelDlg::BuildMenu() {
  pmForms = new QMenu(this);
  pmForms->setObjectName("pmForms");
  // Passing this as the connection's context ends the handlers with the window they capture.
  auto item = [this](QMenu* into, const char* name, const char* caption, auto run) {
    QAction* a = into->addAction(caption);
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, run);
    return a;
  };
  // A checkable action flips its own tick on a click; UpdateTicks then sets it again from
  // PanelLocked, so the tick follows the list.
  miDesignMode = item(pmForms, "miDesignMode", "Design Mode", [this] { ToggleDesignMode(); });
  miDesignMode->setCheckable(true);
  QMenu* programs = pmForms->addMenu("Plugin Programs");
  PluginPrograms1 = programs->menuAction();
  PluginPrograms1->setObjectName("PluginPrograms1");
  item(programs, "ClearPluginPrograms1", "Clear Plugin Programs", [this] {
    if (Card.ClearPrograms) Card.ClearPrograms();
    LoadProgramNames();
  })->setEnabled(true);
  item(programs, "RenamePluginProgram1", "Rename Plugin Program", [this] {
    if (Card.RenameProgram) Card.RenameProgram();
    LoadProgramNames();
  });
  QAction* asDefault = item(programs, "SetPluginProgramsAsDefault1", "Set Current Plugin Programs As Default", [this] {
    if (!List || !List->IsTopLevel()) ShowInfoMessage("Not the master panel");
    else if (Master && Master->OnProgramsAsDefault) Master->OnProgramsAsDefault(*Master);
  });
  item(programs, "Whatsthis2", "Whats this?",
       [] { ShowInfoMessage("The plugin programs are the presets for the whole plugin."); });
  QMenu* presets = pmForms->addMenu("Panel Presets");
  presets->menuAction()->setObjectName("PanelPresets1");
  item(presets, "SavePreset1", "Save Panel Preset", [this] { SavePresetAt(-1); });
  item(presets, "SavePresetToIndex1", "Save Panel Preset To Index", [this] { SavePresetToIndex(); });
  item(presets, "ResaveAllPresets1", "Re-save All Panel Presets", [this] {
    if (List && ConfirmYesNo("Re-save all presets? (This will include new defaults for parameters added after presets "
                             "were made.)"))
      List->ResaveAllPresets();
  });
  QAction* deletePreset = item(presets, "DeletePreset1", "Delete Panel Preset", [this] {
    // Works on the entry selected in the box, so the box is refilled right after to keep its
    // indexes in step with the list.
    if (List) List->DeletePreset(cmbxPresets->currentIndex());
    LoadPanelPresets();
  });
  item(presets, "miClearPresets", "Clear Panel Presets", [this] {
    if (List) List->ClearPresetsDialog();
    LoadPanelPresets();
  });
  QAction* toPrograms = item(presets, "SetPanelPresetsToPluginPresets1", "Set Panel Presets To Plugin Programs", [this] {
    if (!List || !List->IsTopLevel()) {
      ShowInfoMessage("Not the master panel");
    } else if (Master && Master->OnPresetsToPrograms) {
      Master->OnPresetsToPrograms(*Master);
      LoadProgramNames();
    }
  });
  // On the master panel these need what they work on; a nested panel answers with its message.
  connect(presets, &QMenu::aboutToShow, this, [this, deletePreset, toPrograms] {
    // Worked out on each opening, since presets and the selection change while the window lives.
    // With nothing selected i is -1 and Delete is disabled; with 3 presets, 0 to 2 enable it.
    const int count = List ? static_cast<int>(List->PresetNames().size()) : 0;
    const int i = cmbxPresets->currentIndex();
    deletePreset->setEnabled(i >= 0 && i < count);
    deletePreset->setStatusTip(i >= 0 && i < count ? QString() : QString("Choose a panel preset first."));
    const bool master = List && List->IsTopLevel();
    const bool can = !master || (count > 0 && Master && Master->OnPresetsToPrograms);
    toPrograms->setEnabled(can);
    toPrograms->setStatusTip(can ? QString() : QString("The panel has no presets to turn into programs."));
  });
  connect(programs, &QMenu::aboutToShow, this, [this, asDefault] {
    // A nested panel keeps the command enabled so that a click can explain why it doesn't apply.
    const bool can = !(List && List->IsTopLevel()) || (Master && Master->OnProgramsAsDefault);
    asDefault->setEnabled(can);
    asDefault->setStatusTip(can ? QString()
                                : QString("A design card keeps its programs in the song: there are no default programs to set."));
  });
  item(presets, "Whatsthis1", "Whats this?", [] {
    ShowInfoMessage(
        "A panel preset is a preset or the whole panel. Every panel, like a synth, reverb or chorus panel, can have its "
        "own built in presets. Access panel presets by right clicking the panel.");
  });
  miPlayKeyboard = item(pmForms, "miPlayKeyboard", "PC Keyboard Plays Notes", [this] {
    PlayKeyboard = !PlayKeyboard;
    UpdateTicks();
  });
  miPlayKeyboard->setCheckable(true);
  // The enabled state of the service commands is read once, while the menu is built, so a service
  // installed later leaves its command disabled in this window.
  item(pmForms, "PCKeyboardMap1", "PC Keyboard Map", [] {
    if (DesignerServices().ShowKeyboardMap) DesignerServices().ShowKeyboardMap();
  })->setEnabled(bool(DesignerServices().ShowKeyboardMap));
  item(pmForms, "ResetPCKeyboard1", "Reset PC Keyboard", [] {
    if (DesignerServices().ResetKeyboard) DesignerServices().ResetKeyboard();
  })->setEnabled(bool(DesignerServices().ResetKeyboard));
  item(pmForms, "RedrawPanel1", "Redraw Panel", [this] {
    if (List) List->Modified(true, true);
  });
  item(pmForms, "Help1", "Help", [] {
    if (DesignerServices().ShowHelp) DesignerServices().ShowHelp(1205);
  })->setEnabled(bool(DesignerServices().ShowHelp));
  // Visits the top level of the menu only. The items disabled at this point are those whose
  // service is absent.
  for (QAction* a : pmForms->actions())
    if (!a->isEnabled()) a->setStatusTip("This command needs a window this run does not have.");
  // InsideCard is set after the constructor has built the menu, so visibility has to be settled
  // when the menu opens.
  connect(pmForms, &QMenu::aboutToShow, this, [this] {
    miDesignMode->setVisible(!InsideCard);
    miDesignMode->setStatusTip(InsideCard ? QStringLiteral("A card's panel is played, not designed: the structure window edits its design.")
                                          : QString());
  });
}

void TAForm_SPPanelDlg::BuildPanelView() {
  if (!List) return;
  // Built outside the audio lock: the panel only reads the design's cache.
  View->BuildPanel(*List);
  // Must follow BuildPanel, because SetLocked does nothing without a panel.
  View->SetLocked(InsideCard || List->PanelLocked);
  if (InsideCard) {
    btnNavigate->hide();
    btnStructure->hide();
  }
  // The top list offers the plugin programs and a nested list its own presets, so one of the two
  // boxes is shown.
  const bool top = List->IsTopLevel();
  cmbxPresets->setVisible(!top);
  cmPatches->setVisible(top);
  PluginPrograms1->setEnabled(top);
  // A stored size of 0 by 0 opens as 120 by 80. Built is still false here, so the resulting move
  // and resize events don't write the adjusted place back into the list.
  setGeometry(OnScreen(QRect(List->PanelWindowLeft, List->PanelWindowTop, std::max(120, List->PanelWindowWidth),
                             std::max(80, List->PanelWindowHeight))));
  setWindowTitle(QString::fromStdString("Vevave Vivezed :- " + (Card.Name ? Card.Name() : std::string())));
  LoadProgramNames();
  UpdateTicks();
  // Set last: from now on the user's moves and resizes are stored.
  Built = true;
}

void TAForm_SPPanelDlg::LoadPanelPresets() {
  // Cleared before the test, so a window without a list shows no leftover names.
  cmbxPresets->clear();
  if (!List) return;
  for (const std::string& n : List->PresetNames()) cmbxPresets->addItem(QString::fromStdString(n));
  if (List->CurrentPreset >= 0 && List->CurrentPreset < cmbxPresets->count())
    cmbxPresets->setCurrentIndex(List->CurrentPreset);
}

void TAForm_SPPanelDlg::RefreshAll() {
  LoadPanelPresets();
  update();
  LoadProgramNames();
}

void TAForm_SPPanelDlg::LoadProgramNames() {
  // Without this callback the box keeps its present content.
  if (!Card.ProgramNames) return;
  cmPatches->clear();
  for (const std::string& n : Card.ProgramNames()) cmPatches->addItem(QString::fromStdString(n));
  const int current = Card.CurrentProgram ? Card.CurrentProgram() : -1;
  // An index outside the names, such as 5 with 3 programs or the -1 of a missing callback, leaves
  // the selection alone.
  if (current >= 0 && current < cmPatches->count() && current != cmPatches->currentIndex())
    cmPatches->setCurrentIndex(current);
}

void TAForm_SPPanelDlg::SavePresetAt(int index) {
  if (!List) return;
  // An index of -1 stands for the entry selected in the box. That may itself be -1 when nothing is
  // selected, and SavePresetDialog then receives -1.
  List->SavePresetDialog(index == -1 ? cmbxPresets->currentIndex() : index);
  LoadPanelPresets();
}

void TAForm_SPPanelDlg::SavePresetToIndex() {
  std::string text = "0";
  if (!Ui().InputQuery("Save Preset", "Enter Index", text)) return;
  int index = -1;
  try {
    size_t used = 0;
    const std::string t = TrimText(text);
    index = std::stoi(t, &used);
    // stoi stops at the first character that isn't a digit, so "12a" reads as 12 with used at 2 of
    // 3 characters and is refused here.
    if (used != t.size()) index = -1;
  } catch (...) {
    index = -1;
  }
  if (index < 0 || index > 127) {
    ShowInfoMessage("Index must be between 0 and 127.");
    return;
  }
  SavePresetAt(index);
}

void TAForm_SPPanelDlg::ToggleDesignMode() {
  if (InsideCard || !List) return;
  List->PanelLocked = !List->PanelLocked;
  UpdateTicks();
}

// Derives ticks and lock from the current state, so it can be called after any change. A card's
// panel and a window without a list count as locked.
void TAForm_SPPanelDlg::UpdateTicks() {
  const bool locked = InsideCard || !List || List->PanelLocked;
  miDesignMode->setChecked(!locked);
  miPlayKeyboard->setChecked(PlayKeyboard);
  View->SetLocked(locked);
}

// Has to run while the old list still exists, since deleting the panel detaches it from that list.
void TAForm_SPPanelDlg::ListReplacing(bool destroying) {
  Built = false;
  delete View->takeWidget();  // the panel lets go of the list as it goes
  View->Panel = nullptr;
  List = nullptr;
  // The window itself stays, but with Master and List null its handlers have nothing to act on.
  if (destroying) {
    Master = nullptr;
    return;
  }
  // The new list is looked up only when the event loop runs this call, after the code replacing
  // the list has returned. The window may be gone by then, hence the QPointer. A window that
  // showed a nested list comes back with the master's list.
  QPointer<TAForm_SPPanelDlg> self = this;
  QMetaObject::invokeMethod(this, [self] {
    if (!self || !self->Master || !self->Master->List()) return;
    self->List = self->Master->List();
    self->BuildPanelView();
  }, Qt::QueuedConnection);
}

void TAForm_SPPanelDlg::StoreGeometry() {
  // Geometry counts only for a built, visible window; events during setup or teardown would
  // overwrite the stored place.
  if (!Built || !isVisible() || !List) return;
  List->PanelWindowHeight = height();
  List->PanelWindowWidth = width();
  // geometry() excludes the window frame, as setGeometry in BuildPanelView does. Using pos() would
  // shift the window by the frame at each reopening.
  List->PanelWindowTop = geometry().top();
  List->PanelWindowLeft = geometry().left();
}

void TAForm_SPPanelDlg::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  StoreGeometry();
}
void TAForm_SPPanelDlg::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
  StoreGeometry();
}
void TAForm_SPPanelDlg::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // The event also comes when the window loses activation, so isActiveWindow limits the callback
  // to gaining it.
  if (e->type() == QEvent::ActivationChange && isActiveWindow() && Card.Activate) Card.Activate();
}

void TAForm_SPPanelDlg::closeEvent(QCloseEvent* e) {
  // Stored first, while the window is still visible and Built is true; StoreGeometry would
  // otherwise skip it.
  StoreGeometry();
  Built = false;
  QWidget::closeEvent(e);
  // A card's window object is kept for the next opening and only loses its panel, which
  // OpenCardPanelWindow detects and builds again. A floating window is deleted, but later, because
  // this handler still runs inside it.
  if (InsideCard) {
    delete View->takeWidget();
    View->Panel = nullptr;
  } else {
    deleteLater();
  }
}

// Finds the card's window only; the floating ones are not considered. It creates nothing and
// answers null if there is no window.
TAForm_SPPanelDlg* PanelWindowOf(const TSPMaster& master) {
  TDesignWindowSet* set = FindWindowsOf(master);
  return set ? set->Panel.data() : nullptr;
}

TAForm_SPPanelDlg* OpenCardPanelWindow(TSPMaster& master, const TDesignCardLink& card) {
  if (!master.List()) return nullptr;
  TDesignWindowSet& set = WindowsOf(master);
  if (!set.Panel) {
    set.Panel = new TAForm_SPPanelDlg;
    // Closing must not delete the window, since set.Panel is reused on the next opening.
    set.Panel->setAttribute(Qt::WA_DeleteOnClose, false);
  }
  TAForm_SPPanelDlg* w = set.Panel;
  // Refreshed on each call, as a reused window may get a new card link. They must be set before
  // BuildPanelView, which reads Card and InsideCard.
  w->Master = &master;
  w->Card = card;
  w->InsideCard = true;
  if (!w->View->Panel) {
    w->List = master.List();
    w->BuildPanelView();
  }
  w->LoadPanelPresets();
  w->show();
  w->raise();
  return w;
}

TAForm_SPPanelDlg* ShowPanelWindow(TSPList& list, TSPMaster& master, const TDesignCardLink& card) {
  TDesignWindowSet& set = WindowsOf(master);
  // One window per list: a second request raises the existing one and leaves its card link
  // unchanged. The first test skips entries whose window is gone.
  for (auto& w : set.Floating)
    if (w && w->List == &list) {
      w->show();
      w->raise();
      return w;
    }
  auto* w = new TAForm_SPPanelDlg;
  // Set before the first show, because changing window flags hides a visible window. A later
  // change of KeepOnTop doesn't reach windows already open.
  if (StructureScheme().KeepOnTop) w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  w->List = &list;
  w->Master = &master;
  w->Card = card;
  w->InsideCard = false;
  w->BuildPanelView();
  w->show();
  w->LoadPanelPresets();
  set.Floating.push_back(w);
  return w;
}

void InstallDesignWindowHooks() {
  TDesignWindowHooks& h = DesignWindowHooks();
  h.OpenStructure = [](TSPMaster& master, const TDesignCardLink& card, std::string& problem) {
    // problem is written only for this refusal. If the window can't be opened for another reason,
    // the answer is false and problem stays as the caller left it.
    if (TAForm_SPPanelDlg* p = PanelWindowOf(master); p && p->isVisible()) {
      problem = kPanelOpenRefusal;
      return false;
    }
    return OpenStructureWindow(master, card) != nullptr;
  };
  h.OpenPanel = [](TSPMaster& master, const TDesignCardLink& card, std::string& problem) {
    if (TAForm_SPStructureDlgBase* s = StructureWindowOf(master); s && s->isVisible()) {
      problem = kStructureOpenRefusal;
      return false;
    }
    return OpenCardPanelWindow(master, card) != nullptr;
  };
  h.StructureOpen = [](const TSPMaster& master) {
    TAForm_SPStructureDlgBase* s = StructureWindowOf(master);
    return s && s->isVisible();
  };
  h.PanelOpen = [](const TSPMaster& master) {
    TAForm_SPPanelDlg* p = PanelWindowOf(master);
    // Visibility is asked, not existence, since a closed card window lives on hidden.
    return p && p->isVisible();
  };
  h.CloseWindows = [](TSPMaster& master) {
    if (master.OnListReplacing) master.OnListReplacing(true);
  };
  h.ExportDesign = [](TSPMaster& master, const std::string& fileName) { return ExportDesignAsPlugin(master, fileName); };
}
