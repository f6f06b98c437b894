/*
 * Hands the program's instrument card types to a registrar, one template call per type, in a fixed
 * sequence. A card reaches the registrar as a template argument alone, so no card object is built
 * or passed in this code, and what identifies or creates a card has to come from its type. The
 * includes supply those types, and one header can serve several cards. There is no state here
 * besides the registrar, which belongs to the caller.
 */
#include "cards/instruments/InstrumentRegistry.h"

#include "cards/instruments/Fenwald1.h"
#include "cards/instruments/InstrBasicKPS1.h"
#include "cards/instruments/InstrBasicTube1.h"
#include "cards/instruments/Instr1OscHiHat1.h"
#include "cards/instruments/InstrDrumTamdor1.h"
#include "cards/instruments/InstrFMTobrinSuper.h"
#include "cards/instruments/InstrKPSSynthMulti1.h"
#include "cards/instruments/InstrFMXS2OSC.h"
#include "cards/instruments/INSTRZEviva2.h"
#include "cards/instruments/InstrLiteSynth1Osc.h"
#include "cards/instruments/InstrRUVEZorud6.h"
#include "cards/instruments/InstrSamplerCard1.h"
#include "cards/instruments/InstrTemplate1Osc.h"
#include "cards/instruments/InstrTemplate2OSC.h"
#include "cards/instruments/InstrTemplate3OSC.h"
#include "cards/instruments/InstrTemplate6OSC.h"
#include "cards/instruments/InstrVAZOzevo6.h"
#include "cards/instruments/InstrXSFM2Osc2.h"
#include "cards/instruments/InstrVUZErizu3.h"
#include "cards/instruments/InstrZOVEzede2.h"
#include "cards/instruments/KT719.h"
#include "cards/instruments/Mireval.h"
#include "cards/instruments/MonoFMSynth1Osc.h"
#include "cards/instruments/MonoKick1Osc.h"
#include "cards/instruments/MonoNoise2.h"
#include "cards/instruments/MonoPerc1Osc.h"
#include "cards/instruments/MonoSynth1Osc.h"
#include "cards/instruments/MusicThrummer.h"
#include "cards/instruments/Pellomar.h"
#include "cards/instruments/Pellomar20.h"
#include "cards/instruments/Sorvane.h"
#include "cards/instruments/PhysicalModelCards.h"
#include "cards/instruments/instrXSPSynthDist1.h"
#include "cards/instruments/InstrXDegreeSynth3.h"
#include "cards/instruments/KeltridA.h"
#include "cards/instruments/OstrelFM6.h"
#include "cards/instruments/Brunox.h"
#include "cards/instruments/Trevanik.h"
#include "cards/instruments/Trevanik2.h"
#include "cards/instruments/Wuxen2.h"
#include "cards/instruments/Wuxen3.h"
#include "cards/instruments/wuxen1.h"
#include "cards/instruments/SamplerBankCards.h"
#include "cards/universal/UniversalSynth.h"

