/*
 * Holds the delay lines of the delay and reverb cards, their filter pair and the parameters shared
 * by single-line delays, so that lengths and filter types can change while audio runs. A new
 * length is stored as a request; if the line is too small, the bank notes the size wanted and a
 * rebuild is requested. Build then allocates zeroed spare buffers, and a later ResizeDelayBuffers
 * swaps them in through SetLength. The bank's state lets one side at a time touch the spares:
 * Build and Free wait for it, SetLength gives up and is tried again.
 */
#include "cards/base/SynthCardDelayBase1.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <thread>

#include "base/RealTime.h"

// Clamps to 1..2147483647, so zero or negative lengths still give a usable line and the result
// fits the int32_t that RequestLength stores.
uint32_t LineSamples(int64_t n) {
  if (n < 1) return 1;
  if (n > static_cast<int64_t>(UINT32_MAX / 2)) return UINT32_MAX / 2;
  return static_cast<uint32_t>(n);
}

// ---- line bank ---------------------------------------------------------------------------

bool TDelayLineBank::Want(int32_t k, uint32_t length) {
  const size_t i = static_cast<size_t>(k);
  // Capacity is the allocated size, not the length in use. On false the size is only noted,
  // replacing any earlier wish, and the caller still has to request a rebuild.
  if (length <= Capacity_[i].load(std::memory_order_acquire)) return true;
  const uint32_t before = Wanted_[i].exchange(length);
  (void)before;
  return false;
}

// Fills only the spares and leaves the lines in use alone. Returns false when some line could not
// get its wanted size; the other lines are still served.
bool TDelayLineBank::Build() {
  for (;;) {
    int s = State_.load();
    if ((s == kFree || s == kReady) && State_.compare_exchange_weak(s, kBuilding)) break;
    std::this_thread::yield();
  }
  bool ok = true;
  for (size_t i = 0; i < static_cast<size_t>(Count_); ++i) {
    const uint32_t cap = Capacity_[i].load();
    const uint32_t want = Wanted_[i].load();
    // Buffers given back (no larger than the line's own) are freed here.
    if (SpareL_[i].size() <= cap) {
      // Swapping with an empty temporary releases the memory, which clear() would keep.
      std::vector<double>().swap(SpareL_[i]);
      std::vector<double>().swap(SpareR_[i]);
    }
    if (want <= cap || SpareL_[i].size() >= want) continue;
    // A size that has failed is not tried again until another size is wanted or Free resets the
    // record.
    if (Failed_[i].load() == want) {
      ok = false;
      continue;
    }
    try {
      // Going over the limit takes the same path as a failed allocation.
      if (want > MaxSamples.load()) throw std::bad_alloc();
      // Both channels are allocated before either is swapped in, so a failure on the second leaves
      // the spare pair matched.
      std::vector<double> l(want, 0.0), r(want, 0.0);
      SpareL_[i].swap(l);
      SpareR_[i].swap(r);
    } catch (const std::bad_alloc&) {
      Failed_[i].store(want);
      Failures_.fetch_add(1);
      ok = false;
    }
  }
  // The release pairs with the acquire in SetLength, which makes the finished spares visible to
  // the thread that takes them.
  State_.store(kReady, std::memory_order_release);
  return ok;
}

