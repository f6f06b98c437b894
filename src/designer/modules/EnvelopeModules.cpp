/*
 * Builds the gate-driven envelope modules from constant port tables. Each constructor passes its
 * table to DeclarePorts, which fills the inputs and keeps the pointer, so the row that describes
 * an input also tells SetInputValue which kernel setter a pushed value goes to.
 * UpdateKernelInputFlags gives the voice kernels one pair of routines, chosen by whether an input
 * has a critical source and whether Logarithmic is set. The ADSR module runs a kernel defined
 * here, whose block routine fills a held sustain in one go.
 */
#include "designer/modules/EnvelopeModules.h"

#include <memory>

#include "base/RealTime.h"
#include "designer/VersionText.h"
#include "dsp/envelopes/DSPEnvelopes.h"
#include "song/xsStreamUtils.h"

namespace {

using S = TEnvelopeSetter;

constexpr const char* kGateText =
    "Gate source for the envelope . A positive value here will turn the envelope on , and a negative value here "
    "will release or terminate the envelope .";
constexpr const char* kLevelText = "Output level of the envelope . Between 0 and 1";
constexpr const char* kADLevelText = "Level for the envelope . Between 0.0 and 1.0";

// Texts go by setter rather than by port, so an input reads the same in each envelope that has it.
// The return after the switch covers a value outside the enum.
const char* SetterText(TEnvelopeSetter s) {
  switch (s) {
    case S::Gate: return kGateText;
    case S::Attack: return "Attack time of the envelope (milliseconds)";
    case S::Decay: return "Decay time of the envelope (milliseconds)";
    case S::Sustain: return "Sustain level for the envelope . (0..1)";
    case S::Release: return "Release time of the envelope (milliseconds)";
    case S::BreakLevel: return "Breakpoint level between 0 and 1";
    case S::BreakTime: return "Decay2 time of the envelope (milliseconds)";
  }
  return "";
}

// Brings a pointer to a TDSPEnvelope member function to the common routine type. The result may
// only be called on an object that really is a TDSPEnvelope, which holds because it is stored in
// such a kernel.
template <class M>
TDSPBlockRoutine R(M m) {
  return static_cast<TDSPBlockRoutine>(m);
}

// The columns are name, label, minimum, maximum, default, step and setter. This gate and the next
// differ only in step: 1 here, 0.01 there.
constexpr TEnvelopePortInfo kGateBinary = {"Gate", "Gate", 0, 1, 0, 1, S::Gate};
constexpr TEnvelopePortInfo kGateFine = {"Gate", "Gate", 0, 1, 0, 0.01, S::Gate};
constexpr TEnvelopePortInfo kSustain = {"Sustain", "Sus", 0, 1, 1, 0.0001, S::Sustain};
constexpr TEnvelopePortInfo kDecay127 = {"Decay", "Dcy", 0, 1024, 127, 0.1, S::Decay};
constexpr TEnvelopePortInfo kRelease127 = {"Release", "Rel", 0, 1024, 127, 0.1, S::Release};

// Row order is input order, and thus the port number a pushed value arrives with: port 3 of this
// table is the sustain level. Moving a row changes the number of that input.
constexpr TEnvelopePortInfo kADSRPorts[] = {
    kGateBinary, {"Attack", "Atk", 0, 1024, 127, 0.1, S::Attack}, kDecay127, kSustain, kRelease127};
constexpr TEnvelopePortInfo kADPorts[] = {
    kGateFine, {"Attack", "Atk", 0, 1024, 64, 0.1, S::Attack}, {"Decay", "Dcy", 0, 1024, 128, 0.1, S::Decay}};
constexpr TEnvelopePortInfo kADRPorts[] = {{"Gate", "Gate", -32, 32, 0, 0.1, S::Gate},
                                           {"Attack", "Atk", 0, 1024, 64, 0.1, S::Attack},
                                           {"Decay", "Dcy", 0, 1024, 128, 0.1, S::Decay},
                                           {"Release", "Rel", 0, 1024, 255, 0.1, S::Release}};
constexpr TEnvelopePortInfo kAPorts[] = {kGateFine, {"Attack", "Attack", 0, 1024, 64, 0.1, S::Attack}};
constexpr TEnvelopePortInfo kDSRPorts[] = {kGateBinary, kDecay127, kSustain, kRelease127};
constexpr TEnvelopePortInfo kDRPorts[] = {kGateBinary, kDecay127, kRelease127};
constexpr TEnvelopePortInfo kDPorts[] = {kGateBinary, kDecay127};
// The break level and break time setters occur in this table alone. SetInputValue depends on that
// when it casts the kernel to TDSPEnvelopeEx, so a table using them needs a kernel of that type.
constexpr TEnvelopePortInfo kDBDRPorts[] = {{"Gate", "G", 0, 1, 0, 1, S::Gate},
                                            {"Decay", "D", 0, 1024, 127, 0.1, S::Decay},
                                            {"Breakpoint", "B", 0, 1, 0.5, 0.001, S::BreakLevel},
                                            {"Decay2", "D2", 0, 1024, 127, 0.1, S::BreakTime},
                                            {"Release", "R", 0, 1024, 127, 0.1, S::Release}};

// Taking the array by reference keeps its length in the type, so kADSRPorts gives 5 and the port
// count cannot drift from the table.
template <size_t N>
constexpr int CountOf(const TEnvelopePortInfo (&)[N]) {
  return static_cast<int>(N);
}

}  // namespace

