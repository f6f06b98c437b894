// Selection edits of a processor list: the clipboard file, delete, paste,
// duplicate, descriptions and control orders.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/DataFolderTree.h"
#include "base/FileSearch.h"
#include "base/PictureFontBlocks.h"
#include "base/SafeFileWrite.h"
#include "base/Streams.h"
#include "designer/CustomProcessor.h"
#include "designer/DesignFile.h"
#include "designer/DesignMaster.h"
#include "designer/ProcessorList.h"
#include "designer/SPFader.h"
#include "designer/VersionText.h"

std::string& DesignClipboardFile() {
  static std::string file = [] {
    // Without a data tree (tools, tests) the clipboard lives in the temporary folder.
    const std::string root = DataFolders().DataRoot;
    const std::string folder =
        root.empty() ? (std::filesystem::temp_directory_path() / "zarvo-work-SCD").string() : root + "work/SCD";
    ForceFolderPath(folder);
    return folder + "/SPClipboard.tmp";
  }();
  return file;
}

bool& DesignClipboardHolds() {
  static bool holds = false;
  return holds;
}

namespace {

// BeginEdit/EndEdit of the list's master (the end compiles once), closed on a throw.
class TEditBracket {
 public:
  explicit TEditBracket(TSPList& list) : Master_(list.TopList()->Master ? list.TopList()->Master : list.Master) {
    if (Master_) Master_->BeginEdit();
  }
  ~TEditBracket() {
    if (!Master_) return;
    try {
      Master_->EndEdit();
    } catch (...) {
    }
  }
  TEditBracket(const TEditBracket&) = delete;
  TEditBracket& operator=(const TEditBracket&) = delete;

 private:
  TSPMaster* Master_;
};

}  // namespace

bool TSPList::HasSelection() const {
  return std::any_of(Processors.begin(), Processors.end(), [](const auto& p) { return p->Selected; });
}

bool TSPList::CopySelection() {
  if (!HasSelection()) return false;
  bool ok = false;
  try {
    TMemoryStream s;
    WriteProcessors(s, *this, true);
    WriteConnections(s, *this, true);
    const auto& b = s.Bytes();
    ok = TryWriteFileSafely(DesignClipboardFile(), std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
  } catch (const std::exception&) {
    ok = false;
  }
  DesignClipboardHolds() = true;
  return ok;
}

bool TSPList::CutSelection() {
  if (!CopySelection()) return false;
  return DeleteSelection();
}

bool TSPList::DeleteSelection() {
  if (!HasSelection()) return false;
  TEditBracket edit(*this);
  bool any = false;
  for (size_t i = 0; i < Processors.size();) {
    if (Processors[i]->Selected && DeleteProcessor(Processors[i]->Id, true)) {
      any = true;
      continue;
    }
    ++i;
  }
  return any;
}

bool TSPList::PasteClipboard() {
  if (!DesignClipboardHolds()) return false;
  std::ifstream in(DesignClipboardFile(), std::ios::binary);
  if (!in) return false;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  TEditBracket edit(*this);
  IdRemap.clear();
  PasteMode = true;
  bool ok = true;
  try {
    TMemoryStream s(std::move(bytes));
    ReadProcessors(s, *this, kDesignWriterVersion, 0);
    ReadConnections(s, *this);
    MakeIdsUnique();
    RenumberControlOrders();
  } catch (const std::exception&) {
    ok = false;
  }
  PasteMode = false;
  IdRemap.clear();
  return ok;
}

void TSPList::ClearDescriptions() {
  for (auto& p : Processors) {
    if (TSPList* nested = NestedListOf(p.get())) nested->ClearDescriptions();
    if (dynamic_cast<TSPGuiControl*>(p.get()) || dynamic_cast<TSPCustomIO*>(p.get())) continue;
    p->Description.clear();
  }
}

void TSPList::MidiNumbersFromOrder() {
  TSPMaster* m = TopList()->Master;
  if (m) m->BeginEdit();
  ForEachProcessor([](TSPBase* p) {
    if (auto* c = dynamic_cast<TSPGuiControl*>(p)) c->MidiNumberFromOrder();
  });
  if (m) m->EndEdit();
}

void TSPList::RenumberControlOrders() {
  std::vector<TSPGuiController*> controls;
  CollectParamControls(*TopList(), controls);
  if (controls.empty()) return;
  const int32_t first = controls.front()->ControlOrder;
  for (size_t i = 0; i < controls.size(); ++i) controls[i]->SetControlOrder(first + static_cast<int32_t>(i));
}

TSPBase* TSPList::DuplicateProcessor(TSPBase& p, int32_t dx, int32_t dy) {
  if (dynamic_cast<TSignalProcessorContainer*>(&p)) {
    // The copy goes through a module image in memory, never a file.
    TMemoryStream s;
    WriteProcessor(s, p);
    s.SetPosition(0);
    TChunkReadScope nested;
    TSPBase* copy = ReadProcessor(s, *this, kDesignWriterVersion, 0);
    if (!copy) return nullptr;
    copy->Id = TopList()->NewProcessorId();
    MakeIdsUnique();
    copy->StructureX = p.StructureX + dx;
    copy->StructureY = p.StructureY + dy;
    if (TSPList* inner = NestedListOf(copy)) {
      inner->PanelLeft += dx;
      inner->PanelTop += dy;
    }
    return copy;
  }
  TProcessorInfo info;
  info.TypeCode = p.TypeCode;
  info.X = p.StructureX + dx;
  info.Y = p.StructureY + dy;
  info.New = true;
  if (!CreateProcessor(info) || !info.Processor) return nullptr;
  const int32_t id = info.Processor->Id;
  info.Processor->Assign(p);
  info.Processor->Id = id;
  info.Processor->StructureX = p.StructureX + dx;
  info.Processor->StructureY = p.StructureY + dy;
  info.Processor->Selected = false;
  info.Processor->ForwardRefresh();
  return info.Processor;
}
