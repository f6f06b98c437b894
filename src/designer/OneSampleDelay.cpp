/*
 * Delays a signal by one sample, alone or as the head of a feedback loop. FinishCallList goes
 * through a voice's call list, has the delays compile the loops that close through them, and moves
 * a loop's entries into its delay's kernel. SetSubList then picks a runner that calls those
 * entries sample by sample, the delay first; a delay without a loop runs PlainBlock over the whole
 * block. The last value passes from block to block through Output or the Previous pointer, and
 * ResetState puts it back to the initial value.
 */
#include "designer/OneSampleDelay.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "designer/DesignVoices.h"
#include "designer/VersionText.h"
#include "dsp/SignalTables.h"
#include "song/xsStreamUtils.h"

namespace {
// Casts a derived member function pointer to the base routine type. Such a routine may be called
// only on an object that really is of class M, so kernel and routine must stay paired.
template <class M>
TDSPBlockRoutine R(M m) {
  return static_cast<TDSPBlockRoutine>(m);
}

// The tolerant text-to-number reading: leading number part, else 0.
double TextToNumber(const std::string& text) {
  const char* s = text.c_str();
  char* end = nullptr;
  const double v = std::strtod(s, &end);
  // No leading number, or a NaN, reads as 0: "0.25x" gives 0.25 and "abc" gives 0.
  if (end == s || !(v == v)) return 0.0;
  return v;
}

std::string NumberToText(double v) {
  char buf[64];
  // Nine significant digits are enough to get the same float back from the text; 0.1f becomes
  // "0.100000001".
  std::snprintf(buf, sizeof buf, "%.9g", v);
  return buf;
}
}  // namespace

// ---- kernel ----------------------------------------------------------------------

TDSPOneSampleDelay::TDSPOneSampleDelay() {
  Previous = &Output;
  BlockRoutine = R(&TDSPOneSampleDelay::PlainBlock);
  VoiceRoutine = R(&TDSPOneSampleDelay::PlainSample);
}

// Keeps the address of the input sample, not its value. In a loop the delay runs first, so the
// entries after it have yet to write Inputs[0][s]; by the next call they have, and *Previous reads
// the finished value. At sample 0 of the next block it still points at the last sample of the
// block before.
void TDSPOneSampleDelay::PlainSample() {
  const uint16_t s = CurrentVoiceIndex;
  OutputBuffer[s] = *Previous;
  Previous = Inputs[0] + s;
}

void TDSPOneSampleDelay::GuardedSample() {
  const uint16_t s = CurrentVoiceIndex;
  // The small signal is added to the output on each pass, so a decaying loop does not sink into
  // denormal numbers.
  OutputBuffer[s] = *Previous + TinyNoiseSignal[s];
  Previous = Inputs[0] + s;
}

// The form for a delay outside a loop, where the whole input block is ready beforehand. With
// Output 0 and input 1, 2, 3, 4 it writes 0, 1, 2, 3 and leaves 4 in Output for the next block.
void TDSPOneSampleDelay::PlainBlock() {
  const int32_t n = Context->BlockSize;
  const double* in = Inputs[0];
  double* out = OutputBuffer;
  double held = Output;
  for (int32_t s = 0; s < n; ++s) {
    out[s] = held;
    held = in[s];
  }
  Output = held;
}

void TDSPOneSampleDelay::RunGeneric() {
  const int32_t n = Context->BlockSize;
  const TRTProcData* e = SubList.data();
  const size_t count = SubList.size();
  for (int32_t s = 0; s < n; ++s) {
    // The sample index reaches the per-sample routines through CurrentVoiceIndex, so it has to be
    // set before the first entry runs.
    CurrentVoiceIndex = static_cast<uint16_t>(s);
    for (size_t i = 0; i < count; ++i) e[i].Run();
  }
  SamplesRun = n;
}

