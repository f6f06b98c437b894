/*
 * Keeps the ports and wires of one processor and turns the wiring around it into lists of routines
 * to run. A wire is stored twice, on the consumer's input and on the source's output, and edits
 * have to keep both ends in step. For a compile, spcReset empties the old state, ResolveUpstream
 * finds the active and critical processors, and spcLinkBuffers sizes the mark tables that
 * AddToCallList and CompileSubList walk with. Values are pulled through getters stored on the
 * inputs or pushed through Consumers. Inputs fed by a loop also get CriticalInputs records, from
 * which the feedback read lists are built.
 */
#include "designer/SPBase.h"

#include <algorithm>
#include <cstring>

TSPBase::TSPBase() { ShareRateContext(); }

TSPBase::~TSPBase() {
  Consumers.clear();
  FreePorts();
  CallList.clear();
}

// ---- ports ---------------------------------------------------------------------

std::unique_ptr<TSPIOPort> TSPBase::NewPort(bool input) {
  // The getters start on this processor's own zero routines, so an unwired input can be read
  // without a test for a source.
  auto p = std::make_unique<TSPIOPort>();
  p->IsInput = input;
  p->Label.assign(1, input ? 'I' : 'O');
  p->GetData = {this, &TSPBase::ZeroValue};
  p->GetDataChunk = {this, &TSPBase::ZeroChunk};
  return p;
}

// The old ports go with their wire records, and the processors at the other ends are not told;
// wires have to be disconnected before the counts change. Negative counts become 0.
void TSPBase::SetPortCounts(int inputs, int outputs) {
  FreePorts();
  Inputs.resize(static_cast<size_t>(std::max(0, inputs)));
  Outputs.resize(static_cast<size_t>(std::max(0, outputs)));
  CreatePorts();
}

void TSPBase::CreatePorts() {
  for (auto& p : Inputs) p = NewPort(true);
  for (auto& p : Outputs) p = NewPort(false);
}

void TSPBase::FreePorts() {
  Inputs.clear();
  Outputs.clear();
}

void TSPBase::AppendInput(std::unique_ptr<TSPIOPort> port) { Inputs.push_back(std::move(port)); }
void TSPBase::AppendOutput(std::unique_ptr<TSPIOPort> port) { Outputs.push_back(std::move(port)); }

int TSPBase::VisibleInputCount() const {
  return static_cast<int>(std::count_if(Inputs.begin(), Inputs.end(), [](auto& p) { return p->Visible; }));
}

int TSPBase::VisibleOutputCount() const {
  return static_cast<int>(std::count_if(Outputs.begin(), Outputs.end(), [](auto& p) { return p->Visible; }));
}

// The wires go while the index is still the old one, because the source's record is found by it.
// After the erase the later inputs have moved down by one, and their sources are told the new
// numbers.
bool TSPBase::RemoveInput(int index) {
  if (index < 0 || index >= InputCount()) return false;
  DisconnectInputAll(index);
  Inputs.erase(Inputs.begin() + index);
  RenumberInputsFrom(index);
  return true;
}

bool TSPBase::RemoveOutput(int index) {
  if (index < 0 || index >= OutputCount()) return false;
  auto& port = Output(index);
  // Each consumer drops its end first, matching on the output's old index, so this has to come
  // before the erase.
  for (auto c : std::vector<TSPConnection>(port.Connections))
    if (c.Processor) c.Processor->DisconnectInput(c.Port, index, this);
  port.Connections.clear();
  Outputs.erase(Outputs.begin() + index);
  RenumberOutputsFrom(index);
  return true;
}

// Must run after the erase and in ascending order. With input 1 removed, old inputs 2 and 3 sit at
// 1 and 2, and the sources' records go 2 to 1, then 3 to 2. In descending order a source wired to
// both would have 3 turned to 2 and then to 1.
void TSPBase::RenumberInputsFrom(int input) {
  // Each source keeps the consumer's input index in its output connection.
  for (int i = input; i < InputCount(); ++i)
    for (auto& c : Input(i).Connections) {
      if (!c.Processor || c.Port < 0 || c.Port >= c.Processor->OutputCount()) continue;
      for (auto& oc : c.Processor->Output(c.Port).Connections)
        if (oc.Processor == this && oc.Port == i + 1) oc.Port = static_cast<int16_t>(i);
    }
}