// ---- base ----------------------------------------------------------------------

TSPEnvelope::TSPEnvelope() {
  MultiVoiceCapable = true;
  VoiceIndexed = true;
}

// Only the pointer to the table is kept, so the table must live as long as the module; the ones
// above are constants with static storage.
void TSPEnvelope::DeclarePorts(const TEnvelopePortInfo* ports, int count) {
  Ports_ = ports;
  SetPortCounts(count, 1);
  for (int i = 0; i < count; ++i) {
    const TEnvelopePortInfo& p = ports[i];
    auto& in = Input(i);
    in.Name = p.Name;
    in.Label = p.Label;
    in.Min = p.Min;
    in.Max = p.Max;
    in.Default = p.Default;
    in.Step = p.Step;
    in.Description = SetterText(p.Setter);
  }
  auto& out = Output(0);
  out.Name = "Envelope Level";
  out.Label = "A";
  out.Description = kLevelText;
}

// The cast is unchecked, so CreateVoiceKernel of a derived module must make a kernel that derives
// from TDSPEnvelope.
TDSPEnvelope* TSPEnvelope::EnvelopeKernel(int voice) const { return static_cast<TDSPEnvelope*>(Kernel(voice)); }

void TSPEnvelope::UpdateKernelInputFlags() {
  TSPAlwaysCritical::UpdateKernelInputFlags();
  // One input that is resolved, critical and wired is enough to move all voices to the routines
  // that read inputs.
  bool critical = false;
  for (int i = 0; i < InputCount(); ++i) {
    const auto& p = Input(i);
    if (p.Resolved && p.Critical && !p.Connections.empty()) critical = true;
  }
  ReadsInputs_ = critical;
  const bool log = Logarithmic != 0;
  for (int v = 0; v < kMaxDesignVoices; ++v) {
    TDSPEnvelope* k = EnvelopeKernel(v);
    if (!k) continue;
    // The block and voice routines are set in pairs, so both follow the same rule. With a critical
    // source and Logarithmic set, for example, a kernel gets ProcessAllVoicesInLog and
    // ProcessVoiceInLog.
    if (!critical && !log) {
      k->BlockRoutine = R(&TDSPEnvelope::ProcessBlockFrom);
      k->VoiceRoutine = R(&TDSPEnvelope::ProcessVoiceSample);
    } else if (!critical) {
      k->BlockRoutine = R(&TDSPEnvelope::ProcessBlockLog);
      k->VoiceRoutine = R(&TDSPEnvelope::ProcessVoiceLog);
    } else if (!log) {
      k->BlockRoutine = R(&TDSPEnvelope::ProcessAllVoicesIn);
      k->VoiceRoutine = R(&TDSPEnvelope::ProcessVoiceIn);
    } else {
      k->BlockRoutine = R(&TDSPEnvelope::ProcessAllVoicesInLog);
      k->VoiceRoutine = R(&TDSPEnvelope::ProcessVoiceInLog);
    }
  }
}

// The envelope computes in its own call-list entry: a pushed value only sets.
void TSPEnvelope::SetInputValue(TSPStreamData& d) {
  ZARVO_REALTIME_SCOPE();
  TDSPEnvelope* k = EnvelopeKernel(d.Voice);
  // The table has one row per input, so the port check also keeps the lookup below in range.
  // Ports_ is null until DeclarePorts has run.
  if (!k || d.Port < 0 || d.Port >= InputCount() || !Ports_) return;
  const double x = d.Value;
  // The port number means nothing without the table: port 2 is the decay time in the ADSR module
  // but the sustain level in the DSR module.
  switch (Ports_[d.Port].Setter) {
    case S::Gate: k->SetGate(x); break;
    case S::Attack: k->SetAttack(x); break;
    case S::Decay: k->SetDecay(x); break;
    case S::Sustain: k->SetSustain(x); break;
    case S::Release: k->SetRelease(x); break;
    case S::BreakLevel: static_cast<TDSPEnvelopeEx*>(k)->SetBreakLevel(x); break;
    case S::BreakTime: static_cast<TDSPEnvelopeEx*>(k)->SetBreakTime(x); break;
  }
}

