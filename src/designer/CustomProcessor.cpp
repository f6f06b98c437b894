/*
 * Lets a design sit inside another one as a single module. The container owns an inner list whose
 * port processors stand for its outer ports: an input forwards questions to the wire on the
 * container's port, an output to the wire inside. Sources, getters and loop checks are thus passed
 * through to the real module, and pushed values travel the other way, from container to custom
 * input, through the inner design and out to the container's consumers. SyncPorts must have
 * collected the port processors before an output index can be answered.
 */
#include "designer/CustomProcessor.h"

#include <algorithm>

#include "designer/DesignMaster.h"
#include "designer/PictureFiles.h"
#include "designer/VersionText.h"

// ---- port processors ---------------------------------------------------------------

const TSPConnection* TSPCustomIO::UsableFeed(const TSPIOPort& port, bool exactlyOne) {
  // Answers null for a wire that cannot deliver: a disabled port at either end, no processor, or a
  // port number outside the source's outputs. With two wires, exactlyOne refuses the port;
  // otherwise the first wire counts.
  if (port.Disabled || port.Connections.empty()) return nullptr;
  if (exactlyOne && port.Connections.size() != 1) return nullptr;
  const TSPConnection& c = port.Connections.front();
  if (!c.Processor || c.Port < 0 || c.Port >= c.Processor->OutputCount()) return nullptr;
  if (c.Processor->Output(c.Port).Disabled) return nullptr;
  return &c;
}

TSPCustomInput::TSPCustomInput() {
  SetPortCounts(1, 1);
  // The input is hidden because nothing is wired to it: the signal comes from the container's
  // port.
  Input(0).Visible = false;
  Output(0).Name = "In";
  Output(0).Label = "I";
  TypeLabel = "In";
  Caption = "I";
  HelpNumber = 1181;
  DrawStyle = 2;
}

// Null until the processor has a container and its index matches one of the container's ports, so
// callers must test it. Where Feed has answered a wire, the port is known to exist.
TSPIOPort* TSPCustomInput::ContainerPort() const {
  if (!Container || PortIndex < 0 || PortIndex >= Container->InputCount()) return nullptr;
  return &Container->Input(PortIndex);
}

const TSPConnection* TSPCustomInput::Feed() const {
  TSPIOPort* p = ContainerPort();
  return p ? UsableFeed(*p, false) : nullptr;
}

bool TSPCustomInput::GetResolvedSource(TSPBase*& source, int& output, int voice) {
  // Wires can lead back through this port. The guard answers such a second entry with no source
  // instead of recursing for ever.
  TSPReentryGuard guard(Forwarding);
  if (!guard.Entered()) return false;
  const TSPConnection* f = Muted ? nullptr : Feed();
  if (!f) {
    Active = false;
    return false;
  }
  // The source may rewrite the port number, so a local copy is passed and the caller's output
  // changes only on success.
  int port = f->Port;
  const bool ok = f->Processor->GetResolvedSource(source, port, voice);
  if (ok) {
    output = port;
    ContainerPort()->Reachable = true;
  }
  // DependsOn and MarkUpstream rely on this flag, so resolving has to come before them.
  Active = ok;
  return ok;
}

bool TSPCustomInput::DependsOn(TSPBase* target, int, int& depth) {
  // Asking_ marks a question already under way, which ends the search on a loop that does not
  // contain the target.
  if (target == this || Asking_ || !Active) return false;
  const TSPConnection* f = Feed();
  if (!f) return false;
  Asking_ = true;
  const bool on = f->Processor->DependsOn(target, f->Port, depth);
  Asking_ = false;
  // The marks go on the container's port because the wire ends there, not on the hidden input of
  // this processor.
  if (on) ContainerPort()->OnLoopPath = ContainerPort()->Critical = true;
  return on;
}

void TSPCustomInput::MarkUpstream(TSPBase* target, int) {
  TSPReentryGuard guard(Forwarding);
  if (!guard.Entered()) return;
  const TSPConnection* f = Feed();
  if (target == this || !Active || !f) return;
  ContainerPort()->Upstream = true;
  f->Processor->MarkUpstream(target, f->Port);
}

// Returns the getter of the source itself, so at run time a reader calls the real module and this
// port adds no step. An unwired port, or a loop back to here, gives a getter of zero.
TSPDataGetter TSPCustomInput::GetDataProc(int) {
  TSPReentryGuard guard(Forwarding);
  if (!guard.Entered()) return {this, &TSPBase::ZeroValue};
  TSPIOPort* p = ContainerPort();
  if (!p || p->Connections.empty()) return {this, &TSPBase::ZeroValue};
  const auto& c = p->Connections.front();
  return c.Processor->GetDataProc(c.Port);
}

