#include "designer/modules/DesignerModules.h"

void RegisterSourceAndFilterModules() {}
