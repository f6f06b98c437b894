// The wings' registries: each registered card is the class its identity
// names, and the rack's table makes every one of them.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "cards/effects/FXDelay2.h"
#include "cards/registry/CardRegistry.h"
#include "plugin/DSPPluginX.h"
#include "rack/RackCardList.h"

namespace {

class RegisteredCard : public ::testing::TestWithParam<size_t> {
 protected:
  const TCardEntry& Entry() const { return RegisteredCards()[GetParam()]; }
};

// A class that forgets its own kIdentity (or Create) takes its base's: the
// card made would then not be the one listed.
TEST_P(RegisteredCard, IsWhatItsIdentitySays) {
  const TCardIdentity& id = *Entry().Identity;
  EXPECT_EQ(Entry().ModuleId, CardModuleIdOf(id.Unit));
  EXPECT_EQ(FindRegisteredCard(id.Unit), &Entry());
  const std::unique_ptr<TDSPPLuginX> card = Entry().New();
  ASSERT_NE(card, nullptr);
  EXPECT_STREQ(card->ClassName(), id.ClassName);
  EXPECT_EQ(card->GetDisplayName(), id.DisplayName);
  EXPECT_EQ(card->ParamCount(), id.ParamCount);
  if (id.HelpContext) {
    EXPECT_EQ(card->HelpContext, id.HelpContext);
  }
  if (id.Kind == TCardKind::Instrument || id.Kind == TCardKind::Effect) {
    EXPECT_EQ(card->GetCategory(), id.Kind == TCardKind::Instrument ? kCategoryInstrument : kCategoryEffect);
  }
}

TEST_P(RegisteredCard, IsInTheRacksTable) {
  bool found = false;
  for (const TRackCardInfo& c : RackCardList()) found = found || c.ModuleId == Entry().ModuleId;
  EXPECT_TRUE(found) << Entry().ModuleId;
}

INSTANTIATE_TEST_SUITE_P(Cards, RegisteredCard, ::testing::Range<size_t>(0, RegisteredCards().size()),
                         [](const ::testing::TestParamInfo<size_t>& p) {
                           return std::string(RegisteredCards()[p.param].Identity->Unit);
                         });

TEST(CardRegistry, RefusesAUnitTwice) {
  std::vector<TCardEntry> list;
  TCardRegistrar r(list);
  r.Register<FXDelay2::TSynthCardEffect>();
  EXPECT_THROW(r.Register<FXDelay2::TSynthCardEffect>(), std::logic_error);
  EXPECT_EQ(list.size(), 1u);
}

TEST(CardRegistry, FindsAUnitByModuleIdInAnyCase) {
  EXPECT_EQ(FindRegisteredCard("fxdelay2.dll"), FindRegisteredCard("FXDelay2"));
  ASSERT_NE(FindRegisteredCard("FXDELAY2"), nullptr);
  EXPECT_EQ(FindRegisteredCard("NoSuchCard"), nullptr);
}

}  // namespace
