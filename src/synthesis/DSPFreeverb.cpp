#include "synthesis/DSPFreeverb.h"

#include <algorithm>
#include <cstring>

namespace {

// Values below 2^-1015 (denormals and zero included) become 0; only the upper word is looked at.
inline double Flush(double x) {
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return ((bits >> 52) & 0x7F8) == 0 ? 0.0 : x;
}

}  // namespace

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

void TDSPComb::ProcessSample() {
  double& slot = Buffer[static_cast<size_t>(BufferIndex)];
  Output = Flush(slot);
  LowpassState = Flush(Output * Damp2 + LowpassState * Damp1);
  slot = Input + LowpassState * Feedback;
  if (++BufferIndex >= BufferSize) BufferIndex = 0;
}

void TDSPAllpass::ProcessSample() {
  double& slot = Buffer[static_cast<size_t>(BufferIndex)];
  const double delayed = Flush(slot);
  Output = delayed - Input;
  slot = Input + delayed * Feedback;
  if (++BufferIndex >= BufferSize) BufferIndex = 0;
}

TDSPFreeverb::TDSPFreeverb() {
  for (int i = 0; i < kCombs; ++i) Combs[i].Buffer.reserve(static_cast<size_t>(kCombLengths[i] + kFreeverbMaxSpread));
  for (int i = 0; i < kAllpasses; ++i)
    Allpasses[i].Buffer.reserve(static_cast<size_t>(kAllpassLengths[i] + kFreeverbMaxSpread));
  ApplyBufferSizes();
}

void TDSPFreeverb::ApplyBufferSizes() {
  for (int i = 0; i < kCombs; ++i) Combs[i].SetBufferSize(StereoSpread + kCombLengths[i]);
  for (int i = 0; i < kAllpasses; ++i) Allpasses[i].SetBufferSize(StereoSpread + kAllpassLengths[i]);
}

void TDSPFreeverb::SetDamp(double x) {
  Damping = (1.0 - x) * 0.4;
  Recalculate();
}

void TDSPFreeverb::SetRoomSize(double x) {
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
