/*
 * Runs a module through one kernel per voice and ties those kernels to the modules around it. At
 * compile the kernels are made and configured, their inputs are pointed at source buffers, and
 * call-list entries are filled and fused where possible. While playing, values and blocks are
 * pulled through the getters, where CounterA lets several reads share one computation; a module
 * that is not critical computes on a change and pushes the result instead. With PerVoice off no
 * kernels are made here and the module offers its own buffers.
 */
#include "designer/CuSignalProcessor.h"

#include <algorithm>
#include <cstring>

#include "designer/DesignMaster.h"
#include "designer/ProcessorList.h"
#include "dsp/DSPMathControls.h"

TCuSignalProcessor::TCuSignalProcessor() { IsModule = true; }

TCuSignalProcessor::~TCuSignalProcessor() { FreeKernels(); }

void TCuSignalProcessor::FreeKernels() {
  for (auto& k : Kernels) k.reset();
}

// Replaces the blocks with zeroed ones, so pointers handed out earlier by GetOutputBuffer end here
// and inputs must be linked again.
void TCuSignalProcessor::AllocateOwnBuffers() {
  const size_t n = static_cast<size_t>(Context->PaddedBlock) + 8;
  OwnBuffers[0].reset(new double[n]());
  if (OutputCount() >= 2) OwnBuffers[1].reset(new double[n]());
  else OwnBuffers[1].reset();
}

void TCuSignalProcessor::SetVoiceCount(int count) {
  count = std::clamp(count, 0, kMaxDesignVoices);
  // All kernels go, not just the surplus: going from 8 voices to 3 must leave nothing in places 3
  // to 7, and the new kernels start without old input pointers.
  if (PerVoice) FreeKernels();
  TSPBase::SetVoiceCount(count);
  if (!PerVoice) {
    AllocateOwnBuffers();
    return;
  }
  for (int v = 0; v < count; ++v) {
    CreateVoiceKernel(v);
    if (TDSPControl* k = Kernels[v].get()) {
      k->ShareRateContext();
      k->SetUseBuffers(true);
      k->SetRateContext(Context);
      // Configuring comes after the rate context is set, so an override can rely on the kernel's
      // rate and block size.
      ConfigureVoiceKernel(v);
    }
  }
  KernelsCreated();
}

// A CounterA of 0 makes the next read compute instead of repeating the last output.
void TCuSignalProcessor::ResetKernelCounters() {
  for (auto& k : Kernels)
    if (k) {
      k->CounterA = 0;
      k->LimitA = 0;
      k->CounterB = 0;
    }
}

void TCuSignalProcessor::SetRateContext(TDSPRateContext* given) {
  TSPBase::SetRateContext(given);
  for (int v = 0; v < VoiceCount; ++v)
    if (Kernels[v]) Kernels[v]->SetRateContext(Context);
  // The block length may have changed with the context. Buffers that were never allocated are left
  // for SetVoiceCount.
  if (!PerVoice && OwnBuffers[0]) AllocateOwnBuffers();
}

bool TCuSignalProcessor::GetOutputBuffer(double*& buffer, int output, int voice) {
  if (PerVoice) {
    // A module that is not polyphonic answers each voice with the buffer of kernel 0. The output
    // number plays no part here, as a kernel has a single output block.
    const int k = Polyphonic ? voice : 0;
    if (k < 0 || k >= VoiceCount || !Kernels[k]) return false;
    buffer = Kernels[k]->OutputBuffer;
    return buffer != nullptr;
  }
  if (output < 0 || output > 1 || !OwnBuffers[output]) return false;
  buffer = OwnBuffers[output].get();
  return true;
}

void TCuSignalProcessor::SetInputBuffer(double* buffer, int input, int voice) {
  if (voice < 0 || voice >= kMaxDesignVoices || !Kernels[voice] || input < 0 || input >= TDSPControl::kInputCount)
    return;
  Kernels[voice]->Inputs[input] = buffer;
}

void TCuSignalProcessor::LinkInputBuffers() {
  if (!PerVoice) return;
  for (int v = 0; v < VoiceCount; ++v) {
    if (!Kernels[v]) continue;
    for (int i = 0; i < InputCount() && i < TDSPControl::kInputCount; ++i) {
      LinkInputToSource(i, v);
    }
  }
}

