#pragma once
// What the card that runs a design offers the designer's windows, and the
// hooks through which the card opens them. The windows install the hooks at
// start-up; without them the card says the windows are not here. GUI thread.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TSPList;
class TSPMaster;

// The card's side, as the windows need it.
struct TDesignCardLink {
  std::function<std::string()> Name;
  std::function<std::vector<std::string>()> ProgramNames;
  std::function<int32_t()> CurrentProgram;
  // Selects a program under the audio lock.
  std::function<void(int32_t)> SelectProgram;
  std::function<void()> RenameProgram;
  std::function<void()> ClearPrograms;
  // Makes the card the rack's active card (the PC keyboard plays it).
  std::function<void()> Activate;
};

struct TDesignWindowHooks {
  // Open (or bring forward) the design's structure window / panel window;
  // false with the reason in problem.
  std::function<bool(TSPMaster&, const TDesignCardLink&, std::string& problem)> OpenStructure;
  std::function<bool(TSPMaster&, const TDesignCardLink&, std::string& problem)> OpenPanel;
  std::function<bool(const TSPMaster&)> StructureOpen;
  std::function<bool(const TSPMaster&)> PanelOpen;
  // Closes every window of the master (the card is going).
  std::function<void(TSPMaster&)> CloseWindows;
  // Writes the design as a plug-in library to the file; "" on success, else the reason.
  std::function<std::string(TSPMaster&, const std::string& fileName)> ExportDesign;
};

TDesignWindowHooks& DesignWindowHooks();

// Start-up: the design clipboard's folder in the data tree; the clipboard
// holds nothing of this run yet.
void InitDesignerUnit();

// The card messages of the two card menu items.
inline constexpr int32_t kDesignOpenStructure = 2037;
inline constexpr int32_t kDesignOpenPanel = 2038;
// The rack notification a design card sends when one of its windows comes
// forward: the rack makes it the active card (the PC keyboard plays it).
inline constexpr int32_t kNotifyMakeActive = 2077;
inline constexpr const char* kPanelOpenRefusal = "Not while panel is open . Close the panel first ...";
inline constexpr const char* kStructureOpenRefusal =
    "Not while plugin builder is open! Use the view panel function in the plugin builder instead.";
