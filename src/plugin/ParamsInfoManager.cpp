/*
 * Keeps one descriptor table per key, shared by the callers that ask for that key and counted by
 * users. Acquire finds or creates it, and Release drops one user and destroys the table with the
 * last. The accessor creates a missing manager, so calling it after FreeParamsInfoManager starts a
 * new, empty one.
 */
#include "plugin/ParamsInfoManager.h"

namespace {
std::unique_ptr<TParamsInfoManager> g_manager;
}

TParamsInfoManItem* TParamsInfoManager::Acquire(const std::string& key, int32_t count, bool addUser) {
  const size_t n = count < 0 ? 0 : static_cast<size_t>(count);
  const int32_t i = IndexOf(key);
  if (i >= 0) {
    TParamsInfoManItem* item = Items_[static_cast<size_t>(i)].get();
    // A table other cards share only grows: they still read their own entries.
    const bool shared = item->UserCount > 1 || addUser;
    // A sole user that doesn't add another can shrink the table, from 10 entries to 6 for
    // instance; with more users it stays at 10. Entries gained by growth are cleared, old ones
    // kept.
    if (item->Table.size() < n || (!shared && item->Table.size() != n)) {
      const size_t old = item->Table.size();
      item->Table.resize(n);
      for (size_t k = old; k < n; ++k) ClearParamDescriptor(item->Table[k]);
    }
    if (addUser) ++item->UserCount;
    return item;
  }
  auto item = std::make_unique<TParamsInfoManItem>();
  item->Key = key;
  item->UserCount = 1;
  item->Table.resize(n);
  for (auto& d : item->Table) ClearParamDescriptor(d);
  Items_.push_back(std::move(item));
  return Items_.back().get();
}

void TParamsInfoManager::Release(const std::string& key) {
  const int32_t i = IndexOf(key);
  if (i < 0) return;
  if (--Items_[static_cast<size_t>(i)]->UserCount < 1) Items_.erase(Items_.begin() + i);
}

int32_t TParamsInfoManager::IndexOf(const std::string& key) const {
  for (size_t i = 0; i < Items_.size(); ++i)
    if (Items_[i]->Key == key) return static_cast<int32_t>(i);
  return -1;
}

// Each Release takes off one user, so an item with three users goes after three passes.
void TParamsInfoManager::Clear() {
  while (!Items_.empty()) Release(Items_.front()->Key);
}

TParamsInfoManager& ParamsInfoManager() {
  if (!g_manager) g_manager = std::make_unique<TParamsInfoManager>();
  return *g_manager;
}
void CreateParamsInfoManager() {
  if (!g_manager) g_manager = std::make_unique<TParamsInfoManager>();
}
void FreeParamsInfoManager() { g_manager.reset(); }
