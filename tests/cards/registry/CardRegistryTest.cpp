// The wings' registries: each registered card is the class its identity
// names, and the rack's table makes every one of them.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>

#include "cards/support/CardTestSupport.h"
#include "cards/effects/FXDelay2.h"
#include "cards/effects/FXSTKChorus.h"
#include "cards/hosts/AudioThrummerCard.h"
#include "cards/registry/CardRegistry.h"
#include "cards/voices/DSPMonoSynthVoice.h"
#include "cards/voices/DSPSTKVoice2.h"
#include "cards/voices/MIDIMultiChannelSynth.h"
#include "cards/voices/SynthCardSeq64Synth.h"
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
  // An effect with a second input renders nothing useful without it: its identity says so.
  if (id.Kind == TCardKind::Effect) {
    EXPECT_EQ(id.NeedsInput, card->AudioInputs.size() > 1) << id.Unit;
  }
}

// A user picks a card by its display name: two cards never share one.
TEST(CardRegistry, NoTwoCardsShareADisplayName) {
  std::map<std::string, std::string> seen;
  for (const TCardEntry& e : RegisteredCards()) {
    const auto [at, added] = seen.emplace(e.Identity->DisplayName, e.Identity->Unit);
    EXPECT_TRUE(added) << e.Identity->Unit << " and " << at->second << " are both \"" << e.Identity->DisplayName << "\"";
  }
}

TEST_P(RegisteredCard, IsInTheRacksTable) {
  bool found = false;
  for (const TRackCardInfo& c : RackCardList()) found = found || c.ModuleId == Entry().ModuleId;
  EXPECT_TRUE(found) << Entry().ModuleId;
}

// A card made at the rack's rate keeps that rate to itself: no part of it may
// write the process-wide records that every new DSP object starts on.
TEST_P(RegisteredCard, MadeAtOtherRatesLeavesTheProcessWideRecordsAlone) {
  InitCardTestServices();
  InitRateContexts();
  const int32_t audio = AudioRateContext->SampleRate, card = CardRateContext->SampleRate;
  const int32_t control = ControlRateContext->SampleRate;
  for (int32_t rate : {96000, 22050}) {
    TCardRate r(rate);
    const std::unique_ptr<TDSPPLuginX> made = Entry().Make(&r.Context);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(AudioRateContext->SampleRate, audio) << rate;
    EXPECT_EQ(CardRateContext->SampleRate, card) << rate;
    EXPECT_EQ(ControlRateContext->SampleRate, control) << rate;
  }
}

INSTANTIATE_TEST_SUITE_P(Cards, RegisteredCard, ::testing::Range<size_t>(0, RegisteredCards().size()),
                         [](const ::testing::TestParamInfo<size_t>& p) {
                           return std::string(RegisteredCards()[p.param].Identity->Unit);
                         });

// The audio-rate parts of a voice (control-rate LFOs aside).
std::vector<const TDSPBaseControl*> VoiceControls(TVoiceBase& voice) {
  std::vector<const TDSPBaseControl*> c;
  if (auto* v = dynamic_cast<TDSPEnvVoice*>(&voice)) {
    c.push_back(&v->Env1);
    c.push_back(&v->Env2);
    for (auto& e : v->MoreEnvelopes) c.push_back(e.get());
  }
  if (auto* v = dynamic_cast<TDSPSynthVoice*>(&voice)) {
    for (auto& o : v->Oscillators) c.push_back(o.get());
    for (auto& f : v->Filters) c.push_back(f.get());
    for (auto& s : v->Shapers) c.push_back(s.get());
    for (auto& q : v->Sequencers) c.push_back(dynamic_cast<const TDSPBaseControl*>(q.get()));
    for (int32_t n = 1; n <= v->SlotCount(); ++n) {
      c.push_back(&v->Slot(n)->Osc);
      c.push_back(&v->Slot(n)->Tune);
    }
  }
  if (auto* v = dynamic_cast<TDSPSTK_Voice2*>(&voice))
    for (auto& m : v->Models) c.push_back(m.get());
  if (auto* v = dynamic_cast<TSamplerCardVoice*>(&voice)) c.push_back(&v->Sampler);
  if (auto* v = dynamic_cast<TDSPMonoSynthVoice*>(&voice)) {
    c.push_back(&v->VoiceFilter);
  }
  if (auto* v = dynamic_cast<TDSPStepSequencerVoice*>(&voice)) c.push_back(&v->Sequencer);
  std::erase(c, nullptr);
  return c;
}

