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

void RegisterInstrumentCards(TCardRegistrar& r) {
  r.Register<smpcard1::TMirevalBase>();
  r.Register<TMusicThrummer>();
  r.Register<TMireval>();
  r.Register<KT719::TKT719>();
  r.Register<Fenwald1::TFenwald1>();
  r.Register<Pellomar::TPellomar>();
  r.Register<Pellomar20::TPellomar20>();
  r.Register<Trevanik::TTrevanik>();
  r.Register<Trevanik2::TTrevanik2>();
  r.Register<wuxen1::TWuxen1>();
  r.Register<Wuxen2::TWuxen2>();
  r.Register<Wuxen3::TWuxen3>();
  r.Register<MonoSynth1Osc::TMonoSynth1Osc>();
  r.Register<MonoFMSynth1Osc::TMonoFMSynth1Osc>();
  r.Register<MonoKick1Osc::TMonoKick1Osc>();
  r.Register<MonoPerc1Osc::TMonoPerc1Osc>();
  r.Register<MonoNoise2::TMonoNoise2>();
  r.Register<Instr1OscHiHat1::TSynthCardInstrument>();
  r.Register<InstrDrumTamdor1::TVUravIzavu>();
  r.Register<InstrFMTobrinSuper::TSynthCardInstrument>();
  r.Register<InstrBasicKPS1::TVIvevezUvori>();
  r.Register<InstrKPSSynthMulti1::TSynthCardInstrument>();
  r.Register<InstrBasicTube1::TSynthCardInstrument>();
  r.Register<InstrTemplate1Osc::TSCInstr1Osc>();
  r.Register<InstrTemplate2OSC::TSCInstr2Osc>();
  r.Register<InstrTemplate3OSC::TSCInstr3Osc>();
  r.Register<InstrTemplate6OSC::TSCInstr6Osc>();
  r.Register<InstrZOVEzede2::TZOVEzede2>();
  r.Register<InstrVUZErizu3::TVUZErizu3>();
  r.Register<InstrVAZOzevo6::TVAZOzevo6>();
  r.Register<InstrLiteSynth1Osc::TSynthCardInstrument>();
  r.Register<INSTRZEviva2::TSynthCardInstrument>();
  r.Register<InstrRUVEZorud6::TRUVEZorud6>();
  r.Register<InstrXSFM2Osc2::TSynthCardInstrument>();
  r.Register<InstrFMXS2OSC::TSynthCardInstrument>();
  r.Register<Sorvane1::TSorvane1>();
  r.Register<Sorvane2::TSorvane2>();
  r.Register<Sorvane3::TSorvane3>();
  r.Register<Sorvane6::TSorvane6>();
  r.Register<instrXSPSynthDist1::TXROVizer1>();
  r.Register<InstrXDegreeSynth3::TVUZErizu3>();
  r.Register<KeltridA::TSynthCardInstrument>();
  r.Register<InstrFlute1::TSynthCardInstrument>();
  r.Register<InstrWoodWind1::TSynthCardInstrument>();
  r.Register<InstrStifKarp1::TSynthCardInstrument>();
  r.Register<InstrPlucked1::TSynthCardInstrument>();
  r.Register<InstrRhodes1::TSynthCardInstrument>();
  r.Register<InstrWurlitzer1::TSynthCardInstrument>();
  r.Register<InstrPercFlut1::TSynthCardInstrument>();
  r.Register<InstrHevyMetl1::TSynthCardInstrument>();
  r.Register<InstrBowed1::TSynthCardInstrument>();
  r.Register<InstrBlowBotl1::TSynthCardInstrument>();
  r.Register<InstrBeeThree1::TSynthCardInstrument>();
  r.Register<InstrTubeBell1::TSynthCardInstrument>();
  r.Register<InstrBrass1::TSynthCardInstrument>();
  r.Register<InstrShakers1::TSynthCardInstrument>();
  r.Register<InstrFMVoices1::TSynthCardInstrument>();
  r.Register<InstrSitar1::TSynthCardInstrument>();
  r.Register<InstrSaxofony1::TSynthCardInstrument>();
  r.Register<InstrBlowHole1::TSynthCardInstrument>();
  r.Register<InstrMesh2D1::TSynthCardInstrument>();
  r.Register<InstrBandedWG1::TSynthCardInstrument>();
  r.Register<InstrModalbar1::TSynthCardInstrument>();
  r.Register<OstrelFM6::TRUVEZorud6>();
  r.Register<Brunox::TSynthCardInstrument>();
  r.Register<TJorvex2>();
  r.Register<InstrSampler21Instr::TSynthCardInstrument>();
  r.Register<InstrSampler21Sample::TSynthCardInstrument>();
  r.Register<TPAMSynth>();
}
