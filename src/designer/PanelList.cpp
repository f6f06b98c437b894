// The panel side of a processor list: its panel views and cache state,
// nesting offsets, snapping, panel presets and the design's skin.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/MenuModel.h"
#include "base/UiServices.h"
#include "designer/CustomProcessor.h"
#include "designer/DesignHost.h"
#include "designer/DesignMaster.h"
#include "designer/PanelRecord.h"
#include "designer/ProcessorList.h"
#include "designer/SPFader.h"
#include "song/xsStreamUtils.h"
#include "ui/SkinThemes.h"

// Shared by all lists. A negative value means that no slot is set, as the readers test for an
// index from 0 up.
int32_t TSPList::PresetSlot = -10000;

namespace {

// Rounds towards higher values, also below zero: on a grid of 5, 7 becomes 10 and -7 becomes -5,
// since -7 % 5 is -2 in C++.
int32_t RaiseToGrid(int32_t v, int32_t grid) {
  if (grid <= 1) return v;
  const int32_t r = v % grid;
  if (r == 0) return v;
  return r > 0 ? v + (grid - r) : v - r;
}

// Sets the preset slot for a scope.
struct TPresetSlotScope {
  // The destructor sets the slot to none, not to its earlier value, so these scopes must not be
  // nested.
  explicit TPresetSlotScope(int32_t index) { TSPList::PresetSlot = index; }
  ~TPresetSlotScope() { TSPList::PresetSlot = -10000; }
};

// Falls back to program 0 when the list has no master or the master has no host.
int32_t HostProgram(const TSPList& list) {
  const TSPList* top = const_cast<TSPList&>(list).TopList();
  return top && top->Master && top->Master->Host ? top->Master->Host->CurrentProgram() : 0;
}

}  // namespace

// ---- panel views and cache -------------------------------------------------------------------------

bool TSPList::HasOwnPanel() const { return !ParentList || !Container || !Container->InParentPanel; }

// Climbs to the nearest list that has a panel of its own; a list shown inside its parent's panel
// has none.
TSPList* TSPList::PanelOwner() {
  TSPList* l = this;
  while (l && !l->HasOwnPanel()) l = l->ParentList;
  return l ? l : this;
}

// A list drawn in its parent's panel passes the change up, so the stale mark lands on the list
// that owns the panel image. The mark is set before the repaint is asked for.
void TSPList::Modified(bool repaint, bool rebuild) {
  if (!HasOwnPanel() && ParentList) {
    ParentList->Modified(repaint, rebuild);
    return;
  }
  if (rebuild) PanelImageStale = true;
  if (repaint) InvalidatePanels();
}

// Gives the position of the owning panel alone; the offsets of lists drawn inside it are left out,
// unlike in AddPanelOffset.
void TSPList::PanelOrigin(int32_t& x, int32_t& y) const {
  if (!ParentList) {
    x = y = 0;
  } else if (HasOwnPanel()) {
    x = PanelLeft;
    y = PanelTop;
  } else {
    ParentList->PanelOrigin(x, y);
  }
}

// Adds up offsets as far as the owning panel. A list at (10, 20) in a nested panel that stands at
// (100, 50) adds (110, 70); the top list adds nothing.
void TSPList::AddPanelOffset(int32_t& x, int32_t& y) const {
  if (!ParentList) return;
  x += PanelLeft;
  y += PanelTop;
  if (!HasOwnPanel()) ParentList->AddPanelOffset(x, y);
}

bool TSPList::HasVisibleControls() const {
  bool any = false;
  ForEachProcessor([&](TSPBase* p) {
    if (p->ShownOnPanel && dynamic_cast<const TSPGuiControl*>(p)) any = true;
  });
  return any;
}

// Null and a view already in the list are ignored, so each view is refreshed once per pass. The
// list holds plain pointers and does not delete them, so a view has to be taken out with
// RemovePanel before it goes away.
void TSPList::AttachView(TPanelView* view) {
  if (view && std::find(Panels.begin(), Panels.end(), view) == Panels.end()) Panels.push_back(view);
}

