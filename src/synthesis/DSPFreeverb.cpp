/*
 * Turns a mono input into reverberation: parallel combs with a lowpass in their feedback path are
 * summed, and the sum runs through allpasses in series. The setters store a value and call
 * Recalculate, which hands the resulting feedback and damping to the combs. The network can run
 * one sample at a time, stage by stage over a block, or over a block with its smoothed output fed
 * back to the input. These routes share the delay lines, indices and lowpass states and leave them
 * current on return, so they can be mixed on one instance.
 */
#include "synthesis/DSPFreeverb.h"

#include <algorithm>
#include <cstring>

#include "dsp/RingPrefetch.h"

namespace {

// Values below 2^-1015 (denormals and zero included) become 0; only the upper word is looked at.
inline double Flush(double x) {
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  // The mask leaves out the sign bit, so tiny negative values and -0.0 also become +0.0.
  // Infinities and NaN have a full exponent and pass through unchanged.
  return ((bits >> 52) & 0x7F8) == 0 ? 0.0 : x;
}

}  // namespace

// The size is at least 1 and the index is brought back inside it, because the processing loops
// access the slot before they test for the wrap. Samples in the kept part of the line survive, and
// added slots start silent.
void TDSPFreeverbFilter::SetBufferSize(int32_t size) {
  if (size < 1) size = 1;
  BufferSize = size;
  if (BufferIndex >= size) BufferIndex = 0;
  Buffer.resize(static_cast<size_t>(size), 0.0);
}

void TDSPFreeverbFilter::Clear() {
  std::fill(Buffer.begin(), Buffer.end(), 0.0);
  LowpassState = 0.0;
}

// The slot is read before it is overwritten, so the delay is exactly BufferSize samples. With
// Damp1 0, Damp2 1 and Feedback 0.5, an input of 1 comes out as 1 after one trip round the line,
// 0.5 after two and 0.25 after three.
void TDSPComb::ProcessSample() {
  double& slot = Buffer[static_cast<size_t>(BufferIndex)];
  Output = Flush(slot);
  LowpassState = Flush(Output * Damp2 + LowpassState * Damp1);
  slot = Input + LowpassState * Feedback;
  if (++BufferIndex >= BufferSize) BufferIndex = 0;
}

// The input also reaches the output at once, negated. With Feedback 0.5, an impulse of 1 gives -1
// immediately, 1 after BufferSize samples and 0.5 after twice that.
void TDSPAllpass::ProcessSample() {
  double& slot = Buffer[static_cast<size_t>(BufferIndex)];
  const double delayed = Flush(slot);
  Output = delayed - Input;
  slot = Input + delayed * Feedback;
  if (++BufferIndex >= BufferSize) BufferIndex = 0;
}

TDSPFreeverb::TDSPFreeverb() {
  // Reserving for the widest spread lets ApplyBufferSizes resize the lines later without
  // allocating, as long as StereoSpread stays within kFreeverbMaxSpread.
  for (int i = 0; i < kCombs; ++i) Combs[i].Buffer.reserve(static_cast<size_t>(kCombLengths[i] + kFreeverbMaxSpread));
  for (int i = 0; i < kAllpasses; ++i)
    Allpasses[i].Buffer.reserve(static_cast<size_t>(kAllpassLengths[i] + kFreeverbMaxSpread));
  ApplyBufferSizes();
}

void TDSPFreeverb::ApplyBufferSizes() {
  for (int i = 0; i < kCombs; ++i) Combs[i].SetBufferSize(StereoSpread + kCombLengths[i]);
  for (int i = 0; i < kAllpasses; ++i) Allpasses[i].SetBufferSize(StereoSpread + kAllpassLengths[i]);
}

// The scale is inverted: 0 gives the strongest damping, 0.4, while 0.25 gives 0.3 and 1 gives
// none.
void TDSPFreeverb::SetDamp(double x) {
  Damping = (1.0 - x) * 0.4;
  Recalculate();
}

void TDSPFreeverb::SetRoomSize(double x) {
  // Maps 0..1 to a comb feedback of 0.7..0.9999, so 0.5 gives 0.84995. The limit below keeps
  // larger arguments from pushing the loop gain above 1.
  RoomSize = x * 0.2999 + 0.7;
  if (RoomSize > 1.0) RoomSize = 1.0;
  Recalculate();
}

void TDSPFreeverb::SetMode(double x) {
  Mode = x;
  Recalculate();
}

void TDSPFreeverb::Clear() {
  for (auto& c : Combs) c.Clear();
  for (auto& a : Allpasses) a.Clear();
}

void TDSPFreeverb::Recalculate() {
  TDSPControl::Recalculate();
  // From 0.5 up, the combs recirculate at unity feedback with zero damping, while new input is
  // still added. RoomSize and Damping are left untouched, so a Mode below 0.5 brings the earlier
  // settings back.
  if (Mode >= 0.5) {
    CombFeedback = 1.0;
    CombDamping = 0.0;
  } else {
    CombFeedback = RoomSize;
    CombDamping = Damping;
  }
  for (auto& c : Combs) {
    c.SetFeedback(CombFeedback);
    c.SetDamp(CombDamping);
  }
}

