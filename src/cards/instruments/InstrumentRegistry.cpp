#include "cards/instruments/InstrumentRegistry.h"

#include "cards/instruments/Fenwald1.h"
#include "cards/instruments/InstrSamplerCard1.h"
#include "cards/instruments/KT719.h"
#include "cards/instruments/Mireval.h"
#include "cards/instruments/MusicThrummer.h"
#include "cards/instruments/Pellomar.h"
#include "cards/instruments/Pellomar20.h"
#include "cards/instruments/Trevanik.h"
#include "cards/instruments/Trevanik2.h"
#include "cards/instruments/Wuxen2.h"
#include "cards/instruments/Wuxen3.h"
#include "cards/instruments/wuxen1.h"

void RegisterInstrumentCards(TCardRegistrar& r) {
  r.Register<smpcard1::TMirevalBase>();
  r.Register<TMusicThrummer>();
  r.Register<TMireval>();
  r.Register<KT719::TKT719>();
  r.Register<Fenwald1::TKT852>();
  r.Register<Pellomar::TPellomar>();
  r.Register<Pellomar20::TPellomar20>();
  r.Register<Trevanik::TTrevanik>();
  r.Register<Trevanik2::TTrevanik2>();
  r.Register<wuxen1::TWuxen1>();
  r.Register<Wuxen2::TWuxen2>();
  r.Register<Wuxen3::TWuxen3>();
}
