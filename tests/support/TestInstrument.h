#pragma once
// A small instrument for the card, rack and benchmark programs: sine voices
// through one ADSR on the voice-pool card base, with the full effect chain.
// Parameters: 0..9 the card's, 10 attack, 11 decay, 12 sustain, 13 release
// (ms, ms, per mille, ms), 14 polyphony, then the chain slots. The one-run
// layout puts slot s at 15 + s; the split layout leaves 22 unused indices
// after slot 291.
//
// Threads: as any card; construct, rate-set and destroy on one thread (the
// test's), feed notes through MidiIn and run Process under the audio lock.

#include <cmath>
#include <memory>
#include <vector>

#include "base/NumberHelpers.h"
#include "cards/voices/VoicePoolCardBase.h"

// A sine as a rotating phasor: two multiply-adds per sample, no library call.
class TSineVoice : public TDSPEnvVoice {
 public:
  double Cos = 1.0, Sin = 0.0;  // the phasor
  double StepCos = 1.0, StepSin = 0.0;
  int16_t StepNote = -1;
  void NoteOn(TVoiceNoteStart& note) override {
    TDSPEnvVoice::NoteOn(note);
    if (note.PreviousState == kVoiceFree) {
      Cos = 1.0;
      Sin = 0.0;
    }
  }
};

class TTestInstrument : public TVoicePoolCardBase {
 public:
  enum class TLayout { OneRun, Split };
  static constexpr int32_t kAttack = 10, kDecay = 11, kSustain = 12, kRelease = 13, kVoices = 14;
  static constexpr int32_t kFirstChain = 15;
  static constexpr int32_t kSplitGap = 22;

  explicit TTestInstrument(TDSPRateContext* context, int32_t polyphony = 8, bool extraVoices = false,
                           TLayout layout = TLayout::OneRun)
      : Layout(layout) {
    DisplayName = "TestInstrument";
    SetUniqueId('T', 's', 't', 'I');
    UsesEffectChain = true;
    ExtraVoices = extraVoices;
    SetParameterCount(kFirstChain + kChainSlotCount + (layout == TLayout::Split ? kSplitGap : 0));
    PolyphonyParam = kVoices;
    InitialPolyphony = polyphony;
    Initialize();
    SetRateContext(context);  // after the ports exist, as the rack does
    SetParamValue(kVoices, polyphony);
    ApplyAllParameters();
    SetPolyphony(polyphony);
  }
  const char* ClassName() const override { return "TTestInstrument"; }

  int32_t SlotIndex(int32_t slot) const {
    return kFirstChain + slot + (Layout == TLayout::Split && slot > kSlotFxReset ? kSplitGap : 0);
  }
  void PrepareInitialize() override {
    for (int32_t s = 0; s < kChainSlotCount; ++s) ChainSlotMap[static_cast<size_t>(s)] = static_cast<int16_t>(SlotIndex(s));
    RegisterShortNames();
  }
  void DeclareParams() override {
    TInstrumentCardBase::DeclareParams();
    DeclareParam(59, Descriptor(kAttack), "Attack", 0, 2, 0, 5000, "Attack time");
    DeclareParam(59, Descriptor(kDecay), "Decay", 0, 50, 0, 5000, "Decay time");
    DeclareParam(59, Descriptor(kSustain), "Sustain", 0, 700, 0, 1000, "Sustain level");
    DeclareParam(59, Descriptor(kRelease), "Release", 0, 20, 0, 5000, "Release time");
    DeclareParam(8, Descriptor(kVoices), "Voices", 0, 8, 1, 64, "Voice count");
    LoadDefaults();
  }
  void CtrlChanged(int32_t index) override {
    TVoicePoolCardBase::CtrlChanged(index);
    switch (index) {
      case kAttack: case kDecay: case kSustain: case kRelease: {
        const double v = GetParamValue(index);
        for (auto& p : Voices) {
          TDSPADSR& e = static_cast<TSineVoice&>(*p).Env1;
          if (index == kAttack) e.SetAttack(v);
          else if (index == kDecay) e.SetDecay(v);
          else if (index == kSustain) e.SetSustain(v * 0.001);
          else e.SetRelease(v);
        }
        break;
      }
      case kVoices: {
        const int32_t n = GetParamInt(kVoices);
        if (n != Polyphony && n >= 1) {
          RequestedPolyphony = n;
          PolyphonyChanged = true;
        }
        break;
      }
      default: break;
    }
  }
  std::unique_ptr<TVoiceBase> CreateVoice(int16_t) override { return std::make_unique<TSineVoice>(); }
  void VoiceCreated(TVoiceBase& voice) override {
    TDSPADSR& e = static_cast<TSineVoice&>(voice).Env1;
    e.SetAttack(GetParamValue(kAttack));
    e.SetDecay(GetParamValue(kDecay));
    e.SetSustain(GetParamValue(kSustain) * 0.001);
    e.SetRelease(GetParamValue(kRelease));
    if (EnvBuffer.size() < static_cast<size_t>(Context->SamplesPerMs) + 64)
      EnvBuffer.assign(static_cast<size_t>(Context->SamplesPerMs) + 64, 0.0);
  }
  void SetRateContext(TDSPRateContext* given) override {
    TVoicePoolCardBase::SetRateContext(given);
    EnvBuffer.assign(static_cast<size_t>(Context->SamplesPerMs) + 64, 0.0);
  }