// With adopt the list uses the given view itself. Without it, a list drawn in its parent's panel
// gets a child panel inside that view, and one that has its own panel or no visible control is
// left out together with the lists nested in it.
void TSPList::AttachPanel(TPanelView* view, bool adopt) {
  if (!view) return;
  TPanelView* shown = view;
  if (!adopt) {
    if (HasOwnPanel() || !HasVisibleControls()) return;
    shown = view->CreateChildPanel(*this);
    if (!shown) return;
  }
  shown->ArrangePanel();
  shown->InvalidatePanel();
  AttachView(shown);
  for (const auto& p : Processors)
    if (TSPList* nested = NestedListOf(p.get())) nested->AttachPanel(shown, false);
  // Arranged again, now that the nested lists have added their child panels.
  shown->ArrangePanel();
}

void TSPList::RemovePanel(TPanelView* view) {
  auto it = std::find(Panels.begin(), Panels.end(), view);
  if (it != Panels.end()) Panels.erase(it);
}

// Goes down through the nested lists, while UpdatePanels refreshes the views of this list alone.
void TSPList::InvalidatePanels() {
  for (TPanelView* v : Panels) v->InvalidatePanel();
  for (const auto& p : Processors)
    if (TSPList* nested = NestedListOf(p.get())) nested->InvalidatePanels();
}

void TSPList::UpdatePanelLayout() {
  for (TPanelView* v : Panels) v->ArrangePanel();
  for (const auto& p : Processors)
    if (TSPList* nested = NestedListOf(p.get())) nested->UpdatePanelLayout();
}

void TSPList::UpdatePanels() {
  for (TPanelView* v : Panels) v->RefreshPanel();
}

void TSPList::SnapPanelToGrid(int32_t grid) {
  // A grid of 0 or less counts as 1, which leaves the values as they are.
  grid = std::max(1, grid);
  PanelLeft = RaiseToGrid(PanelLeft, grid);
  PanelTop = RaiseToGrid(PanelTop, grid);
  PanelHeight = RaiseToGrid(PanelHeight, grid);
  PanelWidth = RaiseToGrid(PanelWidth, grid);
}

void TSPList::SnapAllToGrid(int32_t grid) {
  SnapPanelToGrid(grid);
  for (const auto& p : Processors) {
    // A processor that holds a nested list has that list snapped and is not itself treated as a
    // control.
    if (TSPList* nested = NestedListOf(p.get())) nested->SnapAllToGrid(grid);
    else if (auto* c = dynamic_cast<TSPGuiControl*>(p.get())) c->SnapToGrid(std::max(1, grid));
  }
}

void TSPList::SnapToGridAndRedraw(int32_t grid) {
  SnapAllToGrid(grid);
  // One call after the whole tree has moved, instead of one per control.
  Modified(true, true);
}

// ---- presets ---------------------------------------------------------------------------------------------

int64_t TSPList::WritePresetRecord(TStream& s, int32_t program, bool withoutName) {
  // Without a name the record holds the panel data alone, and the reader must be given the same
  // flag.
  if (withoutName) return WritePanelRecord(*this, s, program, nullptr);
  const int32_t n = static_cast<int32_t>(Presets.size());
  std::string name = "Untitled";
  // A valid program number names the record first, then the preset slot. SavePreset passes -1 as
  // the program, so there the name comes from the slot.
  if (program >= 0 && program < n) name = TrimControl(Presets[static_cast<size_t>(program)].Name);
  else if (PresetSlot >= 0 && PresetSlot < n) name = TrimControl(Presets[static_cast<size_t>(PresetSlot)].Name);
  return WritePanelRecord(*this, s, program, &name);
}