// Needs a block size divisible by 4 and exactly five entries. It calls the cached copies, so a
// change to SubList has no effect here until SetSubList runs again.
void TDSPOneSampleDelay::RunFourByFive() {
  const int32_t n = Context->BlockSize;
  TDSPControl* const* k = CachedKernel_;
  const TDSPBlockRoutine* r = CachedRoutine_;
  for (int32_t s = 0; s < n; s += 4)
    for (int32_t j = 0; j < 4; ++j) {
      CurrentVoiceIndex = static_cast<uint16_t>(s + j);
      (k[0]->*r[0])();
      (k[1]->*r[1])();
      (k[2]->*r[2])();
      (k[3]->*r[3])();
      (k[4]->*r[4])();
    }
  SamplesRun = n;
}

// Needs an even block size and a list of exactly N entries, N from 2 to 5.
template <int N>
void TDSPOneSampleDelay::RunPairs() {
  const int32_t n = Context->BlockSize;
  TDSPControl* const* k = CachedKernel_;
  const TDSPBlockRoutine* r = CachedRoutine_;
  for (int32_t s = 0; s < n; s += 2)
    for (int32_t j = 0; j < 2; ++j) {
      CurrentVoiceIndex = static_cast<uint16_t>(s + j);
      (k[0]->*r[0])();
      (k[1]->*r[1])();
      if constexpr (N > 2) (k[2]->*r[2])();
      if constexpr (N > 3) (k[3]->*r[3])();
      if constexpr (N > 4) (k[4]->*r[4])();
    }
  SamplesRun = n;
}

// The entry count must be a multiple of G, or e[i + 1] and its followers would run past the end of
// the list; the block size must be even.
template <int G>
void TDSPOneSampleDelay::RunPairsGrouped() {
  const int32_t n = Context->BlockSize;
  const TRTProcData* e = SubList.data();
  const size_t count = SubList.size();
  for (int32_t s = 0; s < n; s += 2)
    for (int32_t j = 0; j < 2; ++j) {
      CurrentVoiceIndex = static_cast<uint16_t>(s + j);
      for (size_t i = 0; i < count; i += G) {
        e[i].Run();
        e[i + 1].Run();
        if constexpr (G > 2) e[i + 2].Run();
        if constexpr (G > 3) e[i + 3].Run();
        if constexpr (G > 4) e[i + 4].Run();
      }
    }
  SamplesRun = n;
}

// Takes odd block sizes as well, as it advances one sample at a time; the count must still be a
// multiple of G.
template <int G>
void TDSPOneSampleDelay::RunSinglesGrouped() {
  const int32_t n = Context->BlockSize;
  const TRTProcData* e = SubList.data();
  const size_t count = SubList.size();
  for (int32_t s = 0; s < n; ++s) {
    CurrentVoiceIndex = static_cast<uint16_t>(s);
    for (size_t i = 0; i < count; i += G) {
      e[i].Run();
      e[i + 1].Run();
      if constexpr (G > 2) e[i + 2].Run();
      if constexpr (G > 3) e[i + 3].Run();
    }
  }
  SamplesRun = n;
}

void TDSPOneSampleDelay::SetSubList(int count) {
  // The first sample of a new loop reads Output, not an address in the input buffer used before.
  Previous = &Output;
  SubListCount = static_cast<int16_t>(count);
  for (int i = 0; i < 5; ++i) {
    CachedKernel_[i] = i < count ? SubList[static_cast<size_t>(i)].Kernel : nullptr;
    CachedRoutine_[i] = i < count ? SubList[static_cast<size_t>(i)].Routine : nullptr;
  }
  // Every runner does what the generic one does; they differ in unrolling only.
  const int32_t l = Context->BlockSize;
  auto pick = [&](TDSPBlockRoutine r, int kind) {
    BlockRoutine = r;
    RunnerKind_ = kind;
  };
  // The order of the tests decides the runner. With a block of 64, five entries go four by five,
  // 20 entries go in groups of five, 6 in groups of three, and 7 fall through to the generic
  // runner. The choice depends on the block size, so it has to be made again when that changes.
  if (l % 4 == 0 && count == 5) return pick(R(&TDSPOneSampleDelay::RunFourByFive), 2);
  if (l % 2 == 0) {
    switch (count) {
      case 2: return pick(R(&TDSPOneSampleDelay::RunPairs<2>), 3);
      case 3: return pick(R(&TDSPOneSampleDelay::RunPairs<3>), 3);
      case 4: return pick(R(&TDSPOneSampleDelay::RunPairs<4>), 3);
      case 5: return pick(R(&TDSPOneSampleDelay::RunPairs<5>), 3);
      default: break;
    }
    if (count > 0 && count % 5 == 0) return pick(R(&TDSPOneSampleDelay::RunPairsGrouped<5>), 4);
    if (count > 0 && count % 4 == 0) return pick(R(&TDSPOneSampleDelay::RunPairsGrouped<4>), 4);
    if (count > 0 && count % 3 == 0) return pick(R(&TDSPOneSampleDelay::RunPairsGrouped<3>), 4);
    if (count > 0 && count % 2 == 0) return pick(R(&TDSPOneSampleDelay::RunPairsGrouped<2>), 4);
  }
  if (count > 0 && count % 4 == 0) return pick(R(&TDSPOneSampleDelay::RunSinglesGrouped<4>), 5);
  if (count > 0 && count % 3 == 0) return pick(R(&TDSPOneSampleDelay::RunSinglesGrouped<3>), 5);
  if (count > 0 && count % 2 == 0) return pick(R(&TDSPOneSampleDelay::RunSinglesGrouped<2>), 5);
  pick(R(&TDSPOneSampleDelay::RunGeneric), 1);
}

