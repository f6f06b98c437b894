#pragma once
// The MIDI globals window without widgets: the ranges of its three sliders, its
// label texts, and what each control does to the sequencer.

#include <cstdint>
#include <functional>
#include <string>

class TSequencer;

constexpr int32_t kGlobalVelocityMin = 1, kGlobalVelocityMax = 100;
constexpr int32_t kGlobalTransposeMin = -36, kGlobalTransposeMax = 36;
constexpr int32_t kMidiAdjustMin = -512, kMidiAdjustMax = 512;

struct TSeqGlobalsTexts {
  std::string Velocity;       // "80%", also the velocity slider's hint
  std::string Transpose;      // "-3 semi-tones"
  std::string TransposeHint;  // "-3"
  std::string MidiAdjust;     // "2.5"
};

struct TSeqGlobalsPositions {
  int32_t Velocity = 100, Transpose = 0, MidiAdjust = 0;
  bool ExcludeDrums = false;
};

TSeqGlobalsTexts SeqGlobalsTexts(const TSequencer& seq);
// The sliders' positions for the sequencer's values (the adjust rounded, each held in its range).
TSeqGlobalsPositions SeqGlobalsPositions(const TSequencer& seq);

void ChangeGlobalVelocity(TSequencer& seq, int32_t percent);
// While playing, every note is switched off so that none hangs at its old pitch.
void ChangeGlobalTranspose(TSequencer& seq, int32_t semitones);
void ChangeExcludeDrums(TSequencer& seq, bool exclude);
// The adjust goes to the sequencer and, through storeOption, to the program's options.
void ChangeMidiTimeAdjust(TSequencer& seq, int32_t ticks, const std::function<void(float)>& storeOption);