void TCuSignalProcessor::UpdateKernelInputFlags() {
  // An input counts as constant when it has a source but that source is not critical: its value
  // then moves only by a push, not from sample to sample.
  const bool a = InputCount() > 0 && Input(0).Resolved && !Input(0).Critical;
  const bool b = InputCount() > 1 && Input(1).Resolved && !Input(1).Critical;
  const bool single = OutputCount() > 0 && Output(0).Resolved && Output(0).CriticalConsumers == 1;
  for (auto& k : Kernels)
    if (k) {
      k->InputAConstant = a;
      k->InputBConstant = b;
      k->SingleConsumer = single;
    }
}

bool TCuSignalProcessor::GetRoutine(TRTProcData& entry, int voice) {
  if (voice < 0 || voice >= VoiceCount || !Kernels[voice]) return false;
  entry.Kernel = Kernels[voice].get();
  entry.Routine = Kernels[voice]->BlockRoutine;
  return true;
}

bool TCuSignalProcessor::GetRoutine2(TRTProcData& entry, int voice) {
  if (voice < 0 || voice >= VoiceCount || !Kernels[voice]) return false;
  entry.Kernel = Kernels[voice].get();
  entry.Routine = Kernels[voice]->VoiceRoutine;
  return true;
}

namespace {

// A kernel can join a run only if its entry is not fused yet and its processor is a kernel module;
// anything else ends the run.
TDSPControl* FusableKernel(const TRTProcData& e, int voice) {
  auto* cu = dynamic_cast<TCuSignalProcessor*>(e.Processor);
  if (e.Fused || !cu) return nullptr;
  return cu->Kernel(voice);
}

// The fusion query of a run's first kernel; -1 when it offers nothing.
int32_t QueryRun(TDSPControl* const* run, int32_t n, bool probe, bool final, TDSPBlockRoutine& routine) {
  int32_t absorbed = -1;
  routine = nullptr;
  if (auto* m = dynamic_cast<TDSPMathControl*>(run[0]))
    m->GetFusedRoutine(run, n, absorbed, probe, final, routine);
  return absorbed;
}

}  // namespace

// Fuses greedily: each pass asks every start position how many following entries its first kernel
// could absorb, takes the largest offer and searches again. The earliest position wins a tie. Each
// fusion removes at least one entry, so the loop ends. The Fused marks are cleared first because
// they belong to one pass over one list.
void TCuSignalProcessor::OptimizeCallList(TRTProcsList& list, int voice, bool final) {
  for (auto& e : list) e.Fused = false;
  std::vector<TDSPControl*> run;
  std::vector<TDSPControl*> best;
  const bool fuse = !Master || Master->FuseCallLists;
  for (; fuse;) {
    int32_t bestN = 0;
    size_t bestAt = 0;
    bool found = false;
    for (size_t i = 0; i + 1 < list.size(); ++i) {
      if (!FusableKernel(list[i], voice)) continue;
      run.clear();
      for (size_t j = i; j < list.size(); ++j) {
        TDSPControl* k = FusableKernel(list[j], voice);
        if (!k) break;
        run.push_back(k);
      }
      if (run.size() < 2) continue;
      TDSPBlockRoutine r;
      const int32_t n = QueryRun(run.data(), static_cast<int32_t>(run.size()), true, final, r);
      if (n > bestN) {
        bestN = n;
        bestAt = i;
        best = run;
        found = true;
      }
    }
    if (!found || bestN < 1) break;
    TDSPBlockRoutine routine = nullptr;
    // The search only probed; this second query on the same run fetches the routine itself.
    const int32_t n = QueryRun(best.data(), static_cast<int32_t>(best.size()), false, final, routine);
    if (n < 1 || !routine) break;
    // The count excludes the first entry: with bestAt = 2 and n = 3, entries 3 to 5 go and entry 2
    // runs the fused routine for all four.
    list.erase(list.begin() + static_cast<long>(bestAt) + 1, list.begin() + static_cast<long>(bestAt) + 1 + n);
    list[bestAt].Routine = routine;
    list[bestAt].Fused = true;
  }
  // In the final list a one-sample delay runs its block routine, whatever routine its entry was
  // given before.
  if (final)
    for (auto& e : list)
      if (e.Processor && e.Processor->IsOneSampleDelay())
        if (auto* cu = dynamic_cast<TCuSignalProcessor*>(e.Processor))
          if (TDSPControl* k = cu->Kernel(voice)) e.Routine = k->BlockRoutine;
}

