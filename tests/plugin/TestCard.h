#pragma once
// A small card for the card-base tests: three parameters of its own, one
// with a zero-width range, a polyphony parameter, a pass-through
// ProcessAudio, a source mode that renders a constant, and records of what
// the base calls on it.

#include <atomic>
#include <vector>

#include "engine/AudioLock.h"
#include "plugin/DSPPluginX.h"

class TTestCard : public TDSPPLuginX {
 public:
  enum class TMode { PassThrough, Source };
  static constexpr int32_t kCutoff = 10;  // kind 59, 0..127, default 64
  static constexpr int32_t kVoices = 11;  // kind 10, 1..16, default 6: the polyphony parameter
  static constexpr int32_t kFlat = 12;    // kind 59, 5..5: zero width
  static constexpr int32_t kParamCount = 13;

  explicit TTestCard(int32_t category = kCategoryEffect, int16_t rackId = 1, TMode mode = TMode::PassThrough,
                     TDSPRateContext* context = nullptr)
      : Mode(mode) {
    Category = category;
    RackId = rackId;
    DisplayName = "TestCard";
    SetUniqueId('T', 's', 't', 'C');
    SetParameterCount(kParamCount);
    if (context) SetRateContext(context);
    PolyphonyParam = kVoices;
    ReserveRecords(1 << 15);
    Changed.reserve(1 << 18);
    PressedKeys.reserve(256);
    Initialize();
  }
  const char* ClassName() const override { return "TTestCard"; }

  void DeclareParams() override {
    TDSPPLuginX::DeclareParams();
    DeclareParam(59, Descriptor(kCutoff), "Cutoff", 1, 64, 0, 127, "Filter cutoff");
    DeclareParam(10, Descriptor(kVoices), "Voices", 0, 6, 1, 16, "Voice count");
    DeclareParamFloat(59, Descriptor(kFlat), "Flat", 0, 5, 5, 5, 5.0f, 5.0f, 1.0f, 0, "A design's fixed value");
    LoadDefaults();
  }

  bool Process() override {
    if (Mode == TMode::PassThrough) return ProcessWhenFed();
    ZARVO_REALTIME_SCOPE();
    BeginProcess();
    bool result = false;
    if (Active) {
      double* out = AudioOutputs[0]->OutputSum->OutputBlock();
      for (int32_t i = 0; i < 2 * BlockFrames(); ++i) out[i] = SourceValue;
      ApplyOutputGain();
      result = true;
    }
    Sounding = result;
    EndProcess();
    return result;
  }

  void ProcessAudio() override {
    const double* in = AudioInputs.empty() ? SilentBuffer() : AudioInputs[0]->InputSum->MixBlock();
    double* out = AudioOutputs[0]->OutputSum->OutputBlock();
    for (int32_t i = 0; i < 2 * BlockFrames(); ++i) out[i] = in[i];
    CheckSilence(out);
  }

  void CtrlChanged(int32_t index) override {
    CtrlCalls.push_back(index);
    TDSPPLuginX::CtrlChanged(index);
  }
  void NoteOn(const TSynthCardEventData& e) override { Notes.push_back(e); }
  void NoteOff(const TSynthCardEventData& e) override { Notes.push_back(e); }
  void EventControllerIndex(const TSynthCardEventData& e) override {
    Unmapped.push_back(e);
    TDSPPLuginX::EventControllerIndex(e);
  }
  void ControllerChanged(int channel, int f) override {
    Changed.push_back(f);
    TDSPPLuginX::ControllerChanged(channel, f);
  }
  void KeyPressure(int channel, int key) override {
    (void)channel;
    PressedKeys.push_back(key);
  }
  void ProcessMidiEvent(const TSynthCardEventData& e) override {
    LockHeldInDispatch = LockHeldInDispatch && AudioLockHeldByThisThread();
    TDSPPLuginX::ProcessMidiEvent(e);
  }
  void UpdatePitchBend() override {
    ++PitchBendUpdates;
    TDSPPLuginX::UpdatePitchBend();
  }
  // Callers that record from the audio thread reserve first.
  void ReserveRecords(size_t n) {
    CtrlCalls.reserve(n);
    Notes.reserve(n);
    Unmapped.reserve(n);
    Changed.reserve(n);
  }
  void ClearRecords() {
    CtrlCalls.clear();
    Notes.clear();
    Unmapped.clear();
    Changed.clear();
    PressedKeys.clear();
    PitchBendUpdates = 0;
  }

  TMode Mode;
  double SourceValue = 1.0;
  std::vector<int32_t> CtrlCalls;
  std::vector<TSynthCardEventData> Notes;
  std::vector<TSynthCardEventData> Unmapped;
  std::vector<int> Changed;
  std::vector<int> PressedKeys;
  int PitchBendUpdates = 0;
  bool LockHeldInDispatch = true;
};

// Runs one block of a card as the rack does: under the audio lock.
inline bool RunBlock(TDSPPLuginX& card) {
  TAudioLockGuard lock;
  return card.Process();
}

inline TSynthCardEventData Ev(int16_t status, int16_t data1, int16_t data2, int16_t channel = 0) {
  TSynthCardEventData e;
  e.Status = status;
  e.Data1 = data1;
  e.Data2 = data2;
  e.Channel = channel;
  return e;
}

// A fake millisecond clock for the stale-queue rule.
inline std::atomic<int64_t> gFakeNowMs{0};
inline int64_t FakeClockMs() { return gFakeNowMs.load(); }
