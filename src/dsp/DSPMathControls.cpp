/*
 * Evaluates the arithmetic controls of the signal graph in three ways: a single sample from the
 * operand fields, a block from the control's own buffers or linked inputs, or one element at the
 * current voice index. The generic loops copy each input into the operand fields, call
 * ProcessSample and store Output, while common operations replace them with direct loops.
 * Own-buffer processing needs AllocateBuffers to have run with UseBuffers on; linked processing
 * reads whatever Inputs or VoiceInputs point at. Inputs without a link fall back to shared
 * constant buffers, which must not be written.
 */
#include "dsp/DSPMathControls.h"

#include <cmath>
#include <cstring>

#include "dsp/DSPMathUtils.h"
#include "dsp/PrebuiltDspTables.h"
#include "dsp/SignalTables.h"

namespace {

// Both constants are rounded to single precision; this one departs from 2 pi in the seventh
// decimal.
constexpr double kTwoPiF = 6.2831854820251465;
constexpr double kInvTwoPiF = 0.15915493667125702;

// The 96 extra bytes leave room for 12 more doubles beyond the padded size, and the trailing
// parentheses zero the whole array.
std::unique_ptr<double[]> NewZeroed(const TDSPRateContext* c) {
  const size_t n = (static_cast<size_t>(c->PaddedBufferBytes) + 64 + 32) / sizeof(double);
  return std::unique_ptr<double[]>(new double[n]());
}

// Removes whole cycles and leaves a phase from -0.5 to 0.5: 0.7 becomes -0.3. Under the default
// rounding mode ties go to the even integer, so 0.5 stays 0.5.
inline double WrapHalf(double p) { return p - std::nearbyint(p); }

// Shared read-only buffers that a clipper must never write its result into.
bool IsReadOnlyShared(const double* p) {
  // Compares start addresses, so a pointer into the middle of the silent or ones buffer would not
  // be recognised.
  return p == SilentBuffer() || p == SharedOnesBuffer() || IsSharedSignalBuffer(p);
}

}  // namespace

const double* SharedOnesBuffer() {
  // Set up once on the first call, which may allocate when there is no prebuilt table. The pointer
  // then stays the same until the program ends.
  static const double* const ones = []() -> const double* {
    if (const TPrebuiltDspTables* prebuilt = PrebuiltDspTables()) return prebuilt->Ones;
    static const std::vector<double> built(static_cast<size_t>(kSilentBufferLength), 1.0);
    return built.data();
  }();
  return ones;
}

// Approximates sin(2 pi a) for a from -0.5 to 0.5 cycles; callers must wrap the phase first. Using
// |a| in the factors keeps the result odd, and it is zero at 0 and at both ends. At a = 0.25 the
// product comes to about 1.
double Dsp4thOrderSine(double a) {
  const double b = std::fabs(a);
  return a * 68.5949 * (b + 0.232963) * (b - 0.5) * (b - 0.732963);
}

// Same range and symmetry as Dsp4thOrderSine. At a = 0.25 both quadratic factors are about 0.4334,
// and with the middle factor of 5.323 they give about 1.
double Dsp6thOrderSine(double a) {
  const double b = std::fabs(a);
  return (b * (b + 0.751057) + 0.183172) * (a * 85.1666 * (0.5 - b)) * (b * (b - 1.75106) + 0.808701);
}

// Takes the same wrapped phase in cycles; the factor (b - 0.5) makes the ends zero.
double Dsp8thOrderSine(double a) {
  const double b = std::fabs(a);
  return a * 60.2522 * (b - 0.5) * (b - 0.924933) * (b + 0.424933) * (b * (b + 1.05802) + 0.436501) *
         (b * (b - 2.05802) + 1.21551);
}

// ---- TDSPMathControl ------------------------------------------------------------

void TDSPMathControl::QueryFusion(int32_t& kind, TDSPBlockRoutine& routine) {
  // -1 and a null routine say that this control offers no fusion.
  kind = -1;
  routine = nullptr;
}

// ---- one and two operands -------------------------------------------------------

void TDSPMathControlOneOperand::SetOperandAFilled(double a) {
  // Sets both the field and the buffer, so sample and block processing see the same constant.
  SetOperandA(a);
  if (double* buf = OperandABuffer()) FillBuffer(buf, a);
}

