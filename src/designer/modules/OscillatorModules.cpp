/*
 * Builds the oscillator modules and the per-voice kernels that make their sound.
 * CreateOscillatorModule turns a type code into a module holding a kernel factory and an input
 * mode; CreateVoiceKernel later calls that factory for a voice and uses the mode to pick the block
 * and sample routines. The wave-number module instead works from values pushed through
 * SetInputValue, while the other modules read the blocks their inputs are linked to. Port
 * positions tie the parts together: the port tables, SetInputValue, ClearInputValue and
 * InputDefaultSignal must agree on them.
 */
#include "designer/modules/OscillatorModules.h"

#include <cmath>

#include "dsp/DSPWaveTables.h"
#include "dsp/SignalTables.h"
#include "dsp/oscillators/ComputedOscillators.h"
#include "dsp/oscillators/NoiseOscillators.h"
#include "dsp/oscillators/TableOscillators.h"

namespace {

constexpr const char* kAmpText = "Amplitude To Apply To The Waveform (0=Silent) ie Output = Output * Amplitude";
constexpr const char* kPitchText = "Pitch - (-128..127) xC4 = middle C";
const TPortSpec kOscOut{"Oscillator Out", "Out", "Oscillator Output", -32, 32, 0, 8, 0.1};

}  // namespace

// ---- common base -------------------------------------------------------------------

TSPOscillator::TSPOscillator() {
  MultiVoiceCapable = true;
  StateIcon = true;
  VoiceIndexed = true;
}

void TSPOscillator::LinkInputBuffers() { RelinkWithDefaults(*this); }

// TSPXOscillator overrides this, since an amplitude input held at 0 would mute it.
const double* TSPOscillator::InputDefaultSignal(int) const { return ConstantSignal(0.0); }

// ---- wave-number oscillators ----------------------------------------------------------

void TDesignWaveKernel::ProcessVoiceSample() {
  const uint16_t v = CurrentVoiceIndex;
  // Leaving before ProcessSample means that a call without a buffer, or with an index past the
  // padded block, neither writes nor advances the oscillator.
  if (!OutputBuffer || v >= Context->PaddedBlock) return;
  ProcessSample();
  OutputBuffer[v] = Output;
}

// The first three ports mean the same in both layouts, so SetInputValue and ClearInputValue share
// their cases; only the full layout adds shape at 3 and shape method at 4.
TSPWaveNumberOscillator::TSPWaveNumberOscillator(bool compact) : Compact(compact) {
  TypeLabel = Caption = "ZarodOvi";
  Description = "Multiple wave types";
  HelpNumber = compact ? 1095 : 1090;
  const std::string waveText = "Oscillator Waveform Type - Valid range is " + std::to_string(0) + ".." +
                               std::to_string(kOscillatorWaveCount - 1);
  if (compact) {
    ApplyPortTables(*this,
                    {{"Pitch", "P", "Pitch - (0..127) xC4 = middle C", 0, 127, 48, 25, 1},
                     {"Amp", "A", kAmpText, 0, 1, 1, 8, 0.01},
                     {"Waveform", "Wave", "", 0, 127, 0, 12, 1}},
                    {{"Oscillator Out", "Out", "Oscillator Output - A shaped waveform", -32, 32, 0, 8, 0.1}});
    // Filled in after the table is applied, because the text depends on kOscillatorWaveCount and
    // the table entry leaves it empty.
    Input(2).Description = waveText;
  } else {
    ApplyPortTables(*this,
                    {{"", "P", "Pitch - (0..127) xC4 = middle C", 0, 127, 48, 25, 1},
                     {"", "A", kAmpText, 0, 1, 1, 8, 0.01},
                     {"", "Wave", "", 0, 127, 0, 12, 1},
                     {"", "Shp", "Shape the waveform - (0.5 = no shape ", static_cast<double>(0.00001f),
                      static_cast<double>(0.99999f), static_cast<double>(0.00001f), 37, 0.001},
                     {"", "ShpT", "Select a wave shape method here", 0, 50, 0, 38, 1}},
                    {{"", "Out", "Waveform", -32, 32, 0, 8, 0.1}});
    Input(2).Description = waveText;
  }
}

