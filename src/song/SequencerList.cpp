#include "song/SequencerList.h"

#include <algorithm>
#include <utility>

void TSongPointerList::Put(int index, void* item) {
  void* old = Items_[static_cast<size_t>(index)];
  if (old == item) return;
  Items_[static_cast<size_t>(index)] = item;
  if (old) Notify(old, TListNotification::Deleted);
  if (item) Notify(item, TListNotification::Added);
}

int TSongPointerList::Add(void* item) {
  Items_.push_back(item);
  if (item) Notify(item, TListNotification::Added);
  return Count() - 1;
}

void TSongPointerList::Insert(int index, void* item) {
  Items_.insert(Items_.begin() + index, item);
  if (item) Notify(item, TListNotification::Added);
}

void TSongPointerList::Delete(int index) {
  void* item = Items_[static_cast<size_t>(index)];
  Items_.erase(Items_.begin() + index);
  if (item) Notify(item, TListNotification::Deleted);
}

void* TSongPointerList::Extract(void* item) {
  int i = IndexOf(item);
  if (i < 0) return nullptr;
  Items_.erase(Items_.begin() + i);
  if (item) Notify(item, TListNotification::Extracted);
  return item;
}

int TSongPointerList::Remove(void* item) {
  int i = IndexOf(item);
  if (i >= 0) Delete(i);
  return i;
}

int TSongPointerList::IndexOf(const void* item) const {
  auto it = std::find(Items_.begin(), Items_.end(), item);
  return it == Items_.end() ? -1 : static_cast<int>(it - Items_.begin());
}

void TSongPointerList::Exchange(int i, int j) { std::swap(Items_[static_cast<size_t>(i)], Items_[static_cast<size_t>(j)]); }

void TSongPointerList::Pack() {
  for (int i = Count() - 1; i >= 0; --i)
    if (!Items_[static_cast<size_t>(i)]) Items_.erase(Items_.begin() + i);
}

void TSongPointerList::SetCapacity(int n) {
  if (n > Capacity()) Items_.reserve(static_cast<size_t>(n));
  else if (n <= Count()) Items_.shrink_to_fit();
}

int TSongPointerList::AddUnique(void* item) {
  int i = IndexOf(item);
  return i >= 0 ? i : Add(item);
}

void TSongPointerList::RemoveAllNotifying() {
  while (!Items_.empty()) {
    void* item = Items_.back();
    Items_.pop_back();
    if (item) Notify(item, TListNotification::Deleted);
  }
}

void TSongPointerList::Clear() {
  RemoveAllNotifying();
  Items_.shrink_to_fit();
}

// ---- change protocol ---------------------------------------------------------------

TCustomSequencerList::~TCustomSequencerList() {
  Destroying = true;
  RemoveAllNotifying();
}

void TCustomSequencerList::Notify(void* item, TListNotification action) {
  TSequencerListBase::Notify(item, action);
  Changed();
}

void TCustomSequencerList::Changed() {
  SetChangePending();
  if (!IsUpdating()) DoChange();
}

void TCustomSequencerList::BeginUpdate() { ++UpdateCount; }

void TCustomSequencerList::FlushChange() {
  if (!ChangePending) return;
  ChangePending = false;
  if (NotifyEnabled) DoChange();
}

void TCustomSequencerList::EndUpdate() {
  if (UpdateCount <= 0) {
    UpdateCount = 0;
    return;
  }
  if (--UpdateCount == 0) FlushChange();
}

void TCustomSequencerList::DoChange() {
  ChangePending = false;
  if (!OnChange) return;
  try {
    OnChange(this);
  } catch (...) {
    // A failing listener must not disturb the list or its caller.
  }
}

void TCustomSequencerList::ExchangeItems(int i, int j) {
  Exchange(i, j);
  Changed();
}

void TCustomSequencerList::ClearItems() {
  TUpdateBracket<TCustomSequencerList> b(*this);
  for (int i = 0; i < Count(); ++i) Put(i, nullptr);
  PackNil();
}

void TCustomSequencerList::PackNil() {
  TUpdateBracket<TCustomSequencerList> b(*this);
  for (int i = Count() - 1; i >= 0; --i)
    if (!Get(i)) Delete(i);
}
