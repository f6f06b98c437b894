/*
 * Builds the maths modules: one- and two-input functions described by a table, a constant, and an
 * adder and multiplier with a variable number of inputs. For a non-critical module an arriving
 * value makes the voice's kernel run one block, and the first output sample is kept and pushed to
 * the consumers; PrecomputeNonCritical does the same for all voices. Critical modules leave those
 * paths early. The N-input module loads only its input count from the stream, so ForwardRefresh
 * has to follow to bring ports and kernels to that count.
 */
#include "designer/modules/MathModules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/UiServices.h"
#include "designer/VersionText.h"
#include "dsp/DSPMathControls.h"
#include "song/xsStreamUtils.h"
#include "ui/TextFormatting.h"

namespace {

// Each instantiation is a plain function returning the base pointer, so its address can sit in the
// table as a TMathKernelMaker.
template <class K>
std::unique_ptr<TDSPControl> Make() {
  return std::make_unique<K>();
}

// The second subtracter's kernel keeps its block loop; its single-sample step
// gives X - Y as well, so per-sample pulls agree with the block.
class TDSPSubtract2Both : public TDSPSubtract2 {
 public:
  void ProcessSample() override { Output = OperandA - OperandB; }
};

// Rounded results are taken as a signed 32-bit integer: out of range (or not a
// number) gives the integer indefinite value.
double AsInt32(double r) {
  // The test is written as a negation because comparisons with NaN are false, which sends NaN down
  // this path too. It must come before the cast, which is undefined for values that don't fit: 3e9
  // gives -2147483648.
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) return -2147483648.0;
  // Callers have already rounded, so the cast drops no fraction; it does turn a negative zero into
  // plain zero.
  return static_cast<double>(static_cast<int32_t>(r));
}

// Kernels whose rule the module states more narrowly than the shared kernel:
// the guards are tested on every computed sample, and floor and ceil round as
// the module's help describes (halves to even).
class TDSPLog2Guarded : public TDSPLog2 {
 public:
  // Zero, negative and NaN inputs fail the test and give 0 instead of an infinity or NaN; 8 gives
  // 3.
  void ProcessSample() override { Output = OperandA > 0.0 ? std::log2(OperandA) : 0.0; }
};
class TDSPLog10Guarded : public TDSPLog10 {
 public:
  void ProcessSample() override { Output = OperandA > 0.0 ? std::log10(OperandA) : 0.0; }
};
class TDSPLnGuarded : public TDSPLn {
 public:
  void ProcessSample() override { Output = OperandA > 0.0 ? std::log(OperandA) : 0.0; }
};
class TDSPLogNGuarded : public TDSPLogN {
 public:
  // The guard looks at the base in OperandB. The logarithm is changed to that base by division: 8
  // with base 2 gives 3 / 1 = 3.
  void ProcessSample() override { Output = OperandB > 0.0 ? std::log2(OperandA) / std::log2(OperandB) : 0.0; }
};
class TDSPFloorHalfEven : public TDSPFloor {
 public:
  void ProcessSample() override {
    // Values from zero up are truncated, so 1.8 gives 1. Negative ones are shifted up by a half
    // and rounded: -1.2 becomes -0.7 and then -1. nearbyint follows the current rounding mode,
    // which is halves to even by default.
    Output = AsInt32(OperandA >= 0.0 ? std::trunc(OperandA) : std::nearbyint(OperandA + 0.5));
  }
};
class TDSPCeilHalfEven : public TDSPCeil {
 public:
  void ProcessSample() override {
    // The half is added away from zero before rounding: 1.2 becomes 1.7 and gives 2, -1.2 becomes
    // -1.7 and gives -2.
    Output = AsInt32(std::nearbyint(OperandA >= 0.0 ? OperandA + 0.5 : OperandA - 0.5));
  }
};

// One row of the module table. Rows are filled by position, so one that sets a late field must
// write nullptr for the optional ones before it, while one that needs none can stop early. A null
// text keeps what the TSPMathModule constructor set; Description defaults to an empty string
// because it is assigned without a null check.
struct TMathMember {
  TModuleCode Code;
  bool Two;
  const char* Label;
  const char* Caption;  // null: the type label
  int32_t Help;
  TMathKernelMaker Maker;
  const char* Description = "";
  const char* XLabel = nullptr;
  const char* XHint = nullptr;
  const char* YLabel = nullptr;
  const char* YHint = nullptr;
  const char* OName = nullptr;
  const char* OLabel = nullptr;
  const char* OHint = nullptr;
};

