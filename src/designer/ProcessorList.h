#pragma once
// The processors of one design or of one nested custom processor: ownership,
// ids, the commands a compile broadcasts, the design's header values, voices
// and panel presets (kept as their stored records). GUI thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "designer/DesignVoices.h"
#include "designer/SPBase.h"

class TMenuModel;
class TOutputChannelSum;
class TSignalProcessorContainer;
class TSPGuiControl;
class TSPList;
class TSPTheme;
class TSPThemeControl;

// A window that shows a list's panel (the designer's panel control, a test's
// stand-in). The list never owns its views. GUI thread.
class TPanelView {
 public:
  virtual ~TPanelView() = default;
  // Repaint everything from the list's cached image.
  virtual void InvalidatePanel() = 0;
  // Presets or values changed: refresh what the view shows.
  virtual void RefreshPanel() { InvalidatePanel(); }
  virtual void ArrangePanel() {}
  // Redraw only the control's rectangle (the cache first, then the screen).
  virtual void RedrawControl(TSPGuiControl& control) = 0;
  // A view of the same kind inside this one showing a nested list at its
  // panel position and size; null when the view makes none.
  virtual TPanelView* CreateChildPanel(TSPList& list) {
    (void)list;
    return nullptr;
  }
  // The list is going: the view lets go of it.
  virtual void ListGone() {}
};

// The nested list of a custom processor, or null.
TSPList* NestedListOf(const TSPBase* p);

// The stored information a processor is created from.
struct TProcessorInfo {
  int32_t X = 0, Y = 0;
  int32_t TypeCode = 0;
  std::string Description;
  std::string Caption;
  bool New = false;
  int32_t Id = 0;
  TSPBase* Processor = nullptr;
  int32_t PanelX = 0, PanelY = 0;
  uint8_t Reserved[16] = {};
};

// One panel preset: its name and its stored "PcCk" record.
struct TSPXPreset {
  std::string Name;
  std::vector<uint8_t> Record;
};

// The model dialog that saves a panel preset: the name, the slot (-1 for a new
// one) or a new preset, over the list of the presets there are.
struct TSavePanelPresetFields {
  std::string Name;
  int32_t Index = -1;
  bool SaveNew = false;
  std::vector<std::string> Presets;
};

// True when a class is registered under the code (ModuleRegistry.h).
bool IsProcessorCodeKnown(int32_t typeCode);

// The design clipboard: one file in the data folder tree ("work/SCD/SPClipboard.tmp"
// under the data root unless set); whether this run copied into it.
std::string& DesignClipboardFile();
bool& DesignClipboardHolds();

class TSPList {
 public:
  static constexpr int32_t kMaxId = 999999;
  static constexpr uint32_t kPresetEndMarker = 0x80000000u;

  TSPList();
  ~TSPList();
  TSPList(const TSPList&) = delete;
  TSPList& operator=(const TSPList&) = delete;

  // A new top-level list gets a plug-in id of its own unless keepId (a list read
  // from a file keeps the id it was stored with, empty or not).
  void SetTopLevel(bool on, bool keepId = false);
  bool IsTopLevel() const { return TopLevel; }
  TSPList* TopList();
  // The seed of the id generator (the top-level list's is used).
  void SeedIds(uint32_t seed) { Rng_.seed(seed); }

  // ---- membership ----
  int ProcessorCount() const { return static_cast<int>(Processors.size()); }
  TSPBase* Processor(int i) const { return Processors[static_cast<size_t>(i)].get(); }
  TSPBase* FindProcessor(int32_t id) const;
  TSPBase* FindProcessorRemapped(int32_t id) const;
  // This list's own processors only (wires never cross into a nested list).
  TSPBase* FindOwnProcessor(int32_t id, bool remapped) const;
  bool IsIdUnused(int32_t id, const TSPList* skipped) const;
  int32_t NewProcessorId();
  void CollectByType(int32_t typeCode, std::vector<TSPBase*>& out) const;
  template <class F>
  void ForEachProcessor(F&& f) const;

