/*
 * Runs the group registrars one after another against one registry, either the caller's or the one
 * DesignerModules() returns.
 */
#include "designer/modules/DesignerModules.h"

#include "designer/ModuleRegistry.h"
#include "designer/SPSwitches.h"

void RegisterDesignerModules(TModuleRegistry& r) {
  RegisterMathAndControlModules(r);
  RegisterSourceAndFilterModules(r);
  RegisterEnvelopeAndEffectModules(r);
  RegisterPanelControls(r);
}

void RegisterDesignerModules() { RegisterDesignerModules(DesignerModules()); }
