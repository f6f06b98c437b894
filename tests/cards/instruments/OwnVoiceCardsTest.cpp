// The three cards with voice records of their own (the waveguide string, the
// tube and the multistring): identity, the registry's module id, and that a
// busy card never sleeps while a free one does.
#include <gtest/gtest.h>

#include <string>

#include "cards/instruments/OwnVoiceCardRig.h"

namespace {

using ownvoice::TRig;

struct TOwnVoiceCardsRow {
  const char* Unit;
  const char* Name;
  const char* Id;
  int32_t ParamCount, HelpContext;
};
const TOwnVoiceCardsRow kRows[] = {{"InstrBasicKPS1", "VIvevezUvori V 1.02", "StRg", 358, 1218},
                      {"InstrBasicTube1", "Tube", "TuBe", 74, 1271},
                      {"InstrKPSSynthMulti1", "Multistring", "Kpsm", 202, 1234}};

TEST(OwnVoiceCards, IdentityRows) {
  for (const TOwnVoiceCardsRow& r : kRows) {
    const TCardEntry* e = FindRegisteredCard(r.Unit);
    ASSERT_NE(e, nullptr) << r.Unit;
    EXPECT_EQ(e->ModuleId, CardModuleIdOf(r.Unit));
    TRig rig(r.Unit);
    TDSPPLuginX& c = *rig.Card;
    EXPECT_EQ(c.GetDisplayName(), r.Name);
    EXPECT_EQ(std::string(c.IdChars.begin(), c.IdChars.end()), r.Id);
    EXPECT_EQ(c.ParamCount(), r.ParamCount);
    EXPECT_EQ(c.HelpContext, r.HelpContext);
    EXPECT_EQ(c.GetCategory(), kCategoryInstrument);
    for (int32_t i = 10; i < c.ParamCount(); ++i) EXPECT_FALSE(c.Descriptor(i).ShortName.empty()) << r.Unit << i;
  }
}

// A note with velocity 1 keeps the card awake until it has ended; then it sleeps.
TEST(OwnVoiceCards, BusyCardsNeverSleep) {
  for (const TOwnVoiceCardsRow& r : kRows) {
    TRig rig(r.Unit);
    auto* synth = dynamic_cast<TVoicePoolCardBase*>(rig.Card.get());
    ASSERT_NE(synth, nullptr);
    rig.Run(3);
    EXPECT_TRUE(synth->Asleep) << r.Unit;
    rig.On(30, 1);
    rig.Run(3);
    EXPECT_FALSE(synth->Asleep) << r.Unit;
    rig.Off(30);
    rig.Run(20000);
    EXPECT_TRUE(synth->Asleep) << r.Unit;
  }
}

}  // namespace