void TSPEnvelope::LoadFromStream(TStream& s, const std::string& version) {
  // For an older design nothing is read from the stream, and Logarithmic keeps its value.
  if (VersionBefore(version, "1.63")) return;
  Logarithmic = ReadByte(s);
}

void TSPEnvelope::SaveToStream(TStream& s) const { WriteByte(s, Logarithmic); }

// ---- the ADSR kernel ---------------------------------------------------------------

void TDesignADSRKernel::ProcessBlock() {
  ZARVO_REALTIME_SCOPE();
  // Pending changes are worked in before the loop compares Counter with the segment lengths. While
  // Dirty is set the sustain shortcut stays barred.
  if (Dirty) Recalculate();
  // This is the index of the last sample, not a count, hence the <= in the loops. The loop header
  // has no step because both branches advance i themselves.
  const int32_t last = Context->BlockLast;
  for (int32_t i = 0; i <= last;) {
    // With an AttackCount of 100 and a DecayCount of 50, the shortcut opens at Counter 150,
    // provided the gate is positive and no glide runs. The test is repeated for each sample, so a
    // block in which the decay ends is computed singly up to that point and filled from there.
    if (Gate > 0 && !GlideOn && !Dirty && Counter >= AttackCount + DecayCount) {
      // The sample rule in sustain: no counter moves, the level holds to the block end.
      Level = EffSustain;
      // Level, ReleaseStartLevel and Output outlive the block, so they are brought up to date here
      // although the fill itself needs only Output.
      ReleaseStartLevel = Level;
      Output = GateLevel * Level;
      for (; i <= last; ++i) OutputBuffer[i] = Output;
      return;
    }
    TDSPADSR::ProcessSample();
    OutputBuffer[i++] = Output;
  }
}

// ---- members ---------------------------------------------------------------------

#define ZARVO_ENVELOPE_MEMBER(Class, Kernel, Label, Cap, Help, Ports, Text)                      \
  Class::Class() {                                                                               \
    TypeLabel = Label;                                                                           \
    Caption = Cap;                                                                               \
    HelpNumber = Help;                                                                           \
    Description = Text;                                                                          \
    DeclarePorts(Ports, CountOf(Ports));                                                         \
    if constexpr (Class::kModule.Code == mcADEnvelope) Output(0).Description = kADLevelText;                  \
  }                                                                                              \
  void Class::CreateVoiceKernel(int voice) { Kernels[voice] = std::make_unique<Kernel>(); }

// Each use defines the constructor and CreateVoiceKernel of one class. The AD module's own output
// text is set after DeclarePorts, which would otherwise overwrite it with the common one.
ZARVO_ENVELOPE_MEMBER(TSPADSREnvelope, TDesignADSRKernel, "ADSR Envelope", "ADSR", 1101, kADSRPorts,
                      "ADSR envelope triggered by a positive gate value and released by a gate value of 0 .")
ZARVO_ENVELOPE_MEMBER(TSPADEnvelope, TDSPADEnvelope, "AD Envelope", "AD", 1102, kADPorts,
                      "AD (Attack,Decay) envelope triggered by a positive gate value and released by a gate value of "
                      "0 .")
ZARVO_ENVELOPE_MEMBER(TSPADREnvelope, TDSPADREnvelope, "ADR Envelope", "ADR", 1103, kADRPorts,
                      "ADR (Attack,Decay,Release) envelope triggered by a positive gate value and released by a gate "
                      "value of 0 .")
ZARVO_ENVELOPE_MEMBER(TSPAEnvelope, TDSPAEnvelope, "Attack Envelope", "A", 1104, kAPorts,
                      "Attack envelope triggered by a positive gate value and released by a gate value of 0 .")
ZARVO_ENVELOPE_MEMBER(TSPDSREnvelope, TDSPDSREnvelope, "DSR Envelope", "DSR", 1105, kDSRPorts,
                      "DSR envelope triggered by a positive gate value and released by a gate value of 0 .")
ZARVO_ENVELOPE_MEMBER(TSPDREnvelope, TDSPDREnvelope, "DR Envelope", "DR", 1106, kDRPorts,
                      "DR envelope triggered by a positive gate value and released by a gate value of 0 .")
ZARVO_ENVELOPE_MEMBER(TSPDEnvelope, TDSPDEnvelope, "Decay Envelope", "D", 1107, kDPorts,
                      "Decay envelope triggered by a positive gate value and released by a gate value of 0 .")
ZARVO_ENVELOPE_MEMBER(TSPDBDREnvelope, TDSPDBDREnvelope, "DBDR Envelope", "DBDR", 1090, kDBDRPorts,
                      "Decay,Break,Decay,Release envelope triggered by a positive gate value and released by a gate "
                      "value of 0 .")
#undef ZARVO_ENVELOPE_MEMBER
