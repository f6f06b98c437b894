#include "sampler/SamplerEngine.h"

#include <algorithm>

TSBMidiBank* TSBGlobalMIDIBanks::FindByGlobalNumber(int32_t n) const {
  for (TSBMidiBank* m : Items_)
    if (m && m->GlobalNumber == n) return m;
  return nullptr;
}

void TSBGlobalMIDIBanks::Rebuild() {
  Items_.clear();
  if (!Owner) return;
  for (int i = 0; i < Owner->Count(); ++i) {
    TSamplerBank* bank = Owner->Get(i);
    if (!bank) continue;
    for (const auto& m : bank->MidiBanks)
      if (m && !Contains(m->GlobalNumber)) Items_.push_back(m.get());
  }
}

TSamplerBanks::TSamplerBanks(TSamplerEngine* engine) : Engine(engine) {}

TSamplerBanks::~TSamplerBanks() {
  GlobalBanks.Clear();
  Banks_.clear();
}

TSamplerBank* TSamplerBanks::Get(int index) const {
  return index >= 0 && index < Count() ? Banks_[static_cast<size_t>(index)].get() : nullptr;
}

TSamplerBank* TSamplerBanks::FindById(int32_t number) const {
  for (const auto& b : Banks_)
    if (b && b->BankNumber == number) return b.get();
  return nullptr;
}