// The mirror of RenumberInputsFrom, with the same ascending order; the consumer's record also
// carries ResolvedPort, which has to follow.
void TSPBase::RenumberOutputsFrom(int output) {
  for (int o = output; o < OutputCount(); ++o)
    for (auto& c : Output(o).Connections) {
      if (!c.Processor || c.Port < 0 || c.Port >= c.Processor->InputCount()) continue;
      for (auto& ic : c.Processor->Input(c.Port).Connections)
        if (ic.Processor == this && ic.Port == o + 1) {
          ic.Port = static_cast<int16_t>(o);
          ic.ResolvedPort = static_cast<int16_t>(o);
        }
    }
}

// ---- wires ---------------------------------------------------------------------

bool TSPBase::ConnectInput(int input, int sourceOutput, TSPBase* source) {
  if (!source || input < 0 || input >= InputCount()) return false;
  if (sourceOutput < 0 || sourceOutput >= source->OutputCount()) return false;
  // An input holds one wire, so a new one replaces the old. The checks come first: a refused
  // request leaves the existing wire alone.
  DisconnectInputAll(input);
  auto& port = Input(input);
  TSPConnection c;
  c.Processor = source;
  c.Port = static_cast<int16_t>(sourceOutput);
  c.ResolvedPort = static_cast<int16_t>(sourceOutput);
  port.Connections.push_back(c);
  port.IsInput = true;
  port.GetData = source->GetDataProc(sourceOutput);
  port.GetDataChunk = source->GetChunkProc(sourceOutput);
  // The second half of the wire; without it the source would neither push to this input nor unhook
  // it when its outputs are disconnected.
  return source->ConnectOutput(input, sourceOutput, this);
}

// Adds only the source's end and is meant to be reached through ConnectInput. An output may feed
// many inputs, so records are appended and nothing is replaced.
bool TSPBase::ConnectOutput(int input, int output, TSPBase* consumer) {
  if (output < 0 || output >= OutputCount()) return false;
  TSPConnection c;
  c.Processor = consumer;
  c.Port = static_cast<int16_t>(input);
  auto& port = Output(output);
  port.Connections.push_back(c);
  port.IsInput = false;
  return true;
}

// Removes only this end of the wire; the source's record goes through DisconnectOutput. False when
// no record matches both the source and its output.
bool TSPBase::DisconnectInput(int input, int sourceOutput, TSPBase* source) {
  if (input < 0 || input >= InputCount()) return false;
  auto& cs = Input(input).Connections;
  for (auto it = cs.begin(); it != cs.end(); ++it)
    if (it->Processor == source && it->Port == sourceOutput) {
      cs.erase(it);
      // With the last wire gone the input reads zeros again, so no getter is left pointing at the
      // removed source.
      if (cs.empty()) {
        Input(input).GetData = {this, &TSPBase::ZeroValue};
        Input(input).GetDataChunk = {this, &TSPBase::ZeroChunk};
      }
      // A read of the wire goes with it: no record keeps a source that may be freed next.
      const auto gone = std::remove_if(CriticalInputs.begin(), CriticalInputs.end(), [&](const TCriticalInput& r) {
        return r.Input == input && r.Source == source;
      });
      if (gone != CriticalInputs.end()) {
        CriticalInputs.erase(gone, CriticalInputs.end());
        CriticalInputCount = static_cast<int16_t>(CriticalInputs.size());
        // The read lists hold copies of the getters, which point at the source too, so they are
        // built again from the remaining records.
        BuildFeedbackReadLists();
      }
      return true;
    }
  return false;
}

bool TSPBase::DisconnectOutput(int input, int output, TSPBase* consumer) {
  if (output < 0 || output >= OutputCount()) return false;
  auto& cs = Output(output).Connections;
  for (auto it = cs.begin(); it != cs.end(); ++it)
    if (it->Processor == consumer && it->Port == input) {
      cs.erase(it);
      return true;
    }
  return false;
}

void TSPBase::DisconnectInputAll(int input) {
  if (input < 0 || input >= InputCount()) return;
  // A copy, because DisconnectInput erases from the list being walked.
  auto copy = Input(input).Connections;
  for (auto& c : copy) {
    if (c.Processor) c.Processor->DisconnectOutput(input, c.Port, this);
    DisconnectInput(input, c.Port, c.Processor);
  }
}