// Lookup is by code and takes the first match, so row order is free but a second row with the same
// code would never be found.
const TMathMember kMembers[] = {
    {mcMultiply2, true, "Mul2", nullptr, 1089, Make<TDSPMultiply2>,
     "Multiplies the input values . Disconnected inputs are counted as 1 . The output is the product of the inputs ."},
    {mcDivide, true, "FDiv", nullptr, 1088, Make<TDSPDivide>,
     "The first input value is divided by the second input value and the output is the quotient of the division",
     nullptr, "Denominator", nullptr, "Numerator", nullptr, nullptr, "Quotient"},
    {mcSubtract, true, "Sub2", nullptr, 1087, Make<TDSPSubtract>,
     "The second input value is subtracted from the first input value and the output is the result."},
    {mcSine, false, "Sin", nullptr, 1112, Make<TDSPSine>, "The output value is the sine of the input value"},
    {mcCosine, false, "Cosin", "Cos(X)", 1115, Make<TDSPCosine>, "The output value is the cosine of the input value",
     nullptr, nullptr, nullptr, nullptr, "Cosine", nullptr, "The output value is the cosine of the input value"},
    {mcArctan, false, "ArcTan", nullptr, 1119, Make<TDSPArctan>,
     "The output value is the Arc-tangent of the input value"},
    {mcTan, false, "Tan", "Tan(X)", 1116, Make<TDSPTan>, "Output is the input signal value applied to the Tan function",
     nullptr, nullptr, nullptr, nullptr, "Tangent", nullptr, "The output value is the tangent of the input value"},
    {mcCotan, false, "Cotan", nullptr, 1114, Make<TDSPCotan>,
     "The output value is the cotangent of the input value . ( cotangent(X) = 1 / Tan(X) )", nullptr, nullptr, nullptr,
     nullptr, "Co-Tangent", nullptr, "The cotangent of the input value"},
    {mcPower, true, "Power", "X^Y", 1118, Make<TDSPPower>,
     "Raises the value of the signal at X to the power of the value of the signal at Y", "B", "Base", "E", "Exponent"},
    {mcSquareRoot, false, "SquareRoot", "Sqrt(X)", 1111, Make<TDSPSquareRoot>,
     "The output value is the square root of the input value"},
    {mcSquare, false, "Square", "Sqr(X)", 1120, Make<TDSPSquare>,
     "The output value is the square of the input value . (Output = input * input)", nullptr, nullptr, nullptr, nullptr,
     "Square Of X", nullptr, "X*X"},
    {mcFloor, false, "Floor", "Floor(X)", 1122, Make<TDSPFloorHalfEven>,
     "The output value is the floor of the input value . Floor is the value rounded towards zero .(Floor(1.2) = 1 , "
     "Floor(-1.2) = -1)",
     nullptr, nullptr, nullptr, nullptr, "Floor Of X", nullptr, "Floor(X)"},
    {mcCeil, false, "Ceil", "Ceil(X)", 1123, Make<TDSPCeilHalfEven>,
     "The output value is the Ceil of the input value . Ceil is the value rounded away from zero ", nullptr, nullptr,
     nullptr, nullptr, "Ceil Of X", nullptr, "Ceil(X)"},
    {mcRound, false, "Round", "round(X)", 1124, Make<TDSPRound>,
     "The output value is the input value rounded to the closest whole number", nullptr, nullptr, nullptr, nullptr,
     nullptr, nullptr, "round"},
    {mcArcSine, false, "ArcSin", "Arcsine(X)", 1125, Make<TDSPArcSine>,
     "The output value is the \"Arcsine\" of the input value . Arcsine is inverse sine ", nullptr, nullptr, nullptr,
     nullptr, nullptr, nullptr, "Arcsine(X)"},
    {mcArcCos, false, "ArcCos", "Arccos(X)", 1121, Make<TDSPArcCosine>,
     "The output value is the Arc-Cosine of the input value", nullptr, nullptr, nullptr, nullptr, "Arccosine of X",
     nullptr, "ArcCos(X)"},
    {mcAbs, false, "Abs", "Abs(X)", 1126, Make<TDSPAbs>,
     "The output value is the absolute value of X . The absolute value of a number is the number without its sign , "
     "therefore the number is always positive . For example (abs(-2)=2 and abs(2)=2) ",
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "Abs(X)"},
    {mcLog2, false, "Log2", nullptr, 1113, Make<TDSPLog2Guarded>,
     "The output value is the Log Base 2 of the input value ", nullptr, nullptr, nullptr, nullptr, "Log2", nullptr,
     "The log2 of the input value"},
    {mcLog10, false, "Log10", "Log10(X)", 1127, Make<TDSPLog10Guarded>,
     "The output value is the Log Base 10 of the input value ", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     "The log10 of the input value"},
    {mcSign, false, "Sign", "Sign(X)", 1117, Make<TDSPSign>,
     "The output value is the sign of the input value . If the input is less than zero then the result is -1 , "
     "otherwise the result 1",
     nullptr, nullptr, nullptr, nullptr, "Sign", nullptr, "The output value is the sign of the input value"},
    {mcInvert, false, "Invert", nullptr, 1128, Make<TDSPInvert>, "The output value is the inverse of the input value ",
     nullptr, "Input signal to be inverted", nullptr, nullptr, nullptr, "Inv", "The inverse of the input value"},
    {mcMin, true, "Min", nullptr, 1090, Make<TDSPMin>},
    {mcMax, true, "Max", nullptr, 1090, Make<TDSPMax>},
    {mcWrap, false, "Wrap", nullptr, 1090, Make<TDSPWrap>},
    {mcPhase, false, "Phase", nullptr, 1090, Make<TDSPPhase>},
    {mcParabolicSine, false, "ParabolicSine", nullptr, 1131, Make<TDSPParabolicSine>},
    {mcSine4thOrder, false, "Sin4th", nullptr, 1090, Make<TDSP4ThOrderSine>},
    {mcSine6thOrder, false, "Sin6th", nullptr, 1090, Make<TDSP6ThOrderSine>},
    {mcSine8thOrder, false, "Sin8th", nullptr, 1090, Make<TDSP8ThOrderSine>},
    {mcFMOp, true, "FMOperator", "", 1090, Make<TDSPFMOp>},
    {mcFMOp6thOrder, true, "FMOp6thOrder", nullptr, 1090, Make<TDSPFMOp6thOrder>},
    {mcAdd2, true, "Add2", nullptr, 1186, Make<TDSPAdd2>,
     "Adds the input values . Disconnected inputs are counted as 0 . The output is the sum of the inputs ."},
    {mcExp, false, "Exp", "Exp(X)", 1191, Make<TDSPExp>, "The output value is the exponential of the input value ",
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "The exponential of the input value"},
    {mcLn, false, "Ln", "Ln(X)", 1190, Make<TDSPLnGuarded>, "The output value is the natural log of the input value ",
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "The ln of the input value"},
    {mcLogN, true, "LogN", nullptr, 1189, Make<TDSPLogNGuarded>,
     "The output value is the Log Base N of the input value .", nullptr, nullptr, "N", "Log Base N", nullptr, nullptr,
     "The log base N of the input value"},
    {mcFrac, false, "Frac", "Frac(X)", 1188, Make<TDSPFrac>,
     "The output value is the fractional part of the input value . ", nullptr, nullptr, nullptr, nullptr, "Frac Out",
     nullptr, "Frac(X)"},
    {mcCycleToRad, false, "CycleToRad", nullptr, 1090, Make<TDSPCycleToRad>},
    // The box shows what it converts, since the module carries no type label.
    {mcDegToRad, false, "", "", 1090, Make<TDSPDegToRad>},
    {mcGradToRad, false, "GradToRad", nullptr, 1090, Make<TDSPGradToRad>},
    {mcRadToCycle, false, "RadToCycle", nullptr, 1090, Make<TDSPRadToCycle>},
    {mcRadToDeg, false, "RadToDeg", nullptr, 1090, Make<TDSPRadToDeg>},
    {mcRadToGrad, false, "RadToGrad", nullptr, 1090, Make<TDSPRadToGrad>},
    {mcUnDenormalize, false, "Undenormalize", "Undenormal(X)", 1200, Make<TDSPUnDenormalize>,
     "Undenormalizes a signal by detecting denormals and making them equal to zero if found .", nullptr,
     "Signal to be undenormailzed", nullptr, nullptr, nullptr, nullptr, "The undenormalized signal"},
    {mcUnDenormalize2, false, "", "Undenormal2(X)", 1201, Make<TDSPUnDenormalize2>,
     "Undenormalizes a signal by adding a minute amount of noise to a signal", nullptr, "Signal to be undenormailzed",
     nullptr, nullptr, nullptr, nullptr, "The undenormalized signal"},
    {mcSampleAndHold, true, "SampleAndHold", nullptr, 1090, Make<TDSPSampleAndHold>},
    {mcFMSineOp, true, "FMSinOperator", nullptr, 1090, Make<TDSPFMSineOp>},
    {mcSubtract2, true, "Sub2", nullptr, 1090, Make<TDSPSubtract2Both>,
     "Subtracts the signal at the second input from the signal at the first input . The difference is passed to the "
     "output ."},
};

