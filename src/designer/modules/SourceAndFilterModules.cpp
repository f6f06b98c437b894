/*
 * Lists the oscillator, filter, glide, mixer and signal modules by type, so that one can be
 * created from its numeric code. Classes such as TSPRampOsc carry their identity in a static
 * kModule. The same list serves a registry passed in by a caller and the temporary one that
 * NewSourceAndFilterModule fills for itself.
 */
#include "designer/ModuleRegistry.h"
#include "designer/modules/DesignerModules.h"
#include "designer/modules/FilterModules.h"
#include "designer/modules/MixerModules.h"
#include "designer/modules/NoiseModules.h"
#include "designer/modules/OscillatorModules.h"
#include "designer/modules/RampModules.h"
#include "designer/modules/SignalModules.h"
#include "designer/modules/SmootherModules.h"
#include "designer/modules/SourceModuleCommon.h"

void RegisterSourceAndFilterModules(TModuleRegistry& r) {
  // Oscillators.
  r.Register<TSPWaveNumberOscillator>();
  r.Register<TSPCompactWaveNumberOscillator>();
  // One class template serves a family of oscillators, with the module code as its argument. Each
  // code makes a separate type, so a further member of the family needs its own line.
  r.Register<TSPOscillatorMember<mcSineOscillator>>();
  r.Register<TSPOscillatorMember<mcParabolaOscillator>>();
  r.Register<TSPOscillatorMember<mcSawOscillator>>();
  r.Register<TSPOscillatorMember<mcTriangleOscillator>>();
  r.Register<TSPOscillatorMember<mcNoise2Oscillator>>();
  r.Register<TSPOscillatorMember<mcSineFMOscillator1>>();
  r.Register<TSPOscillatorMember<mcTriangleFMOscillator1>>();
  r.Register<TSPOscillatorMember<mcSawFMOscillator1>>();
  r.Register<TSPOscillatorMember<mcPulseFMOscillator1>>();
  r.Register<TSPOscillatorMember<mcSquarePulseOscillator1>>();
  r.Register<TSPOscillatorMember<mcTrianglePulseOscillator1>>();
  r.Register<TSPWhiteNoiseOscillator>();
  r.Register<TSPSawAAOscillator>();
  r.Register<TSPRampOsc>();
  // Filters.
  r.Register<TSPMultiFilter>();
  // The fixed filters work the same way, one instantiation for each module code.
  r.Register<TSPFixedFilterMember<mcLPFilter1>>();
  r.Register<TSPFixedFilterMember<mcHPFilter1>>();
  r.Register<TSPFixedFilterMember<mcBPFilter1>>();
  r.Register<TSPFixedFilterMember<mcButterworthFilter1LP>>();
  r.Register<TSPFixedFilterMember<mcButterworthFilter1HP>>();
  r.Register<TSPFixedFilterMember<mcButterworthFilter2LP>>();
  r.Register<TSPFixedFilterMember<mcButterworthFilter2HP>>();
  r.Register<TSPFixedFilterMember<mcButterworthFilter2BP>>();
  r.Register<TSPFixedFilterMember<mcButterworthFilter2BR>>();
  r.Register<TSPFixedFilterMember<mcOnePoleFilter1LP>>();
  r.Register<TSPFixedFilterMember<mcOnePoleFilter1HP>>();
  r.Register<TSPFixedFilterMember<mcOnePoleFilter1LP4>>();
  r.Register<TSPFixedFilterMember<mcOnePoleFilter1BP>>();
  r.Register<TSPFixedFilterMember<mcOnePoleFilter1BR>>();
  // Smoother, slide, mixer and crossfade.
  r.Register<TSPSmoother>();
  r.Register<TSPSlide>();
  r.Register<TSPMixer>();
  r.Register<TSPCrossfade>();
  // Sample and buffer signals.
  r.Register<TSPSampleSignal>();
  r.Register<TSPBufferSignal>();
}

// Fills a fresh registry on each call, so it knows just the codes registered above and costs a
// full registration every time. The registry is gone when the function returns, and the caller
// owns the module it gets.
std::unique_ptr<TSPBase> NewSourceAndFilterModule(int32_t code) {
  TModuleRegistry group;
  RegisterSourceAndFilterModules(group);
  return group.Create(code);
}