// Clears the sources' records of this processor but keeps its own input records and getters.
// DisconnectAllOutputs likewise clears only the consumers' ends.
void TSPBase::DisconnectAllInputs() {
  for (int i = 0; i < InputCount(); ++i)
    for (auto& c : Input(i).Connections)
      if (c.Processor) c.Processor->DisconnectOutput(i, c.Port, this);
}

void TSPBase::DisconnectAllOutputs() {
  for (int o = 0; o < OutputCount(); ++o)
    for (auto& c : Output(o).Connections)
      if (c.Processor) c.Processor->DisconnectInput(c.Port, o, this);
}

// Afterwards the neighbours' wire records no longer name this processor, while its own ports may
// still name them.
void TSPBase::DisconnectAll() {
  DisconnectAllInputs();
  DisconnectAllOutputs();
}

// Depends on the source's Active flag, which spcReset clears and ResolveUpstream sets. Asked
// between the two, every wired input counts as unconnected, so ClearUnconnectedInputs belongs
// after the resolve.
bool TSPBase::IsInputConnected(int input) const {
  if (input < 0 || input >= InputCount()) return false;
  const auto& p = Input(input);
  if (p.Disabled || p.Connections.empty()) return false;
  const auto& c = p.Connections.front();
  if (!c.Processor || !c.Processor->Active) return false;
  if (c.Port < 0 || c.Port >= c.Processor->OutputCount()) return false;
  return !c.Processor->Output(c.Port).Disabled;
}

bool TSPBase::IsOutputUsed(int output) const {
  if (output < 0 || output >= OutputCount() || Output(output).Disabled) return false;
  for (const auto& c : Output(output).Connections)
    if (c.Processor && c.Processor->Active && c.Port >= 0 && c.Port < c.Processor->InputCount() &&
        !c.Processor->Input(c.Port).Disabled)
      return true;
  return false;
}

void TSPBase::ClearInputValue(int input) { Input(input).Value = 0.0; }

void TSPBase::ClearUnconnectedInputs() {
  for (int i = 0; i < InputCount(); ++i)
    if (!IsInputConnected(i)) ClearInputValue(i);
}

// ---- values --------------------------------------------------------------------

void TSPBase::GetData(TSPStreamData& d) {
  // Refreshes the input values for one voice by pulling each wire, which in turn makes the sources
  // refresh theirs. An input without exactly one wire stays at 0. d.Value is not written here.
  for (auto& p : Inputs) {
    p->Value = 0.0;
    if (p->Connections.size() == 1) {
      TSPStreamData r;
      r.Voice = d.Voice;
      r.Port = p->Connections.front().Port;
      p->GetData(r);
      p->Value = r.Value;
    }
  }
}

// BlockBytes is a size in bytes, not a number of samples.
void TSPBase::ZeroChunk(TSPStreamChunk& c) {
  if (c.Buffer) std::memset(c.Buffer, 0, static_cast<size_t>(Context->BlockBytes));
}

// One getter serves all outputs; the caller picks the output through the Port field at each call,
// as GetData does.
TSPDataGetter TSPBase::GetDataProc(int) { return {this, &TSPBase::GetData}; }
TSPChunkGetter TSPBase::GetChunkProc(int) { return {this, &TSPBase::GetDataChunk}; }
TSPDataGetter TSPBase::GetValueProc(int) { return {this, &TSPBase::GetValue}; }

// Keeps one value per input whatever the voice, so with several voices pushed the last one stays.
// A port out of range is ignored.
void TSPBase::SetInputValue(TSPStreamData& d) {
  if (d.Port >= 0 && d.Port < InputCount()) Input(d.Port).Value = d.Value;
}

// d is reused as the carrier: its Port is overwritten for each consumer and does not come back as
// it was passed in.
void TSPBase::PushToConsumers(TSPStreamData& d, int output) {
  for (const auto& c : Consumers)
    if (c.Output == output) {
      d.Port = c.Input;
      c.Consumer->SetInputValue(d);
    }
}

// Voices run from 0 to VoiceCount - 1 for each consumer in turn; both Port and Voice of d are
// overwritten.
void TSPBase::PushToConsumersAllVoices(TSPStreamData& d, int output) {
  for (const auto& c : Consumers)
    if (c.Output == output)
      for (int v = 0; v < VoiceCount; ++v) {
        d.Port = c.Input;
        d.Voice = static_cast<int16_t>(v);
        c.Consumer->SetInputValue(d);
      }
}

