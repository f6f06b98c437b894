#pragma once
// The riff composer of the MIDI Mod and MIDI Riff cards: fills chosen step
// lanes with random values inside the card's ranges (pitches optionally
// forced onto a chord), scales existing values (Alter) and exchanges whole
// steps (Swap). Every change goes through the card's SetParamValue or
// SetParamNormalized, so it reaches the sequencers and is part of the program.
//
// A range (a, b) in per cent (the parameter x 0.01) draws x = lo + r span and
// stores n = x / 2 + 1/2, clamped to 0..1: -100 % is the bottom of the lane's
// range, 0 its middle, +100 % its top.
//
// Each card owns its composer and its seedable generator (seeded from the
// clock when the card is made; tests seed it).
//
// Threads: GUI thread (the parameter setters take no lock of their own).

#include <array>
#include <cstdint>

#include "synthesis/VoiceSequencer.h"

class TDSPBasePlugin;

struct TRiffComposeLayout {
  int32_t Lanes = 8;                    // level, pitch, length scale, glide scale, bend, then the others
  std::array<int32_t, 8> LaneFirst{};   // first step parameter of each lane (32 steps)
  std::array<int32_t, 8> LaneSwitch{};  // the lane's compose switch
  std::array<int32_t, 8> RangeMin{}, RangeMax{};  // the lane's range parameters
  int32_t Chance = 0, Alter = 0, Chord = 0, ChordChance = 0, OffChance = 0, TieChance = 0;
  int32_t Voices = 0, Steps = 0;
  bool ChordSearchUpFirst = false;      // the riff card searches up first, the mod card down
};

class TRiffComposer {
 public:
  enum : int32_t { kLevelLane, kPitchLane, kLenLane, kGlideLane, kBendLane };
  TRiffComposer(TDSPBasePlugin& card, const TRiffComposeLayout& layout);
  void Seed(uint64_t seed) { Random.Seed(seed); }

  void ComposeSteps();
  void AlterSteps();
  void SwapSteps();
  // The plain random fill of one lane.
  void ComposeLaneRandom(int32_t lane);

 private:
  double Setting(int32_t param) const;  // parameter x 0.01
  bool LaneOn(int32_t lane) const;
  double Draw(int32_t lane);            // a normalised value in the lane's range
  int32_t ForceOntoChord(int32_t key, int32_t chord) const;
  double R() { return Random.Next(); }

  TDSPBasePlugin& Card;
  TRiffComposeLayout L;
  TSeqRandom Random;
};
