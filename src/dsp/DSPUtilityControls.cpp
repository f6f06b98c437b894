/*
 * These kernels convert, quantise, gate and route signals in up to three forms: one scalar sample,
 * a whole block, or one voice. Block kernels run from index 0 through Context->BlockLast
 * inclusive, while voice kernels touch only the element at CurrentVoiceIndex. The multi-switch and
 * multi-relay own their outputs, so SetSize or SetOutputCount must run, with Context already set,
 * before signals can pass. Both calls point every link at SilentBuffer, which lets the kernels
 * read links without null checks. AllocateBuffers later enlarges those outputs when the padded
 * block has grown.
 */
#include "dsp/DSPUtilityControls.h"

#include <cmath>
#include <cstring>

#include "dsp/DSPMathUtils.h"

namespace {

int32_t PaddedLength(const TDSPRateContext* c) { return c->PaddedBlock; }

// The trailing parentheses zero the memory, so a new output is silent until its first block. Four
// spare elements follow the requested length.
std::unique_ptr<double[]> NewOutput(int32_t length) {
  return std::unique_ptr<double[]>(new double[static_cast<size_t>(length) + 4]());
}

inline double PitchToHz(double x) { return dsp::NoteToFreq(x); }
// Zero hertz has no finite note number, so exactly 0 yields 0. Other values go straight to the
// conversion.
inline double HzToPitch(double x) { return x == 0.0 ? 0.0 : dsp::FreqToNote(x); }

// The step must not be zero. With the default rounding mode and step 0.5, 1.25 gives 2.5, rounds
// to 2 and returns 1.0, while 1.75 gives 3.5, rounds to 4 and returns 2.0.
inline double QuantizeTo(double a, double step) { return step * std::nearbyint(a / step); }

}  // namespace

// ---- pitch and frequency ---------------------------------------------------------

void TDSPPitchToFrequency::ProcessSample() { Output = PitchToHz(Input); }

void TDSPPitchToFrequency::ProcessBlockFrom() {
  const int32_t last = Context->BlockLast;
  const double* x1 = Inputs[0];
  for (int32_t i = 0; i <= last; ++i) OutputBuffer[i] = PitchToHz(x1[i]);
}

void TDSPPitchToFrequency::ProcessVoiceSample() {
  const uint16_t v = CurrentVoiceIndex;
  OutputBuffer[v] = PitchToHz(Inputs[0][v]);
}

void TDSPFrequencyToPitch::ProcessSample() { Output = HzToPitch(Input); }

void TDSPFrequencyToPitch::ProcessBlockFrom() {
  const int32_t last = Context->BlockLast;
  const double* x1 = Inputs[0];
  for (int32_t i = 0; i <= last; ++i) OutputBuffer[i] = HzToPitch(x1[i]);
}

void TDSPFrequencyToPitch::ProcessVoiceSample() {
  const uint16_t v = CurrentVoiceIndex;
  OutputBuffer[v] = HzToPitch(Inputs[0][v]);
}

// ---- quantiser -------------------------------------------------------------------

TDSPQuantize::TDSPQuantize() { OperandB = 0.1; }

// Keeps the divisor positive for ProcessSample, which has no check of its own, so this must run
// after OperandB changes.
void TDSPQuantize::Recalculate() {
  if (OperandB < 0.0001) OperandB = 0.0001;
}

void TDSPQuantize::ProcessSample() { Output = QuantizeTo(OperandA, OperandB); }

void TDSPQuantize::ProcessBlockFrom() {
  const int32_t last = Context->BlockLast;
  const double* x1 = Inputs[0];
  const double* x2 = Inputs[1];
  for (int32_t i = 0; i <= last; ++i) {
    // Linked steps bypass Recalculate, so the same floor is applied to each sample: a step of 0 or
    // -1 becomes 0.0001.
    const double s = x2[i] < 0.0001 ? 0.0001 : x2[i];
    OutputBuffer[i] = QuantizeTo(x1[i], s);
  }
}

void TDSPQuantize::ProcessVoiceSample() {
  const uint16_t v = CurrentVoiceIndex;
  const double s = Inputs[1][v] < 0.0001 ? 0.0001 : Inputs[1][v];
  OutputBuffer[v] = QuantizeTo(Inputs[0][v], s);
}

// ---- relays ----------------------------------------------------------------------

void TDSPRelay1::ProcessSample() { Output = OperandB > 0.0 ? OperandA : 0.0; }

// Here the signal comes first and the gate second; in the linked kernels below, Inputs[0] is the
// gate. A gate of exactly 0 is closed.
void TDSPRelay1::ProcessBlock() {
  const int32_t last = Context->BlockLast;
  const double* a = InputBuffer;
  const double* b = BBuffer.get();
  for (int32_t i = 0; i <= last; ++i) OutputBuffer[i] = b[i] > 0.0 ? a[i] : 0.0;
}

