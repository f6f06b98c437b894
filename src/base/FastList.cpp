/*
 * Implements two growable pointer arrays that keep their items packed at the front of one
 * realloc'd block. Both grow in the same steps and drop items by moving the tail down one place.
 * TFastList trusts the caller's indexes and notifies only in Add, while TCustomXSList checks
 * indexes and reports items entering and leaving through Notify. A derived list can use that hook
 * to own its items, so the list is already updated when Notify is called.
 */
#include "base/FastList.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/UiServices.h"

namespace {

void** Reallocate(void** items, int n) {
  if (n <= 0) {
    std::free(items);
    return nullptr;
  }
  void** p = static_cast<void**>(std::realloc(items, sizeof(void*) * static_cast<size_t>(n)));
  // A failed realloc leaves the old block intact, and throwing before the caller assigns Items_
  // keeps the list usable.
  if (!p) throw std::bad_alloc();
  return p;
}

}  // namespace

// ---- TFastList -----------------------------------------------------------------

TFastList::~TFastList() {
  // Virtual calls in a destructor stop at this class; the qualified name makes that plain.
  TFastList::Clear();
}

int TFastList::Add(void* item) {
  try {
    int index = Count_;
    if (Count_ == Capacity_) Grow();
    Items_[Count_] = item;
    ++Count_;
    if (item) Notify(item, TListNotification::Added);
    return index;
  } catch (...) {
    Ui().ShowErrorMessage("EXCEPTION in TFastList.Add");
    // After a failure the result is Count_, which is not the index of a stored item.
    return Count_;
  }
}

void TFastList::AddRaw(void* item) {
  if (Count_ == Capacity_) Grow();
  Items_[Count_++] = item;
}

// The index must lie in 0..Count_; Count_ itself appends. No notification is sent.
void TFastList::Insert(int index, void* item) {
  if (Count_ == Capacity_) Grow();
  if (index < Count_)
    std::memmove(Items_ + index + 1, Items_ + index, sizeof(void*) * static_cast<size_t>(Count_ - index));
  Items_[index] = item;
  ++Count_;
}

void TFastList::Delete(int index) {
  --Count_;
  if (index < Count_)
    std::memmove(Items_ + index, Items_ + index + 1, sizeof(void*) * static_cast<size_t>(Count_ - index));
}

int TFastList::IndexOf(const void* item) const {
  for (int i = 0; i < Count_; ++i)
    if (Items_[i] == item) return i;
  return -1;
}

int TFastList::Remove(const void* item) {
  int i = IndexOf(item);
  if (i >= 0) Delete(i);
  return i;
}

void TFastList::Pack() {
  // Going from the end, a Delete shifts only items that have already been looked at, so no null is
  // skipped.
  for (int i = Count_ - 1; i >= 0; --i)
    if (!Items_[i]) Delete(i);
}

void TFastList::SetCapacity(int n) {
  if (n == Capacity_) return;
  // Count_ is not adjusted, so a caller must not go below it while the items are still in use.
  Items_ = Reallocate(Items_, n);
  Capacity_ = std::max(n, 0);
}

void TFastList::SetCount(int n) {
  if (Capacity_ < n) SetCapacity(n);
  if (n > Count_) {
    // realloc leaves the added slots undefined, so they are set to null before they count as
    // items.
    for (int i = Count_; i < n; ++i) Items_[i] = nullptr;
  } else {
    while (Count_ > n) Delete(Count_ - 1);
  }
  Count_ = n;
}

void TFastList::Grow() {
  // From empty, the capacity runs 4, 8, 12, 28, 44, 60, 76, 95: small lists stay small, and large
  // ones grow by a quarter so that appends rarely reallocate.
  int delta = Capacity_ > 64 ? Capacity_ / 4 : (Capacity_ > 8 ? 16 : 4);
  SetCapacity(Capacity_ + delta);
}

void TFastList::Notify(void*, TListNotification) {}

void TFastList::Clear() {
  SetCount(0);
  SetCapacity(0);
}

// ---- TCustomXSList -------------------------------------------------------------

TCustomXSList::~TCustomXSList() {
  TCustomXSList::Clear();
}

void TCustomXSList::CheckIndex(int index, int limit) const {
  if (index < 0 || index >= limit)
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
}

void TCustomXSList::Grow() {
  int delta = Capacity_ > 64 ? Capacity_ / 4 : (Capacity_ > 8 ? 16 : 4);
  SetCapacity(Capacity_ + delta);
}

int TCustomXSList::Add(void* item) {
  int index = Count_;
  if (Count_ == Capacity_) Grow();
  Items_[Count_++] = item;
  if (item) Notify(item, TListNotification::Added);
  return index;
}

void TCustomXSList::Insert(int index, void* item) {
  // The limit is one higher than elsewhere so that index Count_ may append.
  CheckIndex(index, Count_ + 1);
  if (Count_ == Capacity_) Grow();
  if (index < Count_)
    std::memmove(Items_ + index + 1, Items_ + index, sizeof(void*) * static_cast<size_t>(Count_ - index));
  Items_[index] = item;
  ++Count_;
  if (item) Notify(item, TListNotification::Added);
}

