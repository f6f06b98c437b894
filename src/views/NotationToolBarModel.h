#pragma once
// The clip editor toolbar's rules without widgets: the controller-lane types
// and the number read from the list text, the remembered numbers and the
// key-record options in the settings, the key-record menu, the output cache
// that decides when the controller list is refilled, the clip menu, the window
// title, the locate commands, the layout and the enabling of its controls.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TSequencer;
class TSequencerTrack;
class TSynthCardLink;
class TTrackClip;

namespace notebar {

// ---- controller-lane types ------------------------------------------------------------

constexpr int32_t kTypeCount = 8;
constexpr const char* kCcSection = "CLIPEDITORCC";
constexpr const char* kTypeIndexKey = "CTRLTYPEIDX";

struct TLaneType {
  const char* Text;
  int32_t EventType;
  int32_t MaxNumber;  // 0: the number is always 0
  const char* NumberKey;
};
// In the order of the type combo box.
extern const std::array<TLaneType, kTypeCount> kLaneTypes;

// Any index outside the table counts as the first ("Controller").
int32_t EventTypeOfIndex(int32_t index);
const TLaneType& LaneTypeOfIndex(int32_t index);
// 0 for the types without numbers; else the integer before the first "="
// (or the leading digits), negative values 0, kept within the type's range.
int32_t ControllerNumberOf(int32_t typeIndex, const std::string& listText);

// The remembered controller number of each type, kept in the settings.
class TRememberedNumbers {
 public:
  void Load();
  int32_t Get(int32_t typeIndex) const;
  // Stores and saves under the type's key.
  void Set(int32_t typeIndex, int32_t number);

 private:
  std::array<int32_t, kTypeCount> Numbers_{};
};
int32_t LoadTypeIndex();
void SaveTypeIndex(int32_t index);

// ---- key recording -------------------------------------------------------------------

constexpr const char* kSeqSection = "SEQ";

// The global key-record options (shared with the song's step input).
struct TKeyRecordOptions {
  bool Enabled = false;
  bool AutoStep = true;
  bool UseDrawLength = false;
  int32_t LengthPercent = 100;
  bool operator==(const TKeyRecordOptions&) const = default;
};
// Reads the settings into the song's step input options and answers them.
TKeyRecordOptions LoadKeyRecordOptions();
// Writes them and hands them to the song's step input options.
void SaveKeyRecordOptions(const TKeyRecordOptions& options);
// The options the song's step input holds now.
TKeyRecordOptions CurrentKeyRecordOptions();

enum TKeyRecordTag : int32_t {
  krEnabled = 0, krAutoAdvance = 1, krControlKeys = 2, krWhatIs = 3, krUseDrawLength = 4, krUseSnapLength = 5,
  krLength100 = 6, krLength90 = 7, krLength75 = 8, krLength50 = 9, krLength25 = 10, krResetTranspose = 20,
  krSeparator = -1
};
struct TMenuItem {
  std::string Caption;
  int32_t Tag = krSeparator;
  bool Checked = false;
};
std::vector<TMenuItem> KeyRecordMenu(const TKeyRecordOptions& options);
// What an item does to the options; answers whether they changed (and must be saved).
bool ApplyKeyRecordItem(int32_t tag, TKeyRecordOptions& options);
extern const char* const kKeyRecordHelpText;

// ---- precision -----------------------------------------------------------------------

constexpr int32_t kMinPrecision = 1;
constexpr int32_t kMaxPrecision = 1024;
// A text that is no number keeps current; the value is kept within 1..1024.
int32_t ParsePrecision(const std::string& text, int32_t current);

// The gap in ticks between controllers drawn along a line. The program links
// its option here; without a link the value lives for this run, starting at 1.
struct TPrecisionLink {
  std::function<int32_t()> Get;
  std::function<void(int32_t)> Set;
};
void SetControllerPrecisionLink(TPrecisionLink link);
int32_t ControllerPrecision();
void StoreControllerPrecision(int32_t value);

// ---- controller list refill -----------------------------------------------------------

// What of a track's output the controller list depends on.
struct TOutputIdentity {
  int32_t TrackId = -1;
  std::array<int32_t, 3> Port{-1, -1, -1};
  int32_t Channel = -1;
  int32_t OutputKind = 1;
  const TSynthCardLink* Card = nullptr;
  bool operator==(const TOutputIdentity&) const = default;
};
TOutputIdentity OutputIdentityOf(const TSequencerTrack& track);

class TControllerListCache {
 public:
  // Forces the next refill (type change, clip change, construction).
  void Invalidate() { Refill_ = true; }
  bool RefillPending() const { return Refill_; }
  // Answers whether the list must be filled again; when it must, the cache takes the track's identity.
  bool NeedsRefill(const TOutputIdentity& track, int32_t eventType, int32_t knownCount, int32_t listCount);
  const TOutputIdentity& Identity() const { return Cache_; }

 private:
  bool Refill_ = true;
  TOutputIdentity Cache_;
};

// ---- clip menu, title, locate ----------------------------------------------------------

struct TClipMenuTrack {
  std::string Caption;
  bool Checked = false;
  struct TClip {
    std::string Caption;
    int32_t ClipId = 0;
    bool Checked = false;
  };
  std::vector<TClip> Clips;
};
constexpr const char* kNoTracksText = "No Tracks = No Clips!";
// One entry per track of the song (none without a sequencer or tracks).
std::vector<TClipMenuTrack> ClipMenu(TSequencer* seq, int32_t currentClip);

std::string ClipEditorTitle(TTrackClip* clip);

enum TLocateCommand : int32_t { lcFirstEvent = 0, lcLastEvent = 1, lcSongPosition = 2, lcSelStart = 3, lcSelEnd = 4 };
// The song tick a locate command goes to; -1 for nothing.
int32_t LocateTick(TSequencer* seq, TTrackClip* clip, int32_t command);

// ---- controls: table, layout and enabling ---------------------------------------------

enum TControl : int32_t {
  tcKeyRecord, tcSnap, tcPrecision, tcType, tcList, tcPlugin, tcSelStart, tcFirstEvent, tcSongPos, tcLastEvent,
  tcSelEnd, tcSelectClip, tcControllerMap, tcClipChooser, tcCount
};
struct TControlInfo {
  TControl Control;
  const char* Hint;
  const char* Caption;
};
// Hints and captions of the toolbar's own controls (all but the combo boxes' contents).
const std::array<TControlInfo, tcCount>& ControlTable();
const TControlInfo& ControlInfo(TControl c);

struct TControlRect {
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  int32_t Right() const { return Left + Width; }
  bool operator==(const TControlRect&) const = default;
};
// Where each control goes, given the key-record button's rectangle.
std::array<TControlRect, tcCount> ArrangeControls(const TControlRect& keyRecord);

// Enabled with a current clip; the key-record and precision buttons always.
bool ControlEnabled(TControl c, bool hasClip);

}  // namespace notebar