TSPChunkGetter TSPCustomInput::GetChunkProc(int) {
  TSPReentryGuard guard(Forwarding);
  if (!guard.Entered()) return {this, &TSPBase::ZeroChunk};
  TSPIOPort* p = ContainerPort();
  if (!p || p->Connections.empty()) return {this, &TSPBase::ZeroChunk};
  const auto& c = p->Connections.front();
  return c.Processor->GetChunkProc(c.Port);
}

void TSPCustomInput::SetInputValue(TSPStreamData& d) {
  TSPReentryGuard guard(Forwarding);
  if (!guard.Entered()) return;
  if (d.Voice < 0 || d.Voice >= VoiceCount || !Kernels[d.Voice]) return;
  // The kernel keeps the value, so a later read of this processor shows what was last pushed.
  Kernels[d.Voice]->Output = d.Value;
  PushToConsumers(d, 0);
}

void TSPCustomInput::ForwardRefresh() {
  if (Container) Container->PullInputTexts(PortIndex);
}

TSPCustomOutput::TSPCustomOutput() {
  SetPortCounts(1, 1);
  Input(0).Name = "Out";
  Input(0).Label = "O";
  Output(0).Visible = false;
  TypeLabel = "Custom Processor Output";
  Caption = "O";
  HelpNumber = 1182;
  DrawStyle = 2;
}

// Unlike a custom input, this needs exactly one wire: with two, the output counts as having no
// source.
const TSPConnection* TSPCustomOutput::Feed() const { return UsableFeed(Input(0), true); }

// Works like the custom input's version, but the wire and its marks are on this processor's own
// input.
bool TSPCustomOutput::GetResolvedSource(TSPBase*& source, int& output, int voice) {
  TSPReentryGuard guard(Forwarding);
  if (!guard.Entered()) return false;
  const TSPConnection* f = Muted ? nullptr : Feed();
  if (!f) {
    Active = false;
    return false;
  }
  int port = f->Port;
  const bool ok = f->Processor->GetResolvedSource(source, port, voice);
  if (ok) {
    output = port;
    Input(0).Reachable = true;
  }
  Active = ok;
  return ok;
}

bool TSPCustomOutput::DependsOn(TSPBase* target, int, int& depth) {
  TSPReentryGuard guard(Forwarding);
  if (!guard.Entered()) return false;
  if (target == this || !Active) return false;
  const TSPConnection* f = Feed();
  if (!f) return false;
  const bool on = f->Processor->DependsOn(target, f->Port, depth);
  if (on) Input(0).OnLoopPath = true;
  return on;
}

// Follows the inner wire to the module that makes the signal, so consumers outside the container
// read that module directly.
TSPDataGetter TSPCustomOutput::GetDataProc(int) {
  TSPReentryGuard guard(Forwarding);
  if (!guard.Entered()) return {this, &TSPBase::ZeroValue};
  if (Input(0).Connections.empty()) return {this, &TSPBase::ZeroValue};
  const auto& c = Input(0).Connections.front();
  return c.Processor->GetDataProc(c.Port);
}

TSPChunkGetter TSPCustomOutput::GetChunkProc(int) {
  TSPReentryGuard guard(Forwarding);
  if (!guard.Entered()) return {this, &TSPBase::ZeroChunk};
  if (Input(0).Connections.empty()) return {this, &TSPBase::ZeroChunk};
  const auto& c = Input(0).Connections.front();
  return c.Processor->GetChunkProc(c.Port);
}

void TSPCustomOutput::SetInputValue(TSPStreamData& d) {
  TSPReentryGuard guard(Forwarding);
  if (!guard.Entered()) return;
  // The value leaves the inner design here: the consumers are those wired to the container's
  // output of the same index, not to this processor's hidden one.
  if (Container) Container->PushToConsumers(d, PortIndex);
}

void TSPCustomOutput::ForwardRefresh() {
  if (Container) Container->PullOutputTexts(PortIndex);
}

// ---- container -----------------------------------------------------------------------