// Returns the number of bytes read, or 0 when the record does not parse, in which case nothing is
// applied.
int64_t TSPList::ReadPresetRecord(TStream& s, int32_t program, bool withoutName) {
  const int64_t start = s.GetPosition();
  TPanelRecord record;
  if (!ParsePanelRecord(s, record, !withoutName)) return 0;
  const int32_t n = static_cast<int32_t>(Presets.size());
  if (!withoutName) {
    // Here the slot goes before the program, the reverse of writing. When preset 2 is applied
    // while the host is on program 5, the name goes to preset 2 and the values go to program 5.
    if (PresetSlot >= 0 && PresetSlot < n) Presets[static_cast<size_t>(PresetSlot)].Name = record.Name;
    else if (program >= 0 && program < n) Presets[static_cast<size_t>(program)].Name = record.Name;
  }
  ApplyPanelRecord(*this, record, program);
  return s.GetPosition() - start;
}

int32_t TSPList::SavePreset(int32_t index, const std::string& name, bool asNew) {
  // An index outside the list also appends, so -1 with asNew false still saves a new preset.
  if (asNew || index < 0 || index >= static_cast<int32_t>(Presets.size())) {
    Presets.emplace_back();
    index = static_cast<int32_t>(Presets.size()) - 1;
  }
  TSPXPreset& preset = Presets[static_cast<size_t>(index)];
  // The name must be in place before the record is written, because WritePresetRecord takes it
  // from the preset in the slot.
  preset.Name = TrimControl(name).empty() ? "Untitled" : name;
  TMemoryStream s;
  {
    TPresetSlotScope slot(index);
    WritePresetRecord(s, -1, false);
  }
  preset.Record = s.Bytes();
  CurrentPreset = index;
  UpdatePanels();
  return index;
}

bool TSPList::SavePresetDialog(int32_t index) {
  const bool valid = index >= 0 && index < static_cast<int32_t>(Presets.size());
  std::string name = valid ? Presets[static_cast<size_t>(index)].Name : "";
  if (name.empty()) name = "Untitled";
  // An invalid index goes in as -1, which SavePreset turns into a new entry if the dialog leaves
  // it so.
  TSavePanelPresetFields f{name, valid ? index : -1, false, PresetNames()};
  if (!Ui().Ask(f)) return false;
  SavePreset(f.Index, f.Name, f.SaveNew);
  return true;
}

// Applies each preset in turn and writes it again from the live values, then goes back to the one
// that was current. The result is 0 when that index is not in the list.
int32_t TSPList::ResaveAllPresets() {
  const int32_t remembered = CurrentPreset;
  for (int32_t i = 0; i < static_cast<int32_t>(Presets.size()); ++i) {
    SelectPreset(i);
    TMemoryStream s;
    {
      TPresetSlotScope slot(i);
      // The values were just applied to the card's current program: write that program.
      WritePresetRecord(s, -1, false);
    }
    Presets[static_cast<size_t>(i)].Record = s.Bytes();
  }
  return SelectPreset(remembered) ? 1 : 0;
}

int32_t TSPList::DeletePreset(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(Presets.size())) return 0;
  // A preset with a blank name goes without a question. Declining also returns 1; 0 stands for an
  // index outside the list.
  if (!TrimControl(Presets[static_cast<size_t>(index)].Name).empty() && !Ui().ConfirmYesNo("Delete preset. Sure?"))
    return 1;
  Presets.erase(Presets.begin() + index);
  UpdatePanels();
  return 1;
}

bool TSPList::ClearPresetsDialog() {
  if (!Ui().ConfirmYesNo("Clear all presets ?")) return false;
  Presets.clear();
  UpdatePanels();
  return true;
}

int32_t TSPList::ApplyPreset(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(Presets.size())) return 1;
  TMemoryStream s;
  const auto& bytes = Presets[static_cast<size_t>(index)].Record;
  s.WriteBuffer(bytes.data(), bytes.size());
  // Writing left the position at the end, so it goes back to the start for the reader.
  s.SetPosition(0);
  TPresetSlotScope slot(index);
  try {
    // A stream error is shown and goes no further, so SelectPreset carries on to compile and to
    // mark the preset as current.
    ReadPresetRecord(s, HostProgram(*this), false);
  } catch (const EStreamError& e) {
    Ui().ShowErrorMessage("The panel preset cannot be applied: " + std::string(e.what()));
  }
  return 1;
}