// The next sample put out is the initial value. The buffer is cleared too, so nothing that reads
// it before the next run sees old output.
void TDSPOneSampleDelay::ResetState(double initial) {
  Output = initial;
  Initial = initial;
  Previous = &Output;
  SamplesRun = -1;
  if (OutputBuffer) std::memset(OutputBuffer, 0, static_cast<size_t>(Context->PaddedBlockBytes));
}

// ---- module ----------------------------------------------------------------------

TSPOneSampleDelay::TSPOneSampleDelay() {
  SetPortCounts(1, 1);
  TypeLabel = "One Sample Delay";
  Caption = "Z^-1";
  Description =
      "Delays a signal by one sample . Place in feedback loops between the feedback input and corresponding "
      "output for one sample feedback .";
  HelpNumber = 1148;
  PictureKind = 3;
  auto& in = Input(0);
  in.Name = "In";
  in.Label = "I";
  in.Kind = 8;
  in.Min = -255.0;
  in.Max = 255.0;
  in.Default = 0.0;
  in.Step = 0.1;
  auto& out = Output(0);
  out.Name = "Out";
  out.Label = "O";
  out.Description = "input(t-1)";
  out.Marker[0] = 1;
  // GuardedSample reads this table, so it must be filled before a kernel runs.
  InitSignalTables();  // the guard signal
}

void TSPOneSampleDelay::CreateVoiceKernel(int voice) { Kernels[voice] = std::make_unique<TDSPOneSampleDelay>(); }

void TSPOneSampleDelay::KernelsCreated() {
  for (int v = 0; v < VoiceCount; ++v)
    if (auto* k = DelayKernel(v)) k->ResetState(InitialValue);
}

// SetMode only stores the mode; the kernels take it up here. Only the per-sample routine changes,
// and PlainBlock stays without the guard signal.
void TSPOneSampleDelay::UpdateKernelInputFlags() {
  TCuSignalProcessor::UpdateKernelInputFlags();
  const bool guarded = Mode >= 1 && Mode <= 4;
  for (int v = 0; v < VoiceCount; ++v)
    if (auto* k = DelayKernel(v))
      k->VoiceRoutine = guarded ? R(&TDSPOneSampleDelay::GuardedSample) : R(&TDSPOneSampleDelay::PlainSample);
}

// The answer is false only when the base says no and the module is muted. An unmuted delay
// therefore counts as critical whatever the base finds.
bool TSPOneSampleDelay::ResolveUpstream(int output, bool polyphonic) {
  bool answer = TCuSignalProcessor::ResolveUpstream(output, polyphonic);
  if (!answer) answer = !Muted;
  Critical = answer;
  return answer;
}

void TSPOneSampleDelay::PrecomputeNonCritical() {
  if (!ResetOnNoteOn || !Voices) return;
  for (int v = 0; v < VoiceCount && v < kMaxDesignVoices; ++v) {
    const TSPVoice& voice = Voices->Voice(v);
    // The test on Age 0 keeps a voice that is already running from losing its feedback at each
    // call.
    if (voice.State == 144 && voice.Age == 0)
      if (auto* k = DelayKernel(v)) k->ResetState(InitialValue);
  }
}

