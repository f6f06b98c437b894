/*
 * Joins a left and a right signal into one interleaved stereo block on the output side, and on the
 * input side mixes such blocks and splits the mix into left and right again. An output block can
 * be filled by the call list, by pulling chunks through the ports, or frame by frame; CopyOutputTo
 * then passes it on. For each block the input side needs ClearMix first, then AddSourceToMix for
 * each source, then SplitMix, which its kernel runs. Buffers are sized from the rate context, so
 * they have to be allocated again when its sizes change.
 */
#include "designer/CardSums.h"

#include <cmath>
#include <cstring>

#include "base/RealTime.h"

namespace {

std::unique_ptr<double[]> NewBlock(const TDSPRateContext* c, bool stereo) {
  // Sized for the padded block, though the loops here mostly cover the plain one. The empty
  // parentheses below zero the memory, so a new block is silent.
  const size_t n = static_cast<size_t>(stereo ? c->DoublePaddedBlock : c->PaddedBlock);
  return std::unique_ptr<double[]>(new double[n]());
}

}  // namespace

namespace designer_detail {

void TInterleaveKernel::ProcessBlockFrom() { Owner->Interleave(); }

void TInterleaveKernel::ProcessVoiceSample() {
  // The voice index serves as the frame number: index 3 fills out[6] and out[7].
  const uint16_t k = CurrentVoiceIndex;
  double* out = Owner->OutputBlock();
  out[2 * k] = Owner->LeftIn[k];
  out[2 * k + 1] = Owner->RightIn[k];
}

void TSplitKernel::ProcessBlockFrom() { Owner->SplitMix(); }

}  // namespace designer_detail

// ---- output sum ------------------------------------------------------------------

TOutputChannelSum::TOutputChannelSum() {
  PerVoice = false;
  SetPortCounts(2, 1);
  Input(0).Name = "Left In";
  Input(0).Label = "L";
  Input(0).Description = "Left Channel Input which will become the left channel output of the plugin output channel";
  Input(1).Name = "Right In";
  Input(1).Label = "R";
  Input(1).Description =
      "Right Channel Input which will become the right channel output of the plugin output channel";
  Output(0).Name = "Audio Out";
  Output(0).Label = "O";
  Output(0).Description = "Plugin Stereo Output";
  Output(0).Visible = false;
  Caption = "Out";
  TypeLabel = "Stereo Output Channel";
  Description = "Plugin Stereo Output Channel";
  HelpNumber = 1199;
  // An unconnected side reads silence, so Interleave needs no null test.
  LeftIn = RightIn = SilentBuffer();
  Kernel_.Owner = this;
  AllocateBuffers();
}

TOutputChannelSum::~TOutputChannelSum() = default;

void TOutputChannelSum::AllocateBuffers() {
  OutputBlock_ = NewBlock(Context, true);
  LeftWork_ = NewBlock(Context, false);
  RightWork_ = NewBlock(Context, false);
}

// Rendering does not test for null, so AllocateBuffers has to follow before the next block.
void TOutputChannelSum::FreeBuffers() {
  OutputBlock_.reset();
  LeftWork_.reset();
  RightWork_.reset();
}

void TOutputChannelSum::ClearBuffers() {
  if (OutputBlock_) std::memset(OutputBlock_.get(), 0, sizeof(double) * static_cast<size_t>(Context->DoublePaddedBlock));
}

// An exact comparison with zero: however faint, a sample counts as sound. It stops at the first
// one found.
bool TOutputChannelSum::BlockHasSound(const double* block, int32_t count) const {
  for (int32_t i = 0; i < count; ++i)
    if (block[i] != 0.0) return true;  // a NaN compares unequal too
  return false;
}

void TOutputChannelSum::Interleave() {
  const int32_t n = Context->BlockSize;
  double* out = OutputBlock_.get();
  const double* l = LeftIn;
  const double* r = RightIn;
  for (int32_t k = 0; k < n; ++k) {
    out[2 * k] = l[k];
    out[2 * k + 1] = r[k];
  }
}

