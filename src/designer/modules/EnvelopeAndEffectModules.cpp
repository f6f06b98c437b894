#include <memory>

#include "designer/ProcessorList.h"
#include "designer/modules/DesignerModules.h"
#include "designer/modules/EnvelopeModules.h"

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
}
