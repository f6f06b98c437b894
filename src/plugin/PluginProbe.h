#pragma once
// The child side of the plug-in scan: loads one library in this process and
// writes the answer line to stdout. Only zarvo-batch's probe-plugin runs it.

#include <string>

#include "plugin/PluginScan.h"

// Loads the library and answers what it is; a crash or hang here is the parent's
// concern. The library is never unloaded: the process ends right after.
TPluginProbeAnswer ProbePluginHere(const std::string& fileName, TProbeMode mode);
