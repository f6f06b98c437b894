#pragma once
// The wave editor's settings: colours and drawing of the wave view, playback
// interpolation, what recording does to existing data, the format of new
// files, disk undo, the editing copy's sample width. Stored in their own file
// "Ondrix.ini" in the System folder (the fade, scale and paste dialogs keep
// their sections there too). The one program-wide instance also fills the
// wave objects' TWaveEditOptions whenever one of the values they read changes.

#include <cstdint>
#include <memory>
#include <string>

#include "audio/WaveFormat.h"

struct TWaveEditOptions;

// A colour as a 32-bit value with red in the low byte.
constexpr uint32_t WaveRGB(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }

constexpr const char* kWaveEditorIniName = "Ondrix.ini";

struct TWaveEditorValues {
  uint32_t BackgroundColor = WaveRGB(17, 19, 89);
  uint32_t FontColor = WaveRGB(255, 255, 255);
  bool DragSelection = true;
  int32_t GraphicRes = 5;  // stored only; the wave view does not read it
  bool AllowFade = true;
  uint32_t FadeColor = WaveRGB(47, 37, 231);
  uint32_t MarkerLineColor = WaveRGB(0, 0, 0);
  bool PCMDirect = false;
  bool AudioUndoEnabled = true;
  int32_t AudioUndoLimit = 3;    // 2..50
  int32_t OfflineBits = 32;      // 0 (closest to the file's), 16 or 32
  uint32_t MajorLineColor = WaveRGB(192, 192, 192);
  uint32_t WaveColor = WaveRGB(255, 255, 255);
  uint32_t MinorLineColor = WaveRGB(255, 255, 255);
  int32_t DrawInterpolation = 1;  // 0 as they are, 1 linear
  int32_t PlayInterpolation = 2;  // 0 none, 1 average, 2 linear, 3 cubic
  int32_t RecordMode = 1;         // 0 insert, 1 replace, 2 mix
  TWaveFormatEx NewFormat{1, 2, 44100, 176400, 4, 16, 0};
};

// The colour schemes of the options menu, by the tag of their menu item.
enum TWaveColorScheme : int { wcsBlue = 0, wcsGreen = 1, wcsGray = 2, wcsWhite = 3 };

class TWaveEditorOptions {
 public:
  // Starts from the defaults command's values. mirror (may be null) is kept
  // filled with the values the wave objects read; it must outlive this object.
  explicit TWaveEditorOptions(TWaveEditOptions* mirror = nullptr);

  const TWaveEditorValues& Values() const { return Values_; }
  // Stores the values (the undo limit held to 2..50) and fills the mirror.
  void SetValues(const TWaveEditorValues& values);
  void SetAudioUndoLimit(int32_t limit);
  // The options menu's "Set Defaults": the blue scheme and the values above.
  void SetDefaults();
  // The scheme of a menu item's tag; false (nothing changes) for another tag.
  bool SetScheme(int tag);
  // The tag of the scheme whose colours the values hold; -1 when they match none.
  int CurrentScheme() const;

  // Frames per peak entry of the coarse, middle and fine peak levels.
  static int32_t PeakBlockLarge();
  static int32_t PeakBlockMedium();
  static int32_t PeakBlockSmall();

  // Reads the file; a missing file or key, or a value outside its set, gives
  // the load default. Drag selection always starts off. Other sections of
  // the file are not read.
  void LoadFromIni(const std::string& fileName);
  // Writes the keys into the file (other sections kept) through the safe
  // writer, making its folder when missing. False with the reason in *error;
  // the old file is then intact.
  bool SaveToIni(const std::string& fileName, std::string* error = nullptr) const;

 private:
  void Publish() const;
  TWaveEditorValues Values_;
  TWaveEditOptions* Mirror_;
};

// The file of the program-wide options: System folder + "Ondrix.ini"; empty
// while the program's folders are not known.
std::string WaveEditorOptionsFile();

// The program-wide instance; null before CreateWaveEditorOptions.
TWaveEditorOptions* WaveEditorOptions();
// Start-up: makes the instance (once), which fills WaveEditOptions(), writes
// the warning file into tempFolder (empty: the wave objects' temp folder) and
// loads the options file.
void CreateWaveEditorOptions(const std::string& tempFolder = {});
// Shut-down: saves the instance when there is one and the folder is known;
// a failed save is reported to the user (naming the file and the reason).
void SaveWaveEditorOptions();
// Frees the instance without saving.
void FreeWaveEditorOptions();
