#pragma once
// TDSPPAMVoice3: the voice of the universal synth card. It owns eight
// multi-synthesis oscillators with a tuner each, two FFT filter blocks (left,
// right), four filters (Flt3 left and right, Flt4 left and right) and two
// pitch shifters (left, right) of its own, carries the synthesizer layer's
// voice state, and forwards the voice protocol to the oscillators. Per
// oscillator it keeps the chunk buffers the render mixes and the previous
// chunk the other oscillators read for FM, RM and sync.
//
// Threads: built on the GUI thread by the card; the protocol runs on the audio
// thread under the audio lock and allocates nothing.

#include <array>
#include <memory>

#include "cards/voices/DSPSynthVoice.h"
#include "cards/voices/XSPVoice.h"
#include "dsp/DSPPitchBend.h"
#include "dsp/DSPTune.h"
#include "dsp/OverlapFft.h"
#include "sampler/SamplerPlayback.h"
#include "synthesis/DSPMultiSynthOsc.h"

class TSamplerEngine;

// The sampler of the "Samplerbank" and "SamplerZIV" sources: an instrument
// player of the card's engine, its 16-bit scaled output brought to +-1.
class TPAMSamplerInstr : public TPAMSampler {
 public:
  explicit TPAMSamplerInstr(TSamplerEngine* engine);
  void SetRateContext(TDSPRateContext* context) override;
  void SetNote(double note) override { Player.SetNote(note); }
  const double* RenderBlock() override;
  const double* LastBlock() const override { return Scaled.empty() ? nullptr : Scaled.data(); }
  void ResetNoteState() override { Player.NoteState = kSamplerSounding; }
  void ResetContinuation() override { Player.ResetContinuation(); }
  void ApplyPendingProgram() override { Player.ApplyPendingProgram(); }
  void SetVelocity(int32_t v) override { Player.SetVelocity(v); }
  void SetKey(int32_t k) override { Player.SetKey(k); }
  void StartNote() override { Player.StartNote(); }
  void Release() override { Player.Release(); }
  void SetIgnoreEnvelopes(bool on) override { Player.SetIgnoreEnvelopes(on); }
  void SetMonoOutput(bool on) override { Player.SetMonoOutput(on); }
  void SetPendingProgram(int32_t bank, int32_t patch, bool percussion, int32_t bankId) override {
    Player.SetPendingProgram(bank, patch, bankId, percussion);
  }

  TDSPSamplerInstr Player;

 private:
  std::vector<double> Scaled;
};

class TDSPPAMVoice3 : public TDSPSynthVoice, public xsp::TXSPVoiceState {
 public:
  static constexpr int32_t kOscillators = 8;

  TDSPPAMVoice3();
  ~TDSPPAMVoice3() override;

  void NoteOn(TVoiceNoteStart& note) override;
  void NoteOff() override;
  void ControllerChanged(int32_t controller) override;
  void KeyPressure(int32_t value) override;
  void SetParamBlock(void* block) override;
  void SetTempo(float bpm) override;
  void InitNoteValues() override;
  void ApplySharedData(void* data) override;
  void SetFilterOption(uint8_t option) override;
  void SetRateContext(TDSPRateContext* given) override;

  // A start case that keeps the voice's state: legato with a voice that was not free.
  static bool KeepsState(uint8_t startCase) { return startCase == 3 || startCase == 4 || startCase == 6 || startCase == 7; }
  // The note-start record the oscillators read.
  static TPAMNoteStart OscillatorStart(const TVoiceNoteStart& note);

  int32_t OscCount = kOscillators;
  std::array<std::unique_ptr<TDSPPAMOsc>, kOscillators> Osc;
  std::array<std::unique_ptr<TDSPDiatonicTune1>, kOscillators> Tuners;
  std::array<std::unique_ptr<TSpectralFilter>, 2> FFTFilters;
  std::array<std::unique_ptr<TDSPMultiFilter>, 4> OwnFilters;
  std::array<std::unique_ptr<TDSPPitchBend1>, 2> Shifters;
  TPAMNoteRecord OscNote;

  // Render state: each oscillator's chunk and its previous chunk (what the
  // others read), the dry send blocks, the ramp targets of the control update.
  std::array<std::array<double, xsp::kMaxPass>, kOscillators> OscOut{}, OscPrev{};
  std::array<double, xsp::kMaxPass> DryL{}, DryR{};
  std::array<double, kOscillators> OscAmp{}, OscGainL{}, OscGainR{};
  std::array<double, kOscillators> RampAmp{}, RampL{}, RampR{};
  // Per oscillator, the envelope slots whose idle level stands in their
  // player (bit s); a note start or release clears them.
  std::array<uint32_t, kOscillators> IdleSlots{};
  uint8_t ControlTick = 0;
  double PrevNote = 0;

  // GUI thread: the engine whose banks the sampler sources play (null: silent).
  void SetSamplerEngine(TSamplerEngine* engine);

 private:
  void SyncNoteRecord();
};
