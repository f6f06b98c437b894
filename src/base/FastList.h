#pragma once
// The program's two pointer-list bases.
//
// TFastList: a growable array of untyped pointers without bounds checks; it
// never frees what its pointers refer to (derived lists do, often in Notify or Clear).
// TCustomXSList / TXSList: a pointer list with add/delete notifications, the
// base of the song lists and the undo manager.
//
// Note for derived classes: the destructors call Clear(), but a C++ destructor
// cannot reach an override; a derived list that frees its items in Notify or
// Clear must call Clear() in its own destructor.

#include <cstdint>
#include <utility>

enum class TListNotification { Added, Extracted, Deleted };

class TFastList {
 public:
  TFastList() = default;
  virtual ~TFastList();
  TFastList(const TFastList&) = delete;
  TFastList& operator=(const TFastList&) = delete;

  // Guarded append; calls Notify(Added) for a non-null item.
  int Add(void* item);
  // Append without Notify and without guard.
  void AddRaw(void* item);
  void Insert(int index, void* item);
  void Delete(int index);
  void* Get(int index) const { return Items_[index]; }
  void Put(int index, void* item) { Items_[index] = item; }
  void* operator[](int index) const { return Items_[index]; }
  int IndexOf(const void* item) const;
  int Remove(const void* item);
  void Pack();
  void SetCapacity(int n);
  void SetCount(int n);
  int Count() const { return Count_; }
  int Capacity() const { return Capacity_; }
  void** List() const { return Items_; }

  virtual void Grow();
  virtual void Notify(void* item, TListNotification action);
  virtual void Clear();

 protected:
  void** Items_ = nullptr;
  int32_t Count_ = 0;
  int32_t Capacity_ = 0;
};

// The standard pointer list: append, insert, delete by index, index of, count,
// capacity, indexed access, and a notification on add and delete.
class TCustomXSList {
 public:
  TCustomXSList() = default;
  virtual ~TCustomXSList();
  TCustomXSList(const TCustomXSList&) = delete;
  TCustomXSList& operator=(const TCustomXSList&) = delete;

  int Add(void* item);
  void Insert(int index, void* item);
  void Delete(int index);
  // Takes an item out without the Deleted notification (Extracted instead).
  void* Extract(void* item);
  int Remove(void* item);
  int IndexOf(const void* item) const;
  void Exchange(int a, int b);
  void Move(int from, int to);
  void Pack();
  void* Get(int index) const;
  void Put(int index, void* item);
  void* operator[](int index) const { return Get(index); }
  void* First() const { return Get(0); }
  void* Last() const { return Get(Count_ - 1); }
  int Count() const { return Count_; }
  void SetCount(int n);
  int Capacity() const { return Capacity_; }
  void SetCapacity(int n);
  void Sort(int (*compare)(const void* a, const void* b));
  void** List() const { return Items_; }

  virtual void Clear();
  virtual void TrimCapacity();
  virtual int AddUnique(void* item);
  void TrimCapacityStatic();
  // Exchanges the two lists' storage in one step, without notifications.
  void SwapItems(TCustomXSList& other) noexcept;

 protected:
  virtual void Notify(void* item, TListNotification action);
  virtual void Grow();

 private:
  void CheckIndex(int index, int limit) const;
  void** Items_ = nullptr;
  int32_t Count_ = 0;
  int32_t Capacity_ = 0;
};

class TXSList : public TCustomXSList {};

// Frees the object held in the variable and sets it to null.
template <class T>
void FreeAndNilObject(T*& object) {
  T* o = std::exchange(object, nullptr);
  delete o;
}
