#include "designer/modules/DesignerModules.h"

#include "designer/ModuleRegistry.h"

void RegisterDesignerModules(TModuleRegistry& r) {
  RegisterMathAndControlModules(r);
  RegisterSourceAndFilterModules(r);
  RegisterEnvelopeAndEffectModules(r);
}

void RegisterDesignerModules() { RegisterDesignerModules(DesignerModules()); }
