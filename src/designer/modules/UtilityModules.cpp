/*
 * Provides small signal processors: pitch and frequency conversion, clipping, quantizing, relays
 * and tuning. CreateUtilityModule turns a module code into a ready module; the simple kinds share
 * one class that differs only in its kernel maker and port texts, while the sectioned relay has a
 * class of its own with a variable number of ports. A value pushed into a module that is not
 * critical is stored by the base class first, then the kernel runs one block and the first sample
 * of the result goes on to the consumers. Critical modules skip that step.
 */
#include "designer/modules/UtilityModules.h"

#include <algorithm>

#include "designer/VersionText.h"
#include "dsp/DSPMathControls.h"
#include "dsp/DSPTune.h"
#include "dsp/DSPUtilityControls.h"
#include "song/xsStreamUtils.h"

namespace {

// Each instantiation has the plain function signature of TUtilityKernelMaker, so its address can
// be handed to the module constructor and no subclass is needed per kernel type.
template <class K>
std::unique_ptr<TDSPControl> Make() {
  return std::make_unique<K>();
}

void SetPort(TSPIOPort& p, const char* name, const char* label, const char* description, double min, double max,
             double def, double step, int16_t kind = 8) {
  p.Name = name;
  p.Label = label;
  p.Description = description;
  p.Min = min;
  p.Max = max;
  p.Default = def;
  p.Step = step;
  p.Kind = kind;
}

// Range, default, step and kind are left as the new port had them; only input ports get those from
// SetPort.
void SetOut(TSPIOPort& p, const char* name, const char* label, const char* description) {
  p.Name = name;
  p.Label = label;
  p.Description = description;
}

}  // namespace

// Sets up port counts and flags only. Names, ranges and texts are filled in afterwards by
// CreateUtilityModule, so a module built directly has blank port descriptions from this class.
TSPUtilityModule::TSPUtilityModule(int32_t typeCode, int inputs, TUtilityKernelMaker maker) : Maker_(maker) {
  // The kernels read the shared block of ones on the audio thread; it is made on first use.
  (void)SharedOnesBuffer();
  TypeCode = typeCode;
  SetPortCounts(inputs, 1);
  MultiVoiceCapable = true;
  VoiceIndexed = true;
}

// Every voice gets a kernel of its own, so values set on one voice, such as the tuner's settings,
// stay apart from the others.
void TSPUtilityModule::CreateVoiceKernel(int voice) { Kernels[voice] = Maker_(); }

// Recomputes all voices, whichever voice the new value came in for, and pushes one value per voice
// through output 0. Voices without a kernel are skipped.
void TSPUtilityModule::PrecomputeNonCritical() {
  if (Critical) return;
  for (int v = 0; v < VoiceCount; ++v) {
    TDSPControl* k = Kernels[v].get();
    if (!k) continue;
    if (auto* clip = dynamic_cast<TDSPClipper*>(k)) {
      // The clipper's block routine writes the clipped value back into its
      // source's block; pushed values go through its value setters instead.
      clip->Input = Input(0).Value;
      // The three values are read from the module's ports and not from the voice, so all voices of
      // a non-critical clipper get the same input and limits.
      clip->OperandA = Input(1).Value;
      clip->OperandB = Input(2).Value;
      clip->ProcessSample();
      // The whole block is filled with the one clipped value, because the code below takes its
      // result from the block whenever there is one.
      if (clip->OutputBuffer) clip->FillBuffer(clip->OutputBuffer, clip->Output);
    } else {
      k->RunBlock();
    }
    PushData.Voice = static_cast<int16_t>(v);
    // Sample 0 stands for the block. A kernel without an output block answers with its Output
    // field instead.
    PushData.Value = k->OutputBuffer ? k->OutputBuffer[0] : k->Output;
    // Keeps the kernel's single value equal to what the consumers were sent, also when the result
    // was taken from the block.
    k->Output = PushData.Value;
    PushToConsumers(PushData, 0);
  }
}