// Starts a voice at the port defaults for pitch (48) and amplitude (1), so it has usable values
// before any are pushed. The wave comes from DefaultWave, not from the port table's 0.
void TSPWaveNumberOscillator::CreateVoiceKernel(int voice) {
  auto k = std::make_unique<TDesignWaveKernel>();
  k->SetWave(DefaultWave);
  k->SetPitchAll(48.0);
  k->SetAmplitudeAll(1.0);
  k->BlockRoutine = &TDSPControl::ProcessBlock;
  Kernels[voice] = std::move(k);
}

void TSPWaveNumberOscillator::SetInputValue(TSPStreamData& d) {
  TDesignWaveKernel* k = WaveKernel(d.Voice);
  if (!k) return;
  const double x = d.Value;
  switch (d.Port) {
    // The block render reads the per-sample stores, so pitch and amplitude fill them too.
    case 0: k->SetPitch(x); k->SetPitchAll(x); break;
    case 1: k->SetAmplitude(x); k->SetAmplitudeAll(x); break;
    // Rebuilds in the kernel's spare slot: nothing is allocated on the audio thread.
    case 2: k->SetWave(x); break;
    case 3:
      // A repeated value is not passed on, so the kernel hears only of a shape that differs from
      // the one it holds.
      if (!Compact && k->DesignerParameters[0] != x) k->SetDesignerParameter(3, x);
      break;
    default: break;  // the shape method keeps nothing
  }
}

// An input is shared by the voices, so clearing it puts each existing kernel back on its default.
void TSPWaveNumberOscillator::ClearInputValue(int input) {
  TSPBase::ClearInputValue(input);
  for (int v = 0; v < VoiceCount; ++v) {
    TDesignWaveKernel* k = WaveKernel(v);
    if (!k) continue;
    switch (input) {
      case 0: k->SetPitchAll(48.0); break;
      case 1: k->SetAmplitudeAll(1.0); break;
      case 2: k->SetWave(DefaultWave); break;
      case 3:
        if (!Compact) k->SetDesignerParameter(3, 0.5);
        break;
      default: break;
    }
  }
}

// ---- single-waveform, pulse-width and FM oscillators -----------------------------------

TSPXOscillator::TSPXOscillator(TInnerOscFactory factory, TOscInputMode mode) : Factory(factory), Mode(mode) {
  // Pitch at 0 and amplitude at 1 hold for every input mode; derived constructors run after this
  // and apply their own table with those two still first.
  ApplyPortTables(*this, {{"", "P", kPitchText, 0, 127, 48, 25, 1}, {"Amp", "A", kAmpText, 0, 2, 1, 8, 0.01}},
                  {kOscOut});
}

void TSPXOscillator::CreateVoiceKernel(int voice) {
  std::unique_ptr<TDSPBaseOscillator> k = Factory();
  switch (Mode) {
    case TOscInputMode::Plain:
      // These name virtual members, so the call still reaches an override such as the block loop
      // of TDesignSineKernel.
      k->BlockRoutine = &TDSPControl::ProcessBlockFrom;
      k->VoiceRoutine = &TDSPControl::ProcessVoiceSample;
      break;
    case TOscInputMode::FM:
      // The routine fields are pointers to members of a base class, hence the casts; the calls are
      // valid because the factory returns a TDSPBaseOscillator. Both fields must suit the same
      // mode, or block and voice rendering would use different inputs.
      k->BlockRoutine = static_cast<TDSPBlockRoutine>(&TDSPBaseOscillator::ProcessBlockSyncIn);
      k->VoiceRoutine = static_cast<TDSPBlockRoutine>(&TDSPBaseOscillator::ProcessSampleSyncIn);
      break;
    case TOscInputMode::FMPulse:
      k->BlockRoutine = static_cast<TDSPBlockRoutine>(&TDSPBaseOscillator::ProcessBlockSyncShapeIn);
      k->VoiceRoutine = static_cast<TDSPBlockRoutine>(&TDSPBaseOscillator::ProcessSampleSyncShapeIn);
      break;
    case TOscInputMode::Pulse:
      k->BlockRoutine = static_cast<TDSPBlockRoutine>(&TDSPBaseOscillator::ProcessBlockShapeIn);
      k->VoiceRoutine = static_cast<TDSPBlockRoutine>(&TDSPBaseOscillator::ProcessSampleShapeIn);
      break;
  }
  // Points the inputs at constant blocks before any linking, so a kernel that renders early reads
  // valid samples. The loop respects both the module's port count and the kernel's number of
  // slots.
  for (int i = 0; i < InputCount() && i < TDSPControl::kInputCount; ++i)
    k->Inputs[i] = const_cast<double*>(InputDefaultSignal(i));
  Kernels[voice] = std::move(k);
}

