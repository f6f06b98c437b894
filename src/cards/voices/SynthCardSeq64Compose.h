#pragma once
// The fields of the step composer's two settings dialogs, asked by
// TSynthCardSeq64Synth::EditComposeSettings: the card's preset folder, where
// the window's "Open..." and "Save..." buttons start, and a copy of the
// target's compose settings, put back into the card on OK.

#include <string>

#include "synthesis/StepComposer.h"

struct TMarpComposeFields {
  std::string Folder;
  TMarpComposeSettings Settings;
};

struct TSeq64ComposeFields {
  std::string Folder;
  TSeq64ComposeSettings Settings;
};