// The base call comes first because the clipper branch of PrecomputeNonCritical reads the stored
// port values; computing earlier would use the previous ones.
void TSPUtilityModule::SetInputValue(TSPStreamData& d) {
  TSPBase::SetInputValue(d);
  // The tuner's settings arrive only as pushed values, also while its signal input runs every sample.
  if (auto* t = dynamic_cast<TDSPDiatonicTune1*>(Kernel(d.Voice))) switch (d.Port) {
      // The port numbers follow the order of the tuner's ports in CreateUtilityModule: 1 tune, 2
      // key signature, 3 diatonic, 4 fine tune. Port 0 is the signal and needs no setter, so it
      // falls to the default case.
      case 1: t->SetSteps(d.Value); break;
      case 2: t->SetKey(d.Value); break;
      case 3: t->SetDiatonic(d.Value); break;
      case 4: t->SetFineTune(d.Value); break;
      default: break;
    }
  if (!Critical) PrecomputeNonCritical();
}

// Only the quantizer needs more than the base class does: on all voices the operand is zeroed and
// the input pointer moved to the silent block, so the removed source's last value and block are no
// longer read.
void TSPUtilityModule::ClearInputValue(int input) {
  TSPBase::ClearInputValue(input);
  if (TypeCode != mcQuantize || input < 0 || input > 1) return;
  for (auto& k : Kernels)
    if (auto* q = dynamic_cast<TDSPQuantize*>(k.get())) {
      if (input == 0) q->OperandA = 0.0;
      else q->OperandB = 0.0;
      q->Inputs[input] = SilentBuffer();
    }
}