// Without a wire the sound stays usable: pitch 48, amplitude 1, half pulse width, and 0 for the
// rest. The width sits at port 2 in Pulse mode but at port 5 in FMPulse, where port 2 is
// modulation and so gets 0.
const double* TSPXOscillator::InputDefaultSignal(int input) const {
  if (input == 0) return ConstantSignal(48.0);
  if (input == 1) return ConstantSignal(1.0);
  const bool width = (Mode == TOscInputMode::Pulse && input == 2) || (Mode == TOscInputMode::FMPulse && input == 5);
  return ConstantSignal(width ? 0.5 : 0.0);
}

void TSPXOscillator::SetInputValue(TSPStreamData& d) {
  TDSPBaseOscillator* k = OscKernel(d.Voice);
  // These checks must come before the read below, because the port number indexes Inputs directly.
  if (!k || d.Port < 0 || d.Port >= InputCount() || d.Port >= TDSPControl::kInputCount) return;
  // The value is the first sample of the block the source linked to this input.
  const double x = k->Inputs[d.Port][0];
  switch (d.Port) {
    case 0: k->SetPitch(x); return;
    case 1: k->SetAmplitude(x); return;
    default: break;
  }
  // Port 2 is phase modulation in the FM modes but pulse width in Pulse mode. Case 5 is reached
  // only in FMPulse, as the plain FM table has five inputs and port 5 fails the range check above.
  if (Mode == TOscInputMode::FM || Mode == TOscInputMode::FMPulse) {
    switch (d.Port) {
      case 2: k->SetPhaseModValue(x); break;
      case 3: k->SetSyncInput(x); break;
      case 4: k->SetSyncPhase(x); break;
      case 5: k->SetShape(x); break;
      default: break;
    }
  } else if (Mode == TOscInputMode::Pulse && d.Port == 2) {
    k->SetShape(x);
  }
}

TCustomSPFMoscillator::TCustomSPFMoscillator(TInnerOscFactory factory, TOscInputMode mode)
    : TSPXOscillator(factory, mode) {
  std::initializer_list<TPortSpec> fm = {
      {"Pitch", "P", kPitchText, 0, 127, 48, 25, 1},
      {"Amp", "Amp", kAmpText, 0, 2, 1, 8, 0.01},
      {"Modulation", "Mod", "The offset will be modulated by the signal at this input", -128, 127, 0.01, 8, 0.2},
      {"Sync", "Sync", "When the sync signal becomes positive . The wave offset is reset to phase .", -128, 127, 0,
       8, 0.2},
      {"Phase", "Phase", "The start value of the offset", -1, 1, 0, 8, 0.001}};
  std::initializer_list<TPortSpec> fmPw = {
      {"Pitch", "P", kPitchText, 0, 127, 48, 25, 1},
      {"Amp", "Amp", kAmpText, 0, 2, 1, 8, 0.01},
      {"Modulation", "Mod", "The offset will be modulated by the signal at this input", -128, 127, 0.01, 8, 0.2},
      {"Sync", "Sync", "When the sync signal becomes positive . The wave offset is reset to phase .", -128, 127, 0,
       8, 0.2},
      {"Phase", "Phase", "The start value of the offset", -1, 1, 0, 8, 0.001},
      {"Pulsewidth", "PW", "Input for pulsewidth . Between 0 and 1", 0, 1, 0.5, 8, 0.01}};
  // Both lists agree on ports 0 to 4, so SetInputValue can treat them alike; the pulse list only
  // appends the width at 5. As named locals, the lists keep their backing arrays alive through
  // this call.
  ApplyPortTables(*this, mode == TOscInputMode::FMPulse ? fmPw : fm, {kOscOut});
}

