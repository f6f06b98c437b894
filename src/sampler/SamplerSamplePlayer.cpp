/*
 * Plays one whole sample as a looping oscillator voice. SelectProgram picks the sample, either the
 * voice's own or one from an engine bank, and StartNote sets the read position. RenderBlock then
 * has PrepareBlock work out loop bounds, read kernel and step afresh, so header edits take effect
 * at the next block. Position and Direction carry the phase from block to block.
 */
#include "sampler/SamplerPlayback.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "base/RealTime.h"
#include "dsp/filters/ButterworthFilters.h"
#include "dsp/effects/Saturators.h"
#include "sampler/SamplerEngine.h"
#include "sampler/SamplerPlaybackInternal.h"

// ---- TDSPSamplerSample --------------------------------------------------------------

TDSPSamplerSample::TDSPSamplerSample() = default;

void TDSPSamplerSample::SelectProgram(int32_t bank, int32_t sampleIndex) {
  HasZones = false;
  Sample = nullptr;
  SelectedBank = bank;
  SelectedProgram = sampleIndex;
  // A negative index means the voice's own sample, which needs neither engine nor bank.
  TSBSample* s = OwnSample;
  if (sampleIndex >= 0) {
    if (!Engine) return;
    TSamplerBank* b = Engine->Banks.FindById(bank);
    if (!b) return;
    s = b->Samples.Get(sampleIndex);
  }
  if (!s) return;
  HasZones = true;
  Sample = s;
  // The header's unsigned points are capped before the cast, so a huge value cannot turn negative.
  LoopEnd = static_cast<int32_t>(std::min<uint32_t>(s->Header.LoopEnd, INT32_MAX));
  LoopStart = static_cast<int32_t>(std::min<uint32_t>(s->Header.LoopStart, INT32_MAX));
  FrameCount = ReadableFrames(*s, SampleChannels(*s));
  // Loop points count frames (Length counts values, twice the frames in stereo).
  LoopStart = std::clamp(LoopStart, 0, std::max(FrameCount - 1, 0));
  LoopEnd = std::max(std::min(LoopEnd, FrameCount - 1), LoopStart);
}

void TDSPSamplerSample::StartNote() {
  ApplyPendingProgram();
  TDSPSamplerControl::StartNote();
  // A note started while the voice still plays keeps its phase; only an idle voice starts from the
  // first frame.
  if (!Playing) {
    Playing = true;
    Position = 0.0;
    Direction = 1;
  }
}

void TDSPSamplerSample::PrepareBlock() {
  const TSBSample& s = *Sample;
  Channels_ = SampleChannels(s);
  FrameCount = ReadableFrames(s, Channels_);
  LoopStart = static_cast<int32_t>(std::min<uint32_t>(s.Header.LoopStart, INT32_MAX));
  LoopEnd = static_cast<int32_t>(std::min<uint32_t>(s.Header.LoopEnd, INT32_MAX));
  LoopEnd = std::max(std::min(LoopEnd, FrameCount - 1), LoopStart);
  // The sample is an oscillator: one marked unlooped (a SoundFont sample
  // takes its loop from the zones that play it) cycles through its loop
  // points, or through the whole of it when it has none, rather than
  // sounding once and falling silent.
  int32_t mode = s.Header.LoopType;
  if (mode == lmNone) {
    mode = lmLoop;
    // With 1000 frames and both points 0 the loop is empty, so it becomes 0 to 1000.
    if (LoopEnd <= LoopStart) {
      LoopStart = 0;
      LoopEnd = FrameCount;
    }
  }
  Bounds_ = PrepareBounds(TSampleBounds{0, FrameCount, LoopStart, LoopEnd, mode}, FrameCount);
  ReadKernel = SelectSampleReadKernel(Quality, Channels_);
  // Two to the power of semitones / 12, with the correction in cents. Note 72 on root key 60 gives
  // 2, two source frames per output frame at equal rates.
  const double ratio = std::exp(0.6931471824645996 *
                                (s.Header.PitchCorrection / 100.0 + Note - s.Header.RootKey) * 0.0833333358168602);
  const double outRate = Context->SampleRate > 0 ? Context->SampleRate : 44100.0;
  double step = s.SampleRate() * (1.0 / outRate) * ratio;
  // At 8 frames or fewer this limit is not positive, so the step falls to 0.001; the negated test
  // below also catches NaN.
  const double maxStep = FrameCount - 8.0;
  if (step >= maxStep) step = maxStep;
  if (!(step > 0.0)) step = 0.001;
  Step_ = step;
}

void TDSPSamplerSample::RenderBlock() {
  ZARVO_REALTIME_SCOPE();
  // Clearing first lets the early returns and the break below leave silence behind them.
  ClearOutput();
  if (!HasZones || !Sample) return;
  PrepareBlock();
  const int32_t n = Context->BlockSize;
  if (Bounds_.End <= 0) {
    NoteState = kSamplerFinished;
    return;
  }
  TReaderState st{Position, Direction, false};
  if (st.Position < 0.0 || !std::isfinite(st.Position)) st.Position = 0.0;
  if (Bounds_.LoopMode != lmNone) WrapPosition(Bounds_, st);
  const double gain = Sample->Header.Scale;
  const int16_t* data = Sample->Values();
  double* out = OutputBuffer;
  for (int32_t i = 0; i < n; ++i) {
    if (Bounds_.LoopMode == lmNone && st.Position >= FrameCount) st.Ended = true;
    if (st.Ended) {
      NoteState = kSamplerFinished;
      break;
    }
    double l, r;
    ReadKernel(data, FrameCount, st.Position, l, r);
    out[2 * i] = gain * l;
    out[2 * i + 1] = gain * r;
    AdvancePosition(Bounds_, Step_, st);
  }
  Position = st.Position;
  Direction = st.Direction;
  ++BlocksPlayed;
  ++BlocksAlive;
  if (NoteState == kSamplerReleased) ++BlocksReleased;
}