void TCustomXSList::Delete(int index) {
  CheckIndex(index, Count_);
  void* item = Items_[index];
  --Count_;
  if (index < Count_)
    std::memmove(Items_ + index, Items_ + index + 1, sizeof(void*) * static_cast<size_t>(Count_ - index));
  if (item) Notify(item, TListNotification::Deleted);
}

void* TCustomXSList::Extract(void* item) {
  int i = IndexOf(item);
  // An item that is not in the list gives null and no notification.
  if (i < 0) return nullptr;
  --Count_;
  if (i < Count_)
    std::memmove(Items_ + i, Items_ + i + 1, sizeof(void*) * static_cast<size_t>(Count_ - i));
  if (item) Notify(item, TListNotification::Extracted);
  return item;
}

int TCustomXSList::Remove(void* item) {
  int i = IndexOf(item);
  if (i >= 0) Delete(i);
  return i;
}

int TCustomXSList::IndexOf(const void* item) const {
  for (int i = 0; i < Count_; ++i)
    if (Items_[i] == item) return i;
  return -1;
}

void TCustomXSList::Exchange(int a, int b) {
  CheckIndex(a, Count_);
  CheckIndex(b, Count_);
  std::swap(Items_[a], Items_[b]);
}

void TCustomXSList::Move(int from, int to) {
  if (from == to) return;
  CheckIndex(to, Count_);
  CheckIndex(from, Count_);
  void* item = Items_[from];
  // The items between the two places close the gap. In A B C D, Move(0, 2) gives B C A D and
  // Move(3, 1) gives A D B C.
  if (from < to)
    std::memmove(Items_ + from, Items_ + from + 1, sizeof(void*) * static_cast<size_t>(to - from));
  else
    std::memmove(Items_ + to + 1, Items_ + to, sizeof(void*) * static_cast<size_t>(from - to));
  Items_[to] = item;
}

void TCustomXSList::Pack() {
  for (int i = Count_ - 1; i >= 0; --i)
    if (!Items_[i]) Delete(i);
}

void* TCustomXSList::Get(int index) const {
  CheckIndex(index, Count_);
  return Items_[index];
}

void TCustomXSList::Put(int index, void* item) {
  CheckIndex(index, Count_);
  void* old = Items_[index];
  // Storing the same pointer again must not notify: a list that frees on Deleted would destroy the
  // item it still holds.
  if (old == item) return;
  Items_[index] = item;
  if (old) Notify(old, TListNotification::Deleted);
  if (item) Notify(item, TListNotification::Added);
}

void TCustomXSList::SetCount(int n) {
  if (n < 0) throw std::out_of_range("List count out of bounds (" + std::to_string(n) + ")");
  if (n > Capacity_) SetCapacity(n);
  if (n > Count_) {
    std::fill(Items_ + Count_, Items_ + n, nullptr);
    Count_ = n;
  } else {
    // From the end, as Delete would take them, without moving the rest.
    while (Count_ > n) {
      // The count drops before Notify, so the list no longer contains the item while it is being
      // handled.
      void* item = Items_[--Count_];
      if (item) Notify(item, TListNotification::Deleted);
    }
  }
}

// The items change lists without Added or Deleted, so lists that own their items should agree on
// how they free them.
void TCustomXSList::SwapItems(TCustomXSList& other) noexcept {
  std::swap(Items_, other.Items_);
  std::swap(Count_, other.Count_);
  std::swap(Capacity_, other.Capacity_);
}

void TCustomXSList::SetCapacity(int n) {
  // Shrinking below the count would lose items without a notification, so Clear has to empty the
  // list before it frees the block.
  if (n < Count_) throw std::out_of_range("List capacity out of bounds (" + std::to_string(n) + ")");
  if (n == Capacity_) return;
  Items_ = Reallocate(Items_, n);
  Capacity_ = n;
}

void TCustomXSList::Sort(int (*compare)(const void* a, const void* b)) {
  // The comparison receives the stored pointers themselves, not the addresses of their slots;
  // items that compare equal keep their order.
  if (Count_ > 1)
    std::stable_sort(Items_, Items_ + Count_, [compare](void* a, void* b) { return compare(a, b) < 0; });
}

void TCustomXSList::Notify(void*, TListNotification) {}

void TCustomXSList::Clear() {
  SetCount(0);
  SetCapacity(0);
}

void TCustomXSList::TrimCapacity() { SetCapacity(Count_); }
// Not virtual, so it trims even where a derived list overrides TrimCapacity.
void TCustomXSList::TrimCapacityStatic() { SetCapacity(Count_); }

int TCustomXSList::AddUnique(void* item) {
  int i = IndexOf(item);
  if (i == -1) return Add(item);
  return i;
}