// The bracket of BeginUpdate and EndUpdate is closed on the normal path and on an exception; an
// update left open would outlast this call. The notes are stopped before the index is checked, so
// a wrong index silences them too and returns false.
bool TSPList::SelectPreset(int32_t index) {
  TSPMaster* master = TopList()->Master;
  if (master) {
    master->AllNotesOff(false);
    master->BeginUpdate();
  }
  bool ok = false;
  try {
    if (index >= 0 && index < static_cast<int32_t>(Presets.size())) {
      ApplyPreset(index);
      if (master) master->Compile();
      CurrentPreset = index;
      UpdatePanels();
      ok = true;
    }
  } catch (...) {
    if (master) master->EndUpdate();
    throw;
  }
  if (master) master->EndUpdate();
  return ok;
}

std::vector<std::string> TSPList::PresetNames() const {
  std::vector<std::string> out;
  for (size_t i = 0; i < Presets.size(); ++i) {
    char buf[16];
    // The number is padded to three places so that the names line up: preset 7 called "Lead"
    // becomes "  7-Lead".
    std::snprintf(buf, sizeof buf, "%3d", static_cast<int>(i));
    out.push_back(std::string(buf) + "-" + Presets[i].Name);
  }
  return out;
}

void TSPList::BuildPresetMenu(TMenuModel& menu, const std::function<void(int32_t)>& onClick) const {
  if (Presets.empty()) {
    menu.Add("No Presets Defined", nullptr, {}, "No presets defined for this panel");
    return;
  }
  const std::vector<std::string> names = PresetNames();
  for (size_t i = 0; i < names.size(); ++i) {
    const auto index = static_cast<int32_t>(i);
    // The callback and the index are captured by value, since the menu entry is used after this
    // function has returned.
    menu.Add(names[i], [onClick, index] { if (onClick) onClick(index); }, {}, "Apply this preset");
  }
}

bool TSPList::EditWebAddress() {
  std::string text = WebSite;
  if (!Ui().InputQuery("Web Address", "Enter web address for panel", text)) return false;
  // Keeps at most 255 bytes of the address.
  WebSite = text.substr(0, 255);
  Modified(true, true);
  return true;
}

// ---- skins -----------------------------------------------------------------------------------------------

void TSPList::BuildSkinMenu(TMenuModel& menu, const std::function<void(int32_t)>& onClick) const {
  const TSPList* top = const_cast<TSPList*>(this)->TopList();
  TMenuModel skins;
  if (Themes) Themes->FillMenu(skins, 0, top->SkinIndex, [onClick](int tag) { if (onClick) onClick(tag); });
  menu.AddSub("System Skin", std::move(skins));
}

const TSPTheme* TSPList::OwnSkin() const {
  const TSPList* top = const_cast<TSPList*>(this)->TopList();
  return top->OwnSkin_.get();
}

// The skin belongs to the top list. A valid system index wins; otherwise the own skin is returned,
// which may be null.
const TSPTheme* TSPList::CurrentSkin() const {
  const TSPList* top = const_cast<TSPList*>(this)->TopList();
  if (top != this) return top->CurrentSkin();
  if (SkinIndex >= 0 && Themes && SkinIndex < Themes->Count()) return Themes->GetAItem(SkinIndex);
  return OwnSkin_.get();
}

// A style index of -1 takes the parent's style; at the top, where there is no parent, it means the
// first surface.
const TSPThemeControl* TSPList::CurrentStyle() const {
  if (ParentList && StyleIndex == -1) return ParentList->CurrentStyle();
  const TSPTheme* skin = CurrentSkin();
  if (!skin) return nullptr;
  return skin->Surfaces.GetWrapped(StyleIndex == -1 ? 0 : StyleIndex);
}