// Leaves OperandA and Output holding the last sample's values. ProcessSample runs in index order,
// which controls that carry state between samples rely on.
void TDSPMathControlOneOperand::ProcessBlock() {
  const int32_t last = Context->BlockLast;
  const double* a = OperandABuffer();
  for (int32_t i = 0; i <= last; ++i) {
    OperandA = a[i];
    ProcessSample();
    OutputBuffer[i] = Output;
  }
}

void TDSPMathControlOneOperand::ProcessBlockFrom() {
  const int32_t last = Context->BlockLast;
  const double* a = Inputs[0];
  for (int32_t i = 0; i <= last; ++i) {
    OperandA = a[i];
    ProcessSample();
    OutputBuffer[i] = Output;
  }
}

// Here the buffers hold one element per voice, not successive samples.
void TDSPMathControlOneOperand::ProcessVoiceSample() {
  const uint16_t v = CurrentVoiceIndex;
  OperandA = Inputs[0][v];
  ProcessSample();
  OutputBuffer[v] = Output;
}

TDSPMathControlTwoOperands::~TDSPMathControlTwoOperands() = default;

void TDSPMathControlTwoOperands::SetOperandBFilled(double b) {
  SetOperandB(b);
  if (BBuffer) FillBuffer(BBuffer.get(), b);
}

// BBuffer stays null when UseBuffers is off, so only the linked and single-sample modes are usable
// then.
void TDSPMathControlTwoOperands::AllocateBuffers() {
  TDSPMathControlOneOperand::AllocateBuffers();
  if (UseBuffers) BBuffer = NewZeroed(Context);
}

void TDSPMathControlTwoOperands::FreeBuffers() {
  BBuffer.reset();
  TDSPMathControlOneOperand::FreeBuffers();
}

// Clears PaddedBlockBytes, while NewZeroed sizes the allocation from PaddedBufferBytes.
void TDSPMathControlTwoOperands::ClearBuffers() {
  TDSPMathControlOneOperand::ClearBuffers();
  if (BBuffer) std::memset(BBuffer.get(), 0, static_cast<size_t>(Context->PaddedBlockBytes));
}

void TDSPMathControlTwoOperands::ProcessBlock() {
  const int32_t last = Context->BlockLast;
  const double* a = OperandABuffer();
  const double* b = BBuffer.get();
  for (int32_t i = 0; i <= last; ++i) {
    OperandA = a[i];
    OperandB = b[i];
    ProcessSample();
    OutputBuffer[i] = Output;
  }
}

void TDSPMathControlTwoOperands::ProcessBlockFrom() {
  const int32_t last = Context->BlockLast;
  const double* a = Inputs[0];
  const double* b = Inputs[1];
  for (int32_t i = 0; i <= last; ++i) {
    OperandA = a[i];
    OperandB = b[i];
    ProcessSample();
    OutputBuffer[i] = Output;
  }
}

void TDSPMathControlTwoOperands::ProcessVoiceSample() {
  const uint16_t v = CurrentVoiceIndex;
  OperandA = Inputs[0][v];
  OperandB = Inputs[1][v];
  ProcessSample();
  OutputBuffer[v] = Output;
}

// ---- direct loops of the common members -----------------------------------------

#define ZARVO_BINARY_LOOPS(Class, Op)                                              \
  void Class::ProcessBlockFrom() {                                                 \
    const int32_t last = Context->BlockLast;                                       \
    const double* a = Inputs[0];                                                   \
    const double* b = Inputs[1];                                                   \
    double* out = OutputBuffer;                                                    \
    for (int32_t i = 0; i <= last; ++i) out[i] = a[i] Op b[i];                     \
  }                                                                                \
  void Class::ProcessVoiceSample() {                                               \
    const uint16_t v = CurrentVoiceIndex;                                          \
    OutputBuffer[v] = Inputs[0][v] Op Inputs[1][v];                                \
  }

// These direct loops bypass OperandA, OperandB and Output, so the fields do not reflect what was
// last processed.
ZARVO_BINARY_LOOPS(TDSPAdd2, +)
ZARVO_BINARY_LOOPS(TDSPMultiply2, *)
ZARVO_BINARY_LOOPS(TDSPSubtract, -)
#undef ZARVO_BINARY_LOOPS

void TDSPAdd2::ProcessBlock() {
  const int32_t last = Context->BlockLast;
  const double* a = InputBuffer;
  const double* b = BBuffer.get();
  for (int32_t i = 0; i <= last; ++i) OutputBuffer[i] = a[i] + b[i];
}

