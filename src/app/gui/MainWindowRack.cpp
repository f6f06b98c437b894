/*
 * Keeps the rack windows in one static map keyed by their TSynth, and connects them to the dialogs
 * and windows that live above the rack. ShowProjectRack makes or reuses a window,
 * ProjectRackWindow only looks one up, and a handler registered with the rack removes window and
 * entry when the rack goes. The hooks receive a plain QWidget, turn it back into a rack window and
 * do nothing when that fails. Both chooser hooks run the same modal dialog, which lists the
 * catalogue, the VST files and the saved designs.
 */
#include "app/gui/MainWindowRack.h"

#include <QPointer>
#include <QScrollArea>
#include <filesystem>
#include <map>

#include "app/HelpTopics.h"
#include "app/MenuCommands.h"
#include "app/RackChooserTarget.h"
#include "app/gui/MainWindowInput.h"
#include "base/Paths.h"
#include "engine/AudioLock.h"
#include "plugin/gui/PluginChooserDialog.h"
#include "rack/RackViewLink.h"
#include "rack/Synth.h"
#include "rack/gui/CPUUsageDlg.h"
#include "rack/gui/PCKeyboardMapDlg.h"
#include "rack/gui/RackView.h"
#include "rack/gui/RackWindow.h"
#include "sequencer/PluginTrack.h"
#include "sequencer/Sequencer.h"
#include "views/gui/OscilloscopeWindow.h"
#include "views/gui/StreamToDiskWindow.h"

