#pragma once
// The three-band equaliser and the reed and jet excitation tables: each a
// shell around one kernel per voice; inputs without a source get neutral
// settings.

#include <cstdint>

#include "designer/CuSignalProcessor.h"
#include "designer/ModuleCodes.h"

class TSP3BandEQ : public TSPAlwaysCritical {
 public:
  static constexpr TModuleIdentity kModule = ModuleIdentity(mcThreeBandEQ);
  TSP3BandEQ();
  void SetInputValue(TSPStreamData& d) override;
  void ClearInputValue(int input) override;
  bool UnwiredInputsPlayDefaults() const override { return false; }
  void CreateVoiceKernel(int voice) override;
  void ConfigureVoiceKernel(int voice) override;
};

// Reed and jet share their anatomy: single-voice, a value pushed into a
// module nobody lists is computed and passed on.
class TSPExcitationTable : public TCuSignalProcessor {
 public:
  TSPExcitationTable();
  void SetInputValue(TSPStreamData& d) override;
  void ClearInputValue(int input) override;
  bool UnwiredInputsPlayDefaults() const override { return false; }
  void ConfigureVoiceKernel(int voice) override;

 protected:
  virtual void Apply(TDSPControl& k, int input, double x) = 0;
  virtual double Neutral(int input) const = 0;
};

class TSPReedTable : public TSPExcitationTable {
 public:
  static constexpr TModuleIdentity kModule = ModuleIdentity(mcReedTable);
  TSPReedTable();
  void CreateVoiceKernel(int voice) override;

 protected:
  void Apply(TDSPControl& k, int input, double x) override;
  double Neutral(int input) const override;
};

class TSPJetTable : public TSPExcitationTable {
 public:
  static constexpr TModuleIdentity kModule = ModuleIdentity(mcJetTable);
  TSPJetTable();
  void CreateVoiceKernel(int voice) override;

 protected:
  void Apply(TDSPControl& k, int input, double x) override;
  double Neutral(int input) const override;
};