  // ---- factory ----
  // False when the code names no class or a second design output was refused.
  bool CreateProcessor(TProcessorInfo& info);
  TSPBase* AddNewProcessor(int32_t typeCode, int32_t x, int32_t y);
  // Takes a processor made elsewhere (a module class not registered by code).
  TSPBase* AdoptProcessor(std::unique_ptr<TSPBase> p, TProcessorInfo& info);
  bool DeleteProcessor(int32_t id, bool inUpdate);
  // The design's output sum in this tree, or null.
  TOutputChannelSum* FindOutputSum() const;

  // ---- compile ----
  void Broadcast(int32_t code, double value, void* data, int32_t arg, bool intoNested = true);
  int Notify(int32_t code, double value, void* data);
  int NotifyAll(int32_t code, double value, void* data);
  void ResolveOutputs();
  void CompileOutputs();

  // ---- voices ----
  int32_t VoiceCount() const;
  void SetVoiceCount(int32_t n);  // clamped to 1..10
  void SetUseParentVoices(bool on) { UseParentVoices = on; }
  TSPVoices* CurrentVoices();
  void CollectVoices(std::vector<TSPVoices*>& out);
  TSPVoices OwnVoices;

  // ---- ids and presets ----
  void MakeIdsUnique();
  // Renames an id in every stored preset record; a record cut short or with a
  // negative length stops the walk at its end. Answers how many were renamed.
  int RenameIdInPresets(int32_t oldId, int32_t newId);
  int32_t FirstFreeMidiNumber() const;
  static std::string NewPluginId(std::mt19937& rng);

  // ---- header values ----
  int32_t PanelTop = 0, PanelLeft = 0, PanelHeight = 250, PanelWidth = 500;
  int32_t PanelWindowTop = 129, PanelWindowHeight = 355, PanelWindowLeft = 155, PanelWindowWidth = 544;
  int32_t StructureWindowTop = 129, StructureWindowHeight = 355, StructureWindowLeft = 155,
          StructureWindowWidth = 544;
  int32_t StructureWindowState = 0;
  bool PanelLocked = true;
  bool FrameOnly = true;
  int32_t SkinIndex = 0;
  int32_t StyleIndex = -1;
  bool ShowCaption = true;
  std::string SkinFileName;
  int32_t CurrentPreset = -1;
  bool UseParentVoices = false;
  std::string PresetBankFileName;
  uint8_t HeaderBlock[26] = {};
  std::string Author, EMail, WebSite, CaptionText, Info, VersionNumber, PluginId;
  int32_t NextPlacementX = 10, NextPlacementY = 10;
  bool PasteMode = false;
  std::vector<std::pair<int32_t, int32_t>> IdRemap;
  std::vector<TSPXPreset> Presets;
  // The design's own skin record as stored after its "INLSPT" tag, written
  // back byte for byte (one the skin reader does not take runs to the end of
  // the stream it was read from); empty: no skin block.
  std::vector<uint8_t> SkinBlock;
  bool HasSkinBlock = false;

  // ---- panel (PanelList.cpp) ----
  // The panel cache must be drawn again before it is shown.
  bool PanelImageStale = true;
  std::vector<TPanelView*> Panels;  // not owned
  std::shared_ptr<void> PanelCache;  // the drawing side's images, freed with the list
  void Modified(bool repaint, bool rebuild);
  bool HasOwnPanel() const;
  // Where this list draws in the bitmaps of the list that has the panel.
  void PanelOrigin(int32_t& x, int32_t& y) const;
  // A point of this list's panel as a point of the panel that shows it.
  void AddPanelOffset(int32_t& x, int32_t& y) const;
  // The list whose panel shows this list's controls.
  TSPList* PanelOwner();
  bool HasVisibleControls() const;
  void AttachView(TPanelView* view);
  // adopt: the view is this list's own panel. Otherwise a nested list shown in
  // its parent's panel with a visible control gets a child view inside the
  // given one. Nested lists follow with this list's view as their parent.
  void AttachPanel(TPanelView* view, bool adopt);
  void RemovePanel(TPanelView* view);
  void InvalidatePanels();
  void UpdatePanelLayout();
  void UpdatePanels();
  // Each of left, top, height and width raised to the next multiple of the grid.
  void SnapPanelToGrid(int32_t grid);
  void SnapAllToGrid(int32_t grid);
  void SnapToGridAndRedraw(int32_t grid);