TSignalProcessorContainer::TSignalProcessorContainer() : InnerList(std::make_unique<TSPList>()) {
  TypeLabel = "CustomProcessor";
  Caption = "Custom";
  Description = "A signal processor that has it's own internal design . Can be saved for re-use .";
  HelpNumber = 1208;
  PictureKind = 2;
  VoiceIndexed = true;
  MultiVoiceCapable = true;
  // The container makes no sound itself, so it needs no kernels; its inner processors have their
  // own.
  PerVoice = false;
  InnerList->Container = this;
}

TSignalProcessorContainer::~TSignalProcessorContainer() {
  // These vectors only point at processors the inner list owns, so they are emptied before the
  // list deletes them.
  CustomInputs.clear();
  CustomOutputs.clear();
  InnerList.reset();
}

// Run after the container changes owner: the inner list and each inner processor must follow to
// the new master, or they would go on using the old one.
void TSignalProcessorContainer::OwnerChanged() {
  InnerList->Master = Master;
  InnerList->ParentList = List;
  InnerList->Container = this;
  InnerList->Attached = List ? List->Attached : false;
  for (auto& p : InnerList->Processors) p->SetOwner(Master, InnerList.get());
}

TSPCustomInput* TSignalProcessorContainer::FindCustomInput(int index) const {
  for (auto& p : InnerList->Processors)
    if (auto* ci = dynamic_cast<TSPCustomInput*>(p.get()); ci && ci->PortIndex == index) return ci;
  return nullptr;
}

TSPCustomOutput* TSignalProcessorContainer::FindCustomOutput(int index) const {
  for (auto& p : InnerList->Processors)
    if (auto* co = dynamic_cast<TSPCustomOutput*>(p.get()); co && co->PortIndex == index) return co;
  return nullptr;
}

// Closes gaps while keeping the order: indexes 0, 2 and 5 become 0, 1 and 2. The new number is
// never above the index being searched, so a renumbered processor is not met again. Indexes above
// 1024 are not looked for.
void TSignalProcessorContainer::CollectCustomInputs() {
  CustomInputs.clear();
  for (int index = 0; index <= 1024; ++index)
    if (auto* ci = FindCustomInput(index)) {
      ci->PortIndex = static_cast<int32_t>(CustomInputs.size());
      ci->Container = this;
      CustomInputs.push_back(ci);
    }
}

void TSignalProcessorContainer::CollectCustomOutputs() {
  CustomOutputs.clear();
  for (int index = 0; index <= 1024; ++index)
    if (auto* co = FindCustomOutput(index)) {
      co->PortIndex = static_cast<int32_t>(CustomOutputs.size());
      co->Container = this;
      CustomOutputs.push_back(co);
    }
}

// Ports are only appended here, never removed or moved, so existing wires keep their places. With
// three custom inputs and one port, ports 1 and 2 are added with the texts of inputs 1 and 2.
void TSignalProcessorContainer::SyncPorts() {
  CollectCustomInputs();
  CollectCustomOutputs();
  while (InputCount() < static_cast<int>(CustomInputs.size())) {
    auto* ci = CustomInputs[static_cast<size_t>(InputCount())];
    auto p = NewPort(true);
    p->Name = CutTo8BitLength(ci->TypeLabel, 32);
    p->Label = CutTo8BitLength(ci->Caption, 32);
    p->Description = ci->Description;
    AppendInput(std::move(p));
  }
  while (OutputCount() < static_cast<int>(CustomOutputs.size())) {
    auto* co = CustomOutputs[static_cast<size_t>(OutputCount())];
    auto p = NewPort(false);
    p->Name = CutTo8BitLength(co->TypeLabel, 32);
    p->Label = CutTo8BitLength(co->Caption, 32);
    p->Description = co->Description;
    AppendOutput(std::move(p));
  }
}

bool TSignalProcessorContainer::PullInputTexts(int index) {
  TSPCustomInput* ci = FindCustomInput(index);
  if (!ci || index >= InputCount()) return false;
  auto& p = Input(index);
  p.Description = ci->Description;
  p.Label = CutTo8BitLength(ci->Caption, 32);
  p.Name = CutTo8BitLength(ci->TypeLabel, 32);
  // Muting the inner port processor disables the outer port, and UsableFeed then refuses its wire.
  p.Disabled = ci->Muted;
  return true;
}

bool TSignalProcessorContainer::PullOutputTexts(int index) {
  TSPCustomOutput* co = FindCustomOutput(index);
  if (!co || index >= OutputCount()) return false;
  auto& p = Output(index);
  p.Description = co->Description;
  p.Label = CutTo8BitLength(co->Caption, 32);
  p.Name = CutTo8BitLength(co->TypeLabel, 32);
  p.Disabled = co->Muted;
  return true;
}