// Every part of every voice (the arpeggiator's included) runs at its voice's
// rate, which is the card's: one family per row.
TEST(CardRateRecord, EveryVoicePartFollowsItsVoicesRate) {
  InitCardTestServices();
  InitRateContexts();
  const int32_t audio = AudioRateContext->SampleRate;
  for (const char* unit : {"Sorvane1", "KeltridA", "InstrShakers1", "InstrFlute1", "InstrSampler21Instr",
                           "InstrSamplerJorvex2", "MonoSynth1Osc", "InstrTemplate6OSC"}) {
    const TCardEntry* entry = FindRegisteredCard(unit);
    ASSERT_NE(entry, nullptr) << unit;
    for (int32_t rate : {96000, 22050}) {
      TCardRate r(rate);
      const std::unique_ptr<TDSPPLuginX> made = entry->Make(&r.Context);
      auto* card = dynamic_cast<TVoicePoolCardBase*>(made.get());
      ASSERT_NE(card, nullptr) << unit;
      std::vector<TVoiceBase*> voices;
      for (auto& v : card->Voices) voices.push_back(v.get());
      if (auto* seq = dynamic_cast<TSynthCardSeq64Synth*>(card))
        for (auto& v : seq->MarpVoices) voices.push_back(v.get());
      ASSERT_FALSE(voices.empty()) << unit;
      size_t parts = 0;
      for (TVoiceBase* v : voices) {
        EXPECT_EQ(v->Context->SampleRate, rate) << unit;
        for (const TDSPBaseControl* c : VoiceControls(*v)) {
          EXPECT_EQ(c->Context->SampleRate, rate) << unit << " " << typeid(*c).name();
          ++parts;
        }
      }
      EXPECT_GT(parts, voices.size()) << unit;
      EXPECT_EQ(AudioRateContext->SampleRate, audio) << unit;
    }
  }
}

// The audio-channel cards' filters and shifters, and the choruses inside the
// physical-model chorus, run at their card's rate, not the process-wide one.
TEST(CardRateRecord, ChannelFiltersShiftersAndInnerChorusesFollowTheCardsRate) {
  InitCardTestServices();
  InitRateContexts();
  for (int32_t rate : {96000, 22050}) {
    TCardRate r(rate);
    std::vector<std::pair<std::string, const TDSPBaseControl*>> parts;
    const auto strip = FindRegisteredCard("InstrAudioChannel1")->Make(&r.Context);
    const auto thrummer = FindRegisteredCard("InstrAudioThrummer1")->Make(&r.Context);
    const auto chorus = FindRegisteredCard("FXSTKChorus")->Make(&r.Context);
    // As the rack does for a card it made.
    for (TDSPPLuginX* made : {strip.get(), thrummer.get(), chorus.get()}) made->SetRateContext(&r.Context);
    auto* s = dynamic_cast<TAudioChannelBase*>(strip.get());
    auto* t = dynamic_cast<TInstrAudioThrummer1*>(thrummer.get());
    auto* c = dynamic_cast<FXSTKChorus::TFXSTKChorus*>(chorus.get());
    ASSERT_TRUE(s && t && c);
    for (const TDSPBaseControl* p : std::initializer_list<const TDSPBaseControl*>{
             &s->Flt1Left, &s->Flt1Right, &s->Flt2Left, &s->Flt2Right, &s->PitchLeft, &s->PitchRight})
      parts.emplace_back("channel", p);
    for (const TChannelState& ch : t->Channels)
      for (const TDSPBaseControl* p : std::initializer_list<const TDSPBaseControl*>{
               ch.FilterLeft.get(), ch.FilterRight.get(), ch.PitchLeft.get(), ch.PitchRight.get()})
        parts.emplace_back("thrummer channel", p);
    parts.emplace_back("chorus left", &c->Left);
    parts.emplace_back("chorus right", &c->Right);
    for (const auto& [name, p] : parts) EXPECT_EQ(p->Context->SampleRate, rate) << name;
  }
}

TEST(CardRegistry, RefusesAUnitTwice) {
  std::vector<TCardEntry> list;
  TCardRegistrar r(list);
  r.Register<FXDelay2::TFXDelay2>();
  EXPECT_THROW(r.Register<FXDelay2::TFXDelay2>(), std::logic_error);
  EXPECT_EQ(list.size(), 1u);
}

TEST(CardRegistry, FindsAUnitByModuleIdInAnyCase) {
  EXPECT_EQ(FindRegisteredCard("fxdelay2.dll"), FindRegisteredCard("FXDelay2"));
  ASSERT_NE(FindRegisteredCard("FXDELAY2"), nullptr);
  EXPECT_EQ(FindRegisteredCard("NoSuchCard"), nullptr);
}

}  // namespace