// Returns null for a code outside this group. The caller owns the result, whose kernels are not
// made here.
std::unique_ptr<TSPBase> CreateUtilityModule(int32_t code) {
  std::unique_ptr<TSPUtilityModule> p;
  // Captures p by reference and dereferences it, so each case has to assign p before it calls
  // this.
  auto texts = [&](const char* label, const char* caption, int32_t help, const char* description) {
    p->TypeLabel = label;
    p->Caption = caption;
    p->HelpNumber = help;
    p->Description = description;
  };
  switch (code) {
    case mcPitchToFrequency:
      p = std::make_unique<TSPUtilityModule>(mcPitchToFrequency, 1, Make<TDSPPitchToFrequency>);
      texts("PitchToFreq", "PitchToFreq", 1149, "Converts a midi pitch to a frequency");
      SetPort(p->Input(0), "Pitch Input", "Pitch", "Pitch to be converted to a frequency", 0, 127, 48, 1, 29);
      SetOut(p->Output(0), "Pitch To Frequency Out", "Out", "The frequency in hertz of the midi pitch input");
      break;
    case mcFrequencyToPitch:
      p = std::make_unique<TSPUtilityModule>(mcFrequencyToPitch, 1, Make<TDSPFrequencyToPitch>);
      texts("FreqToPitch", "FreqToPitch", 1150, "Outputs the midi pitch of the input frequency");
      SetPort(p->Input(0), "Frequency Input", "Frq", "Frequency value to be converted", 0, 22050, 440, 1);
      SetOut(p->Output(0), "Frequency To Pitch Out", "Out", "Output is the midi pitch of the input frequency");
      break;
    // The port order is relied on by PrecomputeNonCritical, which reads input 0 as the signal, 1
    // as the minimum and 2 as the maximum.
    case mcClipper:
      p = std::make_unique<TSPUtilityModule>(mcClipper, 3, Make<TDSPClipper>);
      texts("Clipper", "Clip", 1151, "Outputs the input signal clipped to a maximum of MAX and a minimum of MIN");
      SetPort(p->Input(0), "Input", "In", "Input signal to be clipped", -1024, 1024, 0, 1);
      SetPort(p->Input(1), "Minimum Value", "MIN", "Minimum Value input signal can reach before being clipped", -6, 0,
              -1, 0.1);
      SetPort(p->Input(2), "Maximum Value", "MAX", "Maximum value input can reach before being clipped", 0, 6, 1, 0.1);
      SetOut(p->Output(0), "Clip Out", "Out", "Output is the clipped signal");
      break;
    case mcQuantize:
      p = std::make_unique<TSPUtilityModule>(mcQuantize, 2, Make<TDSPQuantize>);
      texts("Quantizer", "Quantize", 1152,
            "Output is the input signal quantized to resolution . Values are rounded toward the nearest value that is "
            "equally divisible by resolution.");
      SetPort(p->Input(0), "Input", "In", "Input signal to be quantized", -1024, 1024, 0, 1);
      SetPort(p->Input(1), "Resolution", "Resolution",
              "Resolution to which the input signal will be quantized - Value must be greater than zero", 0.1, 5, 0.1,
              0.01);
      SetOut(p->Output(0), "Quantize Out", "Out", "Output is the quantized signal");
      break;
    // Here the gate is input 0 and the signal input 1, unlike the clipper and quantizer, where the
    // signal comes first.
    case mcRelay1:
      p = std::make_unique<TSPUtilityModule>(mcRelay1, 2, Make<TDSPRelay1>);
      texts("Relay1", "Relay1", 1153, "Relays the input signal to the output if the gate signal is positive");
      SetPort(p->Input(0), "Relay Gate", "Gate",
              "Gate signal for the relay , a positive value will relay the input to the output , otherwise the output "
              "signal will be a constant zero",
              0.1, 5, 0.1, 0.01);
      SetPort(p->Input(1), "Input", "In", "Input signal of the Relay", -1024, 1024, 0, 1);
      SetOut(p->Output(0), "Relay1 Out", "Out", "Output is the Relayed signal");
      break;
    case mcRelay2:
      p = std::make_unique<TSPUtilityModule>(mcRelay2, 3, Make<TDSPRelay2>);
      texts("Relay2", "Relay2", 1154,
            "Relays either input1 or input2 to the output depending on the sign of the gate signal ");
      SetPort(p->Input(0), "Relay Gate", "Gate",
              "A gate signal greater than zero will relay input1 to the output, otherwise input2 will be relayed to "
              "the output",
              0.1, 5, 0.1, 0.01);
      SetPort(p->Input(1), "Input1", "In1", "First Input signal to be Relayed", -1024, 1024, 0, 1);
      SetPort(p->Input(2), "Input1", "In2", "Second Input signal to be Relayed", -1024, 1024, 0, 1);
      SetOut(p->Output(0), "Relay2 Out", "Out", "Output is the Relayed signal");
      break;
    // Reordering these ports would send pushed settings to the wrong setter, since SetInputValue
    // selects by port number.
    case mcDiatonicTune1:
      p = std::make_unique<TSPUtilityModule>(mcDiatonicTune1, 5, Make<TDSPDiatonicTune1>);
      texts("Diatonic Tune", "Tune", 1156,
            "Outputs the input signal tuned by \"Tune\" semi-tones and \"Fine\" Cents");
      SetPort(p->Input(0), "Input", "In", "Input pitch/signal to be tuned", -1024, 1024, 0, 1);
      SetPort(p->Input(1), "Tune Amount", "Tune", "Number of semi-tones to tune the input by", -36, 36, 0, 1, 25);
      SetPort(p->Input(2), "Key Signature", "KeySig",
              "Key Signature to use when tuning diatonically - (-7..7) 0 = C Major", -7, 7, 0, 0, 44);
      SetPort(p->Input(3), "Diatonic", "Diatonic",
              "A value of zero will set normal tuning on , and a value greater than zero will set diatonic tuning "
              "mode on",
              0, 1, 1, 1, 11);
      SetPort(p->Input(4), "FineTune Amount", "Fine", "Number of cents(1/100 semi-tone) to tune the input by", -1, 1, 0,
              1, 26);
      SetOut(p->Output(0), "Tuner Output", "Out",
             "Output is the tuned input signal , if the diatonic input value is positive , then the output will be the "
             "input tuned diatonically");
      break;
    // Both relay codes return at once because the constructor of TSPMultiRelay fills in its own
    // ports and texts.
    case mcMultiRelay: return std::make_unique<TSPMultiRelay>(false);
    case mcSyncRelay: return std::make_unique<TSPMultiRelay>(true);
    default: return nullptr;
  }
  return p;
}

// ---- multi relay -------------------------------------------------------------------------------