const TMathMember* FindMember(int32_t code) {
  for (const auto& m : kMembers)
    if (m.Code == code) return &m;
  // Not an error in itself: CreateMathModule passes the null on to its caller. Pointers to found
  // rows stay valid, as the table is static.
  return nullptr;
}

std::string NumberText(double v) {
  char buf[48];
  // Fifteen significant digits show a float's exact value more fully than it was typed: 0.1f is
  // written as 0.100000001490116.
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

}  // namespace

// ---- one- and two-input members -----------------------------------------------------

TSPMathModule::TSPMathModule(int32_t typeCode, bool twoInputs, TMathKernelMaker maker)
    : Maker_(maker), TwoInputs_(twoInputs) {
  // The kernels read the shared block of ones on the audio thread; it is made on first use.
  (void)SharedOnesBuffer();
  TypeCode = typeCode;
  // The ports have to exist before their labels can be set below.
  SetPortCounts(twoInputs ? 2 : 1, 1);
  Input(0).Label = "X";
  if (twoInputs) Input(1).Label = "Y";
  Output(0).Label = "O";
}

void TSPMathModule::CreateVoiceKernel(int voice) { Kernels[voice] = Maker_(); }

// Both callers have ruled out a critical module, so one value stands for the whole block: the
// first buffer sample, or Output when the kernel has no buffer. It is copied back to Output so
// that the kernel holds what was pushed. PushData is reused between calls, hence voice and value
// are both set each time.
void TSPMathModule::RunAndPush(int voice) {
  TDSPControl* k = Kernel(voice);
  if (!k) return;
  k->RunBlock();
  PushData.Voice = static_cast<int16_t>(voice);
  PushData.Value = k->OutputBuffer ? k->OutputBuffer[0] : k->Output;
  k->Output = PushData.Value;
  PushToConsumers(PushData, 0);
}