// Sets the length in place when the buffer is large enough, otherwise by swapping in the spares.
// On false the line is unchanged and the size has been noted for Build.
bool TDelayLineBank::SetLength(int32_t k, uint32_t n, bool keep) {
  const size_t i = static_cast<size_t>(k);
  TLine& line = Lines_[i];
  if (n < 1) n = 1;
  if (n <= line.L.size()) {
    if (keep) {
      // Only [N, Dirty) past the old end can hold samples.
      const uint32_t end = std::min(n, line.Dirty);
      if (end > line.N) {
        std::fill(line.L.begin() + line.N, line.L.begin() + end, 0.0);
        std::fill(line.R.begin() + line.N, line.R.begin() + end, 0.0);
      }
    } else if (n != line.N) {
      std::fill(line.L.begin(), line.L.begin() + n, 0.0);
      std::fill(line.R.begin(), line.R.begin() + n, 0.0);
    }
    // Shrinking leaves old samples behind, and Dirty marks their end. From N = 100 to 60, Dirty
    // becomes 100; growing to 80 with keep then clears 60..79 and leaves 80..99 marked.
    if (n < line.N) line.Dirty = std::max(line.Dirty, line.N);
    line.N = n;
    if (line.Dirty <= n) line.Dirty = 0;
    return true;
  }
  int expected = kReady;
  // One attempt without waiting, so the caller is not held up while Build allocates.
  if (!State_.compare_exchange_strong(expected, kTaking, std::memory_order_acquire)) {
    Want(k, n);
    return false;
  }
  const bool fits = SpareL_[i].size() >= n;
  if (fits) {
    // The swap neither allocates nor frees. The smaller old buffers become spares, which the next
    // Build releases.
    line.L.swap(SpareL_[i]);
    line.R.swap(SpareR_[i]);
    // The new buffers were built zeroed; the old ones are now the spares.
    if (keep) {
      const size_t m = std::min<size_t>(line.N, std::min<size_t>(n, SpareL_[i].size()));
      std::copy_n(SpareL_[i].begin(), m, line.L.begin());
      std::copy_n(SpareR_[i].begin(), m, line.R.begin());
    }
    line.N = n;
    line.Dirty = 0;
    Capacity_[i].store(static_cast<uint32_t>(line.L.size()), std::memory_order_release);
  }
  State_.store(kReady, std::memory_order_release);
  if (!fits) Want(k, n);
  return fits;
}

// The budget applies to each line separately. With N = 60, Dirty = 100 and a budget of 16,
// successive calls bring Dirty to 84, 68 and then 0.
void TDelayLineBank::ZeroSome(uint32_t budget) {
  for (size_t i = 0; i < static_cast<size_t>(Count_); ++i) {
    TLine& line = Lines_[i];
    if (line.Dirty <= line.N) continue;
    // From the top down: what is left stays one stretch [N, Dirty).
    const uint32_t from = line.Dirty - std::min(budget, line.Dirty - line.N);
    std::fill(line.L.begin() + from, line.L.begin() + line.Dirty, 0.0);
    std::fill(line.R.begin() + from, line.R.begin() + line.Dirty, 0.0);
    line.Dirty = from > line.N ? from : 0;
  }
}

// Must not overlap with processing that reads the lines, because the in-place path of SetLength
// does not take the state. Afterwards SetLength fails until a Build has supplied spares.
void TDelayLineBank::Free() {
  for (;;) {
    int s = State_.load();
    if ((s == kFree || s == kReady) && State_.compare_exchange_weak(s, kBuilding)) break;
    std::this_thread::yield();
  }
  for (size_t i = 0; i < kMaxBankLines; ++i) {
    std::vector<double>().swap(Lines_[i].L);
    std::vector<double>().swap(Lines_[i].R);
    std::vector<double>().swap(SpareL_[i]);
    std::vector<double>().swap(SpareR_[i]);
    Lines_[i].N = 0;
    Lines_[i].Dirty = 0;
    Capacity_[i].store(0);
    Wanted_[i].store(0);
    Failed_[i].store(0);
  }
  State_.store(kFree);
}

// ---- delay card base -------------------------------------------------------------------------

TSynthCardDelay::TSynthCardDelay(int32_t lineCount) : Lines(lineCount) {
  SetTimeoutSetting(kDelayTimeout);
  Timeout = kDelayTimeout;
  FollowsSong = true;
}

TSynthCardDelay::~TSynthCardDelay() = default;

void TSynthCardDelay::SetRateContext(TDSPRateContext* given) {
  TSynthcardFX::SetRateContext(given);
  Filters.SetRateContext(Context);
  // Before initialisation the length comes from Span in milliseconds, afterwards from the
  // parameters.
  if (Initialised()) {
    UpdateTimedParams();
  } else {
    RequestLength(static_cast<int64_t>(Span) * Context->SamplesPerMs);
  }
}