TSPMultiRelay::TSPMultiRelay(bool syncRelay) {
  TypeCode = syncRelay ? mcSyncRelay : mcMultiRelay;
  // Matches the initial SectionCount of 1: two shared inputs plus an On/Off pair make 2 * 1 + 2 =
  // 4 inputs, with one output.
  SetPortCounts(4, 1);
  MultiVoiceCapable = true;
  VoiceIndexed = true;
  SetPort(Input(0), "Relay Input", "I", "Input signal for relay .", -1024, 1024, 0, 0.01);
  SetPort(Input(1), "Relay Threshold", "T",
          "When input is greater than threshold , On inputs are passed , otherwise off inputs .", -12, 12, 0.001,
          0.01);
  SetPort(Input(2), "Input", "On1", "", -1024, 1024, 0, 1);
  SetPort(Input(3), "Input", "Off1", "", -1024, 1024, 0, 1);
  SetOut(Output(0), "Out1", "Out1", "");
  TypeLabel = syncRelay ? "Sync Relay" : "Relay";
  Caption = syncRelay ? "SyncRelay" : "Relay";
  HelpNumber = syncRelay ? 1157 : 1155;
  if (!syncRelay)
    Description =
        "When the input level is above threshold , the On inputs are passed to the outputs , otherwise the off inputs "
        "are passed to the output";
}

// Takes a 32-bit count so that the limit is applied before narrowing to 16 bits. A count of 0
// gives 1, and 40 gives 32.
int16_t TSPMultiRelay::ClampSections(int32_t n) { return static_cast<int16_t>(std::clamp<int32_t>(n, 1, kMaxSections)); }

void TSPMultiRelay::CreateVoiceKernel(int voice) { Kernels[voice] = std::make_unique<TDSPMultiRelayLevel>(); }

// Tells each existing kernel how many sections to serve, taken from the current output ports.
// ForwardRefresh calls this again after it has changed those ports.
void TSPMultiRelay::KernelsCreated() {
  for (auto& k : Kernels)
    if (k) static_cast<TDSPMultiRelay*>(k.get())->SetOutputCount(OutputCount());
}

// Picks the processing routines per kernel. The base version runs first, so the routines chosen
// here are the ones that remain. Sync wins over the single-output choice, even with one section.
void TSPMultiRelay::UpdateKernelInputFlags() {
  TCuSignalProcessor::UpdateKernelInputFlags();
  for (auto& k : Kernels) {
    auto* r = static_cast<TDSPMultiRelay*>(k.get());
    if (!r) continue;
    if (Sync) {
      // A pointer to a derived class's member does not convert to the base member type implicitly,
      // hence the casts. They hold because CreateVoiceKernel makes only kernels of the relay
      // family.
      r->BlockRoutine = static_cast<TDSPBlockRoutine>(&TDSPMultiRelay::ProcessBlockCrossing);
      r->VoiceRoutine = static_cast<TDSPBlockRoutine>(&TDSPMultiRelay::ProcessVoiceCrossing);
    } else if (r->OutputCount == 1) {
      r->BlockRoutine = static_cast<TDSPBlockRoutine>(&TDSPMultiRelay::ProcessBlockSingle);
      r->VoiceRoutine = static_cast<TDSPBlockRoutine>(&TDSPMultiRelay::ProcessVoiceSingle);
    } else {
      // With several sections the general routine is used; ProcessBlockFrom is virtual, so the
      // call through this pointer still reaches the kernel's own override if it has one.
      r->BlockRoutine = &TDSPControl::ProcessBlockFrom;
      r->VoiceRoutine = &TDSPControl::ProcessVoiceSample;
    }
  }
}

// Each section has its own block per voice. A module that is not polyphonic, or a voice out of
// range, answers with voice 0's block; an output the kernel does not have gives false.
bool TSPMultiRelay::GetOutputBuffer(double*& buffer, int output, int voice) {
  const int v = Polyphonic && voice >= 0 && voice < VoiceCount ? voice : 0;
  auto* r = static_cast<TDSPMultiRelay*>(Kernel(v));
  if (!r || output < 0 || output >= r->OutputCount) return false;
  buffer = r->Outputs[static_cast<size_t>(output)].get();
  return buffer != nullptr;
}