void TSPMathModule::SetInputValue(TSPStreamData& d) {
  // The base sees the value even when the module is critical; only the immediate calculation is
  // skipped then.
  TSPBase::SetInputValue(d);
  if (Critical) return;
  // Has to come before RunAndPush, so that the block runs on a recalculated kernel. A voice
  // without a kernel is passed over in both steps.
  if (TDSPControl* k = Kernel(d.Voice)) k->Recalculate();
  RunAndPush(d.Voice);
}

void TSPMathModule::PrecomputeNonCritical() {
  if (Critical) return;
  for (int v = 0; v < VoiceCount; ++v) RunAndPush(v);
}

std::unique_ptr<TSPBase> CreateMathModule(int32_t typeCode) {
  const TMathMember* m = FindMember(typeCode);
  if (!m) return nullptr;
  auto p = std::make_unique<TSPMathModule>(m->Code, m->Two, m->Maker);
  p->TypeLabel = m->Label;
  // Null and empty differ here: mcSine has a null caption and shows Sin, while mcFMOp has an empty
  // one and shows nothing.
  p->Caption = m->Caption ? m->Caption : m->Label;
  p->Description = m->Description;
  p->HelpNumber = m->Help;
  if (m->XLabel) p->Input(0).Label = m->XLabel;
  if (m->XHint) p->Input(0).Description = m->XHint;
  // Input(1) exists only on two-input modules, so Two is tested before the port is touched.
  if (m->Two && m->YLabel) p->Input(1).Label = m->YLabel;
  if (m->Two && m->YHint) p->Input(1).Description = m->YHint;
  if (m->OName) p->Output(0).Name = m->OName;
  if (m->OLabel) p->Output(0).Label = m->OLabel;
  if (m->OHint) p->Output(0).Description = m->OHint;
  return p;
}

// ---- constant -----------------------------------------------------------------------------

