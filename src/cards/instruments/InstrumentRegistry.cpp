#include "cards/instruments/InstrumentRegistry.h"

#include "cards/instruments/Instr1OscHiHat1.h"
#include "cards/instruments/InstrDrumTamdor1.h"
#include "cards/instruments/InstrFMTobrinSuper.h"
#include "cards/instruments/InstrSamplerCard1.h"
#include "cards/instruments/Mireval.h"
#include "cards/instruments/MonoFMSynth1Osc.h"
#include "cards/instruments/MonoKick1Osc.h"
#include "cards/instruments/MonoNoise2.h"
#include "cards/instruments/MonoPerc1Osc.h"
#include "cards/instruments/MonoSynth1Osc.h"
#include "cards/instruments/MusicThrummer.h"

void RegisterInstrumentCards(TCardRegistrar& r) {
  r.Register<smpcard1::TMirevalBase>();
  r.Register<TMusicThrummer>();
  r.Register<TMireval>();
  r.Register<MonoSynth1Osc::TMonoSynth1>();
  r.Register<MonoFMSynth1Osc::TMonoSynth1>();
  r.Register<MonoKick1Osc::TMonoSynth1>();
  r.Register<MonoPerc1Osc::TMonoSynth1>();
  r.Register<MonoNoise2::TMonoSynth1>();
  r.Register<Instr1OscHiHat1::TSynthCardInstrument>();
  r.Register<InstrDrumTamdor1::TVUravIzavu>();
  r.Register<InstrFMTobrinSuper::TSynthCardInstrument>();
}
