/*
 * Owns the processors of a design as a tree: a container processor holds an inner list, and most
 * searches and notifications descend through NestedListOf. New processors go through
 * CreateProcessor to AdoptProcessor, which gives them an id and position and announces their ports
 * to the host or the container; DeleteProcessor undoes those ties before freeing. Fresh ids are
 * drawn from the top list so that they are unused in the whole design, and a changed id is carried
 * into the stored presets. Voices are either a list's own or borrowed from its parent.
 */
#include "designer/ProcessorList.h"

#include <algorithm>
#include <cstring>

#include "designer/CardSums.h"
#include "designer/CustomProcessor.h"
#include "designer/DesignHost.h"
#include "designer/DesignMaster.h"
#include "designer/ModuleRegistry.h"
#include "designer/OneSampleDelay.h"
#include "song/xsStreamUtils.h"
#include "ui/SkinThemes.h"

// ---- factory ------------------------------------------------------------------------

bool IsProcessorCodeKnown(int32_t typeCode) { return DesignerModules().Knows(typeCode); }

// Null for a null pointer or a processor that is no container. The list stays owned by the
// container.
TSPList* NestedListOf(const TSPBase* p) {
  auto* c = dynamic_cast<const TSignalProcessorContainer*>(p);
  return c ? c->InnerList.get() : nullptr;
}

// ---- list --------------------------------------------------------------------------

TSPList::TSPList() {
  PresetBankFileName = "SCDPresets";
  // Each number is added without padding: 7, 42, 0, 13 and 99 give "SCDPresets74201399.pch".
  for (int i = 0; i < 5; ++i) PresetBankFileName += std::to_string(Rng_() % 100);
  PresetBankFileName += ".pch";
  Processors.reserve(16);
}

TSPList::~TSPList() {
  // Views never own their list: each lets go before it is freed.
  for (TPanelView* v : std::vector<TPanelView*>(Panels)) v->ListGone();
  Panels.clear();
  // The host was handed pointers to port processors in AdoptProcessor, so its ports are cleared
  // while those processors still exist.
  if (TopLevel && Attached && Master && Master->Host) Master->Host->ClearDesignPorts();
  Processors.clear();
}

void TSPList::SetTopLevel(bool on, bool keepId) {
  TopLevel = on;
  if (on) FrameOnly = false;
  // An id that is already there is kept, so turning the flag on again does not change it.
  if (on && !keepId && PluginId.empty()) PluginId = NewPluginId(Rng_);
}

std::string TSPList::NewPluginId(std::mt19937& rng) {
  std::string id;
  std::uniform_real_distribution<double> half(0.0, 1.0);
  // The offsets 0..23 give the letters a to x or A to X.
  std::uniform_int_distribution<int> letter(0, 23);
  for (int i = 0; i < 4; ++i) id += static_cast<char>((half(rng) < 0.5 ? 'a' : 'A') + letter(rng));
  return id;
}

TSPList* TSPList::TopList() {
  TSPList* l = this;
  while (l->ParentList) l = l->ParentList;
  return l;
}

// Depth first, a container before its contents. When an id occurs twice, the first in this order
// is found.
TSPBase* TSPList::FindProcessor(int32_t id) const {
  for (const auto& p : Processors) {
    if (p->Id == id) return p.get();
    if (TSPList* nested = NestedListOf(p.get()))
      if (TSPBase* f = nested->FindProcessor(id)) return f;
  }
  return nullptr;
}

// Tries each new id recorded for this one until a processor is found, then falls back to the id
// itself.
TSPBase* TSPList::FindProcessorRemapped(int32_t id) const {
  for (const auto& [from, to] : IdRemap)
    if (from == id)
      if (TSPBase* p = FindProcessor(to)) return p;
  return FindProcessor(id);
}

// Stays within this list. With remapped set, the first recorded new id replaces the one asked for,
// and the old id is not tried afterwards.
TSPBase* TSPList::FindOwnProcessor(int32_t id, bool remapped) const {
  if (remapped)
    for (const auto& [from, to] : IdRemap)
      if (from == id) {
        id = to;
        break;
      }
  for (const auto& p : Processors)
    if (p->Id == id) return p.get();
  return nullptr;
}

// The skipped list is left out together with everything nested in it, which lets MakeIdsUnique ask
// about the rest of the design.
bool TSPList::IsIdUnused(int32_t id, const TSPList* skipped) const {
  for (const auto& p : Processors) {
    if (p->Id == id) return false;
    TSPList* nested = NestedListOf(p.get());
    if (nested && nested != skipped && !nested->IsIdUnused(id, skipped)) return false;
  }
  return true;
}

