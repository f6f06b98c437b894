#include "app/RackChooserTarget.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "cards/hosts/DesignHostCard.h"
#include "rack/SynthTestSupport.h"
#include "support/DesignFiles.h"
#include "support/FileFaults.h"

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

// A design file from the chooser's "Custom" lists opens in a design card of its own.
TEST_F(RackChooserTargetTest, ADesignFileGoesIntoADesignCard) {
  filefaults::TScratchDir dir;
  const std::string file = dir / "Pad.SCD";
  WriteOutputOnlyDesign(file);
  TRackChooserTarget target(*Rack, 1000, 800);
  const int32_t before = Rack->CardCount();
  ASSERT_TRUE(target.InsertCard(file, 30, 40));
  ASSERT_EQ(Rack->CardCount(), before + 1);
  auto* card = dynamic_cast<TPBPlugin*>(Rack->SlotAt(before).Card());
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->Master().FileName, file);
  EXPECT_EQ(Rack->SlotAt(before).PanelLeft, 30);
  EXPECT_EQ(Rack->SlotAt(before).PanelTop, 40);
  // A file that is no design: reported, nothing left in the rack.
  const std::string bad = dir / "Bad.scd";
  std::ofstream(bad) << "no design";
  EXPECT_FALSE(target.InsertCard(bad, 0, 0));
  EXPECT_EQ(Rack->CardCount(), before + 1);
  EXPECT_EQ(Ui->Count(HeadlessUiServices::TCallKind::Error), 1u);
}

}  // namespace