TDSPMultiply2::TDSPMultiply2() {
  // An unlinked factor reads as 1 and leaves the other unchanged. The const_cast only fits the
  // type of Inputs; the ones buffer is shared and must never be written through it.
  Inputs[0] = const_cast<double*>(SharedOnesBuffer());
  Inputs[1] = const_cast<double*>(SharedOnesBuffer());
}

void TDSPMultiply2::ProcessBlock() {
  const int32_t last = Context->BlockLast;
  const double* a = InputBuffer;
  const double* b = BBuffer.get();
  for (int32_t i = 0; i <= last; ++i) OutputBuffer[i] = a[i] * b[i];
}

void TDSPSubtract2::ProcessBlockFrom() {
  const int32_t last = Context->BlockLast;
  const double* a = Inputs[0];
  const double* b = Inputs[1];
  for (int32_t i = 0; i <= last; ++i) OutputBuffer[i] = a[i] - b[i];
}

// Caches the divisor test for ProcessSample. With a zero divisor Output is set to 0 here and stays
// so, because ProcessSample then does nothing.
void TDSPDivide::Recalculate() {
  Valid = OperandB != 0.0;
  if (!Valid) Output = 0.0;
}

void TDSPDivide::ProcessSample() {
  if (Valid) Output = OperandA / OperandB;
}

// Own-buffer blocks test every divisor as the linked modes do: a zero in the
// B buffer gives 0, not an infinity.
void TDSPDivide::ProcessBlock() {
  const int32_t last = Context->BlockLast;
  const double* a = InputBuffer;
  const double* b = BBuffer.get();
  // The comparison also catches -0.0, while a NaN divisor passes through to the division.
  for (int32_t i = 0; i <= last; ++i) OutputBuffer[i] = b[i] == 0.0 ? 0.0 : a[i] / b[i];
}

void TDSPDivide::ProcessBlockFrom() {
  const int32_t last = Context->BlockLast;
  const double* a = Inputs[0];
  const double* b = Inputs[1];
  for (int32_t i = 0; i <= last; ++i) OutputBuffer[i] = b[i] == 0.0 ? 0.0 : a[i] / b[i];
}

void TDSPDivide::ProcessVoiceSample() {
  const uint16_t v = CurrentVoiceIndex;
  const double b = Inputs[1][v];
  OutputBuffer[v] = b == 0.0 ? 0.0 : Inputs[0][v] / b;
}

void TDSPPower::ProcessSample() {
  const double a = OperandA, b = OperandB;
  // The order of the cases matters: 0 to the power 0 gives 1, and a zero base with a positive
  // exponent gives 0 without reaching the logarithm.
  if (b == 0.0) {
    Output = 1.0;
  } else if (a == 0.0 && b > 0.0) {
    Output = 0.0;
  } else if (b == std::trunc(b) && std::fabs(b) <= 2147483647.0) {
    // Integral exponent: repeated multiplication (by squaring).
    uint32_t n = static_cast<uint32_t>(std::fabs(b));
    // For b = 5 (binary 101) result takes a, base grows to a^4, and result ends as a^5. Negative
    // bases work here, so -2 to the power 3 is -8, and b = -2 with a = 4 gives 1/16. The limit on
    // |b| above makes the conversion to uint32_t fit.
    double result = 1.0, base = a;
    while (n) {
      if (n & 1u) result *= base;
      base *= base;
      n >>= 1;
    }
    Output = b < 0.0 ? 1.0 / result : result;
  } else {
    // Reached for fractional or very large exponents; a negative base gives NaN here.
    Output = std::exp(b * std::log(a));
  }
}

void TDSPLogN::ProcessSample() {
  // Change of base: 8 to base 2 gives 3/1 = 3. While Valid is false Output keeps its previous
  // value.
  if (Valid) Output = std::log2(OperandA) / std::log2(OperandB);
}

void TDSPLn::ProcessSample() {
  if (Valid) Output = std::log(OperandA);
}

void TDSPCotan::Recalculate() {
  // Excludes exactly 0, where 1/tan would be infinite.
  Valid = OperandA != 0.0;
  if (!Valid) Output = 0.0;
}

void TDSPCotan::ProcessSample() {
  if (Valid) Output = 1.0 / std::tan(OperandA);
}

void TDSPAbs::ProcessBlockFrom() {
  const int32_t last = Context->BlockLast;
  const double* a = Inputs[0];
  for (int32_t i = 0; i <= last; ++i) OutputBuffer[i] = std::fabs(a[i]);
}

void TDSPSine::ProcessBlockFrom() {
  const int32_t last = Context->BlockLast;
  const double* a = Inputs[0];
  for (int32_t i = 0; i <= last; ++i) OutputBuffer[i] = std::sin(a[i]);
}

