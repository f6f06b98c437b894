#pragma once
// The plug-in chooser's target for a rack: each chosen card goes into the
// synth with the lowest free id at the chooser's position. GUI thread.

#include <functional>

#include "plugin/PluginChooser.h"

class TSynth;

class TRackChooserTarget : public TChooserTarget {
 public:
  // The rack and its window's client size.
  TRackChooserTarget(TSynth& synth, int clientWidth, int clientHeight)
      : Synth(synth), Width(clientWidth), Height(clientHeight) {}
  bool InsertCard(const std::string& reference, int left, int top) override;
  int ClientWidth() const override { return Width; }
  int ClientHeight() const override { return Height; }
  // Moves a place that would cover a card's panel off it; none: taken as it is.
  std::function<void(int& left, int& top)> FreePlace;

 private:
  TSynth& Synth;
  int Width, Height;
};
