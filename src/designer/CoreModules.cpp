/*
 * Registers the port sums, the custom processor with its port processors and the one-sample delay
 * in the given registry.
 */
#include "designer/CardSums.h"
#include "designer/CustomProcessor.h"
#include "designer/ModuleRegistry.h"
#include "designer/OneSampleDelay.h"

void RegisterCoreModules(TModuleRegistry& r) {
  r.Register<TOutputChannelSum>();
  r.Register<TInputChannelSum>();
  r.Register<TSPCustomOutput>();
  r.Register<TSPCustomInput>();
  r.Register<TSignalProcessorContainer>();
  r.Register<TSPOneSampleDelay>();
}
