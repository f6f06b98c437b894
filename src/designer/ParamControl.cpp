/*
 * Keeps normalised 0..1 values per program for the panel controls and turns them into the constant
 * output of their voice kernels. Both setters end in ValueChanged, which copies the current
 * program's scaled value into the kernels that exist; CreateVoiceKernel gives the same value to a
 * new one. Panel records carry scaled values: writing goes through GetControlValue, applying
 * through SetControlValue, which normalises again. Parsing fills a record of its own first, so a
 * malformed stream is rejected before a control changes.
 */
#include "designer/ParamControl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "designer/DesignHost.h"
#include "designer/DesignMaster.h"
#include "designer/ProcessorList.h"
#include "song/xsStreamUtils.h"

namespace {

class TParamControlKernel : public TDSPControl {
 public:
  void ProcessBlockFrom() override {
    for (int32_t i = 0; i < Context->PaddedBlock; ++i) OutputBuffer[i] = Value;
    Output = Value;
  }
  void ProcessVoiceSample() override { OutputBuffer[CurrentVoiceIndex] = Value; }
  double Value = 0.0;
};

}  // namespace

TSPParamControl::TSPParamControl(TParamControlKind kind) : ControlKind_(kind) {
  SetPortCounts(0, 1);
  TypeLabel = Caption = kind == TParamControlKind::Switch ? "Switch" : "Fader";
}

// Only -1 stands for the current program. Other negative numbers pass through: the setter ignores
// them and the getter falls back to element 0.
int32_t TSPParamControl::ResolveProgram(int32_t program) const {
  if (!InPresets) return 0;
  if (program == -1) {
    program = Master && Master->Host ? Master->Host->CurrentProgram() : 0;
    if (program < 0) program = 0;
  }
  return program;
}

float TSPParamControl::GetNormalizedValue(int32_t program) const {
  if (Values.empty()) return 0.0f;
  const int32_t p = ResolveProgram(program);
  return p >= 0 && p < static_cast<int32_t>(Values.size()) ? Values[static_cast<size_t>(p)] : Values[0];
}

float TSPParamControl::GetControlValue(int32_t program) const {
  return Minimum + (Maximum - Minimum) * GetNormalizedValue(program);
}

void TSPParamControl::SetNormalizedValue(int32_t program, float x) {
  const int32_t p = ResolveProgram(program);
  if (p < 0) return;
  if (p >= static_cast<int32_t>(Values.size())) {
    // Programs skipped by the growth get program 0's value, which is what they read as before:
    // writing 0.8 to program 2 of {0.3} leaves {0.3, 0.3, 0.8}.
    const float first = Values.empty() ? 0.0f : Values[0];
    Values.resize(static_cast<size_t>(p) + 1, first);
  }
  if (!(x >= 0.0f)) x = 0.0f;  // NaN too
  if (x > 1.0f) x = 1.0f;
  Values[static_cast<size_t>(p)] = x;
  ValueChanged();
}

void TSPParamControl::SetControlValue(int32_t program, float x) {
  // An empty range maps every x to 0 instead of dividing by zero. A reversed range works too: with
  // Minimum 100 and Maximum 0, x = 25 gives (25 - 100) * -0.01 = 0.75.
  const float f = Maximum == Minimum ? 0.0f : 1.0f / (Maximum - Minimum);
  SetNormalizedValue(program, (x - Minimum) * f);
}

void TSPParamControl::ValueChanged() {
  // Reads the current program, not the one just written, so storing a preset value for another
  // program leaves the output as it is.
  const double v = GetControlValue(-1);
  for (auto& k : Kernels)
    if (k) static_cast<TParamControlKernel*>(k.get())->Value = v;
  PrecomputeNonCritical();
}

void TSPParamControl::CreateVoiceKernel(int voice) {
  auto k = std::make_unique<TParamControlKernel>();
  k->Value = GetControlValue(-1);
  Kernels[voice] = std::move(k);
}

