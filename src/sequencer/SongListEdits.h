#pragma once
// The models of the dialogs that edit the song's lists in place: the meter/key
// dialog and its list, the markers window with its marker dialog, and the
// template choice of a new song. No windows here: dialogs/gui shows them.
//
// Threads: GUI thread. The clock's thread reads the meter/key list on every
// tick, so each change of it is made under the audio lock; the dialogs run
// outside it.

#include <cstdint>
#include <string>
#include <vector>

#include "song/EventRecord.h"

class TMeterKeys;
class TMarkers;
class TSequencer;

// A name cut to at most maxBytes bytes of UTF-8 without splitting a character.
std::string CutNameBytes(const std::string& text, size_t maxBytes = 255);

// ---- meter and key -------------------------------------------------------------

constexpr int32_t kMaxMeterMeasure = 20000;
constexpr int kMaxMeterBeats = 99;

// The key signature's text ("C", "2 Flats (B-Flat)", ...); a value outside
// -7..7 shows as "Key n".
std::string MeterKeyText(int key);
// One line of the list: "17 - 3/4  2 Flats (B-Flat)".
std::string MeterKeyLine(const TMeterKeyEntry& e);

// The meter/key dialog at one measure.
class TMeterKeyEdit {
 public:
  explicit TMeterKeyEdit(TMeterKeys& list);

  // Loads the values in force at the measure (0 shows as 1).
  void Load(int32_t measure);

  // The values the controls hold.
  int32_t Measure = 1;
  int Beats = 4;
  int BeatValue = 4;
  int Key = 0;

  // The choices of the two lists, in order: the standard ones, then the loaded
  // value when it is none of them (so that OK keeps a stored 64 or key 9).
  const std::vector<int>& BeatValues() const { return BeatValues_; }
  const std::vector<int>& Keys() const { return Keys_; }
  static std::string BeatValueText(int value) { return std::to_string(value); }

  // The last measure whose first tick lies within the song's tick range, at most kMaxMeterMeasure.
  int32_t MaxMeasure() const;

  // OK: an entry at the measure takes the values; otherwise a new entry is
  // added when the values differ from those in force. False when nothing
  // differs (the dialog stays open). Changes the list under the audio lock.
  bool Apply();

 private:
  TMeterKeys& List_;
  std::vector<int> BeatValues_, Keys_;
};

// The meter/key list dialog. Keeps a copy of the list as it was on opening.
class TMeterKeyListEdit {
 public:
  explicit TMeterKeyListEdit(TMeterKeys& list);

  std::vector<std::string> Lines() const;
  int Count() const;
  int32_t MeasureOf(int index) const;
  // Removes the entry; false (with a message) for the only one, or for no entry.
  bool Delete(int index);
  // After the meter/key dialog changed the list.
  void Edited() { Changed_ = true; }
  bool Changed() const { return Changed_; }
  // Puts the list back as it was on opening (only when something changed).
  void Restore();

 private:
  TMeterKeys& List_;
  std::vector<TMeterKeyEntry> Kept_;
  bool Changed_ = false;
};

// ---- markers -------------------------------------------------------------------

// Time held in 0..kMaxSongTick; the name trimmed of blanks, "Marker" + number
// when nothing remains, and cut to 255 bytes.
int32_t HeldMarkerTime(int64_t ticks);
std::string MarkerName(const std::string& text, int number);

// The marker dialog's number: a count of its runs since the program started.
int NextMarkerNumber();
// The text the dialog shows at first: an empty text becomes "Marker" + number.
std::string InitialMarkerText(const std::string& text, int number);

// The markers window: the song's marker list edited in place, a private copy
// for Cancel.
class TMarkersEdit {
 public:
  explicit TMarkersEdit(TSequencer& sequencer);

  // Rows of the grid: the heading row and one per marker; an empty list shows
  // only the heading row, then not fixed.
  int RowCount() const;
  bool HeadingFixed() const;
  static std::vector<std::string> Headings();
  // Row n >= 1 is marker n - 1; "" outside the list.
  std::string CellText(int row, int column) const;
  int Count() const;
  const TMarkerRecord* MarkerAtRow(int row) const;

  void Add(int64_t time, const std::string& name);
  bool Edit(int row, int64_t time, const std::string& name);
  bool Remove(int row);
  bool Modified() const { return Modified_; }
  // The window's result: OK only when something changed. Cancel puts back the
  // list as it was on opening.
  bool FinishOk() const { return Modified_; }
  void Cancel();

 private:
  void Sort();
  TSequencer& Seq_;
  TMarkers& List_;
  std::vector<TMarkerRecord> Kept_;
  bool Modified_ = false;
};

// ---- new song ------------------------------------------------------------------

// The choice of a blank song.
constexpr const char* kBlankSongChoice = "fUntitled";
constexpr const char* kBlankSongEntry = "Default - Blank Project";
// The model dialog's fields (UiServices::Ask): the folder listed in, the
// chosen name out (kBlankSongChoice or a file name in the folder).
struct TNewSongFields {
  std::string Folder;
  std::string Choice = kBlankSongChoice;
};

// The template files of folder: the names of its ".cmc" files, then its ".cmw"
// files (extension in any letter case), sorted by name.
std::vector<std::string> SongTemplateNames(const std::string& folder);
// The list's entries: the blank project, then each name without its extension.
std::vector<std::string> SongTemplateEntries(const std::vector<std::string>& names);
// The choice of entry i: "fUntitled" for 0, the (i)th name after; "" out of range.
std::string SongTemplateChoice(const std::vector<std::string>& names, int entry);
// The program's templates folder ("Templates/" in the data folder).
std::string SongTemplatesFolder();
// Asks for the template (TNewSongFields); false when cancelled. The
// choice is kBlankSongChoice or a file name in folder.
bool ChooseSongTemplate(const std::string& folder, std::string& choice);
