#pragma once
// The test instrument with synth voices of one to six oscillator slots: each
// slot plays its oscillator at the note plus its tuner's offset, all through
// the voice's first ADSR. Same parameters, MIDI helpers and threads as
// TTestInstrument, whose sine voices it replaces right after construction.

#include <cstdint>
#include <memory>
#include <vector>

#include "TestInstrument.h"

class TSynthVoiceInstrument : public TTestInstrument {
 public:
  // slots: 1, 2, 3 or 6 (the voice level); every slot plays `wave` (a sine).
  TSynthVoiceInstrument(TDSPRateContext* context, int32_t slots, int32_t polyphony = 8, bool extraVoices = false,
                        int wave = kWaveSineComputed)
      : TTestInstrument(context, polyphony, extraVoices), Slots(slots), Wave(wave) {
    SlotBuffer.assign(static_cast<size_t>(Context->SamplesPerMs) + 64, 0.0);
    RequestedPolyphony = polyphony;
    PolyphonyChanged = true;
    ForceRebuild = true;
    RebuildPool();
  }
  const char* ClassName() const override { return "TSynthVoiceInstrument"; }

  std::unique_ptr<TVoiceBase> CreateVoice(int16_t) override {
    switch (Slots) {
      case 1: return std::make_unique<TDSPSynthVoice1>();
      case 2: return std::make_unique<TDSPSynthVoice2>();
      case 3: return std::make_unique<TDSPSynthVoice3>();
      default: return std::make_unique<TDSPSynthVoice6>();
    }
  }
  void VoiceCreated(TVoiceBase& voice) override {
    auto* v = dynamic_cast<TDSPSynthVoice*>(&voice);
    if (!v) {  // the sine voices of the base constructor
      TTestInstrument::VoiceCreated(voice);
      return;
    }
    ApplyEnvelope(v->Env1);
    for (int32_t n = 1; n <= v->SlotCount(); ++n) v->Slot(n)->Osc.SetWave(Wave);
  }
  void CtrlChanged(int32_t index) override {
    if (index < kAttack || index > kRelease || Slots == 0) {
      TTestInstrument::CtrlChanged(index);
      return;
    }
    TVoicePoolCardBase::CtrlChanged(index);
    for (auto& p : Voices) ApplyEnvelope(static_cast<TDSPEnvVoice&>(*p).Env1);
  }
  void SetRateContext(TDSPRateContext* given) override {
    TTestInstrument::SetRateContext(given);
    SlotBuffer.assign(static_cast<size_t>(Context->SamplesPerMs) + 64, 0.0);
  }

  void ProcessAudio() override {
    UpdateVoiceCount();
    const int32_t n = Context->SamplesPerMs;
    double* mix = WorkLeft;
    for (int32_t i = 0; i < n; ++i) mix[i] = 0.0;
    BlockHasSound = false;
    double* env = EnvBuffer.data();
    double* wave = SlotBuffer.data();
    for (auto& p : Voices) {
      auto& v = static_cast<TDSPSynthVoice&>(*p);
      if (v.State == kVoiceFree) continue;
      BlockHasSound = true;
      v.Env1.ProcessBuffer(env);
      const double gain = 0.25 / v.SlotCount();
      for (int32_t s = 1; s <= v.SlotCount(); ++s) {
        TDSPSynthVoice::TOscillatorSlot& slot = *v.Slot(s);
        slot.Tune.Input = v.Note;
        slot.Tune.ProcessSample();
        slot.Osc.SetPitch(slot.Tune.Output);
        slot.Osc.ProcessBuffer(wave);
        for (int32_t i = 0; i < n; ++i) mix[i] += wave[i] * env[i] * gain;
      }
      v.Age += n;
      v.FirstBlockMark = 0;
      if (v.State == kVoiceReleasing) v.ReleaseAge += n;
      if (v.Env1.Gate <= 0 && v.Env1.Counter >= v.Env1.ReleaseCount) EndVoice(v);
    }
    for (int32_t i = 0; i < n; ++i) WorkRight[i] = mix[i];
    RenderBlock();
    RenderOutputStage();
  }

  int32_t Slots = 0;  // 0 while the base constructor builds its sine voices
  int Wave = kWaveSineComputed;
  std::vector<double> SlotBuffer;

 private:
  void ApplyEnvelope(TDSPADSR& e) {
    e.SetAttack(GetParamValue(kAttack));
    e.SetDecay(GetParamValue(kDecay));
    e.SetSustain(GetParamValue(kSustain) * 0.001);
    e.SetRelease(GetParamValue(kRelease));
  }
};