TSPFMPWOscillator1::TSPFMPWOscillator1(TInnerOscFactory factory)
    : TCustomSPFMoscillator(factory, TOscInputMode::FMPulse) {}

// The width must stay at index 2, where InputDefaultSignal and SetInputValue look for it in Pulse
// mode.
TSPPulseOscillator::TSPPulseOscillator(TInnerOscFactory factory) : TSPXOscillator(factory, TOscInputMode::Pulse) {
  ApplyPortTables(*this,
                  {{"Pitch", "P", "Pitch - (-128..127) 60 = middle C = C5 = 261 hz", 0, 127, 48, 25, 1},
                   {"Amp", "A", kAmpText, 0, 2, 1, 8, 0.01},
                   {"Pulsewidth", "PW", "Pulsewidth of the signal . Between 0 and 1", 0, 1, 0.5, 8, 0.001}},
                  {kOscOut});
}

// ---- members ----------------------------------------------------------------------------

namespace {

// TInnerOscFactory is a bare function pointer that can carry no state, so each kernel class gets
// its own instance of this function.
template <class T>
std::unique_ptr<TDSPBaseOscillator> Inner() {
  return std::make_unique<T>();
}

// The table oscillator's own block routine renders one millisecond; a design
// block can be any length, so it renders sample by sample here.
class TDesignTableKernel : public TDSPTableOscillator {
 public:
  void ProcessBlockFrom() override { TDSPBaseOscillator::ProcessBlockFrom(); }
};

// The plain sine reads the library's 256-point sine table (within 1e-4 of
// sin) with a 32-bit fixed-point phase: per sample an integer add, no libm
// call and no floating-point wrap carried from one sample to the next.
class TDesignSineKernel : public TDSPTableOscillator {
 public:
  TDesignSineKernel() { SetWaveNumber(kWaveSine); }
  // The phase is a 32-bit number whose top bits are the table index and whose other bits are the
  // fraction between two entries. Pitch comes from the first sample of the block, because one step
  // serves the whole loop; amplitude is read per sample.
  void ProcessBlockFrom() override {
    const int32_t len = TableLength;
    // The shifts and masks below need a power-of-two length, and the cap of 2^24 leaves at least 8
    // bits of fraction. Other lengths take the base class's loop.
    if (len <= 1 || len > (1 << 24) || (len & (len - 1)) != 0) {
      TDSPBaseOscillator::ProcessBlockFrom();
      return;
    }
    if (!OutputBuffer) return;
    const int32_t n = Context->BlockSize;
    CheckPitch(Inputs[0][0]);
    const double* amp = Inputs[1];
    const double* t = Table;
    // For 256 entries the shift is 32 - 8 = 24, so one table position is 16777216 phase units and
    // fracMask covers the low 24 bits.
    const int shift = 32 - __builtin_ctz(static_cast<uint32_t>(len));
    const uint32_t fracMask = (uint32_t{1} << shift) - 1;
    const double fracScale = 1.0 / static_cast<double>(uint64_t{1} << shift);
    const double unitsPerPosition = static_cast<double>(uint64_t{1} << shift);
    // Phase below len, so the product stays below 2^32 (rounding up to it wraps to 0).
    uint32_t ph = static_cast<uint32_t>(static_cast<uint64_t>(Wrap(Phase) * unitsPerPosition));
    // Adding 0.5 rounds to the nearest unit: with 256 entries, an Increment of 0.75 positions
    // becomes 12582912.
    const uint32_t inc = static_cast<uint32_t>(static_cast<uint64_t>(Increment * unitsPerPosition + 0.5));
    const uint32_t mask = static_cast<uint32_t>(len - 1);
    for (int32_t k = 0; k < n; ++k) {
      // With 256 entries a phase of 0x01800000 gives i = 1 and f = 0.5, halfway between entries 1
      // and 2. The mask in the blend below makes entry 0 follow entry 255.
      const uint32_t i = ph >> shift;
      const double f = static_cast<double>(ph & fracMask) * fracScale;
      const double a = t[i];
      OutputBuffer[k] = amp[k] * (a + f * (t[(i + 1) & mask] - a));
      // Unsigned overflow wraps at 2^32, exactly one table length, so no range test is needed.
      ph += inc;
    }
    // Goes back to table positions, the unit in which the next call reads Phase: 0x01800000 is
    // stored as 1.5.
    Phase = static_cast<double>(ph) * fracScale;
  }
};

// Needs a factory of its own, since Inner only default-constructs and this kernel must also be
// given its wave number.
std::unique_ptr<TDSPBaseOscillator> SawTable() {
  auto t = std::make_unique<TDesignTableKernel>();
  t->SetWaveNumber(0);
  return t;
}

// Returns the same pointer with its concrete type, so a caller can build, label and wrap a module
// in one expression. It takes no ownership.
template <class Module>
Module* Texts(Module* m, const char* label, int32_t help, const char* description) {
  m->TypeLabel = m->Caption = label;
  m->HelpNumber = help;
  m->Description = description;
  return m;
}

std::unique_ptr<TSPBase> Plain(TInnerOscFactory f, const char* label, int32_t help, const char* text) {
  return std::unique_ptr<TSPBase>(Texts(new TSPXOscillator(f, TOscInputMode::Plain), label, help, text));
}
std::unique_ptr<TSPBase> FM(TInnerOscFactory f, const char* label, int32_t help, const char* text) {
  return std::unique_ptr<TSPBase>(Texts(new TCustomSPFMoscillator(f), label, help, text));
}
std::unique_ptr<TSPBase> Pulse(TInnerOscFactory f, const char* label, int32_t help, const char* text) {
  return std::unique_ptr<TSPBase>(Texts(new TSPPulseOscillator(f), label, help, text));
}

}  // namespace

