#include <memory>

#include "designer/ProcessorList.h"
#include "designer/modules/DesignerModules.h"
#include "designer/modules/DelayModules.h"
#include "designer/modules/EnvGenModule.h"
#include "designer/modules/EqualiserAndTableModules.h"
#include "designer/modules/EnvelopeModules.h"
#include "designer/modules/ShaperModules.h"

namespace {
template <class T>
std::unique_ptr<TSPBase> Make() {
  return std::make_unique<T>();
}
}  // namespace

void RegisterEnvelopeAndEffectModules() {
  RegisterProcessorClass(TSPAEnvelope::kTypeCode, &Make<TSPAEnvelope>);
  RegisterProcessorClass(TSPADEnvelope::kTypeCode, &Make<TSPADEnvelope>);
  RegisterProcessorClass(TSPADREnvelope::kTypeCode, &Make<TSPADREnvelope>);
  RegisterProcessorClass(TSPADSREnvelope::kTypeCode, &Make<TSPADSREnvelope>);
  RegisterProcessorClass(TSPDSREnvelope::kTypeCode, &Make<TSPDSREnvelope>);
  RegisterProcessorClass(TSPDREnvelope::kTypeCode, &Make<TSPDREnvelope>);
  RegisterProcessorClass(TSPDEnvelope::kTypeCode, &Make<TSPDEnvelope>);
  RegisterProcessorClass(TSPDBDREnvelope::kTypeCode, &Make<TSPDBDREnvelope>);
  RegisterProcessorClass(TSPIntegerDelay::kTypeCode, &Make<TSPIntegerDelay>);
  RegisterProcessorClass(TSPFractionalDelay::kTypeCode, &Make<TSPFractionalDelay>);
  RegisterProcessorClass(TSPCombFilter::kTypeCode, &Make<TSPCombFilter>);
  RegisterProcessorClass(TSPCombFilterFrac::kTypeCode, &Make<TSPCombFilterFrac>);
  RegisterProcessorClass(TSPCombFilter2::kTypeCode, &Make<TSPCombFilter2>);
  RegisterProcessorClass(TSPCombFilter2Frac::kTypeCode, &Make<TSPCombFilter2Frac>);
  RegisterProcessorClass(TSPAllPassFilter::kTypeCode, &Make<TSPAllPassFilter>);
  RegisterProcessorClass(TSPAllPassFilterFrac::kTypeCode, &Make<TSPAllPassFilterFrac>);
  RegisterProcessorClass(TSPAllPassFilter2::kTypeCode, &Make<TSPAllPassFilter2>);
  RegisterProcessorClass(TSPAllPassFilter2Frac::kTypeCode, &Make<TSPAllPassFilter2Frac>);
  RegisterProcessorClass(TSPWaveGuideDelay::kTypeCode, &Make<TSPWaveGuideDelay>);
  RegisterProcessorClass(TSPWaveGuideDelayFM1::kTypeCode, &Make<TSPWaveGuideDelayFM1>);
  RegisterProcessorClass(TSPWaveGuideDelay2::kTypeCode, &Make<TSPWaveGuideDelay2>);
  RegisterProcessorClass(TSPWaveGuideDelayFM2::kTypeCode, &Make<TSPWaveGuideDelayFM2>);
  RegisterProcessorClass(TSPLoopDelay::kTypeCode, &Make<TSPLoopDelay>);
  RegisterProcessorClass(TSPFractionalLoopDelay::kTypeCode, &Make<TSPFractionalLoopDelay>);
  RegisterProcessorClass(TSPSchroederReverb::kTypeCode, &Make<TSPSchroederReverb>);
  RegisterProcessorClass(TSPEnvGen::kTypeCode, &Make<TSPEnvGen>);
  RegisterProcessorClass(TSPMultiShaper1::kTypeCode, &Make<TSPMultiShaper1>);
  RegisterProcessorClass(TSPDistortion1::kTypeCode, &Make<TSPDistortion1>);
  RegisterProcessorClass(TSPSetDelayOne::kTypeCode, &Make<TSPSetDelayOne>);
  RegisterProcessorClass(TSP3BandEQ::kTypeCode, &Make<TSP3BandEQ>);
  RegisterProcessorClass(TSPReedTable::kTypeCode, &Make<TSPReedTable>);
  RegisterProcessorClass(TSPJetTable::kTypeCode, &Make<TSPJetTable>);
}