void TSPOneSampleDelay::SetRateContext(TDSPRateContext* given) {
  TCuSignalProcessor::SetRateContext(given);
  PrecomputeNonCritical();
}

void TSPOneSampleDelay::SetInitialValueText(const std::string& text) {
  // The text is cut before it is read, so the stored text and the value agree.
  InitialValueText = CutTo8BitLength(text, 36);
  InitialValue = static_cast<float>(TextToNumber(InitialValueText));
}

void TSPOneSampleDelay::LoadFromStream(TStream& s, const std::string& version) {
  // Designs before 1.63 hold no data for this module: nothing is read and the defaults stay. From
  // 1.63 the value is a 4-byte float, from 1.72 a text; the reset byte and the mode follow in
  // both.
  if (VersionBefore(version, "1.63")) return;
  if (VersionBefore(version, "1.72")) {
    float f = 0.0f;
    s.ReadBuffer(&f, 4);
    InitialValue = f;
    InitialValueText = NumberToText(f).substr(0, 36);
  } else {
    std::string text;
    ReadByteStrFromStream(s, text);
    SetInitialValueText(text);
  }
  ResetOnNoteOn = ReadByte(s) != 0;
  Mode = ReadInt16(s);
}

// Writes the layout that LoadFromStream expects from 1.72 on; the order of the three fields must
// match.
void TSPOneSampleDelay::SaveToStream(TStream& s) const {
  WriteByteStrToStream(s, InitialValueText);
  WriteByte(s, ResetOnNoteOn ? 1 : 0);
  WriteInt16(s, Mode);
}

// ---- finishing a call list (needs the delay kernel) ------------------------------------

void TSPBase::FinishCallList(TRTProcsList& list, int voice) {
  // Delays are taken by ascending ExecIndex, and those at -1 are passed over. A delay that an
  // earlier loop took in has left the list and is not compiled again.
  RemoveDuplicates(list);
  for (auto& e : list) e.Visited = false;
  for (;;) {
    TRTProcData* pick = nullptr;
    int32_t smallest = 100000000;
    for (auto& e : list)
      if (e.Processor && e.Processor->IsOneSampleDelay() && !e.Visited && e.Processor->ExecIndex != -1 &&
          e.Processor->ExecIndex < smallest) {
        smallest = e.Processor->ExecIndex;
        pick = &e;
      }
    if (!pick) break;
    // Marked before anything else, so that the continue below cannot pick the same entry for ever,
    // and because the erase further down can leave this pointer invalid.
    pick->Visited = true;
    auto* d = static_cast<TSPOneSampleDelay*>(pick->Processor);
    TDSPOneSampleDelay* k = d->DelayKernel(voice);
    if (!k) continue;
    k->SubList.clear();
    if (d->CompileSubList(d, 0, k->SubList, voice)) {
      RemoveDuplicates(k->SubList);
      // Entry 0 is the delay itself. It stays in the outer list, and its block routine runs the
      // others; left there as well, they would run a second time in each block.
      for (size_t i = 1; i < k->SubList.size(); ++i) {
        TSPBase* p = k->SubList[i].Processor;
        std::erase_if(list, [&](const TRTProcData& e) { return e.Processor == p && e.Processor != d; });
      }
      for (size_t i = 0; i < k->SubList.size(); ++i) k->SubList[i].Processor->SubListIndex = static_cast<int32_t>(i);
      // Optimising comes before SetSubList, which copies kernels and routines and chooses the
      // runner by the final count.
      d->OptimizeCallList(k->SubList, voice, false);
      k->SetSubList(static_cast<int>(k->SubList.size()));
    } else {
      k->SubList.clear();
      k->BlockRoutine = R(&TDSPOneSampleDelay::PlainBlock);
    }
  }
  // The first module in the list lends its method for the outer list; the break keeps this to one
  // pass.
  for (auto& e : list)
    if (e.Processor && e.Processor->IsModule) {
      e.Processor->OptimizeCallList(list, voice, true);
      break;
    }
}
