// A rack holding one of the mono, noise, drum or four-voice FM cards with its
// own values away from their defaults: saved, loaded and saved again it is the
// same to the byte, and every knob is where it was.
#include <string>
#include <vector>

#include "SynthTestSupport.h"

namespace {

TEST_F(RackTest, MonoCardsRoundTripByteForByteWithEveryKnob) {
  const char* const kModules[] = {"MONOSYNTH1OSC.DLL", "MONOFMSYNTH1OSC.DLL", "MONOKICK1OSC.DLL",
                                  "MONOPERC1OSC.DLL",  "MONONOISE2.DLL",      "INSTR1OSCHIHAT1.DLL",
                                  "INSTRDRUMTAMDOR1.DLL", "INSTRFMTOBRINSUPER.DLL"};
  for (const char* m : kModules) {
    Rack->NewConfig();
    const int32_t id = Add(m);
    TDSPPLuginX* c = Rack->CardObject(id);
    ASSERT_NE(c, nullptr) << m;
    {
      TAudioLockGuard lock;
      // The card's own values (the drum card's effect chain keeps its defaults:
      // the chain puts its effect order right when it is applied).
      const int32_t own = c->ParamCount() == 345 ? 28 : c->ParamCount();
      for (int32_t i = 10; i < own; ++i) {
        const TParamDescriptor& d = c->Descriptor(i);
        c->SetParamValue(i, d.MinValue + (d.MaxValue - d.MinValue) * (0.2 + 0.07 * (i % 9)));
        c->CtrlChanged(i);
      }
    }
    std::vector<int32_t> knobs;
    for (int32_t i = 0; i < c->ParamCount(); ++i) knobs.push_back(c->GetParamInt(i));
    std::vector<TDSPPluginProgram> before = c->Programs;
    const std::vector<uint8_t> first = Rack->SaveSynthStream();
    ASSERT_TRUE(Rack->LoadSynthStream(first, "test")) << m;
    const std::vector<uint8_t> second = Rack->SaveSynthStream();
    size_t at = 0;
    while (at < first.size() && at < second.size() && first[at] == second[at]) ++at;
    EXPECT_EQ(at, first.size()) << m << " " << first.size() << " " << second.size();
    c = Rack->CardObject(id);
    ASSERT_NE(c, nullptr) << m;
    for (size_t p = 0; p < before.size(); ++p)
      for (size_t i = 0; i < before[p].Values.size(); ++i)
        if (before[p].Values[i] != c->Programs[p].Values[i]) {
          ADD_FAILURE() << m << " program " << p << " param " << i << " " << before[p].Values[i] << " -> " << c->Programs[p].Values[i];
          p = before.size();
          break;
        }
    for (int32_t i = 0; i < c->ParamCount(); ++i) EXPECT_EQ(c->GetParamInt(i), knobs[static_cast<size_t>(i)]) << m << " " << i;
  }
}

}  // namespace