// The calls run unconditionally and return nothing that is looked at, so the caller gets no count
// or status back. An exception leaving one call would skip all the calls below it, while the
// earlier ones would already have been made.
void RegisterInstrumentCards(TCardRegistrar& r) {
  r.Register<smpcard1::TMirevalBase>();
  // Some cards, like this one, are named without a namespace, so their class names must stay
  // unique among everything the included headers declare globally.
  r.Register<TMusicThrummer>();
  r.Register<TMireval>();
  r.Register<KT719::TKT719>();
  r.Register<Fenwald1::TFenwald1>();
  r.Register<Pellomar::TPellomar>();
  r.Register<Pellomar20::TPellomar20>();
  r.Register<Trevanik::TTrevanik>();
  r.Register<Trevanik2::TTrevanik2>();
  // The lower-case namespace is deliberate spelling: C++ names are case-sensitive, so wuxen1 must
  // not be aligned with Wuxen2 and Wuxen3 here alone.
  r.Register<wuxen1::TWuxen1>();
  r.Register<Wuxen2::TWuxen2>();
  r.Register<Wuxen3::TWuxen3>();
  r.Register<MonoSynth1Osc::TMonoSynth1Osc>();
  r.Register<MonoFMSynth1Osc::TMonoFMSynth1Osc>();
  r.Register<MonoKick1Osc::TMonoKick1Osc>();
  r.Register<MonoPerc1Osc::TMonoPerc1Osc>();
  r.Register<MonoNoise2::TMonoNoise2>();
  r.Register<Instr1OscHiHat1::TInstr1OscHiHat1>();
  r.Register<InstrDrumTamdor1::TInstrDrumTamdor1>();
  r.Register<InstrFMTobrinSuper::TInstrFMTobrinSuper>();
  r.Register<InstrBasicKPS1::TInstrBasicKPS1>();
  r.Register<InstrKPSSynthMulti1::TInstrKPSSynthMulti1>();
  r.Register<InstrBasicTube1::TInstrBasicTube1>();
  r.Register<InstrTemplate1Osc::TInstrTemplate1Osc>();
  r.Register<InstrTemplate2OSC::TInstrTemplate2OSC>();
  r.Register<InstrTemplate3OSC::TInstrTemplate3OSC>();
  r.Register<InstrTemplate6OSC::TInstrTemplate6OSC>();
  // Derives from the two-oscillator template registered above, yet needs its own call because
  // registering a base type names only that type. Its identity carries the class name
  // "InstrZOVEzede2.TZOVEzede2", which differs from the C++ name used here, so a search for one
  // does not find the other.
  r.Register<InstrZOVEzede2::TInstrZOVEzede2>();
  r.Register<InstrVUZErizu3::TInstrVUZErizu3>();
  r.Register<InstrVAZOzevo6::TInstrVAZOzevo6>();
  r.Register<InstrLiteSynth1Osc::TInstrLiteSynth1Osc>();
  r.Register<INSTRZEviva2::TINSTRZEviva2>();
  r.Register<InstrRUVEZorud6::TInstrRUVEZorud6>();
  r.Register<InstrXSFM2Osc2::TInstrXSFM2Osc2>();
  r.Register<InstrFMXS2OSC::TInstrFMXS2OSC>();
  // These four namespaces are numbered 1, 2, 3 and 6, so the next number cannot be worked out by
  // counting the calls.
  r.Register<Sorvane1::TSorvane1>();
  r.Register<Sorvane2::TSorvane2>();
  r.Register<Sorvane3::TSorvane3>();
  r.Register<Sorvane6::TSorvane6>();
  r.Register<instrXSPSynthDist1::TInstrXSPSynthDist1>();
  r.Register<InstrXDegreeSynth3::TInstrXDegreeSynth3>();
  r.Register<KeltridA::TKeltridA>();
  r.Register<InstrFlute1::TInstrFlute1>();
  r.Register<InstrWoodWind1::TInstrWoodWind1>();
  r.Register<InstrStifKarp1::TInstrStifKarp1>();
  r.Register<InstrPlucked1::TInstrPlucked1>();
  r.Register<InstrRhodes1::TInstrRhodes1>();
  r.Register<InstrWurlitzer1::TInstrWurlitzer1>();
  r.Register<InstrPercFlut1::TInstrPercFlut1>();
  r.Register<InstrHevyMetl1::TInstrHevyMetl1>();
  r.Register<InstrBowed1::TInstrBowed1>();
  r.Register<InstrBlowBotl1::TInstrBlowBotl1>();
  r.Register<InstrBeeThree1::TInstrBeeThree1>();
  r.Register<InstrTubeBell1::TInstrTubeBell1>();
  r.Register<InstrBrass1::TInstrBrass1>();
  r.Register<InstrShakers1::TInstrShakers1>();
  r.Register<InstrFMVoices1::TInstrFMVoices1>();
  r.Register<InstrSitar1::TInstrSitar1>();
  r.Register<InstrSaxofony1::TInstrSaxofony1>();
  r.Register<InstrBlowHole1::TInstrBlowHole1>();
  r.Register<InstrMesh2D1::TInstrMesh2D1>();
  r.Register<InstrBandedWG1::TInstrBandedWG1>();
  r.Register<InstrModalbar1::TInstrModalbar1>();
  r.Register<OstrelFM6::TOstrelFM6>();
  r.Register<Brunox::TBrunox>();
  r.Register<TJorvex2>();
  // The two Sampler21 types differ only in the last word of their names, and each takes its own
  // call.
  r.Register<InstrSampler21Instr::TInstrSampler21Instr>();
  r.Register<InstrSampler21Sample::TInstrSampler21Sample>();
  // Adding a card takes two edits: a header that declares its type among the includes, and a call
  // in this function. With the include alone, the card would compile but this function would not
  // pass it to the registrar.
  r.Register<TPAMSynth2>();
}