void TDSPSine::ProcessVoiceSample() {
  const uint16_t v = CurrentVoiceIndex;
  OutputBuffer[v] = std::sin(Inputs[0][v]);
}

void TDSPCosine::ProcessBlockFrom() {
  const int32_t last = Context->BlockLast;
  const double* a = Inputs[0];
  for (int32_t i = 0; i <= last; ++i) OutputBuffer[i] = std::cos(a[i]);
}

void TDSPCosine::ProcessVoiceSample() {
  const uint16_t v = CurrentVoiceIndex;
  OutputBuffer[v] = std::cos(Inputs[0][v]);
}

void TDSPRound::ProcessSample() { Output = static_cast<double>(dsp::RoundToInt64(OperandA)); }

void TDSPRound::ProcessVoiceSample() {
  const uint16_t v = CurrentVoiceIndex;
  OperandA = Inputs[0][v];
  // Uses RoundToInt like the fused kRnd step, so a voice gets the same value fused or not;
  // ProcessSample takes the 64-bit route.
  Output = static_cast<double>(dsp::RoundToInt(OperandA));
  OutputBuffer[v] = Output;
}

// floor comes first because truncation alone moves towards zero: -1.5 must give -2, not -1.
void TDSPFloor::ProcessSample() { Output = static_cast<double>(dsp::TruncToInt(std::floor(OperandA))); }

void TDSPCeil::ProcessSample() { Output = static_cast<double>(dsp::TruncToInt(std::ceil(OperandA))); }

void TDSPPhase::ProcessSample() {
  // State is kept in cycles and wrapped at each step, so it stays small and keeps its precision
  // over long runs.
  State = WrapHalf(State + OperandA * Context->InvRate);
  Output = State;
}

void TDSPFMOp::ProcessSample() {
  State = WrapHalf(State + OperandA * Context->InvRate);
  // OperandB is in radians and is converted to cycles. The sum is wrapped into y and not stored in
  // State, so modulation shifts the phase without accumulating.
  const double y = WrapHalf(State + OperandB * kInvTwoPiF);
  // A parabola for each half cycle: y = 0.25 gives 0.25 * (8 - 4) = 1, and y = 0 or 0.5 gives 0.
  Output = y * (8.0 - 16.0 * std::fabs(y));
}

void TDSPFMSineOp::ProcessSample() {
  // State is in radians here, and the output is taken before the advance, so from State 0 the
  // first sample is sin(OperandB).
  Output = std::sin(OperandB + State);
  State = State + OperandA * Context->InvRate;
  if (State > kTwoPiF) State -= kTwoPiF;
}

void TDSPFMOp6thOrder::ProcessSample() {
  State = WrapHalf(State + OperandA * Context->InvRate);
  const double y = WrapHalf(State + OperandB * kInvTwoPiF);
  Output = Dsp6thOrderSine(y);
}

void TDSPSampleAndHold::ProcessSample() {
  const double a = OperandA;
  // Samples OperandB only when A rises above zero after having been at or below it. For A = 0, 1,
  // 1, 0, 1 it samples on the second and fifth values and holds in between.
  if (Armed && a > 0.0) Output = OperandB;
  Armed = a <= 0.0;
}

namespace {
inline bool IsDenormalish(double a) {
  uint64_t bits;
  std::memcpy(&bits, &a, sizeof bits);
  // The mask covers the top 8 of the 11 exponent bits, so the test is true for exponent fields 0
  // to 7: zero, denormals and normal values smaller than 2^-1015.
  return ((bits >> 32) & 0x7F800000u) == 0;
}
}  // namespace

void TDSPUnDenormalize::ProcessSample() { Output = IsDenormalish(OperandA) ? 0.0 : OperandA; }

void TDSPUnDenormalize::ProcessBlockFrom() {
  const int32_t last = Context->BlockLast;
  const double* a = Inputs[0];
  for (int32_t i = 0; i <= last; ++i) OutputBuffer[i] = IsDenormalish(a[i]) ? 0.0 : a[i];
}

// ---- clipper --------------------------------------------------------------------

TDSPClipper::~TDSPClipper() = default;

// Adds the buffer of lower limits; the upper limits use the inherited B buffer and the signal uses
// InputBuffer.
void TDSPClipper::AllocateBuffers() {
  TDSPMathControlTwoOperands::AllocateBuffers();
  if (UseBuffers) ABuffer = NewZeroed(Context);
}

