#include "cards/instruments/InstrumentRegistry.h"

#include "cards/instruments/InstrSamplerCard1.h"
#include "cards/instruments/Mireval.h"
#include "cards/instruments/MusicThrummer.h"

void RegisterInstrumentCards(TCardRegistrar& r) {
  r.Register<smpcard1::TMirevalBase>();
  r.Register<TMusicThrummer>();
  r.Register<TMireval>();
}