  void ProcessAudio() override {
    UpdateVoiceCount();
    const int32_t n = Context->SamplesPerMs;
    double* mix = WorkLeft;
    for (int32_t i = 0; i < n; ++i) mix[i] = 0.0;
    BlockHasSound = false;
    double* env = EnvBuffer.data();
    for (auto& p : Voices) {
      auto& v = static_cast<TSineVoice&>(*p);
      if (v.State == kVoiceFree) continue;
      BlockHasSound = true;
      if (v.StepNote != v.Note) {
        const double w = 6.283185307179586 * NoteToFreq(v.Note) * Context->InvRate;
        v.StepCos = std::cos(w);
        v.StepSin = std::sin(w);
        v.StepNote = v.Note;
      }
      v.Env1.ProcessBuffer(env);
      double c = v.Cos, s = v.Sin;
      const double kc = v.StepCos, ks = v.StepSin;
      for (int32_t i = 0; i < n; ++i) {
        mix[i] += s * env[i] * 0.25;
        const double c2 = c * kc - s * ks;
        s = s * kc + c * ks;
        c = c2;
      }
      // Keep the phasor on the unit circle.
      const double g = 1.5 - 0.5 * (c * c + s * s);
      v.Cos = c * g;
      v.Sin = s * g;
      v.Age += n;
      v.FirstBlockMark = 0;
      if (v.State == kVoiceReleasing) v.ReleaseAge += n;
      if (v.Env1.Gate <= 0 && v.Env1.Counter >= v.Env1.ReleaseCount) EndVoice(v);
    }
    for (int32_t i = 0; i < n; ++i) WorkRight[i] = mix[i];
    RenderBlock();
    RenderOutputStage();
  }

  // Busy voices and why each one is busy: a held key, a pedal, a release or a fade.
  int32_t BusyVoices() const {
    int32_t n = 0;
    for (auto& v : Voices) n += v->State != kVoiceFree;
    return n;
  }

  void Note(int key, int velocity, int channel = 0) {
    MidiIn(TSynthCardEventData{static_cast<int16_t>(velocity > 0 ? 0x90 : 0x80), static_cast<int16_t>(key),
                               static_cast<int16_t>(velocity), static_cast<int16_t>(channel)});
  }
  void Controller(int number, int value) {
    MidiIn(TSynthCardEventData{0xB0, static_cast<int16_t>(number), static_cast<int16_t>(value), 0});
  }
  const double* Output() const { return AudioOutputs[0]->OutputSum->OutputBlock(); }

  TLayout Layout;
  int32_t InitialPolyphony = 8;
  std::vector<double> EnvBuffer;
};