// One inner class can serve several modules: TTriangleOsc1 plays in Plain and Pulse mode,
// TSquareOsc1 in Pulse and FMPulse. The wrapper decides the ports and routines.
std::unique_ptr<TSPBase> CreateOscillatorModule(int32_t typeCode) {
  switch (typeCode) {
    case mcSineOscillator: return Plain(&Inner<TDesignSineKernel>, "Sine", 1094, "Sinewave Oscillator");
    case mcParabolaOscillator:
      return Plain(&Inner<TParabolaOsc1>, "Parabola", 1184,
                   "Parabolic waveform generator , similar to sine , but 2 to 3 times faster .");
    case mcSawOscillator:
      return Plain(&SawTable, "Sawtooth", 1185,
                   "Sawtooth waveform generator - waveform will alias at high frequencies , but suitable for bass "
                   "and mid frequency sounds");
    case mcTriangleOscillator:
      return Plain(&Inner<TTriangleOsc1>, "Triangle", 1090,
                   "Triangle waveform generator with inputs for control of pitch and amplitude");
    case mcNoise2Oscillator:
      return Plain(&Inner<TNoiseOsc2>, "Noise2", 1093,
                   "Noise generation with frequency/pitch control . Great for hats,percussion and industrial sounds .");
    case mcSineFMOscillator1:
      return FM(&Inner<TSineOsc1>, "SineFM", 1096, "Sinewave generator with sync option and offset modulation option");
    case mcTriangleFMOscillator1:
      return FM(&Inner<TTriangleOsc2>, "TriangleFM", 1097,
                "Triangle wave generator with sync option and offset modulation option");
    case mcSawFMOscillator1:
      return FM(&Inner<TSawOsc1>, "SawtoothFM", 1090,
                "Sawtooth waveform generator with sync option and offset modulation option");
    // Built directly because the FM helper leaves the mode at its default, which has no
    // pulse-width input.
    case mcPulseFMOscillator1:
      return std::unique_ptr<TSPBase>(
          Texts(new TSPFMPWOscillator1(&Inner<TSquareOsc1>), "PulseFM", 1090,
                "Square pulse waveform generator with sync option and offset modulation option , as well as "
                "pulsewidth modulation"));
    case mcSquarePulseOscillator1:
      return Pulse(&Inner<TSquareOsc1>, "Pulse", 1099, "Square waveform generator with adjustable pulsewidth .");
    case mcTrianglePulseOscillator1:
      return Pulse(&Inner<TTriangleOsc1>, "TrianglePW", 1100,
                   "Triangle waveform generator with adjustable pulsewidth.");
    default: return nullptr;
  }
}
