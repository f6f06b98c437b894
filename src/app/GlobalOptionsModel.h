#pragma once
// The global options dialog's model: the overload ratio label, which page
// opens, the file association flags and the coded defaults.

#include <array>
#include <string>

#include "app/DeltaApplication.h"

// "Ratio = 1.50 : 1 ( safe )" for the track bar position (ratio = position / 1000).
std::string OverloadRatioLabel(int position);

// General, Autosave, File Paths, Graphics, Shell, CPU.
constexpr int kOptionsPageCount = 6;
constexpr int kOptionsDesignedPage = 3;  // "Graphics"
// The page to open for the stored index; one out of range gives the designed page.
int OptionsStartPage(int stored);

struct TFileAssociation {
  const char* Name;  // the box's object name
  const char* Caption;
  const char* Key;  // section "ASSOCIATE"
  bool TOptionsRecord::*Flag;
};
const std::array<TFileAssociation, 12>& FileAssociations();

// The coded defaults; the application's options are left as they are.
TOptionsRecord DefaultOptionsOf(TCustomDeltaApplication& app);
