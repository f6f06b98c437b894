#pragma once
// Gate-driven envelope modules: a thin shell around one envelope kernel per
// voice. Pushed values go straight to the kernel's setters; with a critical
// source on any input the kernel reads its inputs once per block instead.

#include <cstdint>
#include <string>

#include "designer/CuSignalProcessor.h"
#include "designer/ModuleCodes.h"
#include "dsp/envelopes/DSPEnvelopes.h"

// What a pushed value on one port sets in the kernel.
enum class TEnvelopeSetter : uint8_t { Gate, Attack, Decay, Sustain, Release, BreakLevel, BreakTime };

// One input of an envelope module: texts, control range and the setter it feeds.
struct TEnvelopePortInfo {
  const char* Name;
  const char* Label;
  double Min, Max, Default, Step;
  TEnvelopeSetter Setter;
};

class TSPEnvelope : public TSPAlwaysCritical {
 public:
  TSPEnvelope();

  void UpdateKernelInputFlags() override;
  void SetInputValue(TSPStreamData& d) override;
  void LoadFromStream(TStream& s, const std::string& designVersion) override;
  void SaveToStream(TStream& s) const override;

  // Takes effect at the next compile.
  void SetLogarithmic(bool on) { Logarithmic = on ? 1 : 0; }
  bool IsLogarithmic() const { return Logarithmic != 0; }
  TDSPEnvelope* EnvelopeKernel(int voice) const;
  // Whether the last compile found a critical source on some input.
  bool ReadsInputs() const { return ReadsInputs_; }

  uint8_t Logarithmic = 0;  // the stored byte, kept as read so it writes back the same

 protected:
  void DeclarePorts(const TEnvelopePortInfo* ports, int count);

 private:
  const TEnvelopePortInfo* Ports_ = nullptr;
  bool ReadsInputs_ = false;
};

// The ADSR module's kernel: a held note in its sustain fills the block at
// once; the other segments run the sample rule without a virtual call per
// sample. Gives the same samples as TDSPADSR.
class TDesignADSRKernel final : public TDSPADSR {
 public:
  void ProcessBlock() override;
};

// The eight members, by type code.
class TSPADSREnvelope : public TSPEnvelope {
 public:
  static constexpr TModuleIdentity kModule = ModuleIdentity(mcADSREnvelope);
  TSPADSREnvelope();
  void CreateVoiceKernel(int voice) override;
};
class TSPADEnvelope : public TSPEnvelope {
 public:
  static constexpr TModuleIdentity kModule = ModuleIdentity(mcADEnvelope);
  TSPADEnvelope();
  void CreateVoiceKernel(int voice) override;
};
class TSPADREnvelope : public TSPEnvelope {
 public:
  static constexpr TModuleIdentity kModule = ModuleIdentity(mcADREnvelope);
  TSPADREnvelope();
  void CreateVoiceKernel(int voice) override;
};
class TSPAEnvelope : public TSPEnvelope {
 public:
  static constexpr TModuleIdentity kModule = ModuleIdentity(mcAEnvelope);
  TSPAEnvelope();
  void CreateVoiceKernel(int voice) override;
};
class TSPDSREnvelope : public TSPEnvelope {
 public:
  static constexpr TModuleIdentity kModule = ModuleIdentity(mcDSREnvelope);
  TSPDSREnvelope();
  void CreateVoiceKernel(int voice) override;
};
class TSPDREnvelope : public TSPEnvelope {
 public:
  static constexpr TModuleIdentity kModule = ModuleIdentity(mcDREnvelope);
  TSPDREnvelope();
  void CreateVoiceKernel(int voice) override;
};
class TSPDEnvelope : public TSPEnvelope {
 public:
  static constexpr TModuleIdentity kModule = ModuleIdentity(mcDEnvelope);
  TSPDEnvelope();
  void CreateVoiceKernel(int voice) override;
};
class TSPDBDREnvelope : public TSPEnvelope {
 public:
  static constexpr TModuleIdentity kModule = ModuleIdentity(mcDBDREnvelope);
  TSPDBDREnvelope();
  void CreateVoiceKernel(int voice) override;
};
