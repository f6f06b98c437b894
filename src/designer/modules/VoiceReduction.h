#pragma once
// Watches one signal per voice (normally an envelope) and reports a released
// voice as silent once its signal has stayed at exactly zero past the timeout.
// The master runs the check from its idle hook on the audio thread.

#include <cstdint>
#include <string>

#include "designer/CuSignalProcessor.h"
#include "designer/ModuleCodes.h"

class TSPVoiceReduction : public TSPAlwaysCritical {
 public:
  static constexpr TModuleIdentity kModule = ModuleIdentity(mcVoiceReduction);
  static constexpr int32_t kMinTimeout = 1, kMaxTimeout = 10000;
  TSPVoiceReduction();
  void CreateVoiceKernel(int voice) override;
  void KernelsCreated() override;
  void SetInputValue(TSPStreamData&) override {}
  void ClearInputValue(int) override {}
  bool UnwiredInputsPlayDefaults() const override { return false; }
  bool AddToCallList(TSPBase*, int, int&, TRTProcsList&, int) override { return false; }
  void ForwardRefresh() override;
  bool RegisterVoiceReduction() override;
  void CheckVoices() override;
  void SetVoiceTimeout(int32_t t) { VoiceTimeout = t; }
  void LoadFromStream(TStream& s, const std::string& designVersion) override;
  void SaveToStream(TStream& s) const override;
  // The silence counter of a voice (tests).
  double SilenceCount(int voice) const;

  int32_t VoiceTimeout = 10;

 private:
  bool Registered_ = false;  // only a registered module counts in the voices' reduction limit
  // Per voice: reported during the current note, and the voice's age then.
  bool Reported_[kMaxDesignVoices] = {};
  int32_t ReportedAge_[kMaxDesignVoices] = {};
};