// Checks this list and those below it, so call it on the top list for an id unused in the whole
// design. The id is not reserved: assign it before drawing the next.
int32_t TSPList::NewProcessorId() {
  std::uniform_int_distribution<int32_t> dist(0, kMaxId);
  for (;;) {
    const int32_t id = dist(Rng_);
    if (IsIdUnused(id, nullptr)) return id;
  }
}

void TSPList::CollectByType(int32_t typeCode, std::vector<TSPBase*>& out) const {
  ForEachProcessor([&](TSPBase* p) {
    if (p->TypeCode == typeCode) out.push_back(p);
  });
}

TOutputChannelSum* TSPList::FindOutputSum() const {
  TOutputChannelSum* found = nullptr;
  ForEachProcessor([&](TSPBase* p) {
    // The walk has no early exit; the test on found keeps the first match from being overwritten.
    if (!found) found = dynamic_cast<TOutputChannelSum*>(p);
  });
  return found;
}

bool TSPList::CreateProcessor(TProcessorInfo& info) {
  if (!DesignerModules().Knows(info.TypeCode)) return false;
  // A design holds one output sum at most, so the search starts at the top list even when the new
  // processor is meant for a nested one.
  if (info.TypeCode == mcOutputChannelSum && TopList()->FindOutputSum()) return false;
  std::unique_ptr<TSPBase> p = DesignerModules().Create(info.TypeCode);
  if (!p) return false;
  return AdoptProcessor(std::move(p), info) != nullptr;
}

TSPBase* TSPList::AdoptProcessor(std::unique_ptr<TSPBase> owned, TProcessorInfo& info) {
  TSPBase* p = owned.get();
  p->StructureX = info.X;
  p->StructureY = info.Y;
  p->PanelX = info.PanelX;
  p->PanelY = info.PanelY;
  TSPList* top = TopList();
  if (info.New) {
    info.Id = top->NewProcessorId();
    p->Id = info.Id;
    // New controls step diagonally by 12, and each axis wraps on its own: with PanelWidth 100, x
    // runs 12, 24 and so on to 72, then returns to 12 because 84 is beyond 80.
    if (NextPlacementX > PanelWidth - 12) NextPlacementX = 12;
    p->PanelX = NextPlacementX;
    if (NextPlacementY > PanelHeight - 12) NextPlacementY = 12;
    p->PanelY = NextPlacementY;
    NextPlacementX += 12;
    if (NextPlacementX > PanelWidth - 20) NextPlacementX = 12;
    NextPlacementY += 12;
    if (NextPlacementY > PanelHeight - 20) NextPlacementY = 12;
  } else {
    p->Description = info.Description;
    p->Caption = CutTo8BitLength(info.Caption, 255);
    if (PasteMode) {
      // The shift keeps a pasted copy from covering its original.
      p->StructureX += 6;
      p->StructureY += 6;
      p->Selected = true;
      TSPBase* existing = nullptr;
      for (auto& q : Processors)
        if (q->Id == info.Id) {
          existing = q.get();
          break;
        }
      if (existing) {
        const int32_t fresh = top->NewProcessorId();
        // The pair is recorded so that references to the old id can be led to the copy by the
        // remapped lookups.
        IdRemap.emplace_back(info.Id, fresh);
        p->Id = fresh;
        // Moves the selection from the original to the copy.
        existing->Selected = false;
      } else {
        p->Id = info.Id;
      }
    } else {
      p->Id = info.Id;
    }
  }
  p->TypeCode = info.TypeCode;
  if (Master) p->SetRateContext(Master->Context);
  Processors.push_back(std::move(owned));
  p->SetOwner(Master, this);
  info.Processor = p;
  if (Attached && Master && Master->Host) {
    if (auto* o = dynamic_cast<TOutputChannelSum*>(p)) Master->Host->AddDesignOutputPort(o);
    if (auto* i = dynamic_cast<TInputChannelSum*>(p)) Master->Host->AddDesignInputPort(i);
  }
  if (Container) {
    if (auto* ci = dynamic_cast<TSPCustomInput*>(p)) {
      ci->Container = Container;
      // The index is taken before the container command runs: with two inputs counted so far, this
      // one gets 2. DeleteProcessor later passes this index to RemoveInput.
      ci->PortIndex = Container->InputCount();
      Container->Command(this, 2, 0.0, nullptr, 0, 0);
    } else if (auto* co = dynamic_cast<TSPCustomOutput*>(p)) {
      co->Container = Container;
      co->PortIndex = Container->OutputCount();
      Container->Command(this, 3, 0.0, nullptr, 0, 0);
    }
  }
  return p;
}

