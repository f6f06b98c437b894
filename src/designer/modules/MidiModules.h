#pragma once
// Note, controller and host-value modules: never critical, they compute when
// the master hands them an event and push the value on. Refreshes run on the
// audio thread and allocate nothing; properties change on the GUI thread while
// the master holds processing.

#include <cstdint>
#include <memory>
#include <string>

#include "designer/CuSignalProcessor.h"
#include "designer/ModuleRegistry.h"

class TSPMidiProcessor : public TSPNeverCritical {
 public:
  TSPMidiProcessor(int32_t typeCode, const char* label, const char* outputLabel, int32_t help);

 protected:
  // Own block, pull record and a push of output 0 to every voice of every consumer.
  void Publish(double value);
};

// Gate, note pitch and velocity: one value per voice, for voices whose note
// lies within LowKey..HighKey.
class TSPVoicedMidiProcessor : public TSPMidiProcessor {
 public:
  TSPVoicedMidiProcessor(int32_t typeCode, const char* label, const char* outputLabel, int32_t help);
  void CreateVoiceKernel(int voice) override;
  bool GetOutputBuffer(double*& buffer, int output, int voice) override;
  void PrecomputeNonCritical() override;
  void LoadFromStream(TStream& s, const std::string& designVersion) override;
  void SaveToStream(TStream& s) const override;

  int16_t LowKey = -24;
  int16_t HighKey = 127;

 protected:
  // The value of one voice; false leaves the voice alone.
  virtual bool VoiceValue(int voice, double& value) = 0;
  double Held_ = 0.0;
};

class TSPNotePitch : public TSPVoicedMidiProcessor {
 public:
  static constexpr TModuleIdentity kModule = ModuleIdentity(mcNotePitch);
  TSPNotePitch();

 protected:
  bool VoiceValue(int voice, double& value) override;
};

class TSPGate : public TSPVoicedMidiProcessor {
 public:
  static constexpr TModuleIdentity kModule = ModuleIdentity(mcGate);
  TSPGate();
  void LoadFromStream(TStream& s, const std::string& designVersion) override;
  void SaveToStream(TStream& s) const override;
  uint8_t UseVelocity = 1;

 protected:
  bool VoiceValue(int voice, double& value) override;
};

class TSPNoteVelocity : public TSPVoicedMidiProcessor {
 public:
  static constexpr TModuleIdentity kModule = ModuleIdentity(mcNoteVelocity);
  TSPNoteVelocity();
  void LoadFromStream(TStream& s, const std::string& designVersion) override;
  void SaveToStream(TStream& s) const override;
  uint8_t RespondToNoteOn = 1, RespondToNoteOff = 0, UseOnVelocityForOff = 1;

 protected:
  bool VoiceValue(int voice, double& value) override;
};

// Controller, RPN, NRPN and pitch bend: a raw value mapped onto MinValue..MaxValue.
class TSPMidiControllerBase : public TSPMidiProcessor {
 public:
  enum TKind { kController, kRpn, kNrpn, kPitchBend };
  static constexpr size_t kMaxTextLength = 36;
  TSPMidiControllerBase(int32_t typeCode, TKind kind, const char* label, int32_t help, float minValue,
                        float maxValue);
  int32_t ListenedNumber() const override { return Kind_ == kPitchBend ? -1 : ControllerNumber; }
  void PrecomputeNonCritical() override;
  void ForwardRefresh() override;
  void LoadFromStream(TStream& s, const std::string& designVersion) override;
  void SaveToStream(TStream& s) const override;
  void SetMinText(const std::string& text);
  void SetMaxText(const std::string& text);
  // The highest number the module listens to (0 for pitch bend).
  int32_t HighestNumber() const;

  int32_t ControllerNumber = 0;
  float MaxValue = 0.0f, MinValue = 0.0f;
  std::string MaxText, MinText;
  double LastValue = 0.0;

 private:
  TKind Kind_;
};

// Tick length, beats per measure, beat value, sample rate and tempo of the host.
class TSPHostValue : public TSPMidiProcessor {
 public:
  enum TKind { kTickLength, kBeatsPerMeasure, kBeatValue, kSampleRate, kTempo };
  TSPHostValue(int32_t typeCode, TKind kind, const char* label, int32_t help, const char* description);
  void PrecomputeNonCritical() override;
  void LoadFromStream(TStream& s, const std::string& designVersion) override;
  void SaveToStream(TStream& s) const override;
  uint8_t IncludeTempoPercent = 1;  // tempo only

 private:
  TKind Kind_;
};

// Makes the note, controller or host-value module of a type code; null for other codes.
std::unique_ptr<TSPBase> CreateMidiModule(int32_t typeCode);
template <TModuleCode Code>
using TSPMidiMember = TFamilyMember<&CreateMidiModule, Code>;