void TDSPRelay1::ProcessBlockFrom() {
  const int32_t last = Context->BlockLast;
  const double* x1 = Inputs[0];
  const double* x2 = Inputs[1];
  for (int32_t i = 0; i <= last; ++i) OutputBuffer[i] = x1[i] > 0.0 ? x2[i] : 0.0;
}

void TDSPRelay1::ProcessVoiceSample() {
  const uint16_t v = CurrentVoiceIndex;
  OutputBuffer[v] = Inputs[0][v] > 0.0 ? Inputs[1][v] : 0.0;
}

TDSPOutputOnlyControl::~TDSPOutputOnlyControl() = default;

void TDSPOutputOnlyControl::AllocateBuffers() {
  FreeBuffers();
  if (UseBuffers) {
    // The request is PaddedBlock + 8 and NewOutput adds 4, so a padded block of 64 gets 76
    // elements.
    OwnOutput = NewOutput(PaddedLength(Context) + 8);
    OutputBuffer = OwnOutput.get();
  }
}

void TDSPOutputOnlyControl::FreeBuffers() {
  // The reset must come first: InitBufferRefs tests OwnOutput, and in the reverse order
  // OutputBuffer would keep pointing at the released memory.
  OwnOutput.reset();
  InitBufferRefs();
}

void TDSPOutputOnlyControl::InitBufferRefs() {
  TDSPControl::InitBufferRefs();
  // The output buffer may be our own block: keep the reference while it exists.
  if (OwnOutput) OutputBuffer = OwnOutput.get();
}

void TDSPRelay2::ProcessBlockFrom() {
  const int32_t last = Context->BlockLast;
  const double* x1 = Inputs[0];
  const double* x2 = Inputs[1];
  const double* x3 = Inputs[2];
  for (int32_t i = 0; i <= last; ++i) OutputBuffer[i] = x1[i] > 0.0 ? x2[i] : x3[i];
}

void TDSPRelay2::ProcessVoiceSample() {
  const uint16_t v = CurrentVoiceIndex;
  OutputBuffer[v] = Inputs[0][v] > 0.0 ? Inputs[1][v] : Inputs[2][v];
}

// Discards earlier values: all n entries restart at 0.0, and a negative count gives an empty list.
void TDSPSwitch::SetInputCount(int32_t n) { Values.assign(static_cast<size_t>(n < 0 ? 0 : n), 0.0); }

// ---- multi-switch ----------------------------------------------------------------

TDSPMultiSwitch::~TDSPMultiSwitch() = default;

// The owned outputs follow the block size: a rate change with a larger block
// would otherwise copy past their end.
void TDSPMultiSwitch::AllocateBuffers() {
  const int32_t need = PaddedLength(Context);
  // Outputs only grow. Growing replaces each one with a zeroed buffer, so pointers taken from
  // Outputs earlier must be fetched again; the input links stay.
  if (need > OutputLength && !Outputs.empty()) {
    for (auto& o : Outputs) o = NewOutput(need);
    OutputLength = need;
  }
}

// Drops every existing link, so inputs have to be linked again afterwards.
void TDSPMultiSwitch::SetSize(int16_t positions, int16_t channels) {
  if (positions < 0) positions = 0;
  if (channels < 0) channels = 0;
  InputLinks.clear();
  Outputs.clear();
  ChannelCount = channels;
  PositionCount = positions;
  InputLinks.assign(static_cast<size_t>(positions), std::vector<double*>(static_cast<size_t>(channels), SilentBuffer()));
  OutputLength = PaddedLength(Context);
  for (int16_t c = 0; c < channels; ++c) Outputs.push_back(NewOutput(OutputLength));
  // With 4 positions a stored Position of 7 becomes 3. With none it becomes 0, which the kernels
  // still reject because 0 >= PositionCount.
  if (Position >= PositionCount) Position = PositionCount > 0 ? PositionCount - 1 : 0;
}

void TDSPMultiSwitch::LinkInput(int32_t k, double* buffer) {
  // Testing ChannelCount first also keeps the division below from dividing by zero. With 2
  // channels, k = 5 lands at position 2, channel 1; a null buffer puts silence back.
  if (ChannelCount <= 0 || k < 0 || k >= PositionCount * ChannelCount) return;
  InputLinks[static_cast<size_t>(k / ChannelCount)][static_cast<size_t>(k % ChannelCount)] =
      buffer ? buffer : SilentBuffer();
}

void TDSPMultiSwitch::ProcessBlockFrom() {
  // An invalid position leaves the outputs with their last contents rather than clearing them.
  if (Position < 0 || Position >= PositionCount) return;
  // The copy covers the whole padded block, not just the samples up to BlockLast, so every linked
  // buffer must hold at least PaddedBlock elements.
  const size_t bytes = static_cast<size_t>(PaddedLength(Context)) * sizeof(double);
  const auto& links = InputLinks[static_cast<size_t>(Position)];
  for (int16_t c = 0; c < ChannelCount; ++c) std::memcpy(Outputs[static_cast<size_t>(c)].get(), links[static_cast<size_t>(c)], bytes);
}

