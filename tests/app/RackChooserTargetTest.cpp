#include "app/RackChooserTarget.h"

#include <gtest/gtest.h>

#include "rack/SynthTestSupport.h"

namespace {

class RackChooserTargetTest : public RackTest {};

// The chooser's inserts land in the rack with fresh ids at the stepped places.
TEST_F(RackChooserTargetTest, ChosenCardsGoIntoTheRackWithNewIdsAtTheirPlaces) {
  TChooserNode sine{"Sine", true, kSineCardId, {}};
  TChooserNode broken{"Broken", true, kBrokenCardId, {}};
  TRackChooserTarget target(*Rack, 1000, 800);
  TChooserPlacement at{100, 50};
  const int32_t before = Rack->CardCount();
  EXPECT_EQ(InsertChosenCard(&sine, target, at), TChooserInsert::Inserted);
  EXPECT_EQ(InsertChosenCard(&broken, target, at), TChooserInsert::Failed);
  EXPECT_EQ(InsertChosenCard(&sine, target, at), TChooserInsert::Inserted);
  ASSERT_EQ(Rack->CardCount(), before + 2);
  const TSynthCardSlot& first = Rack->SlotAt(before);
  const TSynthCardSlot& second = Rack->SlotAt(before + 1);
  EXPECT_NE(first.Id, second.Id);
  EXPECT_EQ(Rack->NewCardId(), std::max(first.Id, second.Id) + 1);
  EXPECT_EQ(first.PanelLeft, 100);
  EXPECT_EQ(first.PanelTop, 50);
  EXPECT_EQ(second.PanelLeft, 164);  // the failed card's place is skipped
  EXPECT_EQ(second.PanelTop, 114);
  EXPECT_EQ(Ui->Count(HeadlessUiServices::TCallKind::Error), 1u);  // the rack said why
}

}  // namespace
