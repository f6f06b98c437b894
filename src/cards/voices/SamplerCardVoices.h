#pragma once
// The sampler voices: a voice of the sampler cards owns one sample player
// (two for the double-player cards) and decides at each note start, note-off,
// reset and setting change what happens to it. A note start never starts a
// player by itself: NoteOn marks the restart as pending (or lets the player
// continue a legato source's note), and InitNoteValues, which the pool calls
// right after, hands the key and velocity over and starts it.
//
// Threads: built on the GUI thread by the card (its players sized there);
// every other operation runs on the audio thread under the audio lock and
// allocates nothing.

#include <cstdint>
#include <memory>

#include "cards/voices/DSPSynthVoice.h"
#include "sampler/SamplerPlayback.h"

class TDSPSamplerVoice1 : public TDSPSynthVoice2 {
 public:
  TDSPSamplerVoice1();
  ~TDSPSamplerVoice1() override;

  void NoteOn(TVoiceNoteStart& note) override;
  void InitNoteValues() override;
  void NoteOff() override;
  void ResetVoice() override;
  void SetRateContext(TDSPRateContext* given) override;

  // Player n (1 or 2); null when the voice has none.
  virtual TDSPSamplerControl* Player(int n) const { return n == 1 ? Player1.get() : nullptr; }

  bool RestartPending1 = false;
  bool RestartPending2 = false;
  std::unique_ptr<TDSPSamplerControl> Player1;

 protected:
  // The note-start step of one player by the note's sample-player byte.
  static void StartPlayer(TDSPSamplerControl& player, bool& pending, const TDSPSamplerControl* source, uint8_t mode);
  // Hands key and velocity to a player whose restart is pending and starts it.
  void PreparePlayer(TDSPSamplerControl& player, bool& pending);
  // Puts a new player into a slot; it reads the voice's velocity scaling.
  void Adopt(std::unique_ptr<TDSPSamplerControl>& slot, std::unique_ptr<TDSPSamplerControl> player);
};

class TDSPSamplerVoice2 : public TDSPSamplerVoice1 {
 public:
  TDSPSamplerVoice2();
  ~TDSPSamplerVoice2() override;

  void NoteOn(TVoiceNoteStart& note) override;
  void InitNoteValues() override;
  // The first player releases; the second stops at once.
  void NoteOff() override;
  void ResetVoice() override;
  void SetRateContext(TDSPRateContext* given) override;
  TDSPSamplerControl* Player(int n) const override { return n == 2 ? Player2.get() : TDSPSamplerVoice1::Player(n); }

  std::unique_ptr<TDSPSamplerControl> Player2;
};

// Plays an instrument or preset of the banks; a stolen voice fades its player.
class TDSPSamplerInstrVoice1 : public TDSPSamplerVoice1 {
 public:
  TDSPSamplerInstrVoice1();
  void FadeOut() override;
  TDSPSamplerInstr& Instr() const { return static_cast<TDSPSamplerInstr&>(*Player1); }
};

// Plays one bank sample.
class TDSPSamplerSampleVoice1 : public TDSPSamplerVoice1 {
 public:
  TDSPSamplerSampleVoice1();
  TDSPSamplerSample& SamplePlayer() const { return static_cast<TDSPSamplerSample&>(*Player1); }
};

// Two instrument players per voice.
class TDSPSamplerInstrVoice2 : public TDSPSamplerVoice2 {
 public:
  TDSPSamplerInstrVoice2();
};
