#include "designer/modules/DesignerModules.h"

void RegisterDesignerModules() {
  RegisterMathAndControlModules();
  RegisterSourceAndFilterModules();
  RegisterEnvelopeAndEffectModules();
}
