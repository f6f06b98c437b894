/*
 * Keeps one list of record sources, filled by whatever providers are registered.
 * RebuildRecordSources empties the list and runs the providers in the order they were added;
 * RefreshRecordSources does so only after AudioSetupChanged was raised. The provider here turns
 * the engine's audio input table into stereo, left and right entries.
 */
#include "engine/RecordSources.h"

#include <algorithm>
#include <utility>

#include "engine/SoundEngine.h"

namespace {

TXRecordSources g_sources;
std::vector<std::pair<TRecordSourceProvider, void*>> g_providers;

std::string TrimBlanksAndControls(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
  while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
  return s.substr(a, b - a);
}

}  // namespace

std::string CutRecordSourceName(const std::string& name) {
  if (name.size() <= kRecordSourceNameMax) return name;
  // name[n] is the first byte to be cut off. A two-byte character at bytes 47 and 48 moves n from
  // 48 to 47, so it is dropped whole.
  size_t n = kRecordSourceNameMax;
  // Step back over continuation bytes so no character is split.
  while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
  return name.substr(0, n);
}

void AddRecordSourceProvider(TRecordSourceProvider callback, void* data) { g_providers.emplace_back(callback, data); }

// Callback and data must both match; a pair registered twice is removed twice.
void RemoveRecordSourceProvider(TRecordSourceProvider callback, void* data) {
  g_providers.erase(std::remove_if(g_providers.begin(), g_providers.end(),
                                   [&](const auto& p) { return p.first == callback && p.second == data; }),
                    g_providers.end());
}

void RebuildRecordSources() {
  // Cleared before the providers run, so a change reported during the rebuild leads to another one
  // at the next refresh.
  AudioSetupChanged.store(false);
  g_sources.clear();
  // Copy: a provider may register or remove providers.
  const auto providers = g_providers;
  for (const auto& p : providers) p.first(g_sources, p.second);
}

void RefreshRecordSources() {
  if (AudioSetupChanged.load()) RebuildRecordSources();
}

const TXRecordSources& RecordSources() { return g_sources; }

void ClearRecordSources() {
  g_sources.clear();
  g_providers.clear();
}

void AudioInputRecordSourceProvider(TXRecordSources& sources, void*) {
  if (!SoundEngine) return;
  const TDeviceInfoTable* table = SoundEngine->DeviceTables[kAudioInTable];
  if (!table) return;
  // The smaller number is the limit, so a Count above the stored entries reads nothing past the
  // end.
  const int32_t count = std::min<int32_t>(table->Count, static_cast<int32_t>(table->Entries.size()));
  for (int32_t i = 0; i < count; ++i) {
    std::string name = TrimBlanksAndControls(table->Entries[static_cast<size_t>(i)].Name);
    if (name.empty()) name = "AudioIn?";
    name = "AUDIO IN: " + name;
    static const char* const kSuffix[3] = {" - Stereo", " - Left", " - Right"};
    for (uint8_t ch = 0; ch < 3; ++ch)
      sources.push_back(TXRecordSource{i, CutRecordSourceName(name + kSuffix[ch]), ch, kRecordSourceAudioIn});
  }
}
