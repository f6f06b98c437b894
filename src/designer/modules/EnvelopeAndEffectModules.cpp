/*
 * Enters the envelope, delay, filter, reverb, shaper, equaliser and table classes into the
 * registry given, with one Register call per class. The class is passed as a template argument
 * alone, so its identity has to come from the type itself; the envelope classes, for example,
 * carry it as a static kModule.
 */
#include "designer/ModuleRegistry.h"
#include "designer/modules/DesignerModules.h"
#include "designer/modules/DelayModules.h"
#include "designer/modules/EnvGenModule.h"
#include "designer/modules/EqualiserAndTableModules.h"
#include "designer/modules/EnvelopeModules.h"
#include "designer/modules/ShaperModules.h"

// A new class of this group needs its own line here and its header included above, since nothing
// in this function finds classes by itself.
void RegisterEnvelopeAndEffectModules(TModuleRegistry& r) {
  r.Register<TSPAEnvelope>();
  r.Register<TSPADEnvelope>();
  r.Register<TSPADREnvelope>();
  r.Register<TSPADSREnvelope>();
  r.Register<TSPDSREnvelope>();
  r.Register<TSPDREnvelope>();
  r.Register<TSPDEnvelope>();
  r.Register<TSPDBDREnvelope>();
  r.Register<TSPIntegerDelay>();
  r.Register<TSPFractionalDelay>();
  r.Register<TSPCombFilter>();
  r.Register<TSPCombFilterFrac>();
  r.Register<TSPCombFilter2>();
  r.Register<TSPCombFilter2Frac>();
  r.Register<TSPAllPassFilter>();
  r.Register<TSPAllPassFilterFrac>();
  r.Register<TSPAllPassFilter2>();
  r.Register<TSPAllPassFilter2Frac>();
  r.Register<TSPWaveGuideDelay>();
  r.Register<TSPWaveGuideDelayFM1>();
  r.Register<TSPWaveGuideDelay2>();
  r.Register<TSPWaveGuideDelayFM2>();
  r.Register<TSPLoopDelay>();
  r.Register<TSPFractionalLoopDelay>();
  r.Register<TSPSchroederReverb>();
  r.Register<TSPEnvGen>();
  r.Register<TSPMultiShaper1>();
  r.Register<TSPDistortion1>();
  r.Register<TSPSetDelayOne>();
  r.Register<TSP3BandEQ>();
  r.Register<TSPReedTable>();
  r.Register<TSPJetTable>();
}