void TDSPClipper::FreeBuffers() {
  ABuffer.reset();
  TDSPMathControlTwoOperands::FreeBuffers();
}

void TDSPClipper::ClearBuffers() {
  TDSPMathControlTwoOperands::ClearBuffers();
  if (ABuffer) std::memset(ABuffer.get(), 0, static_cast<size_t>(Context->PaddedBlockBytes));
}

// The lower limit is tested first and the upper one only if that fails. With limits 1 and 0, an
// input of 0.5 therefore gives 1 and an input of 2 gives 0. NaN passes unchanged.
void TDSPClipper::ProcessSample() {
  double v = Input;
  if (v < OperandA) v = OperandA;
  else if (v > OperandB) v = OperandB;
  Input = v;
  Output = v;
}

void TDSPClipper::ProcessBlock() {
  const int32_t last = Context->BlockLast;
  double* in = InputBuffer;
  const double* lo = ABuffer.get();
  const double* hi = BBuffer.get();
  for (int32_t i = 0; i <= last; ++i) {
    double v = in[i];
    if (v < lo[i]) v = lo[i];
    else if (v > hi[i]) v = hi[i];
    // The input buffer is clamped in place as well, so its original samples are gone after the
    // block.
    in[i] = v;
    OutputBuffer[i] = v;
  }
}

// The clamped value goes back into the linked input, except into a shared
// read-only buffer (silence, ones, the signal tables) that other inputs read.
void TDSPClipper::ProcessBlockFrom() {
  const int32_t last = Context->BlockLast;
  double* in = Inputs[0];
  const double* lo = Inputs[1];
  const double* hi = Inputs[2];
  // The buffer is the same for the whole block, so it is checked once, ahead of the loop.
  const bool writeBack = !IsReadOnlyShared(in);
  for (int32_t i = 0; i <= last; ++i) {
    double v = in[i];
    if (v < lo[i]) v = lo[i];
    else if (v > hi[i]) v = hi[i];
    if (writeBack) in[i] = v;
    OutputBuffer[i] = v;
  }
}

void TDSPClipper::ProcessVoiceSample() {
  const uint16_t v = CurrentVoiceIndex;
  double x = Inputs[0][v];
  if (x < Inputs[1][v]) x = Inputs[1][v];
  else if (x > Inputs[2][v]) x = Inputs[2][v];
  // Same write-back rule as the block version, checked on each call.
  if (!IsReadOnlyShared(Inputs[0])) Inputs[0][v] = x;
  OutputBuffer[v] = x;
}

// ---- multi-input ----------------------------------------------------------------

TDSPMultiOp::TDSPMultiOp() : Direct1(SilentBuffer()), Direct2(SilentBuffer()), Direct3(SilentBuffer()) {}

TDSPMultiOp::~TDSPMultiOp() = default;

// Silence is the neutral input for a sum; TDSPMultiMultiply returns ones for the same purpose.
const double* TDSPMultiOp::UnconnectedInput() const { return SilentBuffer(); }

void TDSPMultiOp::AllocateBuffers() {
  TDSPControl::AllocateBuffers();
  Buffers.clear();
  if (UseBuffers)
    for (int16_t k = 0; k < InputCount; ++k) Buffers.push_back(NewZeroed(Context));
}

void TDSPMultiOp::FreeBuffers() {
  Buffers.clear();
  TDSPControl::FreeBuffers();
}

// Changing the count drops every connection and zeroes the values, so ConnectInput has to be
// called again afterwards. InputCount must be set before AllocateBuffers, which creates one buffer
// per input. Three inputs get dedicated routines that read Direct1 to Direct3, while other counts
// loop over VoiceInputs.
void TDSPMultiOp::SetInputCount(int16_t n) {
  if (n < 0) n = 0;
  FreeBuffers();
  InputCount = n;
  Values.assign(static_cast<size_t>(n), 0.0);
  AllocateBuffers();
  VoiceInputs.assign(static_cast<size_t>(n), UnconnectedInput());
  BindDirectInputs();
  if (n == 3) {
    BlockRoutine = static_cast<TDSPBlockRoutine>(&TDSPMultiOp::ProcessBlock3);
    VoiceRoutine = static_cast<TDSPBlockRoutine>(&TDSPMultiOp::ProcessVoice3);
  } else {
    BlockRoutine = &TDSPControl::ProcessBlockFrom;
    VoiceRoutine = &TDSPControl::ProcessVoiceSample;
  }
}