// Pulls both sides through the input ports and does not use LeftIn and RightIn, which belong to
// the call list path.
bool TOutputChannelSum::RenderBlock() {
  ZARVO_REALTIME_SCOPE();
  const size_t bytes = static_cast<size_t>(Context->BlockBytes);
  // Cleared first because an input without exactly one connection is skipped below and has to come
  // out silent.
  std::memset(LeftWork_.get(), 0, bytes);
  std::memset(RightWork_.get(), 0, bytes);
  double* work[2] = {LeftWork_.get(), RightWork_.get()};
  for (int i = 0; i < 2 && i < InputCount(); ++i) {
    auto& port = Input(i);
    if (port.Connections.size() != 1) continue;
    TSPStreamChunk c;
    c.Buffer = work[i];
    c.Port = port.Connections.front().Port;
    c.Voice = 0;
    port.GetDataChunk(c);
  }
  const int32_t n = Context->BlockSize;
  double* out = OutputBlock_.get();
  for (int32_t k = 0; k < n; ++k) {
    out[2 * k] = work[0][k];
    out[2 * k + 1] = work[1][k];
  }
  return BlockHasSound(out, 2 * n);
}

// Copies the block without its padding; dest must have room for StereoBlockBytes.
void TOutputChannelSum::CopyOutputTo(double* dest) const {
  std::memcpy(dest, OutputBlock_.get(), static_cast<size_t>(Context->StereoBlockBytes));
}

bool TOutputChannelSum::GetRoutine(TRTProcData& entry, int voice) {
  (void)voice;
  // Refreshed on each request, so the kernel follows a changed rate context. The entry points into
  // this object, which must therefore outlive the call list.
  Kernel_.Context = Context;
  entry.Kernel = &Kernel_;
  entry.Routine = &TDSPControl::ProcessBlockFrom;
  return true;
}

void TOutputChannelSum::SetInputBuffer(double* buffer, int input, int voice) {
  // The buffer is borrowed, not copied, and must stay valid while linked. A null one leaves the
  // earlier link in place.
  if (voice != 0 || !buffer) return;
  if (input == 0) LeftIn = buffer;
  else if (input == 1) RightIn = buffer;
}

void TOutputChannelSum::LinkInputBuffers() {
  // Back to silence first, so an input that has lost its connection does not keep reading its old
  // source.
  LeftIn = RightIn = SilentBuffer();
  for (int i = 0; i < 2 && i < InputCount(); ++i) {
    LinkInputToSource(i, 0);
  }
}

// Runs the entries in list order. The answer is about OutputBlock_, so it describes this run only
// if one of the entries writes that block.
bool TOutputChannelSum::RunCallList() {
  for (const auto& e : CallList) e.Run();
  return BlockHasSound(OutputBlock_.get(), 2 * Context->BlockSize);
}

bool TOutputChannelSum::Command(TSPList* sender, int32_t code, double value, void* data, int32_t reserved,
                                int32_t arg) {
  TSPBase::Command(sender, code, value, data, reserved, arg);
  if (code == spcReset) {
    // Drops buffers borrowed in an earlier compile, which may no longer exist.
    LeftIn = RightIn = SilentBuffer();
    Active = !Muted;  // the compile starts here
  }
  if (code == spcRateContext && data) SetRateContext(static_cast<TDSPRateContext*>(data));
  return true;
}

void TOutputChannelSum::GetData(TSPStreamData& d) {
  double v[2] = {0.0, 0.0};
  for (int i = 0; i < 2 && i < InputCount(); ++i) {
    auto& port = Input(i);
    if (port.Connections.size() != 1) continue;
    TSPStreamData r;
    r.Voice = d.Voice;
    r.Port = port.Connections.front().Port;
    port.GetData(r);
    v[i] = r.Value;
  }
  // The voice number picks the frame to write, and one outside the block writes nothing.
  const int32_t k = d.Voice;
  if (k >= 0 && k < Context->BlockSize) {
    OutputBlock_[static_cast<size_t>(2 * k)] = v[0];
    OutputBlock_[static_cast<size_t>(2 * k + 1)] = v[1];
  }
  // Port doubles as a flag for sound. It is never cleared here, so a caller who tests it must set
  // it beforehand.
  if (v[0] != 0.0 || v[1] != 0.0) d.Port = 1;
}

