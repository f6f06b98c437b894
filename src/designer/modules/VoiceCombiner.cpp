/*
 * Turns a polyphonic signal into one summed block. At compile, AddToCallList gives each voice's
 * kernel its own list of upstream work and puts a single entry in the main list, which leads
 * through voice 0's RunOwner to ProcessVoices; that runs the lists and adds up the voices. GetData
 * and GetDataChunk are a second route that asks the source for each voice on demand. Both routes
 * skip finished voices, but only ProcessVoices stops at MaxVoices.
 */
#include "designer/modules/VoiceCombiner.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/RealTime.h"
#include "designer/DesignVoices.h"

// ---- kernel ---------------------------------------------------------------------------

TDSPVoiceCombiner::TDSPVoiceCombiner() { VoiceCallList.reserve(32); }

void TDSPVoiceCombiner::ProcessBlockFrom() {
  for (const auto& e : VoiceCallList) e.Run();
}

// A call list entry holds a kernel and a kernel routine, so the module's own method is reached
// through this step. Owner is a plain pointer back to the module that holds the kernel.
void TDSPVoiceCombiner::RunOwner() {
  if (Owner) Owner->ProcessVoices();
}

// ---- module -----------------------------------------------------------------------------

TSPVoiceCombiner::TSPVoiceCombiner() {
  TypeCode = kModule.Code;
  SetPortCounts(2, 1);
  auto& in = Input(0);
  in.Name = in.Label = "In";
  in.Description = "Source of a polyphonic signal";
  auto& max = Input(1);
  max.Name = max.Label = "Max";
  max.Description = "Max processable voices. Put knob so user can choose to save CPU.";
  auto& out = Output(0);
  out.Name = "Out";
  out.Label = "O";
  out.Description = "Polyphonic signal combined";
  TypeLabel = "VoiceCombiner";
  Caption = "VC";
  Description =
      "Processes the inputs for each voice and adds the results together. \r\nIf the inputs are not Polyphonic, then "
      "the result will be a sum of \r\nthe same signal";
  HelpNumber = 1180;
  AllocateSums();
}

// Replaces all three blocks with zeroed ones. A pointer given out earlier by GetOutputBuffer is
// invalid afterwards, so consumers must be linked again.
void TSPVoiceCombiner::AllocateSums() {
  const size_t n = static_cast<size_t>(Context->PaddedBlock) + 8;
  SumBuffer_.reset(new double[n]());
  PullBlock_.reset(new double[n]());
  PullSum_.reset(new double[n]());
}

// The base call goes first because the blocks are sized from Context.
void TSPVoiceCombiner::SetRateContext(TDSPRateContext* given) {
  TCuSignalProcessor::SetRateContext(given);
  AllocateSums();
}

void TSPVoiceCombiner::CreateVoiceKernel(int voice) {
  auto k = std::make_unique<TDSPVoiceCombiner>();
  k->Owner = this;
  Kernels[voice] = std::move(k);
}

void TSPVoiceCombiner::KernelsCreated() { AllocateSums(); }

int32_t TSPVoiceCombiner::VoiceSetMaximum() const { return Voices ? Voices->MaxVoices() : VoiceCount; }

// Keeps the limit between 1 and VoiceCount: with 8 voices, 0 becomes 1 and 20 becomes 8. The inner
// max covers a VoiceCount of zero. The voice set gets the same limit, so it also affects how many
// voices play.
void TSPVoiceCombiner::SetMaxVoices(int32_t n) {
  MaxVoices = n;
  if (MaxVoices < 1) MaxVoices = 1;
  else if (MaxVoices > VoiceCount) MaxVoices = std::max<int32_t>(VoiceCount, 1);
  if (Voices) Voices->SetVoiceCount(MaxVoices);
}

void TSPVoiceCombiner::GetValue(TSPStreamData& d) {
  TDSPControl* k = Kernel(d.Voice);
  d.Value = k ? k->Output : 0.0;
}

// There is one sum for all voices, so it is offered as voice 0 only; an inactive module offers
// none.
bool TSPVoiceCombiner::GetOutputBuffer(double*& buffer, int, int voice) {
  if (voice != 0 || !Active || !SumBuffer_) return false;
  buffer = SumBuffer_.get();
  return true;
}

// Polyphony ends here: the upstream side is resolved as polyphonic whatever the caller asked, then
// the module marks itself as not polyphonic. With Max unwired the limit returns to the full voice
// set.
bool TSPVoiceCombiner::ResolveUpstream(int output, bool) {
  // Everything before the combiner is evaluated per voice.
  const bool answer = TCuSignalProcessor::ResolveUpstream(output, true);
  Polyphonic = false;
  if (Active && Input(1).Connections.empty()) MaxVoices = VoiceSetMaximum();
  return answer;
}

