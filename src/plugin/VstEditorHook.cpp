/*
 * Forwards the editor commands to routines held in one shared hook object: without Show, opening
 * fails with a reason; without Close, closing does nothing.
 */
#include "plugin/VstEditorHook.h"

TVstEditorHook& VstEditorHook() {
  static TVstEditorHook hook;
  return hook;
}

bool ShowVstPluginEditor(TVSTPlugin& plugin, TDSPPLuginX* card, std::string& problem) {
  if (!VstEditorHook().Show) {
    problem = "Plug-in editors need the program's windows; the card plays without one.";
    return false;
  }
  return VstEditorHook().Show(plugin, card, problem);
}

void CloseVstPluginEditor(TVSTPlugin& plugin) {
  if (VstEditorHook().Close) VstEditorHook().Close(plugin);
}
