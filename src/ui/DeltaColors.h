#pragma once
// The application colour scheme: the 25 colours with which the sequencer
// views, piano roll, wave displays, card panels and oscilloscope paint, and
// twelve further values of the views. Colours are 0x00BBGGRR, or a system
// colour code (top bit set, the system colour's index below) that the GUI
// maps to its palette. One global scheme, made by the application object.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

constexpr int kSchemeColorCount = 25;
constexpr int kSchemeViewValueCount = 12;

// System colour codes used here.
constexpr int32_t kSysColorFlag = static_cast<int32_t>(0x80000000);
constexpr int32_t kSysBtnFace = static_cast<int32_t>(0x8000000F);

class TDeltaColors {
 public:
  TDeltaColors();
  TDeltaColors(const TDeltaColors&) = delete;
  TDeltaColors& operator=(const TDeltaColors&) = delete;

  // Called after SetDefaults and after a successful LoadFromFile.
  std::function<void(TDeltaColors&)> OnChange;
  int32_t Colors[kSchemeColorCount];
  int32_t ViewValues[kSchemeViewValueCount];

  void SetDefaults();
  // Copies the 25 colours only: no view values, no change event.
  void Assign(const TDeltaColors& source);
  // The scheme file ("KVRMCLOR", 4 bytes not read, 25 colours). False when
  // the file is missing or its signature differs (nothing changes then); a
  // file that ends early keeps the colours beyond its end.
  bool LoadFromFile(const std::string& fileName);
  bool LoadFromBytes(const std::string& bytes);
  // The scheme file's bytes for these colours (the 4 unread bytes zero).
  std::string SaveToBytes() const;
};

// The facet grid of the colours dialog: its row order differs from the field order.
struct TColorFacet {
  const char* Label;
  int Field;  // index into Colors
};
const TColorFacet& ColorFacetOfRow(int row);  // row 0..24
int32_t DefaultSchemeColor(int field);

// The global scheme (null before the application object makes it).
TDeltaColors* GlobalColors();
// Frees the global scheme and makes a new one with the defaults.
TDeltaColors& RecreateGlobalColors();
void FreeGlobalColors();
// System folder + "Config/envColor.ecl".
std::string ColorSchemeFileName(const std::string& systemFolder);

// The palette's colour names: a table of plain colours, then the system colours.
struct TNamedColor {
  const char* Name;
  int32_t Value;
};
const std::vector<TNamedColor>& NamedColors();
// The first name with that value, else the value as "$00BBGGRR".
std::string ColorToName(int32_t color);
// A palette name or a "$"/"0x" hexadecimal value; false for anything else.
bool NameToColor(const std::string& name, int32_t& color);
