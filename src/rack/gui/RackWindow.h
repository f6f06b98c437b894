#pragma once
// The rack window ("Synth"): the rack view with one panel per card and the
// wires, a bar with the active card and four buttons, and the menus that add
// cards (the catalogue of every registered card, plug-in files, the chooser),
// manage a card, a wire and the rack's options. A top-level window owned by
// the main window; closing hides it. Every command goes to the project's rack.
// GUI thread; cards are added without the audio lock (the rack takes it
// itself only to list them), windows are made outside it.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "plugin/PluginFolderScan.h"

class QAction;
class QLabel;
class QMenu;
class QScrollArea;
class QTimer;
class QToolButton;
class TAForm_SynthCard;
class TRackView;
class TSynth;

// What the rack window asks of windows that live above the rack (set by the
// main window). An empty hook leaves its command disabled with a status tip.
struct TRackWindowHooks {
  // "Plugin Explorer": the chooser over the window's add menus; the place of the new card.
  std::function<void(QWidget& window, int left, int top)> PluginExplorer;
  // Oscilloscope and stream-to-disk window on a card's output port.
  std::function<bool(QWidget& window, int32_t cardId, int32_t port)> ScopeCard;
  std::function<bool(QWidget& window, int32_t cardId, int32_t port)> StreamCard;
  // "Key Map" and "CPU Monitor".
  std::function<void(QWidget& window)> ShowKeyMap;
  std::function<void(QWidget& window)> ShowCpuMonitor;
  // "Create Track": a track for the card, with its track dialog.
  std::function<void(QWidget& window, int32_t cardId)> CreateTrack;
  // The chooser over the window's add menus for one card at (left, top), closing
  // once it is inserted; true when it closed with OK.
  std::function<bool(QWidget& window, int left, int top)> ChooseOneCard;
  // "Help ...": the help topic of a context number.
  std::function<void(int32_t context)> ShowHelp;
};
TRackWindowHooks& RackWindowHooks();

// One entry of the catalogue of built-in cards.
struct TCatalogueEntry {
  std::string Caption;   // unique within the catalogue
  std::string ModuleId;  // what the rack makes it from
  std::string Group;     // "Standard", "Other", "Experimental", "Native"
  std::string Family;    // "Synths", "Effects", "MIDI"
};
const std::vector<TCatalogueEntry>& RackCatalogue();
// The module of a catalogue caption ("&" dropped); empty when none.
std::string CatalogueModuleId(const std::string& caption);
// Probes the libraries of the VST folders that the plug-in cache does not know
// yet, each in a child, with a progress window (first start and "Scan VST Folders").
void ScanVstFoldersWithProgress();
// The designs of a "Custom" list (a path kind): each folder that holds any,
// in list order, with its file names without ".scd", sorted.
struct TDesignFolder {
  std::string Folder;
  std::vector<std::string> Captions;
};
std::vector<TDesignFolder> ListDesignFolders(int32_t pathKind);
// The design file a "Custom" item names: folder + "/" + caption + ".scd" in
// the first folder of the list that holds it; empty when none does.
std::string FindDesignFile(const std::vector<std::string>& folders, const std::string& caption);

class TAForm_Synth : public QWidget {
  Q_OBJECT
 public:
  explicit TAForm_Synth(TSynth& synth, QWidget* owner = nullptr);
  ~TAForm_Synth() override;

  TSynth& Synth() { return Synth_; }
  TRackView* View() const { return View_; }
  QScrollArea* ScrollArea() const { return Scroll_; }
  // Binds the window to the rack again (a song was loaded).
  void SongLoaded();
  // Rebuilds the dynamic menus (VST, recent, custom) and the setting ticks.
  void UpdateMenus();
  void UpdateActiveLabel();
  // Buttons whose window is not installed are disabled with a status tip.
  void RefreshHookStates();