TSPConstant::TSPConstant() {
  TypeCode = kModule.Code;
  PerVoice = false;
  SetPortCounts(0, 1);
  Output(0).Label = "O";
  TypeLabel = "Constant";
  Caption = ValueText;
  Description = "Output is a constant value set in the properties";
  HelpNumber = 1108;
  DrawStyle = 2;
  StateIcon = false;
}

void TSPConstant::SetValueText(const std::string& text) {
  // The text is cut first and the number read from the cut text, so Value always agrees with what
  // SaveToStream writes.
  ValueText = CutTo8BitLength(text, kMaxTextLength);
  Value = SafeStrToFloat(ValueText);
  Caption = ValueText;
}

// Derives value and caption again from ValueText, which picks up a text that was changed without
// SetValueText. The length is not cut here.
void TSPConstant::ForwardRefresh() {
  Value = SafeStrToFloat(ValueText);
  Caption = ValueText;
}

void TSPConstant::GetData(TSPStreamData& d) { d.Value = Value; }

void TSPConstant::GetDataChunk(TSPStreamChunk& c) {
  if (!c.Buffer) return;
  std::fill(c.Buffer, c.Buffer + Context->BlockSize, static_cast<double>(Value));
}

void TSPConstant::PrecomputeNonCritical() {
  PushData.Value = Value;
  // Fills PaddedBlock samples where GetDataChunk fills BlockSize, so the own buffer must be at
  // least that long.
  if (OwnBuffers[0]) std::fill(OwnBuffers[0].get(), OwnBuffers[0].get() + Context->PaddedBlock, PushData.Value);
  // The module has no voices of its own, so the one value goes out for all of them.
  PushToConsumersAllVoices(PushData, 0);
}

void TSPConstant::LoadFromStream(TStream& s, const std::string& version) {
  // Streams before 1.63 hold nothing for this module, so nothing is read and the current value
  // stays. From 1.63 up to 1.72 there is a 4-byte float, and from 1.72 the text. Each branch must
  // consume exactly its own bytes, or whatever is read next starts at the wrong place.
  if (VersionBefore(version, "1.63")) return;
  if (VersionBefore(version, "1.72")) {
    float f = 0.0f;
    s.ReadBuffer(&f, 4);
    // Taken straight from the float and not from the text made below, so printing and cutting
    // can't alter it.
    Value = f;
    ValueText = CutTo8BitLength(NumberText(f), kMaxTextLength);
    Caption = ValueText;
    return;
  }
  std::string text;
  ReadByteStrFromStream(s, text);
  SetValueText(text);
}

// Only the text is stored, in the form the newest branch of LoadFromStream reads; the number is
// derived again on loading.
void TSPConstant::SaveToStream(TStream& s) const { WriteByteStrToStream(s, ValueText); }

// ---- N-input adder and multiplier -----------------------------------------------------------

std::unique_ptr<TSPBase> CreateMultiOpModule(int32_t typeCode) {
  // Other codes are turned away first, because the bool passed below would make an adder of
  // anything that isn't the multiplier.
  if (typeCode != mcMultiAdd && typeCode != mcMultiMultiply) return nullptr;
  return std::make_unique<TSPMultiOp>(typeCode == mcMultiMultiply);
}

namespace {
// Puts a new port into a known state; number counts from 1, so the third input is labelled X3.
void SetupMultiInput(TSPIOPort& p, int number) {
  p.Name.clear();
  p.Label = "X" + std::to_string(number);
  p.Description = "Input for a signal . Disconnected inputs are counted as zero .";
  p.Visible = true;
  p.Disabled = false;
  p.Value = 0.0;
  p.Min = -32.0;
  p.Max = 32.0;
  p.Default = 0.0;
  p.Kind = 8;
  p.Step = 0.1;
}
}  // namespace

TSPMultiOp::TSPMultiOp(bool multiply) : Multiply_(multiply) {
  (void)SharedOnesBuffer();
  TypeCode = multiply ? mcMultiMultiply : mcMultiAdd;
  // Two inputs are only the starting layout; ForwardRefresh adds or removes ports to reach
  // InputCountProperty.
  SetPortCounts(2, 1);
  Input(0).Label = "X1";
  Input(1).Label = "X2";
  Output(0).Label = "O";
  TypeLabel = multiply ? "MultiMultiply" : "MultiAdd";
  Caption = multiply ? "*" : "+";
  HelpNumber = multiply ? 1187 : 1086;
  Description = multiply ? "All input values are multiplied together and the output value is the result . "
                           "(Disconnected inputs are counted as 1)"
                         : "All input values are added together and the output value is the result . "
                           "(Disconnected inputs are counted as 0)";
}