void TSynthCardDelay::EnsureLine(int32_t k, int64_t n) {
  const uint32_t len = std::max(LineSamples(n), MinLength());
  if (!Lines.Want(k, len)) RequestRebuild();
}

void TSynthCardDelay::RequestLength(int64_t samples) {
  RequestedLength.store(static_cast<int32_t>(LineSamples(samples)));
  if (UsesBaseLine) EnsureLine(0, samples);
  // Raised after the length is stored, so whoever sees the flag also reads the new length.
  ResizePending.store(true);
}

void TSynthCardDelay::RebuildOffThread() {
  Lines.Build();
  Filters.ApplyPending();
}

bool TSynthCardDelay::ApplyFilterParam(const TFilterParams& panel, int32_t index, int32_t value) {
  if (index == panel.Switch) {
    FilterSwitch = value > 0;
  } else if (index == panel.Type) {
    // On the audio thread a new type is only noted; RebuildOffThread applies it.
    if (!Filters.SetType(value)) RequestRebuild();
  } else if (index == panel.Cutoff) {
    Filters.SetCutoff(value);
  } else if (index == panel.Q) {
    Filters.SetResonance(value * 0.001);
  } else if (index == panel.Bandwidth) {
    Filters.SetBandwidth(value * 0.001);
  } else {
    return false;
  }
  return true;
}

void TSynthCardDelay::DryOnly(const double* in, double* out, double dry) const {
  const int32_t n = 2 * Context->BlockSize;
  for (int32_t i = 0; i < n; ++i) out[i] = dry * in[i];
}

// On false the dry signal has already been written to the output, and the caller must skip its own
// processing.
bool TSynthCardDelay::BeginDelayBlock(TDelayBlock& b, int32_t lines) {
  OutputSounding = true;
  b = {.In = AudioInputs[0]->InputSum->MixBlock(), .Out = AudioOutputs[0]->OutputSum->OutputBlock(),
       .Frames = BlockFrames(), .Wet = MixValues[kMixWet], .Dry = MixValues[kMixDry],
       .Feedback = MixValues[kMixFeedback]};
  for (int32_t k = 0; k < lines; ++k)
    if (Lines.Line(k).N == 0) {
      DryOnly(b.In, b.Out, b.Dry);
      return false;
    }
  return true;
}

void TSynthCardDelay::ResizeDelayBuffers() {
  Lines.ZeroSome(TDelayLineBank::kZeroPerBlock);
  // The flag is cleared before the length is read, so a request arriving in between raises it
  // again for the next call.
  if (!ResizePending.exchange(false)) return;
  const uint32_t n = std::max(LineSamples(RequestedLength.load()), MinLength());
  if (n == LineLength && Lines.Line(0).N == n) return;
  // Until spares are ready the old line stays in use, and the raised flag makes the next call try
  // again.
  if (!Lines.SetLength(0, n, true)) {
    RequestRebuild();
    ResizePending.store(true);
    return;
  }
  LineLength = n;
  // For n = 4096 this gives Mask 4095 and Half 2048. Mask works as a bit mask only when n is a
  // power of two.
  Mask = n - 1;
  Half = n / 2;
  if (WritePos < 0 || static_cast<uint32_t>(WritePos) >= n) WritePos = 0;
  Resized = true;
}

void TSynthCardDelay::FreeDelayBuffers() {
  Lines.Free();
  LineLength = Mask = Half = 0;
  WritePos = 0;
  ResizePending.store(true);
}

TSynthcardReverb::TSynthcardReverb(int32_t lineCount) : TSynthCardDelay(lineCount) {
  SetTimeoutSetting(kReverbTimeout);
  Timeout = kReverbTimeout;
}

TSynthcardReverb::~TSynthcardReverb() { FreeDelayBuffers(); }

// ---- filter pair ---------------------------------------------------------------------------------