// Only cache hints, no change of state. The early return matters because a negative count would
// become a huge unsigned one below.
void TDSPFreeverb::PrefetchBlock(int32_t frames) const {
  if (frames <= 0) return;
  const auto* self = reinterpret_cast<const char*>(this);
  for (size_t b = 0; b < sizeof(*this); b += 64) __builtin_prefetch(self + b, 1, 3);
  const auto n = static_cast<uint32_t>(frames);
  for (const auto& c : Combs)
    PrefetchRing(c.Buffer.data(), static_cast<uint32_t>(c.BufferSize), static_cast<uint32_t>(c.BufferIndex), n);
  for (const auto& a : Allpasses)
    PrefetchRing(a.Buffer.data(), static_cast<uint32_t>(a.BufferSize), static_cast<uint32_t>(a.BufferIndex), n);
}

namespace {

// Four combs through a run of samples side by side (their lowpass chains
// overlap), in stretches where none of their lines wraps; each sample's
// outputs are added to out in the combs' order.
void StepFourCombs(TDSPComb* c, const double* in, double* out, int32_t n) {
  double lp0 = c[0].LowpassState, lp1 = c[1].LowpassState, lp2 = c[2].LowpassState, lp3 = c[3].LowpassState;
  double y0 = c[0].Output, y1 = c[1].Output, y2 = c[2].Output, y3 = c[3].Output;
  const double d10 = c[0].Damp1, d11 = c[1].Damp1, d12 = c[2].Damp1, d13 = c[3].Damp1;
  const double d20 = c[0].Damp2, d21 = c[1].Damp2, d22 = c[2].Damp2, d23 = c[3].Damp2;
  const double f0 = c[0].Feedback, f1 = c[1].Feedback, f2 = c[2].Feedback, f3 = c[3].Feedback;
  for (int32_t done = 0; done < n;) {
    int32_t run = n - done;
    for (int k = 0; k < 4; ++k) run = std::min(run, c[k].BufferSize - c[k].BufferIndex);
    double* const b0 = c[0].Buffer.data() + c[0].BufferIndex;
    double* const b1 = c[1].Buffer.data() + c[1].BufferIndex;
    double* const b2 = c[2].Buffer.data() + c[2].BufferIndex;
    double* const b3 = c[3].Buffer.data() + c[3].BufferIndex;
    const double* const x = in + done;
    double* const o = out + done;
    for (int32_t i = 0; i < run; ++i) {
      const double v = x[i];
      y0 = Flush(b0[i]);
      lp0 = Flush(y0 * d20 + lp0 * d10);
      b0[i] = v + lp0 * f0;
      y1 = Flush(b1[i]);
      lp1 = Flush(y1 * d21 + lp1 * d11);
      b1[i] = v + lp1 * f1;
      y2 = Flush(b2[i]);
      lp2 = Flush(y2 * d22 + lp2 * d12);
      b2[i] = v + lp2 * f2;
      y3 = Flush(b3[i]);
      lp3 = Flush(y3 * d23 + lp3 * d13);
      b3[i] = v + lp3 * f3;
      // Added left to right onto the earlier combs' sum. Grouping the four first would round
      // differently from ProcessSample.
      o[i] = o[i] + y0 + y1 + y2 + y3;
    }
    for (int k = 0; k < 4; ++k) {
      c[k].BufferIndex += run;
      if (c[k].BufferIndex >= c[k].BufferSize) c[k].BufferIndex = 0;
    }
    done += run;
  }
  c[0].LowpassState = lp0;
  c[1].LowpassState = lp1;
  c[2].LowpassState = lp2;
  c[3].LowpassState = lp3;
  c[0].Output = y0;
  c[1].Output = y1;
  c[2].Output = y2;
  c[3].Output = y3;
  for (int k = 0; k < 4; ++k) c[k].Input = in[n - 1];
}

}  // namespace

// The combs four at a time, then each allpass, through the whole run, the
// state in locals: the lines are read and written in sequence, and no store
// into a line makes the fields be read again. Every sample sees the same
// operations in the same order as in ProcessSample: the combs' outputs
// summed in their order from 0, then the allpasses in theirs.
void TDSPFreeverb::ProcessBlock(const double* in, double* out, int32_t n) {
  if (n <= 0) return;
  // Clearing out before in is read means the two must not overlap; the second group of combs would
  // also read sums instead of input.
  for (int32_t i = 0; i < n; ++i) out[i] = 0.0;
  static_assert(kCombs % 4 == 0);
  for (int k = 0; k < kCombs; k += 4) StepFourCombs(Combs + k, in, out, n);
  // An allpass needs only the previous stage's output for the same sample, so each can finish the
  // whole block in place before the next one starts.
  for (auto& a : Allpasses) {
    double* const buffer = a.Buffer.data();
    const int32_t size = a.BufferSize;
    const double feedback = a.Feedback;
    int32_t index = a.BufferIndex;
    double x = a.Input;
    for (int32_t i = 0; i < n; ++i) {
      double* slot = buffer + index;
      const double delayed = Flush(*slot);
      x = out[i];
      out[i] = delayed - x;
      *slot = x + delayed * feedback;
      if (++index >= size) index = 0;
    }
    a.Input = x;
    a.Output = out[n - 1];
    a.BufferIndex = index;
  }
  Input = in[n - 1];
  Output = out[n - 1];
}

