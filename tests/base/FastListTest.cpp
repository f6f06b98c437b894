/*
 * Checks two lists of raw pointers: how they grow, treat null entries, insert, remove and notify.
 * Small subclasses override Notify or Grow to record what the list calls or to make it fail.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/FastList.h"
#include "base/UiServices.h"

namespace {

struct TCountingList : TFastList {
  int Notified = 0;
  void Notify(void*, TListNotification a) override {
    if (a == TListNotification::Added) ++Notified;
  }
};

int Tag(int i) { return i; }
// Makes a distinct fake pointer from a small number. The tests only compare these, so they must
// never be dereferenced.
void* P(int i) { return reinterpret_cast<void*>(static_cast<intptr_t>(i)); }

}  // namespace

TEST(FastList, GrowsInTheFixedSteps) {
  TFastList l;
  std::vector<int> caps;
  int last = -1;
  for (int i = 1; i <= 119; ++i) {
    l.Add(P(i));
    if (l.Capacity() != last) caps.push_back(last = l.Capacity());
  }
  // Capacity rises by 4 up to 12, then by 16 up to 76, then by a quarter rounded down: 76 + 19 =
  // 95, 95 + 23 = 118, 118 + 29 = 147. Item 119 is the first that does not fit in 118, hence the
  // loop's end.
  EXPECT_EQ(caps, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95, 118, 147}));
  EXPECT_EQ(l.Count(), 119);
  EXPECT_EQ(l.Get(118), P(119));
}

TEST(FastList, AddNilSkipsNotifyAndRemoveAbsentChangesNothing) {
  TCountingList l;
  EXPECT_EQ(l.Add(P(7)), 0);
  EXPECT_EQ(l.Add(nullptr), 1);
  EXPECT_EQ(l.Notified, 1);
  EXPECT_EQ(l.Remove(P(99)), -1);
  EXPECT_EQ(l.Count(), 2);
  EXPECT_EQ(l.Remove(P(7)), 0);
  EXPECT_EQ(l.Get(0), nullptr);
  (void)Tag;
}

TEST(FastList, InsertDeleteAndPack) {
  TFastList l;
  for (int i : {1, 2, 3}) l.Add(P(i));
  l.Insert(1, nullptr);
  // An index equal to the count is allowed and appends.
  l.Insert(4, P(4));
  ASSERT_EQ(l.Count(), 5);
  EXPECT_EQ(l.Get(1), nullptr);
  EXPECT_EQ(l.Get(4), P(4));
  l.Delete(0);
  EXPECT_EQ(l.Get(0), nullptr);
  l.Pack();
  ASSERT_EQ(l.Count(), 3);
  EXPECT_EQ(l.Get(0), P(2));
  EXPECT_EQ(l.Get(2), P(4));

  TFastList nils;
  for (int i = 0; i < 5; ++i) nils.Add(nullptr);
  int cap = nils.Capacity();
  nils.Pack();
  EXPECT_EQ(nils.Count(), 0);
  // Pack drops the nulls but keeps the memory, unlike Clear, which brings the capacity to 0.
  EXPECT_EQ(nils.Capacity(), cap);
}

TEST(FastList, SetCountFillsNilAndDropsTail) {
  TFastList l;
  l.Add(P(1));
  l.SetCount(6);
  ASSERT_EQ(l.Count(), 6);
  EXPECT_EQ(l.Get(0), P(1));
  for (int i = 1; i < 6; ++i) EXPECT_EQ(l.Get(i), nullptr);
  l.SetCount(1);
  EXPECT_EQ(l.Count(), 1);
  l.Clear();
  EXPECT_EQ(l.Count(), 0);
  EXPECT_EQ(l.Capacity(), 0);
}

TEST(FastList, AddReportsAFailingGrowAndKeepsTheList) {
  struct TFailingList : TFastList {
    void Grow() override { throw std::runtime_error("no memory"); }
  };
  ScopedHeadlessUi ui;
  TFailingList l;
  // Add catches the exception and reports it. The 0 it returns is also a valid index, so only the
  // count shows that nothing was added.
  EXPECT_EQ(l.Add(P(1)), 0);
  EXPECT_EQ(l.Count(), 0);
  EXPECT_EQ(ui->Texts(HeadlessUiServices::TCallKind::Error), std::vector<std::string>{"EXCEPTION in TFastList.Add"});
}

TEST(XSList, AddUniqueNotifiesAndChecksIndexes) {
  struct TLogList : TXSList {
    std::vector<std::pair<void*, TListNotification>> Log;
    // Cleared here because once the base destructor runs, Notify no longer reaches this override.
    ~TLogList() override { Clear(); }
    void Notify(void* p, TListNotification a) override { Log.push_back({p, a}); }
  };
  TLogList l;
  EXPECT_EQ(l.AddUnique(P(5)), 0);
  EXPECT_EQ(l.AddUnique(P(5)), 0);
  EXPECT_EQ(l.AddUnique(P(6)), 1);
  EXPECT_EQ(l.Count(), 2);
  EXPECT_THROW(l.Get(2), std::out_of_range);
  EXPECT_THROW(l.Insert(3, P(1)), std::out_of_range);
  l.Move(0, 1);
  EXPECT_EQ(l.First(), P(6));
  EXPECT_EQ(l.Extract(P(5)), P(5));
  l.TrimCapacity();
  EXPECT_EQ(l.Capacity(), 1);
  l.Clear();
  using N = TListNotification;
  std::vector<std::pair<void*, N>> want{{P(5), N::Added}, {P(6), N::Added}, {P(5), N::Extracted}, {P(6), N::Deleted}};
  EXPECT_EQ(l.Log, want);
}
