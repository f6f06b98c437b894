#pragma once
// The change protocol of every song list: a change raises a pending flag and is
// delivered at once outside an update bracket, or once when the outermost
// bracket closes.

#include <cstdint>
#include <functional>
#include <vector>

// Pointer list with an item notification on add, insert, delete and extract.
// The song lists stand on it; it mirrors the program's TXSList so that the base
// can be switched to that class by changing TSequencerListBase below.
class TSongPointerList {
 public:
  enum class TListNotification { Added, Extracted, Deleted };
  TSongPointerList() = default;
  virtual ~TSongPointerList() = default;
  TSongPointerList(const TSongPointerList&) = delete;
  TSongPointerList& operator=(const TSongPointerList&) = delete;

  int Count() const { return static_cast<int>(Items_.size()); }
  void* Get(int index) const { return Items_[static_cast<size_t>(index)]; }
  // Replaces an item; notifies the removal of the old and the addition of the new one.
  void Put(int index, void* item);
  int Add(void* item);
  void Insert(int index, void* item);
  void Delete(int index);
  void* Extract(void* item);
  int Remove(void* item);
  int IndexOf(const void* item) const;
  void Exchange(int i, int j);
  void Pack();
  int Capacity() const { return static_cast<int>(Items_.capacity()); }
  void SetCapacity(int n);
  void TrimCapacity() { Items_.shrink_to_fit(); }
  virtual int AddUnique(void* item);
  // Empties the list (removal notifications for each non-nil item, last first).
  virtual void Clear();
  std::vector<void*>& Raw() { return Items_; }
  const std::vector<void*>& Raw() const { return Items_; }

 protected:
  virtual void Notify(void* item, TListNotification action) { (void)item, (void)action; }
  void RemoveAllNotifying();

 private:
  std::vector<void*> Items_;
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