// Each input takes in the smoothed output of the sample before, so the stages can't be run block
// by block here. With feedback 0.5, weights 0.25 and 0.75 and state 0, an output of 1 makes the
// state 0.25 and adds 0.125 to the next input. The caller keeps state between blocks; it is
// untouched when n is not positive.
void TDSPFreeverb::ProcessBlockFed(const double* in, double* out, int32_t n, double feedback, double newWeight,
                                   double oldWeight, double& state) {
  if (n <= 0) return;
  struct TLine {
    double* Buffer;
    int32_t Index, Size;
    double Lowpass, Damp1, Damp2, Feedback;
  };
  TLine combs[kCombs], allpasses[kAllpasses];
  for (int k = 0; k < kCombs; ++k) {
    const TDSPComb& c = Combs[k];
    // The pointer refers to the comb's real line, so samples are stored in place, while Index and
    // Lowpass are copies that must be written back after the loop.
    combs[k] = {const_cast<double*>(c.Buffer.data()), c.BufferIndex, c.BufferSize, c.LowpassState, c.Damp1, c.Damp2,
                c.Feedback};
  }
  for (int k = 0; k < kAllpasses; ++k) {
    const TDSPAllpass& a = Allpasses[k];
    allpasses[k] = {const_cast<double*>(a.Buffer.data()), a.BufferIndex, a.BufferSize, 0.0, 0.0, 0.0, a.Feedback};
  }
  double s = state, input = Input, combOut[kCombs], apIn[kAllpasses], apOut[kAllpasses];
  for (int32_t i = 0; i < n; ++i) {
    input = in[i] + feedback * s;
    double sum = 0.0;
    for (int k = 0; k < kCombs; ++k) {
      TLine& c = combs[k];
      double* slot = c.Buffer + c.Index;
      const double y = Flush(*slot);
      c.Lowpass = Flush(y * c.Damp2 + c.Lowpass * c.Damp1);
      *slot = input + c.Lowpass * c.Feedback;
      if (++c.Index >= c.Size) c.Index = 0;
      combOut[k] = y;
      sum += y;
    }
    for (int k = 0; k < kAllpasses; ++k) {
      TLine& a = allpasses[k];
      double* slot = a.Buffer + a.Index;
      const double delayed = Flush(*slot);
      const double y = delayed - sum;
      *slot = sum + delayed * a.Feedback;
      if (++a.Index >= a.Size) a.Index = 0;
      apIn[k] = sum;
      apOut[k] = y;
      sum = y;
    }
    out[i] = sum;
    // Updated after the output is known, so the feedback path is one sample late.
    s = sum * newWeight + s * oldWeight;
  }
  for (int k = 0; k < kCombs; ++k) {
    TDSPComb& c = Combs[k];
    c.BufferIndex = combs[k].Index;
    c.LowpassState = combs[k].Lowpass;
    c.Input = input;
    c.Output = combOut[k];
  }
  for (int k = 0; k < kAllpasses; ++k) {
    TDSPAllpass& a = Allpasses[k];
    a.BufferIndex = allpasses[k].Index;
    a.Input = apIn[k];
    a.Output = apOut[k];
  }
  // Holds the last input with the feedback already added, as the combs received it.
  Input = input;
  Output = out[n - 1];
  state = s;
}

// The combs' and allpasses' own steps, on local copies of their fields: a
// store into a line could otherwise be any field, and every field would be
// read again after it.
void TDSPFreeverb::ProcessSample() {
  const double in = Input;
  double out = 0.0;
  for (auto& c : Combs) {
    double* slot = c.Buffer.data() + c.BufferIndex;
    const double y = Flush(*slot);
    const double lowpass = Flush(y * c.Damp2 + c.LowpassState * c.Damp1);
    *slot = in + lowpass * c.Feedback;
    c.Input = in;
    c.Output = y;
    c.LowpassState = lowpass;
    if (++c.BufferIndex >= c.BufferSize) c.BufferIndex = 0;
    out += y;
  }
  // Each allpass takes the previous one's output, starting from the comb sum, so their order must
  // match the block versions.
  for (auto& a : Allpasses) {
    double* slot = a.Buffer.data() + a.BufferIndex;
    const double delayed = Flush(*slot);
    const double y = delayed - out;
    *slot = out + delayed * a.Feedback;
    a.Input = out;
    a.Output = y;
    if (++a.BufferIndex >= a.BufferSize) a.BufferIndex = 0;
    out = y;
  }
  Output = out;
}