TSPBase* TSPList::AddNewProcessor(int32_t typeCode, int32_t x, int32_t y) {
  TProcessorInfo info;
  info.TypeCode = typeCode;
  info.X = x;
  info.Y = y;
  info.New = true;
  if (Master) Master->BeginUpdate();
  try {
    CreateProcessor(info);
    if (Master && info.Processor) {
      Master->StructureChanged();
      Master->Compile();
      Master->Modified = true;
    }
  } catch (...) {
    // BeginUpdate and EndUpdate must stay paired, so a throw closes the update too.
    if (Master) Master->EndUpdate();
    throw;
  }
  if (Master) Master->EndUpdate();
  return info.Processor;
}

namespace {
// The processor and, for a custom processor, everything nested in it.
template <class F>
void ForEachIn(TSPBase* p, F&& f) {
  f(p);
  if (TSPList* nested = NestedListOf(p)) nested->ForEachProcessor(f);
}
}  // namespace

// Looks in this list only and answers false when the id is not there. With inUpdate false no
// update is opened here, which leaves that to the caller.
bool TSPList::DeleteProcessor(int32_t id, bool inUpdate) {
  if (inUpdate && Master) Master->BeginUpdate();
  bool deleted = false;
  try {
    // The iterator is used again for the erase, so nothing called in between may add to or remove
    // from Processors.
    auto it = std::find_if(Processors.begin(), Processors.end(), [&](auto& p) { return p->Id == id; });
    if (it != Processors.end()) {
      TSPBase* p = it->get();
      bool portsChanged = false;
      if ((dynamic_cast<TOutputChannelSum*>(p) || dynamic_cast<TInputChannelSum*>(p)) && Attached && Master &&
          Master->Host)
        Master->Host->RemoveDesignPort(p);
      if (Container) {
        if (auto* ci = dynamic_cast<TSPCustomInput*>(p)) portsChanged = Container->RemoveInput(ci->PortIndex);
        else if (auto* co = dynamic_cast<TSPCustomOutput*>(p)) portsChanged = Container->RemoveOutput(co->PortIndex);
      }
      p->Command(this, spcDisconnectAll, 0.0, nullptr, 0, 0);
      // Nested processors go with their container, so the master has to forget each of them before
      // the erase.
      if (Master) ForEachIn(p, [&](TSPBase* q) { Master->ForgetProcessor(q); });
      Processors.erase(it);
      // From here p is freed; portsChanged was kept aside so that the container can still be told.
      if (portsChanged) Container->Command(this, 5, 0.0, nullptr, 0, 0);
      deleted = true;
      if (Master) {
        Master->Compile();
        TopList()->NotifyAll(2000, 0.0, nullptr);
      }
    }
  } catch (...) {
    if (inUpdate && Master) Master->EndUpdate();
    throw;
  }
  if (inUpdate && Master) Master->EndUpdate();
  return deleted;
}

// ---- compile -------------------------------------------------------------------------

void TSPList::Broadcast(int32_t code, double value, void* data, int32_t arg, bool intoNested) {
  for (auto& p : Processors) {
    p->Visiting = false;
    p->Command(this, code, value, data, 0, arg);
    if (intoNested)
      if (TSPList* nested = NestedListOf(p.get())) nested->Broadcast(code, value, data, arg, true);
    p->Visiting = false;
  }
}

int TSPList::Notify(int32_t code, double, void* data) {
  switch (code) {
    case 1999: {
      TSPVoices* voices = CurrentVoices();
      // The count is read before the voices are taken and then handed to the processors and the
      // voices again. These broadcasts stay in this list because NotifyAll does the descent.
      const int32_t count = voices->MaxVoices();
      Broadcast(spcTakeVoices, 0.0, nullptr, 0, false);
      Broadcast(spcSetVoiceCount, 0.0, nullptr, count, false);
      voices->SetMaxVoices(count);
      return 0;
    }
    case 2001: return 0;
    case 2002:
      if (data) {
        OwnVoices.ShareRateContext();
        // The cast is unchecked: data must point to a TDSPRateContext. Null is ignored.
        OwnVoices.SetRateContext(static_cast<TDSPRateContext*>(data));
        Broadcast(spcRateContext, 0.0, data, 0, false);
      }
      return 0;
    default: return 0;
  }
}

// This list is served before the nested ones, and only its own result is returned.
int TSPList::NotifyAll(int32_t code, double value, void* data) {
  const int r = Notify(code, value, data);
  for (auto& p : Processors)
    if (TSPList* nested = NestedListOf(p.get())) nested->NotifyAll(code, value, data);
  return r;
}

void TSPList::ResolveOutputs() {
  for (auto& p : Processors)
    if (dynamic_cast<TOutputChannelSum*>(p.get())) p->ResolveUpstream(0, false);
}