// ---- input sum -------------------------------------------------------------------

TInputChannelSum::TInputChannelSum() {
  PerVoice = false;
  SetPortCounts(1, 2);
  Input(0).Name = "Audio In";
  Input(0).Label = "In";
  Input(0).Description = "Plugin Stereo Input";
  Input(0).Visible = false;
  Output(0).Name = "Audio Out Left";
  Output(0).Label = "L";
  Output(0).Description = "Left Channel Out - The left channel of the plugin input channel";
  Output(1).Name = "Audio Out Right";
  Output(1).Label = "R";
  Output(1).Description = "Right Channel Out - The right channel of the plugin input channel";
  Caption = "In";
  TypeLabel = "Stereo Input Channel";
  Description = "Plugin Stereo Input channel";
  HelpNumber = 1198;
  Kernel_.Owner = this;
  // Room for eight sources before adding one has to allocate.
  Sources_.reserve(8);
  AllocateBuffers();
}

TInputChannelSum::~TInputChannelSum() { Sources_.clear(); }

void TInputChannelSum::AllocateBuffers() {
  Work_ = NewBlock(Context, true);
  Mix_ = NewBlock(Context, true);
  Left_ = NewBlock(Context, false);
  Right_ = NewBlock(Context, false);
}

void TInputChannelSum::FreeBuffers() {
  Work_.reset();
  Mix_.reset();
  Left_.reset();
  Right_.reset();
}

void TInputChannelSum::ClearBuffers() {
  // Only the mix needs clearing: the work block is overwritten by each copy, and the left and
  // right blocks by each split.
  if (Mix_) std::memset(Mix_.get(), 0, sizeof(double) * static_cast<size_t>(Context->DoublePaddedBlock));
}

// Keeps the addresses of the source pointer and the gain, not their values, so either may change
// without a new call. Both must outlive the entry. The same pair added twice is mixed twice.
bool TInputChannelSum::AddSource(TOutputChannelSum* const* sourceRef, const double* gainRef) {
  Sources_.push_back({sourceRef, gainRef});
  return true;
}

// Both addresses must match, and only the first match goes; a pair added twice needs two calls.
bool TInputChannelSum::RemoveSource(TOutputChannelSum* const* sourceRef, const double* gainRef) {
  for (auto it = Sources_.begin(); it != Sources_.end(); ++it)
    if (it->SourceRef == sourceRef && it->GainRef == gainRef) {
      Sources_.erase(it);
      return true;
    }
  return false;
}

int TInputChannelSum::RemoveSourcesOf(TOutputChannelSum* const* sourceRef) {
  const size_t before = Sources_.size();
  std::erase_if(Sources_, [&](const TSource& s) { return s.SourceRef == sourceRef; });
  return static_cast<int>(before - Sources_.size());
}

void TInputChannelSum::ClearMix() {
  std::memset(Mix_.get(), 0, static_cast<size_t>(Context->StereoBlockBytes));
}

void TInputChannelSum::AddSourceToMix(int index) {
  if (index < 0 || index >= SourceCount()) return;
  const TSource& s = Sources_[static_cast<size_t>(index)];
  // Looked up on each call; a source that is null at the moment adds nothing.
  const TOutputChannelSum* source = s.SourceRef ? *s.SourceRef : nullptr;
  if (!source) return;
  source->CopyOutputTo(Work_.get());
  // Without a gain address the source enters at full level.
  const double gain = s.GainRef ? *s.GainRef : 1.0;
  // Left and right share the gain, so one run over the interleaved samples does both. Two sources
  // at 0.4 with gain 0.5 sum to 0.4.
  const int32_t n = Context->DoubleBlock;
  double* mix = Mix_.get();
  const double* w = Work_.get();
  for (int32_t i = 0; i < n; ++i) mix[i] += gain * w[i];
}