// Flattens the output wires into one entry per wire, so a consumer fed at two inputs appears
// twice. It tests Active and the critical state of the consumers, so it has to run again after
// either changes.
void TSPBase::BuildConsumerList() {
  Consumers.clear();
  for (int o = 0; o < OutputCount(); ++o) {
    const auto& port = Output(o);
    if (port.Disabled) continue;
    for (const auto& c : port.Connections) {
      TSPBase* consumer = c.Processor;
      if (!consumer || !consumer->Active || c.Port < 0 || c.Port >= consumer->InputCount()) continue;
      if (consumer->Input(c.Port).Disabled || consumer->IsInputCritical(c.Port)) continue;
      Consumers.push_back({consumer, static_cast<int16_t>(o), c.Port});
    }
  }
}

// ---- compile -------------------------------------------------------------------

void TSPBase::ResetMarkTables() {
  // One slot more than there are voices, so the voice number is the index and VoiceCount itself is
  // valid: 4 voices give slots 0 to 4. The walks accept that range.
  const size_t voices = static_cast<size_t>(std::max<int>(VoiceCount, 1)) + 1;
  SubListMarks.assign(static_cast<size_t>(OutputCount()), std::vector<TSPWalkMark>(voices));
  CallListMarks.assign(static_cast<size_t>(OutputCount()), std::vector<TSPWalkMark>(voices));
}

// Keeps the table sizes but forgets the visits; without this a second walk would answer from the
// old marks and add nothing to its list.
void TSPBase::ClearWalkMarks() {
  for (auto* table : {&SubListMarks, &CallListMarks})
    for (auto& row : *table)
      for (auto& m : row) m = TSPWalkMark{};
}

void TSPBase::ClearPortFlags() {
  for (auto& p : Inputs) p->ClearMarks();
  for (auto& p : Outputs) p->ClearMarks();
}

void TSPBase::SetVoiceCount(int count) { VoiceCount = static_cast<int16_t>(count); }

bool TSPBase::Command(TSPList*, int32_t code, double, void*, int32_t, int32_t arg) {
  switch (code) {
    case spcDisconnectAll: DisconnectAll(); break;
    case spcSetVoiceCount: SetVoiceCount(arg); break;
    case spcClearVisiting: Visiting = false; break;
    case spcBuildConsumers: BuildConsumerList(); break;
    case spcFindFeedbackInputs: FindFeedbackInputs(0); break;
    case spcBuildFeedbackReads: BuildFeedbackReadLists(); break;
    case spcPrecompute: PrecomputeNonCritical(); break;
    case spcClearUnconnected: ClearUnconnectedInputs(); break;
    case spcReset:
      // Back to the state before a compile. The mark tables become empty, not just cleared, so
      // AddToCallList answers false until spcLinkBuffers sizes them again.
      Polyphonic = LoopMark = false;
      SubListMarks.clear();
      CallListMarks.clear();
      SubListIndex = -1;
      ExecIndex = -1;
      CompileReset();
      InFeedbackLoop = LoopSeen = false;
      ClearPortFlags();
      CallList.clear();
      Visiting = false;
      ResolvePass = 0;
      ResolveResult = false;
      Active = false;
      Critical = false;
      ClearFeedbackReads();
      break;
    case spcResetVoiceRecords: ResetKernelCounters(); break;
    // Only the low byte of arg counts: 1 turns the option on, 256 leaves it off.
    case spcReadsPerBlock: ReadsPerBlock = (arg & 0xFF) != 0; break;
    case spcOption33: Option33 = (arg & 0xFF) != 0; break;
    case spcLinkBuffers: {
      // Needs the resolved sources, so ResolveUpstream has to come before this command.
      LinkInputBuffers();
      UpdateKernelInputFlags();
      // Zero lets a later ResolveUpstream walk again instead of returning the stored answer.
      ResolvePass = 0;
      Visiting = false;
      ResolveResult = false;
      ResetMarkTables();
      // Sets OnLoopPath on the inputs that lead back here, the only ones CompileSubList follows.
      // Depth starts at 0 so that the first call does not take itself for the end of the loop.
      if (InFeedbackLoop) {
        int depth = 0;
        DependsOn(this, 0, depth);
      }
      Visiting = false;
      break;
    }
    default: break;
  }
  return true;
}

// A plain processor is its own source. The output stays as the caller set it, so the caller has to
// fill it in beforehand.
bool TSPBase::GetResolvedSource(TSPBase*& source, int& output, int voice) {
  if (voice > VoiceCount) return false;
  source = this;
  (void)output;
  return true;
}

