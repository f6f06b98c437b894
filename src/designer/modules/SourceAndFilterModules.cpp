#include "designer/ProcessorList.h"
#include "designer/modules/DesignerModules.h"
#include "designer/modules/FilterModules.h"
#include "designer/modules/MixerModules.h"
#include "designer/modules/NoiseModules.h"
#include "designer/modules/RampModules.h"
#include "designer/modules/SignalModules.h"
#include "designer/modules/SmootherModules.h"
#include "designer/modules/OscillatorModules.h"
#include "designer/modules/SourceModuleCommon.h"

TModuleFactory SourceAndFilterCreator(int32_t code) {
  for (int i = 0; i < kOscillatorModuleCount; ++i)
    if (kOscillatorModules[i].Code == code) return kOscillatorModules[i].Create;
  for (int i = 0; i < kNoiseModuleCount; ++i)
    if (kNoiseModules[i].Code == code) return kNoiseModules[i].Create;
  for (int i = 0; i < kMixerModuleCount; ++i)
    if (kMixerModules[i].Code == code) return kMixerModules[i].Create;
  for (int i = 0; i < kSmootherModuleCount; ++i)
    if (kSmootherModules[i].Code == code) return kSmootherModules[i].Create;
  for (int i = 0; i < kSignalModuleCount; ++i)
    if (kSignalModules[i].Code == code) return kSignalModules[i].Create;
  for (int i = 0; i < kRampModuleCount; ++i)
    if (kRampModules[i].Code == code) return kRampModules[i].Create;
  for (int i = 0; i < kFilterModuleCount; ++i)
    if (kFilterModules[i].Code == code) return kFilterModules[i].Create;
  return nullptr;
}

std::unique_ptr<TSPBase> NewSourceAndFilterModule(int32_t code) {
  TModuleFactory f = SourceAndFilterCreator(code);
  return f ? f() : nullptr;
}

void RegisterSourceAndFilterModules() {
  // Oscillators.
  RegisterProcessorClass(53, SourceAndFilterCreator(53));
  RegisterProcessorClass(98, SourceAndFilterCreator(98));
  RegisterProcessorClass(92, SourceAndFilterCreator(92));
  RegisterProcessorClass(125, SourceAndFilterCreator(125));
  RegisterProcessorClass(126, SourceAndFilterCreator(126));
  RegisterProcessorClass(163, SourceAndFilterCreator(163));
  RegisterProcessorClass(108, SourceAndFilterCreator(108));
  RegisterProcessorClass(106, SourceAndFilterCreator(106));
  RegisterProcessorClass(107, SourceAndFilterCreator(107));
  RegisterProcessorClass(164, SourceAndFilterCreator(164));
  RegisterProcessorClass(165, SourceAndFilterCreator(165));
  RegisterProcessorClass(123, SourceAndFilterCreator(123));
  RegisterProcessorClass(124, SourceAndFilterCreator(124));
  RegisterProcessorClass(93, SourceAndFilterCreator(93));
  RegisterProcessorClass(122, SourceAndFilterCreator(122));
  RegisterProcessorClass(174, SourceAndFilterCreator(174));
  // Filters.
  RegisterProcessorClass(13, SourceAndFilterCreator(13));
  RegisterProcessorClass(109, SourceAndFilterCreator(109));
  RegisterProcessorClass(110, SourceAndFilterCreator(110));
  RegisterProcessorClass(111, SourceAndFilterCreator(111));
  RegisterProcessorClass(142, SourceAndFilterCreator(142));
  RegisterProcessorClass(143, SourceAndFilterCreator(143));
  RegisterProcessorClass(144, SourceAndFilterCreator(144));
  RegisterProcessorClass(145, SourceAndFilterCreator(145));
  RegisterProcessorClass(146, SourceAndFilterCreator(146));
  RegisterProcessorClass(147, SourceAndFilterCreator(147));
  RegisterProcessorClass(151, SourceAndFilterCreator(151));
  RegisterProcessorClass(152, SourceAndFilterCreator(152));
  RegisterProcessorClass(153, SourceAndFilterCreator(153));
  RegisterProcessorClass(154, SourceAndFilterCreator(154));
  RegisterProcessorClass(155, SourceAndFilterCreator(155));
  // Smoother, slide, mixer and crossfade.
  RegisterProcessorClass(77, SourceAndFilterCreator(77));
  RegisterProcessorClass(78, SourceAndFilterCreator(78));
  RegisterProcessorClass(100, SourceAndFilterCreator(100));
  RegisterProcessorClass(99, SourceAndFilterCreator(99));
  // Sample and buffer signals.
  RegisterProcessorClass(167, SourceAndFilterCreator(167));
  RegisterProcessorClass(168, SourceAndFilterCreator(168));
}
