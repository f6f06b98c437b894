#pragma once
// The program-wide registry of parameter tables: plug-ins of one kind (one
// table key) share one table, counted by its users and freed with the last.
// A plug-in keeps the item, not the table's storage: a later resize by
// another instance then never leaves it pointing at freed memory.
// GUI thread only (plug-ins are made, declared and freed there).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plugin/ParamDescriptor.h"

struct TParamsInfoManItem {
  std::string Key;
  int32_t UserCount = 0;
  std::vector<TParamDescriptor> Table;  // its size is the descriptor count
  int32_t Count() const { return static_cast<int32_t>(Table.size()); }
};

class TParamsInfoManager {
 public:
  TParamsInfoManager() = default;
  ~TParamsInfoManager() { Clear(); }
  TParamsInfoManager(const TParamsInfoManager&) = delete;
  TParamsInfoManager& operator=(const TParamsInfoManager&) = delete;

  // The item of key, made (one user) when missing, else resized to count
  // (the first entries keep their contents, new ones are cleared) and given
  // one more user when addUser is set. A negative count is taken as 0.
  TParamsInfoManItem* Acquire(const std::string& key, int32_t count, bool addUser);
  // One user less; the last one frees the item.
  void Release(const std::string& key);
  int32_t IndexOf(const std::string& key) const;
  int32_t Count() const { return static_cast<int32_t>(Items_.size()); }
  const TParamsInfoManItem* Item(int32_t index) const { return Items_[static_cast<size_t>(index)].get(); }
  // Releases every item as often as it has users.
  void Clear();

 private:
  std::vector<std::unique_ptr<TParamsInfoManItem>> Items_;
};

// The program-wide registry; made on first use when start-up has not made it.
TParamsInfoManager& ParamsInfoManager();
// Start-up and shut-down slots.
void CreateParamsInfoManager();
void FreeParamsInfoManager();