void TInputChannelSum::SplitMix() {
  const int32_t n = Context->BlockSize;
  const double* mix = Mix_.get();
  double* l = Left_.get();
  double* r = Right_.get();
  for (int32_t k = 0; k < n; ++k) {
    l[k] = mix[2 * k];
    r[k] = mix[2 * k + 1];
  }
}

bool TInputChannelSum::GetRoutine(TRTProcData& entry, int voice) {
  // The mix is common to all voices, so only voice 0 gets an entry and the split runs once.
  if (voice != 0) return false;
  Kernel_.Context = Context;
  entry.Kernel = &Kernel_;
  entry.Routine = &TDSPControl::ProcessBlockFrom;
  return true;
}

// Every voice gets the same two buffers. They hold what the last SplitMix left and stay valid
// until the buffers are freed or allocated again.
bool TInputChannelSum::GetOutputBuffer(double*& buffer, int output, int voice) {
  (void)voice;
  if (output == 0) buffer = Left_.get();
  else if (output == 1) buffer = Right_.get();
  else {
    buffer = nullptr;
    return false;
  }
  return true;
}

// Reads the mix directly, so it works without SplitMix having run. Any port other than 0 gives the
// right side.
void TInputChannelSum::GetDataChunk(TSPStreamChunk& c) {
  if (!c.Buffer) return;
  const int32_t n = Context->BlockSize;
  const int off = c.Port == 0 ? 0 : 1;
  const double* mix = Mix_.get();
  for (int32_t k = 0; k < n; ++k) c.Buffer[k] = mix[2 * k + off];
}

// Gives one sample per call and remembers the place for each output and voice. Voice numbers out
// of range share the counter of voice 0.
void TInputChannelSum::GetData(TSPStreamData& d) {
  const int o = d.Port == 0 ? 0 : 1;
  const int v = d.Voice >= 0 && d.Voice < kReadVoices ? d.Voice : 0;
  TReadCounter& rc = Counters_[o][v];
  // Reading goes round within the first millisecond of the mix: at 48 samples per millisecond the
  // position runs 0, 2, up to 94 and then returns to 0.
  const int32_t wrap = 2 * Context->SamplesPerMs;
  // Catches a position left from a larger block before it is used as an index.
  if (rc.Position < 0 || rc.Position + o >= 2 * Context->PaddedBlock) rc.Position = 0;
  d.Value = Mix_[static_cast<size_t>(o + rc.Position)];
  ++rc.Reads;
  // With ReadsPerFrame at 4, four calls in a row get the same sample before the position moves on
  // by one stereo frame.
  if (rc.Reads >= rc.ReadsPerFrame) {
    rc.Reads = 0;
    rc.Position += 2;
    if (rc.Position >= wrap) rc.Position = 0;
  }
}

void TInputChannelSum::SetReadsPerFrame(int output, int voice, int32_t reads) {
  if (output < 0 || output > 1 || voice < 0 || voice >= kReadVoices) return;
  Counters_[output][voice].ReadsPerFrame = reads;
}

void TInputChannelSum::SetVoiceCount(int count) {
  TSPBase::SetVoiceCount(count);
  // This also returns ReadsPerFrame to its default, so SetReadsPerFrame has to be called after it.
  for (auto& row : Counters_)
    for (int v = 0; v < count && v < kReadVoices; ++v) row[v] = TReadCounter{};
}

bool TInputChannelSum::ResolveUpstream(int, bool) {
  // Stays active without looking upstream, since its sources are not found through ports; only
  // muting turns it off.
  Active = Critical = !Muted;
  return Active;
}