bool TFilterPair::SetType(int32_t type) {
  if (IsRealTimeThread()) {
    // A pending type must be overridden even by the current one: with type 2 active and 3 pending,
    // choosing 2 has to replace the 3.
    if (static_cast<double>(type) == L.FilterTypeValue && Pending_.load() < 0) return true;
    Pending_.store(type);
    return false;
  }
  // Drops any noted type, so a later ApplyPending cannot undo this direct change.
  Pending_.store(-1);
  L.SetFilterType(type);
  R.SetFilterType(type);
  return true;
}

void TFilterPair::ApplyPending() {
  const int32_t t = Pending_.exchange(-1);
  if (t < 0) return;
  L.SetFilterType(t);
  R.SetFilterType(t);
}

void TFilterPair::SetCutoff(double hz) {
  for (TDSPMultiFilter* f : {&L, &R})
    if (TDSPCustomFilter* c = f->GetFilter()) c->SetCutoff(hz);
}
void TFilterPair::SetResonance(double q) {
  for (TDSPMultiFilter* f : {&L, &R})
    if (TDSPCustomFilter* c = f->GetFilter()) c->SetResonance(q);
}
void TFilterPair::SetBandwidth(double b) {
  for (TDSPMultiFilter* f : {&L, &R})
    if (TDSPCustomFilter* c = f->GetFilter()) c->SetBandwidth(b);
}
// The filters share the card's context (a filter told only the rate would
// write it into the shared default record).
void TFilterPair::SetRateContext(TDSPRateContext* context) {
  for (TDSPMultiFilter* f : {&L, &R}) {
    f->ShareRateContext();
    f->SetRateContext(context);
  }
}

// ---- single-line delays ----------------------------------------------------------------------------

void TSingleLineDelayBase::DeclareCommonParams(int32_t panel, TParamKind feedbackKind, int32_t dryDefault,
                                               int32_t wetDefault) {
  UseMixParams(kDry, kWet);
  const TParamRow rows[] = {
      {.Index = kUnit, .Name = "Length Unit",
       .Description = "Determines the length unit to use. Either length in milliseconds or Length * milliseconds per tick",
       .Kind = TParamKind::LengthUnit, .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 1,
       .Control = 25, .Panel = panel, .X = 70, .Y = 4, .Caption = "Len Unit", .Options = 36},
      {.Index = kLength, .Name = "Length",
       .Description = "Length of delay buffer . Meaning is variable depending on length unit selection .",
       .Kind = TParamKind::Number, .Unit = TParamUnit::MsOrTicks, .Min = 1, .Max = 4096, .Default = 90,
       .Control = 1, .Panel = panel, .X = 8, .Y = 36, .Caption = "Len"},
      {.Index = kFeedback, .Name = "Feedback", .Description = "Feedback amount",
       .Kind = feedbackKind, .Unit = TParamUnit::Steps, .Min = -127, .Max = 127, .Default = 64,
       .Control = 1, .Panel = panel, .X = 52, .Y = 36, .Caption = "Fbk"},
      WetOutRow(kWet, panel, 96, 36, wetDefault),
      DryOutRow(kDry, panel, 140, 36, dryDefault),
  };
  DeclareParamRows(rows, std::size(rows));
}

void TSingleLineDelayBase::CtrlChanged(int32_t index) {
  TSynthCardDelay::CtrlChanged(index);
  switch (index) {
    case kUnit:
    case kLength: UpdateTimedParams(); break;
    // Maps -127..127 to -1..1; the default 64 gives about 0.504.
    case kFeedback: MixValues[kMixFeedback] = GetParamInt(kFeedback) / 127.0; break;
    default: break;
  }
}

void TSingleLineDelayBase::UpdateTimedParams() { RequestLength(ParamMsToSamples(kLength, kUnit)); }

void TSingleLineDelayBase::ConvertProgram(int32_t program, int32_t version) {
  TSynthCardDelay::ConvertProgram(program, version);
  RoundProgramLengths(program, version, 9, kUnit, LengthParams);
}