  // ---- presets (PanelList.cpp) ----
  int64_t WritePresetRecord(TStream& s, int32_t program, bool withoutName);
  // 0 when the tag is absent (the stream stays where it was).
  int64_t ReadPresetRecord(TStream& s, int32_t program, bool withoutName);
  // Stores the panel's values for the card's current program into preset
  // `index`, or a new preset when asked or when the index names none; answers the index used.
  int32_t SavePreset(int32_t index, const std::string& name, bool asNew);
  // Opens the save dialog ("Save Panel Preset"); false on Cancel.
  bool SavePresetDialog(int32_t index);
  int32_t ResaveAllPresets();
  int32_t DeletePreset(int32_t index);
  bool ClearPresetsDialog();
  int32_t ApplyPreset(int32_t index);
  bool SelectPreset(int32_t index);
  std::vector<std::string> PresetNames() const;
  // One item per preset (tag = index) calling onClick, or "No Presets Defined".
  void BuildPresetMenu(TMenuModel& menu, const std::function<void(int32_t)>& onClick) const;
  // The preset being saved or applied, -10000 when none.
  static int32_t PresetSlot;

  // ---- skins (PanelList.cpp) ----
  // A system skin by index, else the design's own skin, else none.
  const TSPTheme* CurrentSkin() const;
  const TSPThemeControl* CurrentStyle() const;
  void SetSkinIndex(int32_t index);
  bool UsesOwnSkin() const;
  void DropOwnSkin();
  // Takes a skin as the design's own (index -1); its record is stored with the design.
  void SetOwnSkin(std::unique_ptr<TSPTheme> skin);
  const TSPTheme* OwnSkin() const;
  bool OpenSkinFile();
  bool SaveSkinFile();
  // "System Skin": one item per system skin, the current one ticked; onClick gets its index.
  void BuildSkinMenu(TMenuModel& menu, const std::function<void(int32_t)>& onClick) const;
  // Asks for the panel's web address (the design's website); false on Cancel.
  bool EditWebAddress();
  // "INLSPT" and the skin record; nothing for a nested list or without a skin to write.
  void WriteSkinBlock(TStream& s, bool allowSystemSkin, bool resetUnusedStyles);
  // False, with the stream where it was, without the tag. The record's bytes
  // are kept as read (written back unchanged); a record that does not parse
  // is kept as bytes and the design shows no own skin.
  bool ReadSkinBlock(TStream& s);
  void ResetUnusedStyles(TSPTheme& skin, bool remove) const;

  // ---- selection, clipboard and edits (DesignClipboard.cpp) ----
  bool HasSelection() const;
  // Writes the selected processors and their wires to the clipboard file;
  // false when nothing is selected or the write failed.
  bool CopySelection();
  bool CutSelection();
  // Deletes every selected processor in one edit bracket (one compile).
  bool DeleteSelection();
  // Adds the clipboard's processors, each 6 right of and below its source,
  // with fresh ids and their wires; false without a clipboard or when it does
  // not read (what was added stays).
  bool PasteClipboard();
  // Empties the descriptions of every processor but panel controls and custom ports, nested lists included.
  void ClearDescriptions();
  // Each panel control's MIDI number becomes its control order.
  void MidiNumbersFromOrder();
  // The value controls' orders made consecutive from the first one's, in their order.
  void RenumberControlOrders();
  // A copy of p (same type, same settings) at p's place moved by (dx, dy); a
  // custom processor is copied through a module image in memory. Null when
  // it cannot be made. Inside the caller's update bracket; no compile.
  TSPBase* DuplicateProcessor(TSPBase& p, int32_t dx, int32_t dy);

  TSPMaster* Master = nullptr;
  TSPList* ParentList = nullptr;
  TSignalProcessorContainer* Container = nullptr;
  // A list being read outside the audio lock registers no ports with the host
  // until the master swaps it in.
  bool Attached = false;
  std::vector<std::unique_ptr<TSPBase>> Processors;

 private:
  std::unique_ptr<TSPTheme> OwnSkin_;
  int32_t VoiceCount_ = 1;
  bool TopLevel = false;
  std::mt19937 Rng_{std::random_device{}()};
};

template <class F>
void TSPList::ForEachProcessor(F&& f) const {
  for (const auto& p : Processors) {
    f(p.get());
    if (auto* nested = NestedListOf(p.get())) nested->ForEachProcessor(f);
  }
}

