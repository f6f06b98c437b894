/*
 * Resolves a wave set and index to a sound-bank sample in two cached steps: the set's bank number,
 * then the sample of that bank with the wave's name. GetWaveObject answers from gEntries and asks
 * the installed links only off the real-time thread, while ReleaseBankWaves undoes both steps for
 * one bank. The tables hold atomics, so a voice can read an entry while another thread fills or
 * clears it.
 */
#include "dsp/oscillators/BankWaveCache.h"

#include <atomic>

#include "base/RealTime.h"
#include "dsp/ValueNames.h"

namespace {

std::atomic<TBankWaveLinks*> gLinks{nullptr};
std::atomic<int32_t> gBankIds[kWaveCacheSets] = {-1, -1, -1, -1};
std::atomic<const TBankWave*> gEntries[kWaveCacheSets][kWaveCacheWaves] = {};

bool ValidSet(int set) { return set >= 0 && set < kWaveCacheSets; }

}  // namespace

void InstallBankWaveLinks(TBankWaveLinks* links) { gLinks.store(links, std::memory_order_release); }
TBankWaveLinks* InstalledBankWaveLinks() { return gLinks.load(std::memory_order_acquire); }

void ClearBankWaveCache() {
  for (int s = 0; s < kWaveCacheSets; ++s) {
    gBankIds[s].store(-1, std::memory_order_relaxed);
    for (auto& e : gEntries[s]) e.store(nullptr, std::memory_order_relaxed);
  }
}

int32_t GetWaveBankId(int set) {
  if (!ValidSet(set)) return -1;
  int32_t id = gBankIds[set].load(std::memory_order_acquire);
  if (id == -1 && !IsRealTimeThread()) {
    if (TBankWaveLinks* links = InstalledBankWaveLinks()) {
      id = links->FindBankByFileName(kWaveBankFileName);
      gBankIds[set].store(id < 0 ? -1 : id, std::memory_order_release);
    }
  }
  return id < 0 ? -1 : id;
}

const TBankWave* FindBankWave(int set, const std::string& name) {
  const int32_t id = GetWaveBankId(set);
  if (id == -1) return nullptr;
  TBankWaveLinks* links = InstalledBankWaveLinks();
  return links ? links->FindBankSample(id, name) : nullptr;
}

const TBankWave* GetWaveObject(int set, int index) {
  if (!ValidSet(set) || index < 0 || index >= kWaveCacheWaves) return nullptr;
  const TBankWave* w = gEntries[set][index].load(std::memory_order_acquire);
  if (w || IsRealTimeThread()) return w;
  w = FindBankWave(set, valuenames::WaveformName(set + 1, index));
  // Only a hit is stored, so a wave that was not found is looked up again on the next call.
  if (w) gEntries[set][index].store(w, std::memory_order_release);
  return w;
}

void EnsureWaveBanks() {
  if (TBankWaveLinks* links = InstalledBankWaveLinks()) links->EnsureSamplerEngine();
  for (int s = 0; s < kWaveCacheSets; ++s) GetWaveBankId(s);
}

void ReleaseBankWaves(int32_t bankId) {
  // -1 also marks an unresolved set, so a negative number must not reach the comparison below.
  if (bankId < 0) return;
  for (int s = 0; s < kWaveCacheSets; ++s) {
    if (gBankIds[s].load(std::memory_order_acquire) != bankId) continue;
    // Entries go before the number, since they point into the bank's samples.
    for (auto& e : gEntries[s]) e.store(nullptr, std::memory_order_release);
    gBankIds[s].store(-1, std::memory_order_release);
  }
}
