#pragma once
// The fields of the Project, View and Options menus' model dialogs
// (UiServices::Ask); the commands that ask them are in app/MenuCommands.

#include <array>
#include <cstdint>
#include <string>

#include "dialogs/ProjectSettingsModel.h"

class TSequencer;

// "Custom Samplerate": the rate in and the chosen one out (the command holds it to the limits).
struct TCustomSamplerateFields {
  int64_t Rate = 44100;
};

// The project settings dialog: one value per control, in the model's table order.
struct TProjectSettingsFields {
  TProjSettingsValues Values{};
};

// "Audio Record Settings": the program-wide record settings, which the dialog writes itself.
struct TRecordSettingsFields {};

// "Metronome": the song's metronome settings, which the dialog writes itself
// (its Apply acts at once).
struct TMetronomeFields {
  TSequencer* Sequencer = nullptr;
};

// "Application Options": the program's options, which the dialog writes itself.
struct TApplicationOptionsFields {};

// "Project Information": the twelve info texts, the notes, the show-on-load
// flag, and the statistics lines (shown only).
struct TProjectInfoFields {
  std::array<std::string, 12> Info;
  std::string Notes;
  bool ShowOnLoad = false;
  std::string Stats;
};