void TSPMultiRelay::SetInputBuffer(double* buffer, int input, int voice) {
  auto* r = static_cast<TDSPMultiRelay*>(Kernel(voice));
  if (!r || !buffer) return;
  // Inputs 0 and 1, the switching signal and the threshold, use the kernel's fixed inputs. The
  // On/Off inputs go to SourceLinks, shifted down by two: input 5, Off2, lands in SourceLinks[3].
  // A null buffer has already returned above and leaves the old link in place.
  if (input == 0 || input == 1) r->Inputs[input] = buffer;
  else if (input >= 2 && static_cast<size_t>(input - 2) < r->SourceLinks.size())
    r->SourceLinks[static_cast<size_t>(input - 2)] = buffer;
}

// Goes by the module's port count, which grows with the sections: up to 2 * 32 + 2 = 66 inputs per
// voice.
void TSPMultiRelay::LinkInputBuffers() {
  for (int v = 0; v < VoiceCount; ++v)
    for (int i = 0; i < InputCount(); ++i) {
      LinkInputToSource(i, v);
    }
}

// Runs one voice's block, then pushes the first sample of each section to the consumers of the
// output with the same index. PushData is reused between outputs, with only its value replaced.
void TSPMultiRelay::RunAndPush(int voice) {
  auto* r = static_cast<TDSPMultiRelay*>(Kernel(voice));
  if (!r) return;
  r->RunBlock();
  PushData.Voice = static_cast<int16_t>(voice);
  for (int o = 0; o < r->OutputCount; ++o) {
    PushData.Value = r->Outputs[static_cast<size_t>(o)][0];
    PushToConsumers(PushData, o);
  }
}

void TSPMultiRelay::PrecomputeNonCritical() {
  if (Critical) return;
  for (int v = 0; v < VoiceCount; ++v) RunAndPush(v);
}

// Recomputes just the voice the value was meant for, where TSPUtilityModule recomputes them all.
void TSPMultiRelay::SetInputValue(TSPStreamData& d) {
  TSPBase::SetInputValue(d);
  if (!Critical) RunAndPush(d.Voice);
}

// Makes the ports agree with SectionCount, which loading sets without touching the ports. Three
// sections need 2 * 3 + 2 = 8 inputs and 3 outputs. Ports are added and removed at the end only,
// so the remaining ones keep their indexes.
void TSPMultiRelay::ForwardRefresh() {
  SectionCount = ClampSections(SectionCount);
  const int inputs = 2 * SectionCount + 2;
  while (InputCount() > inputs) RemoveInput(InputCount() - 1);
  while (InputCount() < inputs) {
    const int i = InputCount();
    auto port = NewPort(true);
    // Even inputs are On and odd ones Off, numbered by integer division: input 4 becomes On2 and
    // input 5 becomes Off2.
    const std::string label = (i % 2 == 0 ? "On" : "Off") + std::to_string(i / 2);
    SetPort(*port, "Relay Input", label.c_str(), "Relay Input", -32768, 32767, 0, 0.1);
    AppendInput(std::move(port));
  }
  while (OutputCount() > SectionCount) RemoveOutput(OutputCount() - 1);
  while (OutputCount() < SectionCount) {
    auto port = NewPort(false);
    port->Name = "Relay Out";
    port->Label = "Out" + std::to_string(OutputCount() + 1);
    port->Min = -32768;
    port->Max = 32767;
    AppendOutput(std::move(port));
  }
  // Comes after the port changes because KernelsCreated passes OutputCount() to the kernels, and
  // GetOutputBuffer checks against the kernel's count.
  ResetMarkTables();
  KernelsCreated();
}

// For designs older than 1.63 nothing is read and both fields keep their values. Otherwise the
// reads must keep the order and widths of SaveToStream; a stored count outside 1 to 32 is clamped.
void TSPMultiRelay::LoadFromStream(TStream& s, const std::string& version) {
  if (VersionBefore(version, "1.63")) return;
  SectionCount = ClampSections(ReadInt16(s));
  Sync = ReadByte(s);
}

void TSPMultiRelay::SaveToStream(TStream& s) const {
  WriteInt16(s, SectionCount);
  WriteByte(s, Sync);
}
