#include "designer/modules/DesignerModules.h"

void RegisterEnvelopeAndEffectModules() {}
