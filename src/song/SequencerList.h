#pragma once
// The change protocol of every song list: a change raises a pending flag and is
// delivered at once outside an update bracket, or once when the outermost
// bracket closes.

#include <cstdint>
#include <functional>
#include <vector>

#include "base/FastList.h"

// Direct access to a pointer list's storage, without notifications: the song
// lists use it for bulk loads, sorting and compaction of items they own.
class TRawItems {
 public:
  explicit TRawItems(TCustomXSList& list) : L_(&list) {}
  void** begin() const { return L_->List(); }
  void** end() const { return L_->List() + L_->Count(); }
  size_t size() const { return static_cast<size_t>(L_->Count()); }
  bool empty() const { return L_->Count() == 0; }
  void*& operator[](size_t i) const { return L_->List()[i]; }
  void*& back() const { return L_->List()[L_->Count() - 1]; }
  void push_back(void* item);
  // Shortens (items past n are dropped, not freed) or lengthens with nil items.
  void resize(size_t n);
  void clear() { resize(0); }
  void reserve(size_t n);
  // Exchanges the items of two lists; neither list frees anything.
  void swap(TRawItems other);
  void** insert(void** pos, void* item);
  void** erase(void** pos);
  void** erase(void** first, void** last);
  operator std::vector<void*>() const { return std::vector<void*>(begin(), end()); }

 private:
  TCustomXSList* L_;
};

inline TRawItems RawItems(const TCustomXSList& list) { return TRawItems(const_cast<TCustomXSList&>(list)); }

// The base of the song lists: the program's TXSList with storage access.
class TSongPointerList : public TXSList {
 public:
  TRawItems Raw() const { return RawItems(*this); }
};

using TSequencerListBase = TSongPointerList;

class TCustomSequencerList : public TSequencerListBase {
 public:
  using TChangeEvent = std::function<void(TCustomSequencerList* sender)>;

  TCustomSequencerList() = default;
  ~TCustomSequencerList() override;

  TChangeEvent OnChange;
  int32_t UpdateCount = 0;
  bool NotifyEnabled = true;
  bool Destroying = false;
  bool ChangePending = false;

  virtual void SetChangePending() { ChangePending = true; }
  virtual bool IsUpdating() const { return UpdateCount != 0; }
  virtual void Changed();
  virtual void BeginUpdate();
  virtual void FlushChange();
  // Never takes the count below zero: an unmatched call does not silence later changes.
  virtual void EndUpdate();
  virtual void DoChange();
  virtual void ExchangeItems(int i, int j);
  void ClearItems();
  void PackNil();

 protected:
  void Notify(void* item, TListNotification action) override;
};

// Closes an update bracket on scope exit (the "finally" step).
template <class L>
class TUpdateBracket {
 public:
  explicit TUpdateBracket(L& list) : List_(list) { List_.BeginUpdate(); }
  ~TUpdateBracket() { List_.EndUpdate(); }
  TUpdateBracket(const TUpdateBracket&) = delete;
  TUpdateBracket& operator=(const TUpdateBracket&) = delete;

 private:
  L& List_;
};