namespace {

// The entries are QPointers, so a window destroyed elsewhere reads as null while its key is still
// in the map.
std::map<const TSynth*, QPointer<TAForm_Synth>>& RackWindows() {
  static std::map<const TSynth*, QPointer<TAForm_Synth>> windows;
  return windows;
}

// Null without a sequencer, and also when its Synth is not a TSynth; callers treat both as having
// no rack.
TSynth* MainWindowRackOf(TSequencer* sequencer) { return sequencer ? dynamic_cast<TSynth*>(sequencer->Synth) : nullptr; }

// The chooser's source menus: the catalogue groups and the VST files, as the
// window's add menus list them.
std::vector<TChooserMenuItem> ChooserMenus(const TAForm_Synth& window) {
  std::vector<TChooserMenuItem> roots;
  // Finds a root by caption or appends it. The reference points into the vector, so it holds only
  // until the next call that adds a root; the code below finishes with one root before asking for
  // another.
  auto rootOf = [&roots](const std::string& caption) -> TChooserMenuItem& {
    for (TChooserMenuItem& r : roots)
      if (r.Caption == caption) return r;
    roots.push_back(TChooserMenuItem{caption, true, true, false, 0, {}, {}});
    return roots.back();
  };
  for (const TCatalogueEntry& e : RackCatalogue()) {
    TChooserMenuItem& group = rootOf(e.Group);
    TChooserMenuItem* family = nullptr;
    for (TChooserMenuItem& f : group.Children)
      if (f.Caption == e.Family) family = &f;
    if (!family) {
      group.Children.push_back(TChooserMenuItem{e.Family, true, true, false, 0, {}, {}});
      // Taken after the push, since growing Children may move its elements and leave an earlier
      // pointer dangling.
      family = &group.Children.back();
    }
    family->Children.push_back(TChooserMenuItem{e.Caption, true, true, true, 0, {}, {}});
  }
  if (!window.VstLibraries.empty()) {
    TChooserMenuItem& vst = rootOf("VST");
    for (const TPluginLibrary& lib : window.VstLibraries)
      vst.Children.push_back(TChooserMenuItem{lib.File, true, true, true, 2, lib.File, {}});
  }
  // The designs of the "Custom" lists, each item carrying its file.
  for (auto [family, kind] : {std::pair{"Synths", int32_t(pkScdInstr)}, std::pair{"Effects", int32_t(pkScdFx)}}) {
    TChooserMenuItem list{family, true, true, false, 0, {}, {}};
    for (const TDesignFolder& f : ListDesignFolders(kind)) {
      TChooserMenuItem folder{std::filesystem::path(f.Folder).filename().string(), true, true, false, 0, {}, {}};
      // The path is put together here: folder "/d/Pads" with caption "Warm" gives
      // "/d/Pads/Warm.scd".
      for (const std::string& caption : f.Captions)
        folder.Children.push_back(TChooserMenuItem{caption, true, true, true, 2, f.Folder + "/" + caption + ".scd", {}});
      list.Children.push_back(std::move(folder));
    }
    // The "Custom" root is created only once a list has a folder, so without design folders it
    // does not appear.
    if (!list.Children.empty()) rootOf("Custom").Children.push_back(std::move(list));
  }
  return roots;
}

TAForm_Synth* WindowOf(QWidget& w) { return qobject_cast<TAForm_Synth*>(&w); }

// The record source of a card's audio output (the rack's output list), -1 when it has none.
int32_t OutputSource(TSynth& synth, int32_t cardId, int32_t port) {
  // The output list names a card by its slot index, not by its id, so the id is translated first.
  // With the list (0,0), (2,0), (2,1), a card in slot 2 with port 1 gives 2.
  int32_t index = -1;
  for (int32_t i = 0; i < synth.CardCount(); ++i)
    if (synth.SlotAt(i).Id == cardId) index = i;
  if (index < 0) return -1;
  // Held over both the rebuild and the search, so the list that is searched is the one just built.
  TAudioLockGuard lock;
  synth.RebuildOutputList();
  const auto& outputs = synth.OutputList();
  for (size_t k = 0; k < outputs.size(); ++k)
    if (outputs[k].first == index && outputs[k].second == port) return static_cast<int32_t>(k);
  return -1;
}

// The chooser over the window's add menus, placing cards from (left, top);
// true when it closed with OK.
bool RunChooser(QWidget& w, int left, int top, bool closeOnInsert) {
  TAForm_Synth* window = WindowOf(w);
  if (!window) return false;
  // The dialog receives pointers into this vector and to the target below. Both are declared
  // before the dialog, so they are destroyed after it, and the vector must not change while the
  // dialog runs.
  const std::vector<TChooserMenuItem> menus = ChooserMenus(*window);
  TRackChooserTarget target(window->Synth(), window->ScrollArea()->viewport()->width(),
                            window->ScrollArea()->viewport()->height());
  // The chooser's cascade steps less than a panel: each card lands clear of the others.
  target.FreePlace = [window](int& l, int& t) {
    const QPoint p = window->FreePlace(QPoint(l, t));
    l = p.x();
    t = p.y();
  };
  TAForm_SelectVST dialog(window);
  for (const TChooserMenuItem& m : menus) dialog.SourceMenus.push_back(&m);
  dialog.ModuleIdOf = [](const std::string& caption) { return CatalogueModuleId(caption); };
  dialog.Target = &target;
  dialog.NextPosition.Left = left;
  dialog.NextPosition.Top = top;
  dialog.CloseOnInsert = closeOnInsert;
  dialog.Prepare();
  // exec() blocks until the dialog closes, which keeps the local objects alive for all its
  // callbacks.
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace

TAForm_Synth* ProjectRackWindow(TSequencer* sequencer) {
  TSynth* synth = MainWindowRackOf(sequencer);
  if (!synth) return nullptr;
  auto it = RackWindows().find(synth);
  // Null also when the entry is there but its window has been destroyed; ShowProjectRack then
  // makes a new one under the same key.
  return it == RackWindows().end() ? nullptr : it->second.data();
}

TAForm_Synth* ShowProjectRack(QWidget& main, TSequencer* sequencer) {
  TSynth* synth = MainWindowRackOf(sequencer);
  if (!synth) return nullptr;
  InstallRackWindowHooks();
  TAForm_Synth* w = ProjectRackWindow(sequencer);
  if (!w) {
    w = new TAForm_Synth(*synth, &main);
    w->setProperty(kInputWindowProperty, static_cast<int>(TInputWindow::Synth));
    RackWindows()[synth] = w;
    // The handler captures the synth pointer only as a map key. Deleting a null window does
    // nothing, and the entry must go too, because a later rack could be allocated at the same
    // address and would find the old one.
    SetRackGoingHandler(*synth, [synth] {
      auto it = RackWindows().find(synth);
      if (it == RackWindows().end()) return;
      delete it->second.data();
      RackWindows().erase(it);
    });
  }
  // Runs at every show, for a reused window as well as a new one.
  w->SongLoaded();
  w->show();
  w->raise();
  w->activateWindow();
  return w;
}

void InstallRackWindowHooks() {
  TRackWindowHooks& h = RackWindowHooks();
  // The first hook doubles as the mark that all are set, so the call made by each ShowProjectRack
  // costs one test.
  if (h.PluginExplorer) return;
  h.PluginExplorer = [](QWidget& w, int left, int top) { RunChooser(w, left, top, false); };
  h.ChooseOneCard = [](QWidget& w, int left, int top) { return RunChooser(w, left, top, true); };
  h.ShowHelp = [](int32_t context) { ShowHelpContext(context); };
  h.ScopeCard = [](QWidget& w, int32_t cardId, int32_t port) {
    TAForm_Synth* window = WindowOf(w);
    if (!window) return false;
    TSynth& synth = window->Synth();
    const int32_t source = OutputSource(synth, cardId, port);
    const TSynthCardSlot* slot = synth.SlotById(cardId);
    // Both are needed: the source index selects the output, and the slot supplies the caption and
    // tells the master (role 0) from other cards (role 1).
    if (source < 0 || !slot) return false;
    const int32_t role = slot == synth.MasterSlot ? 0 : 1;
    return ShowOscilloscope(window->parentWidget(), synth, source, role, slot->Caption, port) != nullptr;
  };
  h.StreamCard = [](QWidget& w, int32_t cardId, int32_t port) {
    TAForm_Synth* window = WindowOf(w);
    if (!window) return false;
    TSynth& synth = window->Synth();
    const int32_t source = OutputSource(synth, cardId, port);
    return source >= 0 && StreamRackOutputToDisk(synth, source, synth.Sequencer, window->parentWidget());
  };
  h.CreateTrack = [](QWidget& w, int32_t cardId) {
    TAForm_Synth* window = WindowOf(w);
    if (!window || !window->Synth().Sequencer) return;
    NewPluginTrack(*window->Synth().Sequencer, window->Synth().CardById(cardId), true);
  };
  h.ShowKeyMap = [](QWidget&) { ShowPCKeyMapDialog(); };
  // The CPU window closes itself once its rack is no longer the current project's.
  h.ShowCpuMonitor = [](QWidget& w) {
    if (TAForm_Synth* window = WindowOf(w))
      ShowCpuWindow(window->Synth(), window->parentWidget(), [] { return CurrentProjectSynth(); });
  };
}
