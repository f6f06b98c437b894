#pragma once
// The sequencer's view of the sound engine, over the program's engine client.

#include <array>
#include <cstdint>

#include "song/RackLinks.h"

struct TSoundEngineClient;

class TEngineClientLink final : public TSequencerEngineLink {
 public:
  explicit TEngineClientLink(TSoundEngineClient& client) : Client_(client) {}
  ~TEngineClientLink() override;
  void SendMidi(int32_t port, uint32_t message) override;
  int32_t OutputLatencyMs() override;
  int32_t InputLatencyMs() override;
  int32_t AudioInputCount() override;
  bool AudioEnabled() override;
  int32_t AddTimerCallback(void (*routine)(void* object, uint32_t ms), void* object) override;
  void RemoveTimerCallback(int32_t id) override;

 private:
  // Fixed slots: the engine's timer calls through them without allocating.
  struct TSlot {
    void (*Routine)(void*, uint32_t) = nullptr;
    void* Object = nullptr;
    int32_t Id = 0;
  };
  static void Trampoline(void* arg);
  TSoundEngineClient& Client_;
  std::array<TSlot, 8> Slots_{};
};

// Installs the link as the sequencer's engine (and the sequencers' settings
// folder under the system folder); RemoveSequencerEngineLink undoes it.
void InstallSequencerEngineLink(TSoundEngineClient& client);
void RemoveSequencerEngineLink();

// The program's own engine client (registered by StartProgramServices).
TSoundEngineClient& ProgramEngineClient();
// After the application object: registers the program's engine client
// (systemDrivers: the real device drivers first, else the silent device),
// links the sequencer to it, makes GlobalProjects with the first project and
// points the audio device menu at the client. Installs the shut-down hooks
// FreeProjects and UnregisterEngineClient that undo it.
void StartProgramServices(bool systemDrivers);