bool TCuSignalProcessor::Command(TSPList* sender, int32_t code, double value, void* data, int32_t reserved,
                                 int32_t arg) {
  switch (code) {
    case spcRateContext:
      if (data) SetRateContext(static_cast<TDSPRateContext*>(data));
      return true;
    case spcTakeVoices:
      if (List) Voices = List->CurrentVoices();
      return true;
    case spcForwardRefresh: ForwardRefresh(); return true;
    case spcUnwiredDefaults: PlayUnwiredDefaults(); return true;
    default: return TSPBase::Command(sender, code, value, data, reserved, arg);
  }
}

// ---- inputs without a live source ------------------------------------------------

const double* TCuSignalProcessor::DefaultBlock(int input, double value) {
  const int32_t length = Context->PaddedBlock + 8;
  if (length != DefaultBlockLength_) {
    // The kernels were made afresh for this compile: nothing points at the old blocks.
    DefaultBlocks_.clear();
    DefaultBlockLength_ = length;
  }
  // Growing the vector moves only the owning pointers. The blocks stay where they are, so kernels
  // already linked to one keep a valid address.
  if (DefaultBlocks_.size() <= static_cast<size_t>(input)) DefaultBlocks_.resize(static_cast<size_t>(input) + 1);
  auto& block = DefaultBlocks_[static_cast<size_t>(input)];
  if (!block) block.reset(new double[static_cast<size_t>(length)]);
  std::fill(block.get(), block.get() + length, value);
  return block.get();
}

void TCuSignalProcessor::PlayUnwiredDefaults() {
  // An inactive or muted module is skipped, as nothing would use its defaults.
  if (!UnwiredInputsPlayDefaults() || !Active || Muted) return;
  for (int i = 0; i < InputCount(); ++i) {
    TSPIOPort& port = Input(i);
    if (port.Default == 0.0 || IsInputConnected(i)) continue;
    port.Value = port.Default;
    // First every kernel is linked to the block, which the voices share; only then is the value
    // pushed, so a recomputation set off by the push already reads the default.
    if (PerVoice && i < TDSPControl::kInputCount) {
      double* block = const_cast<double*>(DefaultBlock(i, port.Default));
      for (int v = 0; v < VoiceCount; ++v)
        if (Kernels[v]) Kernels[v]->Inputs[i] = block;
    }
    for (int v = 0; v < VoiceCount; ++v) {
      TSPStreamData d;
      d.Voice = static_cast<int16_t>(v);
      d.Port = static_cast<int16_t>(i);
      d.Value = port.Default;
      SetInputValue(d);
    }
  }
}

void TCuSignalProcessor::GetValue(TSPStreamData& d) {
  TDSPControl* k = Kernel(d.Voice);
  d.Value = k ? k->Output : 0.0;
}

// Computes on the first read of a round and repeats the output for the rest. With LimitA = 3 the
// counter goes 0, 1, 2 and back to 0, so one sample serves three reads; with LimitA = 0 every read
// computes. The nested read of a loop returns before the counter moves, so it does not use up a
// reader's turn.
void TCuSignalProcessor::GetData(TSPStreamData& d) {
  TDSPControl* k = Kernel(d.Voice);
  if (!k) {
    d.Value = 0.0;
    return;
  }
  if (k->CounterA == 0) {
    if (!CriticalInputs.empty()) {
      // A read that comes back here while reading takes the last value: a loop ends.
      if (ReadingFeedback) {
        d.Value = k->Output;
        return;
      }
      TSPReentryGuard reading(ReadingFeedback);
      ReadInputs(d);
    }
    k->ProcessSample();
  }
  d.Value = k->Output;
  if (++k->CounterA >= k->LimitA) k->CounterA = 0;
}

void TCuSignalProcessor::GetDataChunk(TSPStreamChunk& c) {
  TDSPControl* k = Kernel(c.Voice);
  if (!k) {
    ZeroChunk(c);
    return;
  }
  if (k->CounterA == 0) {
    // The guard keeps a loop from reading its sources without end: a nested call skips them and
    // goes straight to the kernel.
    if (!SignalReads.empty() && !ReadingFeedback) {
      // Each source's block is made before the kernel reads it through its linked buffer.
      TSPReentryGuard reading(ReadingFeedback);
      for (const TSignalInput& r : SignalReads) {
        // The null buffer asks the source to compute without copying, since the kernel reads the
        // source's block directly.
        TSPStreamChunk read{nullptr, r.SourcePort, c.Voice};
        r.ChunkGetter(read);
      }
    }
    k->RunBlock();
  }
  k->AdvanceCounterA();
  if (c.Buffer && k->OutputBuffer) std::memcpy(c.Buffer, k->OutputBuffer, static_cast<size_t>(Context->BlockBytes));
}