bool TSPBase::ResolveUpstream(int output, bool polyphonic) {
  (void)output;
  // The walk has come back to a processor whose inputs are still being followed: a loop. For A
  // feeding B and B feeding A, starting at A, the second call on A ends here and the true answer
  // makes both critical.
  if (Visiting) {
    if (polyphonic && !Polyphonic) LoopMark = true;
    InFeedbackLoop = true;
    return true;
  }
  if (Muted) {
    Active = false;
    return false;
  }
  Active = true;
  // Already walked in this compile: the stored answer is returned, so a source shared by many
  // consumers is walked once.
  if (ResolvePass != 0) {
    Visiting = false;
    return ResolveResult;
  }
  Critical = false;
  LoopSeen = false;
  Polyphonic = polyphonic;
  // Every input starts from its direct source. One that the next loop skips keeps Resolved false
  // and is then ignored by the call list walk.
  for (auto& p : Inputs) {
    p->Critical = p->Upstream = p->Resolved = p->FeedbackBound = p->OnLoopPath = p->Reachable = false;
    if (!p->Connections.empty()) {
      auto& c = p->Connections.front();
      c.ResolvedSource = c.Processor;
      c.ResolvedSourcePort = c.Port;
    }
  }
  ResolveResult = false;
  ++ResolvePass;
  Visiting = false;
  bool answer = false;
  for (auto& p : Inputs) {
    if (p->Disabled || p->Connections.empty()) continue;
    auto& c = p->Connections.front();
    TSPBase* src = c.Processor;
    // A wire to a missing or disabled output is passed over, and its source is not made active by
    // it.
    if (!src || c.Port < 0 || c.Port >= src->OutputCount() || src->Output(c.Port).Disabled) continue;
    TSPBase* r = src;
    int port = c.Port;
    if (!src->GetResolvedSource(r, port, VoiceCount) || !r || port < 0 || port >= r->OutputCount()) continue;
    c.ResolvedSource = r;
    c.ResolvedSourcePort = static_cast<int16_t>(port);
    p->Resolved = p->Reachable = true;
    r->Output(port).Resolved = r->Output(port).Reachable = true;
    // Set only while the source is being followed; the loop test at the top relies on that.
    Visiting = true;
    // True also for a processor that is merely fed by a loop further up, so Critical spreads
    // downstream from a loop as well as around it.
    if (r->ResolveUpstream(port, Polyphonic)) {
      auto& out = r->Output(port);
      out.Critical = out.Upstream = true;
      ++out.CriticalConsumers;
      // When the source stood in for another processor, the inputs on the way to it are marked
      // too; when it resolved to itself this returns at once.
      src->MarkUpstream(r, c.Port);
      p->Critical = p->Upstream = true;
      Critical = true;
      answer = true;
      c.ResolvedPort = static_cast<int16_t>(port);
    }
    Visiting = false;
  }
  ResolveResult = answer;
  Visiting = false;
  return answer;
}

void TSPBase::MarkUpstream(TSPBase* target, int output) {
  (void)output;
  if (target == this) return;
  // The guard ends the walk when a loop brings it back here, which would otherwise recurse without
  // end.
  TSPReentryGuard guard(Forwarding);
  if (!guard.Entered()) return;
  for (auto& p : Inputs)
    if (!p->Connections.empty()) {
      p->Upstream = true;
      auto& c = p->Connections.front();
      if (c.Processor) c.Processor->MarkUpstream(target, c.Port);
    }
}

// Answers whether target lies upstream and marks each input on a path to it. All inputs are tried
// even after a hit, so that every branch of the loop is marked.
bool TSPBase::DependsOn(TSPBase* target, int output, int& depth) {
  (void)output;
  // Has to come before the Visiting test, because the target is itself being visited when the loop
  // closes.
  if (this == target && depth > 0) return true;
  if (Visiting) return false;
  ++depth;
  bool answer = false;
  for (auto& p : Inputs) {
    if (!p->Reachable || p->Connections.empty()) continue;
    auto& c = p->Connections.front();
    TSPBase* src = c.ResolvedSource ? c.ResolvedSource : c.Processor;
    if (!src) continue;
    Visiting = true;
    if (src->DependsOn(target, c.ResolvedSource ? c.ResolvedSourcePort : c.Port, depth)) {
      p->OnLoopPath = true;
      answer = true;
    }
    Visiting = false;
  }
  return answer;
}

