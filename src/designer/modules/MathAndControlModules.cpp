#include "designer/modules/DesignerModules.h"

void RegisterMathAndControlModules() {}
