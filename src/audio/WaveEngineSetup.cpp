/*
 * Translates between the Driver menu's tags and the engine's driver kinds, and passes a chosen
 * driver or latency on to the engine client. The two switches must stay inverses, so that the
 * checked item matches the selected kind. An unknown tag becomes -1 and stops before the client is
 * called.
 */
#include "audio/WaveEngineSetup.h"

#include "base/UiServices.h"
#include "engine/EngineClient.h"

int32_t WaveDriverKindOfTag(int tag) {
  switch (tag) {
    case kWaveDriverTagDirectX:
      return kDriverKindDirectSound;
    case kWaveDriverTagAsio:
      return kDriverKindAsio;
    default:
      return -1;
  }
}

int WaveDriverTagOfKind(int32_t kind) {
  switch (kind) {
    case kDriverKindDirectSound:
      return kWaveDriverTagDirectX;
    case kDriverKindAsio:
      return kWaveDriverTagAsio;
    default:
      return 0;
  }
}

bool WaveLatencyMenuShown(int32_t kind) { return kind == kDriverKindDirectSound; }

bool SelectWaveDriver(TSoundEngineClient& client, int tag) {
  const int32_t kind = WaveDriverKindOfTag(tag);
  if (kind < 0) return false;
  client.SetAudioDriverKind(kind);
  return true;
}

std::string WaveLatencyRefusedText() {
  return "Did not set output latency. Use the PulseAudio driver (Setup > Driver > PulseAudio) for this to work.";
}

bool SetWaveOutputLatency(TSoundEngineClient& client, int32_t ms) {
  // Zero is the engine's yes; other results lead to the message.
  if (client.SetOutputLatency(ms) == 0) return true;
  Ui().ShowInfoMessage(WaveLatencyRefusedText());
  return false;
}