// Appends the critical processors upstream of this one and then this one, so sources run before
// their consumers. The answer is true when the walk met a loop.
bool TSPBase::AddToCallList(TSPBase* root, int output, int& counter, TRTProcsList& list, int voice) {
  bool answer = false;
  if (!Active) return false;
  // Numbered on the way up, before the sources: a root gets 0 and its source 1, although the
  // source comes first in the list.
  if (Critical && ExecIndex == -1) ExecIndex = counter++;
  if (output < 0 || static_cast<size_t>(output) >= CallListMarks.size()) return false;
  if (voice > VoiceCount || static_cast<size_t>(voice) >= CallListMarks[static_cast<size_t>(output)].size())
    return false;
  // The mark belongs to one output and one voice, so a processor reached through two outputs can
  // be listed twice. The reference stays in use across the recursion; the tables must not be
  // resized during a walk.
  auto& m = CallListMarks[static_cast<size_t>(output)][static_cast<size_t>(voice)];
  if (m.InProgress) return true;
  if (m.Visits != 0) {
    m.InProgress = false;
    return m.Result;
  }
  m.Result = false;
  m.Visits = 1;
  m.InProgress = false;
  for (auto& p : Inputs) {
    if (!p->Resolved || !p->Critical || p->Connections.empty()) continue;
    auto& c = p->Connections.front();
    if (!c.ResolvedSource) continue;
    m.InProgress = true;
    if (c.ResolvedSource->AddToCallList(root, c.ResolvedSourcePort, counter, list, voice)) answer = true;
    m.InProgress = false;
  }
  if (Critical) {
    // Added after the sources. A processor that gives no routine is left out, but its sources stay
    // in the list.
    TRTProcData e;
    e.Processor = this;
    if (GetRoutine(e, voice)) list.push_back(e);
  }
  m.Result = answer;
  m.InProgress = false;
  return answer;
}

// Collects the routines of the loop through target, following only inputs marked by DependsOn. A
// processor is added only if one of its inputs led back to the target.
bool TSPBase::CompileSubList(TSPBase* target, int output, TRTProcsList& list, int voice) {
  if (!Active || VoiceCount < voice) return false;
  // ResolveUpstream sets LoopMark when a polyphonic path closes on a processor that is not
  // polyphonic; the walk ends here as if the loop had closed.
  if (LoopMark) return true;
  if (output < 0 || static_cast<size_t>(output) >= SubListMarks.size() ||
      static_cast<size_t>(voice) >= SubListMarks[static_cast<size_t>(output)].size())
    return false;
  auto& m = SubListMarks[static_cast<size_t>(output)][static_cast<size_t>(voice)];
  if (m.InProgress || (this == target && m.Visits > 0)) {
    m.InProgress = false;
    return true;
  }
  if (m.Visits != 0) {
    m.InProgress = false;
    return m.Result;
  }
  m.Result = false;
  m.Visits = 1;
  m.InProgress = false;
  bool answer = false;
  for (auto& p : Inputs) {
    if (!p->OnLoopPath || p->Connections.empty()) continue;
    auto& c = p->Connections.front();
    if (!c.ResolvedSource) continue;
    m.InProgress = true;
    if (c.ResolvedSource->CompileSubList(target, c.ResolvedSourcePort, list, voice)) answer = true;
    m.InProgress = false;
  }
  m.Result = answer;
  if (answer) {
    TRTProcData e;
    e.Processor = this;
    if (GetRoutine2(e, voice)) {
      list.push_back(e);
      // The target is added last, after everything upstream of it, but has to run first. With C
      // feeding B, B feeding A and A feeding C, target A gives C, B, A, turned into A, C, B.
      if (this == target && list.size() > 1) std::rotate(list.begin(), list.end() - 1, list.end());
    }
  }
  m.InProgress = false;
  return answer;
}

// Keeps the first entry of each processor and the order of the rest: A, B, A, C becomes A, B, C.
// After an erase j stays put, since the next entry has moved into its place.
void TSPBase::RemoveDuplicates(TRTProcsList& list) {
  for (size_t i = 0; i < list.size(); ++i)
    for (size_t j = i + 1; j < list.size();)
      if (list[j].Processor == list[i].Processor) list.erase(list.begin() + static_cast<long>(j));
      else ++j;
}