void TSPList::SetSkinIndex(int32_t index) {
  TSPList* top = TopList();
  if (top != this) return top->SetSkinIndex(index);
  if (index == SkinIndex) return;
  SkinIndex = index;
  // Choosing a system skin throws away the own skin and its stored bytes together; if the bytes
  // stayed, WriteSkinBlock would write the old skin.
  if (index != -1) {
    OwnSkin_.reset();
    HasSkinBlock = false;
    SkinBlock.clear();
  }
  Broadcast(35, 0.0, nullptr, 0);
  Modified(true, true);
}

bool TSPList::UsesOwnSkin() const {
  const TSPList* top = const_cast<TSPList*>(this)->TopList();
  return top->SkinIndex == -1 && top->OwnSkin_ != nullptr;
}

void TSPList::DropOwnSkin() {
  TSPList* top = TopList();
  if (top != this) return top->DropOwnSkin();
  // Does nothing unless the own skin is the one in use. The index is then -1, so SetSkinIndex(0)
  // sees a change and tells the processors.
  if (!UsesOwnSkin()) return;
  OwnSkin_.reset();
  HasSkinBlock = false;
  SkinBlock.clear();
  SetSkinIndex(0);
}

void TSPList::SetOwnSkin(std::unique_ptr<TSPTheme> skin) {
  TSPList* top = TopList();
  if (top != this) return top->SetOwnSkin(std::move(skin));
  OwnSkin_ = std::move(skin);
  // The skin is stored as bytes as well, so that SkinBlock matches OwnSkin_ and WriteSkinBlock can
  // copy it out. With null, an index of -1 moves to 0, as there is no own skin left to show.
  if (OwnSkin_) {
    TMemoryStream s;
    OwnSkin_->WriteToStream(s);
    SkinBlock = s.Bytes();
    HasSkinBlock = true;
    SkinIndex = -1;
  } else {
    SkinBlock.clear();
    HasSkinBlock = false;
    if (SkinIndex == -1) SkinIndex = 0;
  }
  Broadcast(35, 0.0, nullptr, 0);
  Modified(true, true);
}

bool TSPList::OpenSkinFile() {
  std::string name = SkinFileName;
  if (!Ui().OpenFileDialog("Open Vevave Vivezed Skin", "Vevave Vivezed Skins(*.pbs)|*.pbs", name)) return false;
  // Loaded into a new object first, so a file that fails to load leaves the current skin in place.
  auto skin = std::make_unique<TSPTheme>();
  try {
    skin->LoadFromFile(name);
  } catch (const EStreamError& e) {
    Ui().ShowErrorMessage(e.what());
    return false;
  }
  DropOwnSkin();
  SkinFileName = name;
  SetOwnSkin(std::move(skin));
  return true;
}

bool TSPList::SaveSkinFile() {
  const TSPTheme* skin = CurrentSkin();
  if (!skin) return false;
  std::string name = SkinFileName;
  if (!Ui().SaveFileDialog("Save Vevave Vivezed Skin", "Vevave Vivezed Skins(*.pbs)|*.pbs", name)) return false;
  if (name.find('.') == std::string::npos) name += ".pbs";
  try {
    skin->SaveToFile(name);
  } catch (const EStreamError& e) {
    Ui().ShowErrorMessage(e.what());
    return false;
  }
  SkinFileName = name;
  // With no system skin selected only the file name is kept: "/skins/blue.pbs" becomes "blue.pbs".
  if (SkinIndex < 0) {
    const size_t slash = SkinFileName.find_last_of('/');
    if (slash != std::string::npos) SkinFileName = SkinFileName.substr(slash + 1);
  }
  return true;
}

