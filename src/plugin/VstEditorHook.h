#pragma once
// The editor command of a hosted VST 2 plug-in as model code calls it. The
// window lives in the GUI library, which installs the two routines at start-
// up; headless runs have none and the command says so (the card plays on).

#include <functional>
#include <string>

class TDSPPLuginX;
class TVSTPlugin;

struct TVstEditorHook {
  // Opens (or raises) the plug-in's window; false with the reason.
  std::function<bool(TVSTPlugin&, TDSPPLuginX* card, std::string& problem)> Show;
  // Closes the plug-in's window, if any: the owner calls it before the wrapper goes.
  std::function<void(TVSTPlugin&)> Close;
  // The card's programs changed: the open window refills its program list
  // (listChanged) or selects the current program.
  std::function<void(TVSTPlugin&, bool listChanged)> ProgramsChanged;
};
TVstEditorHook& VstEditorHook();

// GUI thread. Never under the audio lock: an editor may take long to build.
bool ShowVstPluginEditor(TVSTPlugin& plugin, TDSPPLuginX* card, std::string& problem);
void CloseVstPluginEditor(TVSTPlugin& plugin);
