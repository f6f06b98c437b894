/*
 * Checks when the list calls OnChange: at once for a lone change, and once at the outermost
 * EndUpdate for any number of bracketed ones. The counter in Counted shows each delivery.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "song/SequencerList.h"

namespace {
struct Counted {
  TCustomSequencerList list;
  int calls = 0;
  Counted() {
    list.OnChange = [this](TCustomSequencerList*) { ++calls; };
  }
};
int a, b, c;
}  // namespace

TEST(SequencerListTest, BracketsDeliverOnceAtTheOutermostClose) {
  Counted t;
  t.list.Add(&a);
  EXPECT_EQ(t.calls, 1);
  t.list.BeginUpdate();
  t.list.BeginUpdate();
  t.list.Add(&b);
  t.list.Add(&c);
  t.list.EndUpdate();
  EXPECT_EQ(t.calls, 1);
  t.list.EndUpdate();
  EXPECT_EQ(t.calls, 2);
  t.list.ExchangeItems(0, 1);
  EXPECT_EQ(t.calls, 3);
  // The list holds no null entries, so packing changes nothing and must not notify.
  t.list.PackNil();
  EXPECT_EQ(t.calls, 3);
  t.list.ClearItems();
  EXPECT_EQ(t.list.Count(), 0);
  EXPECT_EQ(t.calls, 4);
}

TEST(SequencerListTest, NotifyDisabledDropsBracketedChangesOnly) {
  Counted t;
  t.list.NotifyEnabled = false;
  t.list.BeginUpdate();
  t.list.Add(&a);
  t.list.EndUpdate();
  EXPECT_EQ(t.calls, 0);
  // The bracketed change is discarded, not kept for later, while an Add outside a bracket notifies
  // even with the flag off.
  EXPECT_FALSE(t.list.ChangePending);
  t.list.Add(&b);
  EXPECT_EQ(t.calls, 1);
}

TEST(SequencerListTest, UnmatchedEndUpdateDoesNotSilenceLaterChanges) {
  Counted t;
  t.list.EndUpdate();
  t.list.EndUpdate();
  // A count below zero would make a later BeginUpdate bracket end up at the wrong depth.
  EXPECT_EQ(t.list.UpdateCount, 0);
  t.list.Add(&a);
  EXPECT_EQ(t.calls, 1);
}

TEST(SequencerListTest, ThrowingHandlerIsSwallowed) {
  TCustomSequencerList list;
  list.OnChange = [](TCustomSequencerList*) { throw std::runtime_error("boom"); };
  EXPECT_NO_THROW(list.Add(&a));
  EXPECT_EQ(list.Count(), 1);
  EXPECT_FALSE(list.ChangePending);
}