bool TSignalProcessorContainer::Command(TSPList* sender, int32_t code, double value, void* data,
                                        int32_t reserved, int32_t arg) {
  // The base handles every code first and its answer is the one returned; the results of the calls
  // below are dropped.
  const bool r = TCuSignalProcessor::Command(sender, code, value, data, reserved, arg);
  switch (code) {
    case 2: case 3: case 5: SyncPorts(); break;
    case 6: PullInputTexts(arg); break;
    case 7: PullOutputTexts(arg); break;
    case 16: PictureCommand(arg); break;
    default: break;
  }
  return r;
}

// Answers with the inner module that makes the signal, so an outer consumer binds to its buffers
// and not to the container. A failure leaves Active alone, as another output may have resolved.
bool TSignalProcessorContainer::GetResolvedSource(TSPBase*& source, int& output, int voice) {
  if (Muted || output < 0 || output >= OutputCount() || output >= static_cast<int>(CustomOutputs.size()))
    return false;
  int port = 0;
  const bool ok = CustomOutputs[static_cast<size_t>(output)]->GetResolvedSource(source, port, voice);
  if (ok) {
    output = port;
    Active = true;
  }
  return ok;
}

bool TSignalProcessorContainer::DependsOn(TSPBase* target, int output, int& depth) {
  if (target == this || !Active || output < 0 || output >= static_cast<int>(CustomOutputs.size())) return false;
  // The container's output number selects the custom output; that processor has one output itself,
  // hence the 0.
  return CustomOutputs[static_cast<size_t>(output)]->DependsOn(target, 0, depth);
}

void TSignalProcessorContainer::MarkUpstream(TSPBase* target, int output) {
  if (output >= 0 && output < static_cast<int>(CustomOutputs.size()))
    CustomOutputs[static_cast<size_t>(output)]->MarkUpstream(target, 0);
}

TSPDataGetter TSignalProcessorContainer::GetDataProc(int output) {
  if (output < 0 || output >= static_cast<int>(CustomOutputs.size())) return {this, &TSPBase::ZeroValue};
  return CustomOutputs[static_cast<size_t>(output)]->GetDataProc(0);
}

TSPChunkGetter TSignalProcessorContainer::GetChunkProc(int output) {
  if (output < 0 || output >= static_cast<int>(CustomOutputs.size())) return {this, &TSPBase::ZeroChunk};
  return CustomOutputs[static_cast<size_t>(output)]->GetChunkProc(0);
}

void TSignalProcessorContainer::SetInputValue(TSPStreamData& d) {
  // A port without a collected custom input drops the value.
  if (d.Port >= 0 && d.Port < static_cast<int>(CustomInputs.size()))
    CustomInputs[static_cast<size_t>(d.Port)]->SetInputValue(d);
}

void TSignalProcessorContainer::LoadFromStream(TStream& s, const std::string& version) {
  // Older designs hold no such bytes. Reading them anyway would take data that belongs to whatever
  // follows in the stream, so both flags keep their values.
  if (VersionBefore(version, "1.63")) return;
  IconTransparent = ReadByte(s) != 0;
  InParentPanel = ReadByte(s) != 0;
}

// The order of the bytes must match LoadFromStream.
void TSignalProcessorContainer::SaveToStream(TStream& s) const {
  WriteByte(s, IconTransparent ? 1 : 0);
  WriteByte(s, InParentPanel ? 1 : 0);
}

bool TSignalProcessorContainer::HasPicture() const { return !TrimControl(PictureFileName).empty(); }

bool TSignalProcessorContainer::PictureCommand(int32_t tag) {
  bool changed = false;
  switch (tag) {
    case kPictureLoadCommand: changed = LoadPictureThroughDialog(Picture, PictureFileName); break;
    case kPictureSaveCommand: changed = SavePictureThroughDialog(Picture, PictureFileName); break;
    case kPictureClearCommand:
      // Tested before the clearing, which would make the answer false. Both tests are needed, as
      // HasPicture looks only at the file name and a picture may be held without one.
      changed = HasPicture() || !Picture.Empty();
      Picture = {};
      PictureFileName.clear();
      break;
    default: return false;
  }
  // A cancelled dialog or a clear with nothing to remove does not mark the design as modified.
  if (changed && Master) Master->Modified = true;
  return changed;
}
