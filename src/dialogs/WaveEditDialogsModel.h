#pragma once
// The small dialogs of the wave editor without widgets: the fade gains, the
// quantize/scale/noise strengths (kept per command in "Ondrix.ini"), the
// paste mode, the file-association flags and the about box's texts.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Track-bar positions are thousandths: 1000 is unity.
constexpr int32_t kWaveGainMax = 10000;

// The fade: a start and an end gain per channel.
struct TFadeModel {
  int32_t LeftStart = 1000, LeftEnd = 0, RightStart = 1000, RightEnd = 0;
  void FadeIn();   // starts 0, ends unity
  void FadeOut();  // starts unity, ends 0
  // A position as the label shows it: 1000 -> "100.00 %".
  static std::string Label(int32_t position);
  static float Gain(int32_t position) { return static_cast<float>(position) * 0.001f; }
};

enum TScaleMode : int { smQuantize = 0, smScale = 1, smAddNoise = 2 };

// The scale dialog for one command. Positions are held to 0..kWaveGainMax
// and the channel choice to 0 (both), 1 (left), 2 (right).
class TScaleModel {
 public:
  TScaleModel(int mode, int channelCount);
  int Mode() const { return Mode_; }
  bool Mono() const { return ChannelCount_ == 1; }
  // Caption, help context and section of the mode ("" and 0 for another mode).
  std::string Caption() const;
  int HelpContext() const;
  std::string Section() const;

  // Reads the mode's section of the file (nothing for another mode).
  void Load(const std::string& iniFile);
  // Writes the current state into the mode's section (every close, OK or not).
  // False when the file could not be written (the user has been told).
  bool Save(const std::string& iniFile) const;

  int32_t LeftPos() const { return Left_; }
  int32_t RightPos() const { return Right_; }
  bool Locked() const { return Lock_; }
  int StoredChannels() const { return Channels_; }
  // With the lock on (stereo only) moving one bar moves the other.
  void MoveLeft(int32_t position);
  void MoveRight(int32_t position);
  // Switching the lock on copies left to right.
  void SetLock(bool on);
  void SetChannels(int choice);

  // The label of a position in this mode: "1.000" or "100.00 %".
  std::string Label(int32_t position) const;
  float LeftFactor() const { return static_cast<float>(Left_) * 0.001f; }
  float RightFactor() const { return static_cast<float>(Right_) * 0.001f; }
  // The channels the command touches; a mono file always answers 0.
  int ChannelChoice() const { return Mono() ? 0 : Channels_; }

 private:
  int Mode_;
  int ChannelCount_;
  int32_t Left_ = 1000, Right_ = 1000;
  bool Lock_ = false;
  int Channels_ = 0;
};

// The paste dialog's settings in the global settings (section ONDRIXPASTEOPTIONS).
enum TPasteMode : int { pmInsert = 0, pmReplace = 1, pmMix = 2 };
struct TPasteOptions {
  bool Normalize = false;
  int Mode = pmReplace;
  void Load();        // a mode outside 0..2 reads as replace
  void Save() const;  // OK only
};

// Which audio file kinds the user wants associated with the editor; stored in
// the global settings (section ONDRIXFILES) only: nothing is registered.
struct TWaveAssociations {
  static constexpr std::array<const char*, 6> kKeys = {"WAV", "MP3", "OGG", "AIFF", "AU", "OTHER"};
  std::array<bool, 6> Flags{};
  // Both act only while the global settings file is open; Load keeps a flag whose key is absent.
  void Load();
  void Save() const;
};

// The about box.
std::string WaveEditorTitle();          // the title with the version
std::string WaveEditorBitsText();       // "64 bit version" on a 64-bit build
std::vector<std::string> WaveEditorCredits();  // the libraries this build uses