// Clamps as 32 bits before narrowing, so a large number can't wrap: 70000 gives kMaxInputs and not
// 4464. Negative counts become 0.
int16_t TSPMultiOp::ClampCount(int32_t n) { return static_cast<int16_t>(std::clamp<int32_t>(n, 0, kMaxInputs)); }

void TSPMultiOp::CreateVoiceKernel(int voice) {
  if (Multiply_) Kernels[voice] = std::make_unique<TDSPMultiMultiply>();
  else Kernels[voice] = std::make_unique<TDSPMultiAdd>();
}

// Tells each kernel how many inputs the module has. SetInputBuffer refuses an index at or above
// the kernel's count, so this must run before inputs are linked. The cast relies on
// CreateVoiceKernel making only TDSPMultiOp kernels.
void TSPMultiOp::KernelsCreated() {
  for (auto& k : Kernels)
    if (k) static_cast<TDSPMultiOp*>(k.get())->SetInputCount(static_cast<int16_t>(InputCount()));
}

void TSPMultiOp::LinkInputBuffers() {
  for (int v = 0; v < VoiceCount; ++v) {
    if (!Kernels[v]) continue;
    for (int i = 0; i < InputCount(); ++i) {
      LinkInputToSource(i, v);
    }
  }
}

void TSPMultiOp::SetInputBuffer(double* buffer, int input, int voice) {
  // The cast also yields null for a null pointer, so a missing kernel and one of another type end
  // in the same message.
  auto* k = dynamic_cast<TDSPMultiOp*>(Kernel(voice));
  if (!k) {
    Ui().ShowErrorMessage("Error connecting voice IO pointer(Multi-OP) : Voice not assigned .\nCaption : " + Caption);
    return;
  }
  // Checked against the kernel's own count, which can differ from the port count until
  // KernelsCreated has run.
  if (input < 0 || input >= k->InputCount) {
    Ui().ShowErrorMessage("Error connecting voice IO pointer (Multi-0P) : IPX not found .\nCaption : " + Caption);
    return;
  }
  k->ConnectInput(input, buffer);
}

void TSPMultiOp::RunAndPush(int voice) {
  TDSPControl* k = Kernel(voice);
  if (!k) return;
  k->RunBlock();
  PushData.Voice = static_cast<int16_t>(voice);
  PushData.Value = k->OutputBuffer ? k->OutputBuffer[0] : k->Output;
  k->Output = PushData.Value;
  PushToConsumers(PushData, 0);
}

void TSPMultiOp::SetInputValue(TSPStreamData& d) {
  TSPBase::SetInputValue(d);
  // Unlike TSPMathModule, no Recalculate is called first; running the block is enough to get the
  // value to push.
  if (!Critical) RunAndPush(d.Voice);
}

void TSPMultiOp::PrecomputeNonCritical() {
  if (Critical) return;
  for (int v = 0; v < VoiceCount; ++v) RunAndPush(v);
}

void TSPMultiOp::ForwardRefresh() {
  // Clamped before the loops, since it is the count they work towards. When the ports already
  // match, neither loop does anything.
  InputCountProperty = ClampCount(InputCountProperty);
  while (InputCount() < InputCountProperty) {
    auto port = NewPort(true);
    // The number is taken before the port is appended: with two ports present the new one becomes
    // X3. Surplus ports are removed from the end, so the remaining ones keep their index and
    // label.
    SetupMultiInput(*port, InputCount() + 1);
    AppendInput(std::move(port));
  }
  while (InputCount() > InputCountProperty) RemoveInput(InputCount() - 1);
  // Ports may have come or gone, so existing kernels are given the new count.
  KernelsCreated();
}

void TSPMultiOp::LoadFromStream(TStream& s, const std::string& version) {
  if (VersionBefore(version, "1.63")) return;
  // Sets only the wanted count; the ports are unchanged until ForwardRefresh. Streams before 1.63
  // leave the count as it was.
  InputCountProperty = ClampCount(ReadInt16(s));
}

void TSPMultiOp::SaveToStream(TStream& s) const { WriteInt16(s, InputCountProperty); }