void TSPList::CompileOutputs() {
  for (auto& p : Processors)
    if (dynamic_cast<TOutputChannelSum*>(p.get())) {
      // Marks are cleared in the whole tree before each output, so that those set while compiling
      // one do not affect the next.
      ForEachProcessor([](TSPBase* q) { q->ClearWalkMarks(); });
      p->Compile();
    }
}

// ---- voices --------------------------------------------------------------------------

int32_t TSPList::VoiceCount() const {
  if (UseParentVoices && ParentList) return ParentList->VoiceCount();
  return VoiceCount_;
}

// Sets the list's own voices even while it borrows its parent's; VoiceCount then goes on answering
// the parent's number.
void TSPList::SetVoiceCount(int32_t n) {
  VoiceCount_ = std::clamp(n, 1, TSPVoices::kVoices);
  OwnVoices.SetMaxVoices(VoiceCount_);
}

TSPVoices* TSPList::CurrentVoices() {
  if (UseParentVoices && ParentList) return ParentList->CurrentVoices();
  return &OwnVoices;
}

// Nested lists come first. A list that borrows its parent's voices adds nothing, so a shared set
// is not listed twice.
void TSPList::CollectVoices(std::vector<TSPVoices*>& out) {
  for (auto& p : Processors)
    if (TSPList* nested = NestedListOf(p.get())) nested->CollectVoices(out);
  if (!UseParentVoices || !ParentList) out.push_back(&OwnVoices);
}

// ---- ids and presets -----------------------------------------------------------------

void TSPList::MakeIdsUnique() {
  // Inner lists are settled first, so this level already sees their new ids.
  for (auto& p : Processors)
    if (TSPList* nested = NestedListOf(p.get())) nested->MakeIdsUnique();
  TSPList* top = TopList();
  for (auto& p : Processors) {
    const int32_t old = p->Id;
    // The top list keeps its ids and a nested list gives way: if both hold id 7, the nested
    // processor gets a fresh one.
    if (top == this || top->IsIdUnused(old, this)) continue;
    std::vector<TSPBase*> same;
    ForEachProcessor([&](TSPBase* q) {
      if (q->Id == old) same.push_back(q);
    });
    for (TSPBase* q : same) {
      const int32_t fresh = top->NewProcessorId();
      q->Id = fresh;
      RenameIdInPresets(old, fresh);
    }
  }
}

namespace {
// Comparing at with the size first keeps the unsigned subtraction from wrapping; ten bytes read at
// 8 leave two and fail.
bool ReadLE32(const std::vector<uint8_t>& b, size_t at, int32_t& v) {
  if (at > b.size() || b.size() - at < 4) return false;
  std::memcpy(&v, b.data() + at, 4);
  return true;
}
}  // namespace

// Patches the stored "PcCk" records in place, which works because an id is four bytes before and
// after. A malformed record is abandoned at the first length that does not fit, and the next
// preset is tried.
int TSPList::RenameIdInPresets(int32_t oldId, int32_t newId) {
  int renamed = 0;
  for (auto& preset : Presets) {
    std::vector<uint8_t>& b = preset.Record;
    size_t at = 4 + 2;  // tag, version
    int32_t nameLength = 0;
    if (!ReadLE32(b, at, nameLength) || nameLength < 0) continue;
    at += 4;
    if (static_cast<size_t>(nameLength) > b.size() - at) continue;
    // The entries start behind the name: with three characters the first id is at 6 + 4 + 3 = 13.
    at += static_cast<size_t>(nameLength);
    for (;;) {
      int32_t id = 0, length = 0;
      if (!ReadLE32(b, at, id) || static_cast<uint32_t>(id) == kPresetEndMarker) break;
      if (id == oldId) {
        std::memcpy(b.data() + at, &newId, 4);
        ++renamed;
      }
      if (!ReadLE32(b, at + 4, length) || length < 0) break;
      at += 8;
      if (static_cast<size_t>(length) > b.size() - at) break;
      at += static_cast<size_t>(length);
    }
  }
  return renamed;
}

// Only faders, switches and multi-switches occupy a number: if they listen to 0 and 1, the answer
// is 2. When all 16384 are taken it is 1.
int32_t TSPList::FirstFreeMidiNumber() const {
  std::vector<bool> used(16384, false);
  ForEachProcessor([&](TSPBase* p) {
    const int32_t n = p->ListenedNumber();
    if (n >= 0 && n < 16384 && (p->TypeCode == mcFader || p->TypeCode == mcSwitch || p->TypeCode == mcMultiSwitch))
      used[static_cast<size_t>(n)] = true;
  });
  for (int32_t n = 0; n < 16384; ++n)
    if (!used[static_cast<size_t>(n)]) return n;
  return 1;
}