// The block getter for modules inside a feedback loop: it goes sample by sample, so each feedback
// value is fetched before the kernel makes the next sample. A whole block at once would see only
// values from before the block.
void TCuSignalProcessor::GetDataChunkLoop(TSPStreamChunk& c) {
  TDSPControl* k = Kernel(c.Voice);
  if (!k) {
    ZeroChunk(c);
    return;
  }
  if (k->CounterA == 0)
    for (int32_t s = 0; s < Context->BlockSize; ++s) {
      // Despite its name, this holds the sample's place in the block, not a voice.
      CurrentVoiceIndex = static_cast<uint16_t>(s);
      if (!FeedbackReads.empty() && !ReadingFeedback) {
        TSPReentryGuard reading(ReadingFeedback);
        for (const TFeedbackInput& r : FeedbackReads) {
          Scratch.Voice = c.Voice;
          Scratch.Port = r.SourcePort;
          r.Getter(Scratch);
          StoreFeedbackValue(r.Input, c.Voice, Scratch.Value);
        }
      }
      k->RunVoice();
    }
  // The counter moves once per block, after the whole sample loop, so further readers of this
  // block only copy it.
  k->AdvanceCounterA();
  if (c.Buffer && k->OutputBuffer) std::memcpy(c.Buffer, k->OutputBuffer, static_cast<size_t>(Context->BlockBytes));
}

// Gives consumers a first value from modules that are not critical, as these otherwise compute
// only when an input is pushed.
void TCuSignalProcessor::PrecomputeNonCritical() {
  if (Critical || !PerVoice) return;
  for (int v = 0; v < VoiceCount; ++v) {
    TDSPControl* k = Kernels[v].get();
    if (!k) continue;
    k->RunBlock();
    PushData.Voice = static_cast<int16_t>(v);
    PushData.Value = k->Output;
    PushToConsumers(PushData, 0);
  }
}

// Only the voice is taken from d; the kernel recomputes from its own inputs. A critical module
// ignores the push because it computes when it is read.
void TCuSignalProcessor::SetInputValue(TSPStreamData& d) {
  if (Critical || !Active) return;
  TDSPControl* k = Kernel(d.Voice);
  if (!k) return;
  k->Recalculate();
  k->RunBlock();
  PushData.Voice = d.Voice;
  PushData.Value = k->Output;
  PushToConsumers(PushData, 0);
}

// The limit depends on the kind: 128 is kept for kind 20 but replaced for kind 176, and kind 224
// accepts only 0. Without a list the replacement is 0.
void TCuSignalProcessor::ValidateMidiMapping(int32_t& number, int32_t& kind) const {
  int32_t high = 127;
  switch (kind) {
    case 20: case 21: case 160: case 208: high = 16383; break;
    case 176: high = 127; break;
    case 224: high = 0; break;
    default: high = 127; break;
  }
  if (number < 0 || number > high) number = List ? List->FirstFreeMidiNumber() : 0;
}

// ---- criticality bases ---------------------------------------------------------

bool TSPAlwaysCritical::ResolveUpstream(int output, bool polyphonic) {
  // The base runs even though an unmuted module answers true anyway, because its own resolving
  // work must still take place.
  bool answer = TCuSignalProcessor::ResolveUpstream(output, polyphonic);
  if (!answer) answer = !Muted;
  Critical = answer;
  return answer;
}

bool TSPAlwaysCritical::AddToCallList(TSPBase* root, int output, int& counter, TRTProcsList& list, int voice) {
  // The base call adds what belongs in the list; the answer is then raised to true for a critical,
  // unmuted module even when the base reports nothing.
  const bool answer = TCuSignalProcessor::AddToCallList(root, output, counter, list, voice);
  return answer || (Critical && !Muted);
}

// Does not ask its sources: the module is active whenever it is not muted, wired or not.
bool TSPNeverCritical::ResolveUpstream(int, bool) {
  Active = !Muted;
  Critical = false;
  return false;
}

bool TSPNeverCritical::GetOutputBuffer(double*& buffer, int output, int voice) {
  // Without kernels every output number gets the first buffer, where the base would look for a
  // second one for output 1.
  if (PerVoice) return TCuSignalProcessor::GetOutputBuffer(buffer, output, voice);
  if (!OwnBuffers[0]) return false;
  buffer = OwnBuffers[0].get();
  return true;
}
