#pragma once
// TQARNVoice: one note of a voice-based instrument card and the modulators
// that belong to it. The card's voice pool starts, releases, steals and stops
// it; the card's renderer reads its fields and runs its parts. TDSPEnvVoice
// adds the two ADSR envelopes that card renderers read (the first is the
// amplitude envelope the pool's envelope mix advances).
//
// Threads: every operation runs on the thread that renders the card or under
// the audio lock; none allocates (parts are created with the voice).

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/VoiceNoteStart.h"
#include "dsp/envelopes/DSPEnvelopes.h"
#include "engine/DSPBase.h"

// The four values a card shares with all of its voices.
struct TVoiceParamBlock {
  float Level = 1.0f;
  float KeyScaling = 0.0f;
  float KeyMod = 0.0f;
  float VelocityMod = 0.0f;
};

struct TVoiceNoteValues {
  int16_t Key = 0;
  int16_t NoteVelocity = 0;
  float VelocityOffset = 0.0f;
  float Spare1 = 0.0f;
  float KeyOffset = 0.0f;
  uint8_t Spare2[4] = {};
  int16_t PrevKey = 0;
  int16_t PrevVelocity = 0;
  uint8_t Spare3[12] = {};
  float ModFactor = 0.0f;
};

// Voice states.
constexpr int32_t kVoiceSounding = 0;
constexpr int32_t kVoiceReleasing = 1;
constexpr int32_t kVoiceFree = 2;

// Key scale factor in 1/12..12: 1 at x = 0; r = a x above 0 quietens, below louder.
double KeyScaleFactor(double a, double x);
// The key and velocity curve: 1 at x = 0; r = x amount / 12.
double CurveValue(double amount, double x);

class TQARNVoice : public TDSPControl {
 public:
  TQARNVoice();
  ~TQARNVoice() override;

  virtual void NoteOn(TVoiceNoteStart& note);
  virtual void ControllerChanged(int32_t controller) { (void)controller; }
  virtual void SyncOscillators() {}
  virtual void NoteOff();
  // The pool stole the voice: it ends as after a note-off, and may not be held.
  virtual void FadeOut();
  virtual void KeyPressure(int32_t value) { (void)value; }
  virtual void UpdateVelocityScaling();
  virtual void RestartOscillators() {}
  virtual void SetFilterOption(uint8_t option) { (void)option; }
  virtual void SetParamBlock(void* block) { CardParams = block; }
  virtual void SetPlayState(int32_t state) { (void)state; }
  virtual void SetSharedData(void* data);
  virtual void SetTempo(float bpm) { (void)bpm; }
  virtual void CopyFromSourceVoice(const TVoiceNoteStart& note) { (void)note; }
  virtual void InitNoteValues();
  virtual void ApplySharedData(void* data) { (void)data; }
  virtual void ResetVoice();

  // Moves Amplitude one slice towards TargetAmplitude; old gets the value
  // before, the result is the step per sample.
  double SmoothAmplitude(double& old);

  void* CardParams = nullptr;
  TVoiceNoteValues NoteValues;
  TVoiceParamBlock* VoiceParams;
  void* SharedData = nullptr;
  double LegatoValue = 0.0, StrikeOffset = 0.0, PitchOffset = 0.0;
  double Velocity = 0.0, VelocityGain = 0.0, TargetAmplitude = 0.0, Amplitude = 0.0;
  double GlideFrom = 0.0, Pitch = 0.0;
  int32_t ReleaseAge = 0;
  int32_t Age = 0;
  int16_t Channel = 0;
  int16_t Note = 0;
  int16_t Index = 0;
  int16_t NoteStartMark = 0;
  int16_t SearchNote = 0;
  int16_t Polyphony = 0;
  int32_t State = kVoiceFree;
  uint8_t UpdateCounter = 220;
  bool Held = false, NoteOffPending = false, Hold2 = false, FirstUpdateDone = false;
  bool ChannelBound = false, Fading = false;
  int32_t FirstBlockMark = 0;  // -1 at each note start until the first render
};

class TDSPEnvVoice : public TQARNVoice {
 public:
  TDSPEnvVoice();
  ~TDSPEnvVoice() override;

  void NoteOn(TVoiceNoteStart& note) override;
  void NoteOff() override;
  void FadeOut() override;
  void ResetVoice() override;
  void SetRateContext(TDSPRateContext* given) override;
  // Frees the further envelopes and creates n new ones (settings change only).
  void SetEnvelopeCount(int32_t n);

  TDSPADSR Env1, Env2;
  std::vector<std::unique_ptr<TDSPADHADSR>> MoreEnvelopes;

 private:
  void ReleaseEnvelopes();
};