void TDSPMultiSwitch::ProcessVoiceSample() {
  if (Position < 0 || Position >= PositionCount) return;
  const uint16_t v = CurrentVoiceIndex;
  const auto& links = InputLinks[static_cast<size_t>(Position)];
  for (int16_t c = 0; c < ChannelCount; ++c) Outputs[static_cast<size_t>(c)][v] = links[static_cast<size_t>(c)][v];
}

// ---- multi-relay -----------------------------------------------------------------

TDSPMultiRelay::~TDSPMultiRelay() = default;

void TDSPMultiRelay::AllocateBuffers() {
  FreeBuffers();
  EnsureOutputs();
  // Crossing detection restarts as if the last input had been 0.
  PreviousInput = 0.0;
}

// Outputs and SourceLinks survive this call; AllocateBuffers relies on that when it then checks
// their length.
void TDSPMultiRelay::FreeBuffers() { TDSPControl::FreeBuffers(); }

void TDSPMultiRelay::EnsureOutputs() {
  const int32_t need = PaddedLength(Context);
  if (need > OutputLength && !Outputs.empty()) {
    for (auto& o : Outputs) o = NewOutput(need);
    OutputLength = need;
  }
}

void TDSPMultiRelay::SetOutputCount(int32_t n) {
  if (n < 0) n = 0;
  SourceLinks.clear();
  Outputs.clear();
  OutputCount = n;
  // Two links per output, stored side by side: output 3 reads links 6 and 7.
  SourceLinks.assign(static_cast<size_t>(2 * n), SilentBuffer());
  OutputLength = PaddedLength(Context);
  for (int32_t k = 0; k < n; ++k) Outputs.push_back(NewOutput(OutputLength));
}

void TDSPMultiRelay::ProcessBlockFrom() {
  const int32_t last = Context->BlockLast;
  const double* x1 = Inputs[0];
  const double* x2 = Inputs[1];
  for (int32_t i = 0; i <= last; ++i) {
    // Equal inputs choose the second source. One choice per sample serves all outputs.
    const size_t sel = x1[i] > x2[i] ? 0 : 1;
    for (int32_t k = 0; k < OutputCount; ++k) Outputs[static_cast<size_t>(k)][i] = SourceLinks[2 * static_cast<size_t>(k) + sel][i];
  }
}

void TDSPMultiRelay::ProcessVoiceSample() {
  const uint16_t v = CurrentVoiceIndex;
  const size_t sel = Inputs[0][v] > Inputs[1][v] ? 0 : 1;
  for (int32_t k = 0; k < OutputCount; ++k) Outputs[static_cast<size_t>(k)][v] = SourceLinks[2 * static_cast<size_t>(k) + sel][v];
}

void TDSPMultiRelay::ProcessBlockCrossing() {
  const int32_t last = Context->BlockLast;
  const double* x1 = Inputs[0];
  const double* x2 = Inputs[1];
  for (int32_t i = 0; i <= last; ++i) {
    // With x2 at 0.5 and x1 running 0.2, 0.7, 0.9, only the 0.7 sample picks the first source. The
    // previous x1 is compared with the current x2, so a threshold dropping below a steady x1 does
    // not count as a crossing.
    const size_t sel = (x1[i] > x2[i] && PreviousInput <= x2[i]) ? 0 : 1;
    // Stored after the comparison and kept between calls, so a rise across a block boundary is
    // still found.
    PreviousInput = x1[i];
    for (int32_t k = 0; k < OutputCount; ++k) Outputs[static_cast<size_t>(k)][i] = SourceLinks[2 * static_cast<size_t>(k) + sel][i];
  }
}

void TDSPMultiRelay::ProcessVoiceCrossing() {
  const uint16_t v = CurrentVoiceIndex;
  const size_t sel = (Inputs[0][v] > Inputs[1][v] && PreviousInput <= Inputs[1][v]) ? 0 : 1;
  PreviousInput = Inputs[0][v];
  for (int32_t k = 0; k < OutputCount; ++k) Outputs[static_cast<size_t>(k)][v] = SourceLinks[2 * static_cast<size_t>(k) + sel][v];
}

void TDSPMultiRelay::ProcessBlockSingle() {
  // Without this check, Outputs[0] would be read from an empty list.
  if (OutputCount < 1) return;
  const int32_t last = Context->BlockLast;
  const double* x1 = Inputs[0];
  const double* x2 = Inputs[1];
  double* out = Outputs[0].get();
  for (int32_t i = 0; i <= last; ++i) out[i] = x1[i] > x2[i] ? SourceLinks[0][i] : SourceLinks[1][i];
}

void TDSPMultiRelay::ProcessVoiceSingle() {
  if (OutputCount < 1) return;
  const uint16_t v = CurrentVoiceIndex;
  Outputs[0][v] = Inputs[0][v] > Inputs[1][v] ? SourceLinks[0][v] : SourceLinks[1][v];
}