// Walks from output 0 and voice 0. The mark tables have to be sized and free of visits; a second
// call on used marks would collect nothing.
void TSPBase::Compile() {
  int counter = 0;
  CallList.clear();
  AddToCallList(this, 0, counter, CallList, 0);
  FinishCallList(CallList, 0);
}

// No buffer by default; LinkInputToSource then leaves the input's buffer as it was.
bool TSPBase::GetOutputBuffer(double*&, int, int) { return false; }

// Runs the entries in stored order and answers whether there were any.
bool TSPBase::RunCallList() {
  for (const auto& e : CallList) e.Run();
  return !CallList.empty();
}

// Copies the texts only; ports, wires and owner stay those of this processor.
void TSPBase::Assign(const TSPBase& source) {
  TypeLabel = source.TypeLabel;
  Caption = source.Caption;
  Description = source.Description;
}

void TSPBase::SetOwner(TSPMaster* master, TSPList* list) {
  Master = master;
  List = list;
  OwnerChanged();
}

// The input has to be in range, as it is not checked here. An input that did not resolve, or whose
// source has no buffer, is left alone.
void TSPBase::LinkInputToSource(int input, int voice) {
  auto& p = Input(input);
  if (!p.Resolved || p.Connections.empty()) return;
  auto& c = p.Connections.front();
  double* buffer = nullptr;
  if (c.ResolvedSource && c.ResolvedSource->GetOutputBuffer(buffer, c.ResolvedSourcePort, voice) && buffer)
    SetInputBuffer(buffer, input, voice);
}

void TSPBase::PropagateFeedbackMarks() {
  if (FeedbackWalked) return;
  FeedbackWalked = true;
  TSPReentryGuard walking(Visiting);
  for (auto& in : Inputs) {
    if (!in->Resolved || in->Connections.empty()) continue;
    TSPBase* source = in->Connections.front().ResolvedSource;
    if (!source) continue;
    // The source is still on the current path, so this wire closes a loop: the source gets
    // LoopSeen and this input FeedbackBound. Starting at A with A and B feeding each other, A gets
    // the first mark and B's input the second.
    if (source->Visiting) {
      source->LoopSeen = true;
      in->FeedbackBound = true;
      continue;
    }
    source->PropagateFeedbackMarks();
  }
}

// ---- feedback reads -----------------------------------------------------------------------

bool TSPBase::FindFeedbackInputs(int) {
  // Answers whether a loop lies on or above this processor and records each input it is reached
  // through. The Visiting test has to precede the stored answer, which is not there yet while the
  // search runs.
  if (Muted) return false;
  if (Visiting) return true;  // the path came back to a processor being walked
  if (FeedbackSearched) return FeedbackFound;
  bool found = false;
  {
    TSPReentryGuard walking(Visiting);
    for (int i = 0; i < InputCount(); ++i) {
      TSPIOPort& in = Input(i);
      if (in.Disabled || in.Connections.size() != 1) continue;
      const TSPConnection c = in.Connections.front();
      if (!c.Processor || !c.Processor->FindFeedbackInputs(c.Port)) continue;
      const bool known = std::any_of(CriticalInputs.begin(), CriticalInputs.end(),
                                     [&](const TCriticalInput& r) { return r.Input == i; });
      // A record kept from before is not added twice, so its Bound and Marked state survives.
      if (!known) {
        TCriticalInput r;
        r.Source = c.Processor;
        r.Getter = c.Processor->GetDataProc(c.Port);
        r.ChunkGetter = c.Processor->GetChunkProc(c.Port);
        r.Input = static_cast<int16_t>(i);
        r.SourcePort = c.Port;
        r.ResolvedPort = c.ResolvedSource ? c.ResolvedSourcePort : c.ResolvedPort;
        CriticalInputs.push_back(r);
      }
      in.Critical = true;
      found = true;
    }
  }
  CriticalInputCount = static_cast<int16_t>(CriticalInputs.size());
  FeedbackSearched = true;
  FeedbackFound = found;
  return found;
}

// Sorts the records by how they are read: bound or marked ones as single values, the others with a
// chunk getter as well. ReadsPerBlock sends all of them to the second list. Has to run again
// whenever the records, their marks or that option change.
void TSPBase::BuildFeedbackReadLists() {
  FeedbackReads.clear();
  SignalReads.clear();
  for (const TCriticalInput& r : CriticalInputs) {
    if (!ReadsPerBlock && (r.Bound || r.Marked))
      FeedbackReads.push_back({r.ResolvedPort, r.Input, r.SourcePort, r.Getter});
    else
      SignalReads.push_back({r.ResolvedPort, r.Input, r.SourcePort, r.ChunkGetter, r.Getter});
  }
}

