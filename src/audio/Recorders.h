#pragma once
// Thin engine clients switched by one flag: a MIDI recorder, an audio recorder
// (an input of the audio driver or a tap on a synth card output) and an audio
// player. Each registers one callback while active and hands every delivery
// that passes its source filter to the owner's handler. The filters use copies
// of the settings taken at Start, so the owner may change them at any time.

#include <atomic>
#include <cstdint>
#include <functional>

#include "engine/CallbackLists.h"
#include "engine/EngineClient.h"
#include "engine/InputPortBuffers.h"
#include "engine/MidiDevices.h"
#include "engine/RecordSources.h"

constexpr int32_t kDefaultRecordSource = -1000;

class TDSECustomRecorder {
 public:
  explicit TDSECustomRecorder(TSoundEngineClient* client) : Client(client) {}
  virtual ~TDSECustomRecorder() = default;
  TDSECustomRecorder(const TDSECustomRecorder&) = delete;
  TDSECustomRecorder& operator=(const TDSECustomRecorder&) = delete;

  virtual bool Start() { return false; }
  virtual bool Stop() { return false; }

  // Starts or stops; a failure (also an exception) leaves the client stopped.
  void SetActive(bool active);
  // True exactly while a registration is in place.
  bool Active() const { return Registered; }
  void SetSourceId(int32_t id) { SourceId = id; }

  uint8_t AllSources = 1;
  int32_t SourceIndex = 0;
  int32_t SourceId = kDefaultRecordSource;
  int32_t Handle = 0;
  bool Registered = false;
  TSoundEngineClient* Client = nullptr;

 protected:
  // The filter settings the delivery thread reads, copied at Start.
  struct TFilter {
    bool All = true;
    int32_t Index = 0;
  } Filter_;
  void TakeFilter() { Filter_ = {AllSources != 0, SourceIndex}; }
};

class TDSEMidiRecorder final : public TDSECustomRecorder {
 public:
  using TDSECustomRecorder::TDSECustomRecorder;
  ~TDSEMidiRecorder() override { Stop(); }
  bool Start() override;
  bool Stop() override;
  // Delivery thread; must not touch windows.
  std::function<void(const TSPMidiInRecord&)> OnData;

 private:
  static void Deliver(void* arg);
};

class TDSEAudioPlayer final : public TDSECustomRecorder {
 public:
  using TDSECustomRecorder::TDSECustomRecorder;
  ~TDSEAudioPlayer() override { Stop(); }
  bool Start() override;
  bool Stop() override;
  // Audio thread: fills (adds into) one slice of interleaved stereo floats.
  std::function<void(TSPSliceRecord&)> OnData;

 private:
  static void Deliver(void* arg);
};

// One block a synth card output hands to its listeners (inside the render, under the audio lock).
struct TSynthTapBlock {
  const float* Data = nullptr;  // interleaved stereo
  int32_t ValueCount = 0;
  int32_t TapId = 0;
  int32_t SourceId = 0;  // the record source the tap serves
  int32_t SampleRate = 0;  // the rack's rate (0: not told)
};
using TSynthTapRoutine = void (*)(void* context, const TSynthTapBlock& block);

// The synth rack installs these; absent hooks make kind-2 sources record from the engine.
// Add answers a positive tap id or 0. Remove returns once no call of the routine runs or will run.
struct TSynthTapHooks {
  int32_t (*AddInputListener)(int32_t sourceId, TSynthTapRoutine routine, void* context) = nullptr;
  void (*RemoveInputListener)(int32_t tapId, TSynthTapRoutine routine, void* context) = nullptr;
};
void SetSynthTapHooks(const TSynthTapHooks& hooks);
const TSynthTapHooks& SynthTapHooks();
void ClearSynthTapHooks();

class TDSEAudioRecorder final : public TDSECustomRecorder {
 public:
  using TDSECustomRecorder::TDSECustomRecorder;
  ~TDSEAudioRecorder() override { Stop(); }
  bool Start() override;
  bool Stop() override;
  // Delivery thread (audio driver or synth render); must not touch windows.
  std::function<void(const TSPInputBlock&)> OnData;
  std::function<void(const TSynthTapBlock&)> OnTapData;

  bool IsTap = false;
  int32_t TapId = 0;
  TXRecordSource Source;

 private:
  static void Deliver(void* arg);
  static void DeliverTap(void* context, const TSynthTapBlock& block);
  bool UseSource_ = false;  // filter by Source rather than by Filter_
};

// The 24-byte record the engine's own routines fill.
struct TEngineClientRec {
  void* Owner = nullptr;
  int32_t Code1 = 0;
  int32_t Code2 = 0;
  int32_t Value = 0;
  float FloatValue = 0;
  int32_t Spare = 0;
};
void InitEngineClientRec(TEngineClientRec& rec, void* owner, int32_t code1, int32_t code2, int32_t value,
                         float floatValue, int32_t spare);
void ClearEngineClientRec(TEngineClientRec& rec);
