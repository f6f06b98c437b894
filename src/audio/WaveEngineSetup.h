#pragma once
// The wave editor's Setup menu against the sound engine: the Driver items
// ("PulseAudio", "JACK") select the engine's driver kinds, and a latency the
// engine refuses is explained in a message that names our driver.

#include <cstdint>
#include <string>

struct TSoundEngineClient;

// The Driver menu's items by tag: 1 "PulseAudio" (sequencing: the
// "DirectSound" kind), 2 "JACK" (live performance: the ASIO kind).
constexpr int kWaveDriverTagDirectX = 1;
constexpr int kWaveDriverTagAsio = 2;

// The engine's driver kind a Driver item selects; -1 for another tag.
int32_t WaveDriverKindOfTag(int tag);
// The Driver item checked for the engine's kind; 0 (none) for the default device.
int WaveDriverTagOfKind(int32_t kind);
// Whether the Latency entry is shown: only the sequencing driver takes a latency.
bool WaveLatencyMenuShown(int32_t kind);

// Selects the item's driver kind (the engine may tell the user it fell back);
// false, and nothing asked of the engine, for an unknown tag.
bool SelectWaveDriver(TSoundEngineClient& client, int tag);

// The message shown when the engine refuses an output latency.
std::string WaveLatencyRefusedText();
// Asks the engine for the output latency; a refusal tells the user why
// (information box) and answers false.
bool SetWaveOutputLatency(TSoundEngineClient& client, int32_t ms);