// Walks back along the CriticalInputs records. input and output name the wire just followed, from
// origin's input to this processor's output; when the walk returns to a processor in progress,
// that wire is the one bound.
bool TSPBase::MarkFeedbackConnections(int input, int output, TSPBase* origin) {
  if (Visiting) {
    LoopSeen = true;
    if (origin) origin->BindFeedbackInput(input, output, this);
    return true;
  }
  bool any = false;
  for (size_t k = CriticalInputs.size(); k-- > 0;) {
    TSPBase* source = CriticalInputs[k].Source;
    if (!source || !source->Active) continue;
    bool walked = false;
    {
      TSPReentryGuard walking(Visiting);
      walked = source->MarkFeedbackConnections(CriticalInputs[k].Input, CriticalInputs[k].SourcePort, this);
    }
    if (walked || LoopSeen) {
      CriticalInputs[k].Marked = true;
      any = true;
    }
  }
  // The processor where the loop closed answers false, so records of consumers further down are
  // not marked because of this loop. The others on the path pass the hit on.
  return LoopSeen ? false : any;
}

bool TSPBase::IsInFeedbackLoop() {
  if (Muted || Visiting) return false;
  TSPReentryGuard walking(Visiting);
  for (const auto& out : Outputs) {
    if (out->Disabled) continue;
    for (const TSPConnection& c : out->Connections) {
      TSPBase* consumer = c.Processor;
      if (!consumer || c.Port < 0 || c.Port >= consumer->InputCount() || consumer->Input(c.Port).Disabled) continue;
      if (consumer->IsInFeedbackLoop()) return true;
    }
  }
  return false;
}

void TSPBase::BindFeedbackInput(int input, int output, TSPBase* source) {
  auto it = std::find_if(CriticalInputs.begin(), CriticalInputs.end(),
                         [&](const TCriticalInput& r) { return r.Input == input; });
  // Only an input that FindFeedbackInputs recorded can be bound, and the first binding stays.
  if (it == CriticalInputs.end() || it->Bound || !source || input < 0 || input >= InputCount()) return;
  it->Bound = true;
  // GetData pulls its own inputs and would go round the loop without end; the source's GetValue
  // getter takes its place.
  it->Getter = source->GetValueProc(output);
  it->ChunkGetter = {source, &TSPBase::IgnoreChunk};
  TSPIOPort& in = Input(input);
  // The port gets the same getters as the record, so a read through either one takes the bound
  // path.
  in.GetData = it->Getter;
  in.GetDataChunk = it->ChunkGetter;
  in.FeedbackBound = true;
}

// Reads every recorded input for the voice in d; Scratch carries the request, so d itself is not
// changed.
void TSPBase::ReadInputs(TSPStreamData& d) {
  for (const TCriticalInput& r : CriticalInputs) {
    Scratch.Voice = d.Voice;
    Scratch.Port = r.SourcePort;
    r.Getter(Scratch);
    StoreFeedbackValue(r.Input, d.Voice, Scratch.Value);
  }
}

// Keeps a single value per input and ignores the voice.
void TSPBase::StoreFeedbackValue(int input, int, double value) {
  if (input >= 0 && input < InputCount()) Input(input).Value = value;
}

void TSPBase::ClearFeedbackReads() {
  // A bound input pulls its source's own getters again.
  for (const TCriticalInput& r : CriticalInputs) {
    if (!r.Bound || r.Input >= InputCount()) continue;
    TSPIOPort& in = Input(r.Input);
    // The getters are put back only if the wire still leads to the recorded source; an input wired
    // anew already has the right ones.
    if (in.Connections.size() != 1 || in.Connections.front().Processor != r.Source) continue;
    in.GetData = r.Source->GetDataProc(r.SourcePort);
    in.GetDataChunk = r.Source->GetChunkProc(r.SourcePort);
  }
  // The records go last, since the loop above needs them to know which inputs were bound.
  CriticalInputs.clear();
  FeedbackReads.clear();
  SignalReads.clear();
  CriticalInputCount = 0;
  FeedbackSearched = FeedbackFound = false;
}
