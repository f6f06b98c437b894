#pragma once
// TAudioCardBase: the base of cards that play audio files as voices. A note
// starts a voice whose reader is the player the card's reader lookup gives
// for the note's channel (the file id) and key; the voice renders that
// player, bent by the card's pitch-bend ratio, until the player ends or the
// note is released. Parameters: 10 "Gain" (the voices' level), 11 "Voices".
//
// Threads: voices and their scratch are made on the GUI thread with the pool;
// rendering runs on the audio thread under the audio lock and allocates
// nothing. The lookup runs at note start on the audio thread: it must only
// hand out players that exist already.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cards/voices/VoicePoolCardBase.h"

class TWavePlayBuffer;
class TAudioCardBase;

// A voice playing one audio file through a wave play buffer (not owned).
class TDSPAudioVoice : public TVoiceBase {
 public:
  void NoteOn(TVoiceNoteStart& note) override;
  void NoteOff() override;
  void FadeOut() override { NoteOff(); }
  void ResetVoice() override;
  // The reader has data to play.
  bool ReaderActive() const;
  // Renders 2 x frames interleaved values into out (written over), bent by BendRatio.
  void Render(double* out, int32_t frames);
  void SizeScratch(int32_t frames);

  TAudioCardBase* Owner = nullptr;
  TWavePlayBuffer* Reader = nullptr;
  double BaseStep = 1.0;   // the reader's step when the note started
  double BendRatio = 1.0;  // the card's, copied before each render

 private:
  std::vector<double> Left_, Right_;
};

class TAudioCardBase : public TVoicePoolCardBase {
 public:
  static constexpr int32_t kGain = 10, kVoices = 11, kParamTotal = 12;
  // The player for an audio-file note: channel is the file id. Null: the voice stays silent.
  using TReaderLookup = TWavePlayBuffer* (*)(void* context, int channel, int key);

  TAudioCardBase();
  const char* ClassName() const override { return "TAudioCardBase"; }

  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void SetRateContext(TDSPRateContext* given) override;
  std::unique_ptr<TVoiceBase> CreateVoice(int16_t index) override;
  void VoiceCreated(TVoiceBase& voice) override;
  // The value text of a parameter: its gain in dB, its voice count.
  std::string ParamDisplay(int32_t index, double value) const;
  // The pitch-bend ratio the voices play at (2 ^ (semitones / 12)).
  double BendRatio() const;

  TReaderLookup ReaderLookup = nullptr;
  void* ReaderContext = nullptr;
};