// Ignores an index out of range, and null disconnects the input by linking the neutral buffer. The
// pointer is kept, so the buffer must outlive the link.
void TDSPMultiOp::ConnectInput(int32_t k, const double* buffer) {
  if (k < 0 || k >= InputCount) return;
  VoiceInputs[static_cast<size_t>(k)] = buffer ? buffer : UnconnectedInput();
  BindDirectInputs();
}

// Must follow each change to VoiceInputs, because the three-input routines read only these copies.
void TDSPMultiOp::BindDirectInputs() {
  const double* fallback = UnconnectedInput();
  Direct1 = InputCount >= 1 ? VoiceInputs[0] : fallback;
  Direct2 = InputCount >= 2 ? VoiceInputs[1] : fallback;
  Direct3 = InputCount >= 3 ? VoiceInputs[2] : fallback;
}

void TDSPMultiAdd::ProcessSample() {
  double s = 0.0;
  for (double v : Values) s += v;
  Output = s;
}

void TDSPMultiAdd::ProcessBlock() {
  const int32_t last = Context->BlockLast;
  // Cleared first because the loops below accumulate; without buffers the block is silent.
  for (int32_t i = 0; i <= last; ++i) OutputBuffer[i] = 0.0;
  for (const auto& b : Buffers)
    for (int32_t i = 0; i <= last; ++i) OutputBuffer[i] += b[i];
}

void TDSPMultiAdd::ProcessBlockFrom() {
  const int32_t last = Context->BlockLast;
  for (int32_t i = 0; i <= last; ++i) {
    double s = 0.0;
    for (const double* in : VoiceInputs) s += in[i];
    OutputBuffer[i] = s;
  }
}

void TDSPMultiAdd::ProcessVoiceSample() {
  const uint16_t v = CurrentVoiceIndex;
  double s = 0.0;
  for (const double* in : VoiceInputs) s += in[v];
  OutputBuffer[v] = s;
}

void TDSPMultiAdd::ProcessBlock3() {
  const int32_t last = Context->BlockLast;
  // Adding input 2 to input 1 before input 3 gives the same sum as the general loop, since
  // swapping two addends does not change the rounding.
  for (int32_t i = 0; i <= last; ++i) OutputBuffer[i] = Direct2[i] + Direct1[i] + Direct3[i];
}

void TDSPMultiAdd::ProcessVoice3() {
  const uint16_t v = CurrentVoiceIndex;
  OutputBuffer[v] = Direct2[v] + Direct1[v] + Direct3[v];
}

const double* TDSPMultiMultiply::UnconnectedInput() const { return SharedOnesBuffer(); }

void TDSPMultiMultiply::ProcessSample() {
  double p = 1.0;
  for (double v : Values) p *= v;
  Output = p;
}

void TDSPMultiMultiply::ProcessBlock() {
  const int32_t last = Context->BlockLast;
  // Without buffers there is no Buffers[0] to start from, so the block is filled with the empty
  // product, 1.
  if (Buffers.empty()) {
    for (int32_t i = 0; i <= last; ++i) OutputBuffer[i] = 1.0;
    return;
  }
  for (int32_t i = 0; i <= last; ++i) OutputBuffer[i] = Buffers[0][i];
  for (size_t k = 1; k < Buffers.size(); ++k)
    for (int32_t i = 0; i <= last; ++i) OutputBuffer[i] *= Buffers[k][i];
}

void TDSPMultiMultiply::ProcessBlockFrom() {
  const int32_t last = Context->BlockLast;
  for (int32_t i = 0; i <= last; ++i) {
    // Starting at 1 makes the result 1 when there are no inputs.
    double p = 1.0;
    for (const double* in : VoiceInputs) p *= in[i];
    OutputBuffer[i] = p;
  }
}

void TDSPMultiMultiply::ProcessVoiceSample() {
  const uint16_t v = CurrentVoiceIndex;
  double p = 1.0;
  for (const double* in : VoiceInputs) p *= in[v];
  OutputBuffer[v] = p;
}

void TDSPMultiMultiply::ProcessBlock3() {
  const int32_t last = Context->BlockLast;
  // Unconnected inputs point at ones, so they leave the product unchanged.
  for (int32_t i = 0; i <= last; ++i) OutputBuffer[i] = Direct2[i] * Direct1[i] * Direct3[i];
}

void TDSPMultiMultiply::ProcessVoice3() {
  const uint16_t v = CurrentVoiceIndex;
  OutputBuffer[v] = Direct2[v] * Direct1[v] * Direct3[v];
}
