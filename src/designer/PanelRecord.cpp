#include "designer/PanelRecord.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "designer/DesignHost.h"
#include "designer/DesignMaster.h"
#include "designer/ProcessorList.h"
#include "song/xsStreamUtils.h"

void WriteControlData(const TSPList& list, TStream& s, int32_t program) {
  // Every panel control in list order, nested lists at their container's place.
  list.ForEachProcessor([&](TSPBase* p) {
    const auto* c = dynamic_cast<const TSPGuiControl*>(p);
    if (!c) return;
    WriteInt32(s, c->Id);
    if (c->InPresets) {
      WriteInt32(s, 4);
      const float v = c->GetValue(program);
      s.WriteBuffer(&v, 4);
    } else {
      WriteInt32(s, 0);
    }
  });
}

int64_t WritePanelRecord(const TSPList& list, TStream& s, int32_t program, const std::string* name) {
  const int64_t start = s.GetPosition();
  WriteTag(s, "PcCk");
  WriteInt16(s, kPanelRecordVersion);
  if (name) WriteAnsiStrToStream(s, TrimControl(*name));
  WriteControlData(list, s, program);
  WriteInt32(s, static_cast<int32_t>(TSPList::kPresetEndMarker));
  return s.GetPosition() - start;
}

bool ParsePanelRecord(TStream& s, TPanelRecord& record, bool withName) {
  if (!ReadTag(s, "PcCk")) return false;
  TPanelRecord r;
  r.Version = ReadInt16(s);
  if (withName) {
    r.HasName = true;
    ReadAnsiStrFromStream(s, r.Name);  // the length is bounded by the bytes left
  }
  for (;;) {
    const int32_t id = ReadInt32(s);
    if (static_cast<uint32_t>(id) == TSPList::kPresetEndMarker) break;
    const int32_t length = ReadInt32(s);
    if (length < 0 || length > s.Remaining())
      throw EStreamError("panel record entry length " + std::to_string(length) + " outside the " +
                         std::to_string(s.Remaining()) + " bytes left");
    TPanelRecordEntry e;
    e.Id = id;
    if (length >= 4) {
      s.ReadBuffer(&e.Value, 4);
      e.HasValue = true;
      s.Seek(length - 4);
    } else {
      s.Seek(length);
    }
    r.Entries.push_back(e);
  }
  record = std::move(r);
  return true;
}

int32_t ApplyPanelRecord(TSPList& list, const TPanelRecord& record, int32_t program) {
  TSPMaster* master = list.TopList()->Master;
  if (master) master->LockCompile();
  int32_t applied = 0;
  try {
    // Ids are unique within one list only: a nested list may reuse an outer
    // control's id. The n-th entry of an id goes to the n-th control with that
    // id in write order; an id listed more often than there are such controls
    // goes to the first of them.
    std::unordered_map<int32_t, std::vector<TSPGuiControl*>> byId;
    list.ForEachProcessor([&](TSPBase* p) {
      if (auto* c = dynamic_cast<TSPGuiControl*>(p)) byId[c->Id].push_back(c);
    });
    std::unordered_map<int32_t, size_t> seen;
    for (const TPanelRecordEntry& e : record.Entries) {
      const size_t n = seen[e.Id]++;
      if (!e.HasValue) continue;
      const auto it = byId.find(e.Id);
      if (it == byId.end()) continue;
      TSPGuiControl* c = n < it->second.size() ? it->second[n] : it->second[0];
      c->SetValue(program, e.Value);
      ++applied;
    }
  } catch (...) {
    if (master) master->UnlockCompile();
    throw;
  }
  if (master) {
    master->UnlockCompile();
    master->CompileIfPending();
  }
  return applied;
}