void TSPParamControl::ForwardRefresh() {
  // The limits must be finite because GetControlValue calculates with them: one NaN here would
  // reach every kernel.
  if (!std::isfinite(Minimum)) Minimum = 0.0f;
  if (!std::isfinite(Maximum)) Maximum = 1.0f;
  if (!std::isfinite(Increment)) Increment = 0.0f;
  InputCount = std::clamp(InputCount, 1, kMaxSwitchPositions);
  if (MidiKind == 176 || MidiKind == 20 || MidiKind == 21) ValidateMidiMapping(MidiNumber, MidiKind);
  for (float& v : Values)
    if (!(v >= 0.0f)) v = 0.0f;
    else if (v > 1.0f) v = 1.0f;
}

void TSPParamControl::SaveToStream(TStream& s) const {
  // Only program 0's value is stored, so a load leaves Values with one element, which the other
  // programs read until they are written.
  const float v0 = Values.empty() ? 0.0f : Values[0];
  s.WriteBuffer(&v0, 4);
  s.WriteBuffer(&Minimum, 4);
  s.WriteBuffer(&Maximum, 4);
  s.WriteBuffer(&Increment, 4);
  WriteInt16(s, DataType);
  WriteInt32(s, InputCount);
  WriteInt32(s, MidiKind);
  WriteInt32(s, MidiNumber);
  WriteByte(s, InPresets ? 1 : 0);
}

void TSPParamControl::LoadFromStream(TStream& s, const std::string&) {
  float v0 = 0.0f;
  s.ReadBuffer(&v0, 4);
  s.ReadBuffer(&Minimum, 4);
  s.ReadBuffer(&Maximum, 4);
  s.ReadBuffer(&Increment, 4);
  DataType = ReadInt16(s);
  InputCount = ReadInt32(s);
  MidiKind = ReadInt32(s);
  MidiNumber = ReadInt32(s);
  InPresets = ReadByte(s) != 0;
  Values.assign(1, v0);
  // A paste or an opened module skips the refresh: hold the values now.
  ForwardRefresh();
}

void CollectParamControls(const TSPList& list, std::vector<TSPParamControl*>& out) {
  list.ForEachProcessor([&](TSPBase* p) {
    if (auto* c = dynamic_cast<TSPParamControl*>(p)) out.push_back(c);
  });
}

int64_t WritePanelRecord(const TSPList& list, TStream& s, int32_t program, const std::string* name) {
  const int64_t start = s.GetPosition();
  WriteTag(s, "PcCk");
  WriteInt16(s, kPanelRecordVersion);
  if (name) WriteAnsiStrToStream(s, TrimControl(*name));
  std::vector<TSPParamControl*> controls;
  CollectParamControls(list, controls);
  for (const TSPParamControl* c : controls) {
    WriteInt32(s, c->Id);
    if (c->InPresets) {
      WriteInt32(s, 4);
      // The scaled value is stored, so it keeps its meaning when the limits change: 0.5 in 0..10
      // is written as 5 and comes back as 0.25 in 0..20.
      const float v = c->GetControlValue(program);
      s.WriteBuffer(&v, 4);
    } else {
      WriteInt32(s, 0);
    }
  }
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
    // The marker stands where an id would and has no length after it, so it is tested before the
    // length is read.
    if (static_cast<uint32_t>(id) == TSPList::kPresetEndMarker) break;
    const int32_t length = ReadInt32(s);
    if (length < 0 || length > s.Remaining())
      throw EStreamError("panel record entry length " + std::to_string(length) + " outside the " +
                         std::to_string(s.Remaining()) + " bytes left");
    TPanelRecordEntry e;
    e.Id = id;
    // Longer data is accepted and its tail skipped: length 6 reads four bytes and passes over two.
    // Length 2 is passed over whole and leaves HasValue false.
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
    for (const TPanelRecordEntry& e : record.Entries) {
      if (!e.HasValue) continue;
      if (auto* c = dynamic_cast<TSPParamControl*>(list.FindProcessor(e.Id))) {
        c->SetControlValue(program, e.Value);
        ++applied;
      }
    }
  } catch (...) {
    // The compile lock is released on a throw as well; values set before it stay set.
    if (master) master->UnlockCompile();
    throw;
  }
  if (master) {
    master->UnlockCompile();
    master->CompileIfPending();
  }
  return applied;
}
