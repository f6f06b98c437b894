#include "plugin/PluginProbe.h"

#include <dlfcn.h>

#include "plugin/VstPlugin.h"

TPluginProbeAnswer ProbePluginHere(const std::string& fileName, TProbeMode mode) {
  TPluginProbeAnswer answer;
  // Whether it loads at all is asked apart from the wrapper, which folds every failure into one.
  void* handle = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return answer;
  answer.Loaded = true;
  if (mode == TProbeMode::Card) {
    answer.CardEntry = dlsym(handle, "issynthcard") != nullptr;
    return answer;
  }
  InitVstHostUnit();
  // Never destroyed: the process ends right after the answer, before the
  // plug-in's own clean-up can run or crash.
  auto* plugin = new TVSTPlugin();
  if (!plugin->LoadPlugin(fileName)) return answer;
  answer.IsVST = plugin->Loaded;
  answer.IsSynth = plugin->IsSynth;
  answer.Name = plugin->PluginName;
  return answer;
}