bool TSPVoiceCombiner::AddToCallList(TSPBase* root, int output, int& counter, TRTProcsList& list, int voice) {
  if (!Active) return false;
  if (output < 0 || static_cast<size_t>(output) >= CallListMarks.size() || CallListMarks[0].empty()) return false;
  auto& m = CallListMarks[static_cast<size_t>(output)][0];
  // Reached again while its own upstream is being walked, the module is part of a loop; answering
  // true ends the recursion. This must precede the Visits test, which would return the still false
  // Result.
  if (voice == 0 && m.InProgress) return true;
  if (voice != 0) return false;
  // A second consumer of the same output gets the stored answer, so the combiner is not listed and
  // run twice.
  if (m.Visits != 0) return m.Result;
  m.Visits = 1;
  m.Result = false;
  if (Critical) {
    // The index is taken before the upstream walk, so modules numbered during that walk get higher
    // ones.
    if (Critical && ExecIndex == -1) ExecIndex = counter++;
    TRTProcData e;
    e.Processor = this;
    e.Kernel = Kernels[0].get();
    e.Routine = static_cast<TDSPBlockRoutine>(&TDSPVoiceCombiner::RunOwner);
    if (e.Kernel) list.push_back(e);
  }
  // Lists from an earlier compile would otherwise stay and run their old entries along with the
  // new ones.
  for (int v = 0; v < VoiceCount; ++v)
    if (auto* k = VoiceKernel(v)) k->VoiceCallList.clear();
  bool answer = false;
  for (auto& p : Inputs) {
    if (!p->Resolved || !p->Critical || p->Connections.empty()) continue;
    auto& c = p->Connections.front();
    if (!c.ResolvedSource) continue;
    // Lists are built for all voices, not just the first MaxVoices, so a raised Max takes effect
    // without a new compile.
    for (int v = 0; v < VoiceCount; ++v) {
      TDSPVoiceCombiner* k = VoiceKernel(v);
      if (!k) continue;
      m.InProgress = true;
      c.ResolvedSource->AddToCallList(root, c.ResolvedSourcePort, counter, k->VoiceCallList, v);
      FinishCallList(k->VoiceCallList, v);
      answer = true;
      m.InProgress = false;
    }
  }
  m.Result = answer;
  m.InProgress = false;
  return answer;
}

void TSPVoiceCombiner::ProcessVoices() {
  const int32_t n = Context->BlockSize;
  double* sum = SumBuffer_.get();
  // Clearing first means that a block with no voice to process comes out as silence.
  std::memset(sum, 0, static_cast<size_t>(n) * sizeof(double));
  const int32_t count = std::min<int32_t>(MaxVoices, VoiceCount);
  for (int i = 0; i < count; ++i) {
    if (Voices && Voices->Voice(i).Finished) continue;
    TDSPVoiceCombiner* k = VoiceKernel(i);
    if (!k) continue;
    // The voice's upstream list has to run before its input block is read, or the sum would use
    // the previous block.
    k->ProcessBlockFrom();
    const double* in = k->Inputs[0];
    for (int32_t s = 0; s < n; ++s) sum[s] += in[s];
  }
}

void TSPVoiceCombiner::GetData(TSPStreamData& d) {
  TDSPControl* k = Kernel(d.Voice);
  if (!k) {
    d.Value = VoiceSum;
    return;
  }
  auto& in = Input(0);
  // Only voice 0's pull at counter zero gathers the voices; other pulls reuse VoiceSum. With
  // LimitA at 2, the first pull computes and the second repeats the sum and resets the counter.
  if (k->CounterA == 0 && d.Voice == 0 && in.Connections.size() == 1 && in.Connections[0].Processor) {
    auto& c = in.Connections[0];
    TSPBase* src = c.ResolvedSource ? c.ResolvedSource : c.Processor;
    const int16_t port = c.ResolvedSource ? c.ResolvedSourcePort : c.Port;
    VoiceSum = 0.0;
    for (int i = 0; i < VoiceCount; ++i) {
      if (Voices && Voices->Voice(i).Finished) continue;
      TSPStreamData q;
      q.Voice = static_cast<int16_t>(i);
      q.Port = port;
      src->GetData(q);
      VoiceSum += q.Value;
    }
  }
  d.Value = VoiceSum;
  k->Output = VoiceSum;
  if (++k->CounterA >= k->LimitA) k->CounterA = 0;
}

void TSPVoiceCombiner::GetDataChunk(TSPStreamChunk& c) {
  TDSPControl* k = Kernel(c.Voice);
  const int32_t n = Context->BlockSize;
  if (!k || !k->OutputBuffer) {
    ZeroChunk(c);
    return;
  }
  auto& in = Input(0);
  if (k->CounterA == 0 && c.Voice == 0 && in.Connections.size() == 1 && in.Connections[0].Processor) {
    auto& w = in.Connections[0];
    TSPBase* src = w.ResolvedSource ? w.ResolvedSource : w.Processor;
    const int16_t port = w.ResolvedSource ? w.ResolvedSourcePort : w.Port;
    // The pull route sums in its own block, leaving the one that ProcessVoices fills untouched.
    double* sum = PullSum_.get();
    std::memset(sum, 0, static_cast<size_t>(n) * sizeof(double));
    for (int i = 0; i < VoiceCount; ++i) {
      if (Voices && Voices->Voice(i).Finished) continue;
      TSPStreamChunk q;
      q.Buffer = PullBlock_.get();
      q.Port = port;
      q.Voice = static_cast<int16_t>(i);
      src->GetDataChunk(q);
      for (int32_t s = 0; s < n; ++s) sum[s] += PullBlock_[static_cast<size_t>(s)];
    }
    std::memcpy(k->OutputBuffer, sum, static_cast<size_t>(n) * sizeof(double));
  }
  // Pulls that did not compute get the sum kept in OutputBuffer by the last one that did.
  if (c.Buffer) std::memcpy(c.Buffer, k->OutputBuffer, static_cast<size_t>(n) * sizeof(double));
  k->AdvanceCounterA();
}

void TSPVoiceCombiner::SetInputValue(TSPStreamData& d) {
  if (d.Port == 1) {
    TSPBase::SetInputValue(d);
    // Max is rounded to a whole number, so 3.6 allows 4 voices; SetMaxVoices then applies the
    // limits.
    SetMaxVoices(static_cast<int32_t>(std::nearbyint(d.Value)));
    return;
  }
  TCuSignalProcessor::SetInputValue(d);
}

void TSPVoiceCombiner::ClearInputValue(int input) {
  TCuSignalProcessor::ClearInputValue(input);
  if (input == 1) MaxVoices = VoiceSetMaximum();
}
