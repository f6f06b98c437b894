/*
 * Keeps the state behind the wave editor's small dialogs, formats their labels and stores their
 * settings. In TScaleModel the mode picks a row of kModes, and that row's section name decides
 * where Load and Save work. Its positions are limited as they enter, from the file or from a bar,
 * so the label and factor code can rely on the range. The paste and association settings go to the
 * global settings instead of a file named by the caller.
 */
#include "dialogs/WaveEditDialogsModel.h"

#include <algorithm>
#include <cstdio>

#include "base/GlobalSettings.h"
#include "base/IniFile.h"

namespace {

int32_t ClampPos(int32_t p) { return std::clamp(p, 0, kWaveGainMax); }

// Positions are whole thousandths, so the texts are exact: no float rounding.
std::string Thousandths(int32_t p) {
  // 1234 splits into 1 and 234 and gives "1.234". The position must not be negative: -5 would
  // print as "0.-05", so callers clamp first.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d.%03d", p / 1000, p % 1000);
  return buf;
}

std::string Percent(int32_t p) {
  char buf[32];
  // One thousandth is a tenth of a percent, so the second decimal is a fixed 0: 1234 gives "123.40
  // %".
  std::snprintf(buf, sizeof buf, "%d.%d0 %%", p / 10, p % 10);
  return buf;
}

struct TModeRow {
  const char* Caption;
  int Help;
  const char* Section;
};
// Indexed directly by the mode, so the rows must stay in the order of TScaleMode.
constexpr TModeRow kModes[] = {{"Quantize waveform data", 1290, "QUANTIZE"},
                               {"Scale waveform data", 1292, "SCALE"},
                               {"Add noise to waveform data", 1286, "ADDNOISE"}};

constexpr const char* kPasteSection = "ONDRIXPASTEOPTIONS";
constexpr const char* kAssocSection = "ONDRIXFILES";

}  // namespace

void TFadeModel::FadeIn() {
  LeftStart = RightStart = 0;
  LeftEnd = RightEnd = 1000;
}

void TFadeModel::FadeOut() {
  LeftStart = RightStart = 1000;
  LeftEnd = RightEnd = 0;
}

// Limits the position for the text only: 12000 shows as "1000.00 %".
std::string TFadeModel::Label(int32_t position) { return Percent(ClampPos(position)); }

TScaleModel::TScaleModel(int mode, int channelCount) : Mode_(mode), ChannelCount_(channelCount) {}

std::string TScaleModel::Caption() const { return Mode_ >= 0 && Mode_ <= 2 ? kModes[Mode_].Caption : ""; }
int TScaleModel::HelpContext() const { return Mode_ >= 0 && Mode_ <= 2 ? kModes[Mode_].Help : 0; }
// The empty name for an unknown mode is what makes Load and Save do nothing.
std::string TScaleModel::Section() const { return Mode_ >= 0 && Mode_ <= 2 ? kModes[Mode_].Section : ""; }

void TScaleModel::Load(const std::string& iniFile) {
  const std::string section = Section();
  if (section.empty() || iniFile.empty()) return;
  const TIniFile ini(iniFile);
  Left_ = ClampPos(ini.ReadInteger(section, "LEFTPOS", 1000));
  Right_ = ClampPos(ini.ReadInteger(section, "RIGHTPOS", 1000));
  Lock_ = ini.ReadBool(section, "LOCKLEFTRIGHT", false);
  const int channels = ini.ReadInteger(section, "CHANNELS", 0);
  // A choice out of range falls back to 0 instead of the nearest limit: 5 becomes both channels,
  // not right.
  Channels_ = channels >= 0 && channels <= 2 ? channels : 0;
}

bool TScaleModel::Save(const std::string& iniFile) const {
  const std::string section = Section();
  // Having nothing to write counts as success, as false is kept for a failed write.
  if (section.empty() || iniFile.empty()) return true;
  TIniFile ini(iniFile);
  ini.WriteInteger(section, "LEFTPOS", Left_);
  ini.WriteInteger(section, "RIGHTPOS", Right_);
  ini.WriteBool(section, "LOCKLEFTRIGHT", Lock_);
  ini.WriteInteger(section, "CHANNELS", Channels_);
  return ini.UpdateFile();
}

void TScaleModel::MoveLeft(int32_t position) {
  Left_ = ClampPos(position);
  // Mono is tested as well because Load takes the lock from the file whatever the channel count,
  // so it can be on for a mono file.
  if (Lock_ && !Mono()) Right_ = Left_;
}

void TScaleModel::MoveRight(int32_t position) {
  if (Mono()) return;  // the right bar cannot be moved
  Right_ = ClampPos(position);
  if (Lock_) Left_ = Right_;
}

void TScaleModel::SetLock(bool on) {
  if (Mono()) return;
  Lock_ = on;
  // Left wins: with left at 500 and right at 800, both end at 500.
  if (Lock_) Right_ = Left_;
}

void TScaleModel::SetChannels(int choice) {
  // A choice out of range keeps the previous one. For a mono file the loaded choice stays
  // untouched, so Save writes it back for the next stereo file.
  if (!Mono() && choice >= 0 && choice <= 2) Channels_ = choice;
}

std::string TScaleModel::Label(int32_t position) const {
  position = ClampPos(position);
  switch (Mode_) {
    case smQuantize:
    case smAddNoise:
      return Thousandths(position);
    case smScale:
      return Percent(position);
    default:
      return "100 %";
  }
}

void TPasteOptions::Load() {
  Normalize = ReadGlobalBool(kPasteSection, "NORMALIZE", false);
  const int mode = ReadGlobalInt(kPasteSection, "MODE", pmReplace);
  Mode = mode >= pmInsert && mode <= pmMix ? mode : pmReplace;
}

void TPasteOptions::Save() const {
  WriteGlobalBool(kPasteSection, "NORMALIZE", Normalize);
  // Only the low byte is written; a mode of -1 is stored as 255, which Load reads as replace.
  WriteGlobalInt(kPasteSection, "MODE", Mode & 0xFF);
}

void TWaveAssociations::Load() {
  if (!GlobalIniIsOpen()) return;
  // The present flag is passed as the default, which is how an absent key leaves it alone. Keys
  // and flags are paired by index.
  for (size_t i = 0; i < kKeys.size(); ++i) Flags[i] = ReadGlobalBool(kAssocSection, kKeys[i], Flags[i]);
}

void TWaveAssociations::Save() const {
  if (!GlobalIniIsOpen()) return;
  for (size_t i = 0; i < kKeys.size(); ++i) WriteGlobalBool(kAssocSection, kKeys[i], Flags[i]);
}

std::string WaveEditorTitle() { return "Ondrix Audio Editor 1.01.02"; }

// Derived from the pointer size of the running build: 8 bytes times 8 gives 64.
std::string WaveEditorBitsText() { return std::to_string(sizeof(void*) * 8) + " bit version"; }

std::vector<std::string> WaveEditorCredits() {
  return {"LAME MP3 encoder (libmp3lame), under the LGPL",
          "MPG123 MP3 decoder (libmpg123)",
          "Ogg Vorbis codec (libvorbis, libvorbisfile, libogg)",
          "libsndfile file input and output library",
          "VST plug-in technology by Steinberg",
          "SoundFont is a trademark of E-mu Systems",
          "Qt 6 user interface toolkit, under the LGPL"};
}