  // Commands as the menus run them (also the tests' way in).
  bool AddCatalogueCard(const std::string& caption);
  bool AddPluginFile(const std::string& fileName);
  bool OpenPluginFile();  // "Open VST...": a .so plug-in or a design file
  void PluginExplorer();
  void ClearPlugins();
  void LoadPluginsSetup();
  void DeleteCardCommand(int32_t id);
  void CenterPan(int32_t id);
  void RandomPan(int32_t id);
  void ToggleMute(int32_t id);
  void SoloCommand(int32_t id);
  void OpenPanel(int32_t id);
  void ShowParameters(int32_t id);
  void ShowProperties(int32_t id);
  void ShowAbout(int32_t id);
  void ShowControllers(int32_t id);
  // "Replace", "Insert Before", "Clone FX" (kinds 2, 1, 0): a card from the chooser takes the card's place.
  void ReplaceCard(int32_t id);
  void InsertBeforeCard(int32_t id);
  void CloneCard(int32_t id);
  // A "Custom" design item: the design of that caption from the first folder of the list holding it.
  bool AddDesignItem(int32_t pathKind, const std::string& caption);
  bool AddDesignFile(const std::string& fileName);
  // One of the card's own commands: its id as a host message.
  void RunCardCommand(int32_t id, int32_t commandId);
  bool DeleteConnectionAt(QPoint viewPoint);
  // Prepares the card menu for a card (visibility, ticks, master-only items).
  void PrepareCardMenu(int32_t id);
  void SetRandomSeed(uint32_t seed) { Random_.seed(seed); }
  // The place of the next card (the last view popup's point).
  // Where a new card wanted at want goes: below the panels it would cover.
  QPoint FreePlace(QPoint want);
  void SetNewCardPlace(int left, int top) {
    PlaceLeft_ = left;
    PlaceTop_ = top;
  }
  // The one card parameter window of the rack, made on first use.
  TAForm_SynthCard* ParamWindow();
  TAForm_SynthCard* ExistingParamWindow() const { return ParamWindow_.get(); }
  // The VST plug-ins the window lists: the VST folders' ".so" files, less those
  // the plug-in cache knows are no VST plug-in.
  std::vector<TPluginLibrary> VstLibraries;
  // Probes the libraries of the VST folders the cache does not know yet, with
  // a progress window, then fills the menus again.
  void ScanVstFolders();

  QLabel* lblActiveCard = nullptr;
  QToolButton* SpeedButton1 = nullptr;  // "Key Map"
  QToolButton* QuickButton1 = nullptr;  // "Menu"
  QToolButton* QuickButton2 = nullptr;  // "PC Key Chan"
  QToolButton* QuickButton3 = nullptr;  // "Scope"
  QMenu* pmSynthCards = nullptr;
  QMenu* pmSynths = nullptr;
  QMenu* pmHotSpots = nullptr;
  QMenu* tbMenu = nullptr;
  QMenu* pmChan = nullptr;
  QTimer* UpdateTimer = nullptr;
  int32_t MenuCardId() const { return MenuCardId_; }
  QPoint WirePoint() const { return WirePoint_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildBar();
  void BuildCardMenu();
  void BuildViewMenu();
  void BuildWireMenu();
  void BuildOptionMenus();
  void FillVstList();
  // Moves the place of the next new card below any panel it would cover.
  void MovePlaceOffPanels() {
    const QPoint p = FreePlace(QPoint(PlaceLeft_, PlaceTop_));
    PlaceLeft_ = p.x();
    PlaceTop_ = p.y();
  }
  void AddScanItem(QMenu* menu);
  QAction* CardItem(const char* name, const char* caption, std::function<void(int32_t)> run);
  void MarkModified();
  void RackRefresh();
  bool Inform(const std::string& text);
  void ChooserCommand(int32_t kind, int32_t id);

  TSynth& Synth_;
  TRackView* View_ = nullptr;
  QScrollArea* Scroll_ = nullptr;
  std::unique_ptr<TAForm_SynthCard> ParamWindow_;
  int32_t MenuCardId_ = -1;
  // The submenus of the card's own menu items, gone when the menu is prepared again.
  std::vector<QPointer<QMenu>> CardItemMenus_;
  static constexpr const char* kCardItemProperty = "cardMenuItem";
  QPoint WirePoint_;
  int PlaceLeft_ = 0, PlaceTop_ = 0;
  QMenu *VstMenu_ = nullptr, *NoVstMenu_ = nullptr, *RecentMenu_ = nullptr, *CustomSynths_ = nullptr,
        *CustomEffects_ = nullptr;
  std::vector<std::string> Recent_;
  std::mt19937 Random_{std::random_device{}()};
};