void TSPList::WriteSkinBlock(TStream& s, bool allowSystemSkin, bool resetUnusedStyles) {
  // Only the top list carries a skin, so nested lists write nothing.
  if (!IsTopLevel()) return;
  if (HasSkinBlock && !(resetUnusedStyles && OwnSkin_)) {
    // The own skin as it was read or last set, byte for byte.
    s.WriteBuffer("INLSPT", 6);
    s.WriteBuffer(SkinBlock.data(), SkinBlock.size());
    return;
  }
  const TSPTheme* skin = nullptr;
  if (UsesOwnSkin()) skin = OwnSkin_.get();
  else if (allowSystemSkin && SkinIndex >= 0 && Themes) skin = Themes->GetAItem(SkinIndex);
  if (!skin) return;
  // Works on a copy, because ResetUnusedStyles changes the styles and the live skin must keep its
  // own.
  TSPTheme copy;
  copy.Assign(*skin);
  if (resetUnusedStyles) ResetUnusedStyles(copy, false);
  s.WriteBuffer("INLSPT", 6);
  copy.WriteToStream(s);
}

bool TSPList::ReadSkinBlock(TStream& s) {
  if (!IsTopLevel()) return false;
  const int64_t at = s.GetPosition();
  char tag[6];
  if (s.Remaining() < 6 || s.Read(tag, 6) != 6 || std::memcmp(tag, "INLSPT", 6) != 0) {
    // Without the tag the stream goes back to where it was, so the caller can read the same bytes
    // as something else.
    s.SetPosition(at);
    return false;
  }
  const int64_t start = s.GetPosition();
  auto skin = std::make_unique<TSPTheme>();
  bool parsed = false;
  int64_t end = 0;
  try {
    // Only the record versions the skin reader knows are taken as a skin.
    char tag4[4];
    if (s.Remaining() >= 8 && s.Read(tag4, 4) == 4 && std::memcmp(tag4, "SPTT", 4) == 0) {
      const int32_t version = ReadInt32(s);
      // The version was only peeked at; the skin reader starts again from its own tag.
      s.SetPosition(start);
      if (version >= 1 && version <= static_cast<int32_t>(kSPThemeVersion)) {
        skin->ReadFromStream(s);
        parsed = true;
        end = s.GetPosition();
      }
    }
  } catch (const EStreamError&) {
    parsed = false;
  }
  // A skin that reads ends where its reader stopped: in a card's chunk the
  // card's own blocks come next. Any other record has no length (the block has
  // no length field) and is taken to the end of the stream.
  s.SetPosition(start);
  SkinBlock.resize(static_cast<size_t>(parsed ? end - start : s.Remaining()));
  s.ReadBuffer(SkinBlock.data(), SkinBlock.size());
  HasSkinBlock = true;
  // A record that did not parse changes neither the skin nor the index, but its bytes are kept and
  // WriteSkinBlock writes them back as they came.
  if (parsed) {
    OwnSkin_ = std::move(skin);
    SkinIndex = -1;
  }
  return true;
}

// Styles are compared by address, so the controls are asked about this very skin; pointers taken
// from another copy would match nothing. Surfaces count as used in any case.
void TSPList::ResetUnusedStyles(TSPTheme& skin, bool remove) const {
  // A style is used when any panel control of the tree would draw with it.
  const TSPList* top = const_cast<TSPList*>(this)->TopList();
  std::vector<const TSPThemeControl*> used;
  TSPTheme* probe = &skin;
  top->ForEachProcessor([&](TSPBase* p) {
    if (const auto* c = dynamic_cast<const TSPGuiControl*>(p))
      if (const TSPThemeControl* style = c->GetSkinStyle(*probe)) used.push_back(style);
  });
  for (TSPThemeControlList* l : skin.ListsInFileOrder()) {
    // The index moves on only when the style stays: after a delete the next style has slid into
    // the same position.
    for (int i = 0; i < l->Count();) {
      TSPThemeControl* style = l->Get(i);
      const bool isUsed = std::find(used.begin(), used.end(), style) != used.end() ||
                          (l->Kind() == TSPThemeKind::Surface);
      if (!isUsed && remove) {
        l->Delete(i);
        continue;
      }
      if (!isUsed) {
        // The defaults may replace the name, so it is saved and put back. The style keeps its
        // position, and indexes to the styles after it still fit.
        const std::string name = style->Name;
        style->SetDefaults();
        style->Name = name;
      }
      ++i;
    }
  }
}
