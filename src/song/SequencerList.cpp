/*
 * Edits a pointer list's storage directly and delivers change events for the song lists. The raw
 * operations move pointers in place and set leftover slots to nil before the count shrinks. Normal
 * list changes arrive through Notify, which marks a change pending; OnChange then runs at once, or
 * when the outermost update bracket closes.
 */
#include "song/SequencerList.h"

#include <algorithm>
#include <cstring>
#include <vector>
#include <utility>

void TRawItems::push_back(void* item) {
  int n = L_->Count();
  // Capacity starts at 4 and then doubles (4, 8, 16), so repeated appends seldom reallocate.
  if (n == L_->Capacity()) L_->SetCapacity(n < 4 ? 4 : n * 2);
  L_->SetCount(n + 1);
  L_->List()[n] = item;
}

void TRawItems::resize(size_t n) {
  if (n < size()) std::fill(begin() + n, end(), nullptr);  // nil items leave without notification
  if (n > static_cast<size_t>(L_->Capacity())) reserve(n);
  L_->SetCount(static_cast<int>(n));
}

void** TRawItems::erase(void** first, void** last) {
  if (first == last) return first;
  void** items = L_->List();
  const size_t k = static_cast<size_t>(first - items);
  const size_t gone = static_cast<size_t>(last - first);
  // Erasing B and C from A B C D E gives k = 1 and gone = 2: D and E move down, then resize clears
  // the two stale slots and leaves 3 items.
  std::memmove(first, last, sizeof(void*) * (size() - k - gone));
  resize(size() - gone);
  return L_->List() + k;
}

void TRawItems::swap(TRawItems other) {
  if (other.L_ != L_) L_->SwapItems(*other.L_);
}

void TRawItems::reserve(size_t n) {
  if (n > static_cast<size_t>(L_->Capacity())) L_->SetCapacity(static_cast<int>(n));
}

void** TRawItems::insert(void** pos, void* item) {
  // The position is kept as an index because push_back may move the storage and leave pos
  // dangling.
  size_t k = static_cast<size_t>(pos - begin());
  push_back(nullptr);
  void** items = L_->List();
  std::memmove(items + k + 1, items + k, sizeof(void*) * (size() - 1 - k));
  items[k] = item;
  return items + k;
}

void** TRawItems::erase(void** pos) {
  size_t k = static_cast<size_t>(pos - begin());
  void** items = L_->List();
  std::memmove(items + k, items + k + 1, sizeof(void*) * (size() - 1 - k));
  // The last slot still duplicates its neighbour after the move, so it is cleared before the count
  // drops.
  items[size() - 1] = nullptr;
  L_->SetCount(L_->Count() - 1);
  return L_->List() + k;
}

// ---- change protocol ---------------------------------------------------------------

TCustomSequencerList::~TCustomSequencerList() {
  Destroying = true;
  // Removes the remaining items here, where the change protocol still answers.
  TCustomXSList::Clear();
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
  // Runs backwards so that a deletion does not shift items still to be visited.
  for (int i = Count() - 1; i >= 0; --i)
    if (!Get(i)) Delete(i);
}
