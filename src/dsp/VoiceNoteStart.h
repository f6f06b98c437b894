#pragma once
// What a voice pool tells the voice that takes a note: fresh start or legato
// take-over, and one retrigger byte per kind of voice part. A plain value
// record filled per note start and passed by reference; it owns nothing.

#include <array>
#include <cstdint>

class TVoiceBase;

// Retrigger-byte positions the parts read.
enum TNoteStartByte : int {
  kNoteStartEnvelopes = 0,
  kNoteStartEnvGroupA = 1,
  kNoteStartEnvGroupB = 2,
  kNoteStartOscillatorRestart = 6,
  kNoteStartSampleWaveRestart = 7,
  kNoteStartOscillators = 12,
  kNoteStartSequencers = 13,
  kNoteStartSamplePlayers = 21,
};

constexpr int kNoteStartByteCount = 22;
// A byte the pool has not decided yet; never reaches a voice.
constexpr std::uint8_t kNoteStartUnset = 255;

struct TVoiceNoteStart {
  // Three groups of three: 0..2 no legato source, 3..5 legato without a
  // usable source, 6..8 legato from another voice; within a group +0 the
  // taking voice was sounding, +1 releasing, +2 free.
  std::uint8_t StartCase = 0;
  bool Legato = false;
  std::uint8_t ResetMode = 0;
  std::uint8_t LegatoModeIndex = 0;  // 0..16
  std::uint8_t LegatoPattern = 0;    // 0..127
  std::int32_t PreviousState = 0;    // 0 sounding, 1 releasing, 2 free
  TVoiceBase* SourceVoice = nullptr;
  TVoiceBase* TargetVoice = nullptr;
  float ContinueLevel = 0.0f;  // continue factor x EnvContAmt
  float EnvContAmt = 0.0f;
  float EnvContXFadeLen = 0.0f;
  float ContinueFactor = 0.0f;
  // The levels the envelopes' "Use MP-EC 1" and "Use MP-EC 2" restarts take;
  // only cards with MPE-continue amounts set them.
  float MpeContinue1 = 0.0f;
  float MpeContinue2 = 0.0f;
  std::int16_t Key = 0;
  std::int16_t Velocity = 0;
  std::int16_t VoiceIndex = 0;
  std::int16_t VoiceIndex2 = 0;
  std::array<std::uint8_t, kNoteStartByteCount> Retrigger{};

  // Start case of a note by legato group (0, 1, 2) and the taking voice's
  // previous state.
  static constexpr std::uint8_t MakeStartCase(int group, int previousState) {
    return static_cast<std::uint8_t>(group * 3 + previousState);
  }
};
