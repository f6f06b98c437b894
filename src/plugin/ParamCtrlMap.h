#pragma once
// The controller-to-parameter map of a plug-in: for each controller (a CC,
// RPN or NRPN number, channel pressure, key pressure or the pitch wheel) an
// optional label and an ordered list of targets, each with its response
// curve. Stored as one "PcMp" chunk in program chunks and in ".ccm" files.
//
// Threads: the map has no lock. The audio thread reads it (GetMappings and
// the target records) under the audio lock while it dispatches controllers;
// edits run on the GUI thread. A plug-in replaces a loaded or reset map by
// building a new one aside and swapping it under the audio lock.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Streams.h"

namespace ctrlkind {
constexpr int kCC = 176;
constexpr int kRPN = 20;
constexpr int kNRPN = 21;
constexpr int kChannelPressure = 208;
constexpr int kKeyPressure = 160;
constexpr int kPitchWheel = 224;
}  // namespace ctrlkind

// Target kinds.
constexpr uint8_t kTargetParameter = 0;
constexpr uint8_t kTargetInternal = 1;
constexpr uint8_t kTargetAlias = 2;
constexpr uint8_t kTargetInput = 3;

constexpr int16_t kCurveFull = 4000;  // curve fields count in 1/4000

struct TParamCtrl {
  uint8_t TargetKind = 0;
  int32_t TargetIndex = -1;
  int32_t SubIndex = 0;  // the wire of an Input target
  int32_t Reserved = 0;
  int16_t Minimum = 0;   // 0..4000
  int16_t Maximum = kCurveFull;
  uint8_t CurveKind = 1;
  int16_t Amount = 0;
  int16_t Speed = 1000;
  uint8_t DisplayMark = 0;
  uint8_t MapAsInteger = 0;
  // Derived by RebuildIndex (field / 4000); the curve uses these.
  double MinF = 0.0, MaxF = 1.0, SpeedF = 0.25, AmountF = 0.0;

  bool HasDefaultCurve() const {
    return CurveKind == 1 && Minimum == 0 && Maximum == kCurveFull && Amount == 0 && Speed == 1000;
  }
  void Derive();
};

struct TCCMapping {
  std::string Label;  // up to 64 characters
  std::vector<TParamCtrl> Targets;
};

struct TUsedCCIndex {
  int32_t Number = 0;
  int32_t Position = 0;
};

// What the map asks of the plug-in that owns it.
class TParamCtrlMapOwner {
 public:
  virtual ~TParamCtrlMapOwner() = default;
  virtual void ControllerMapChanged() {}
  virtual void ControllerMapModified() {}
  virtual int32_t MapParamCount() const { return 0; }
  virtual std::string MapParamName(int32_t index) const { (void)index; return {}; }
  virtual std::string MapInputName(int32_t port, int32_t wire) const;
};

class TParamCtrlMap {
 public:
  explicit TParamCtrlMap(TParamCtrlMapOwner* owner = nullptr);
  virtual ~TParamCtrlMap();
  TParamCtrlMap(const TParamCtrlMap&) = delete;
  TParamCtrlMap& operator=(const TParamCtrlMap&) = delete;

  TParamCtrlMapOwner* Owner() const { return Owner_; }
  void SetOwner(TParamCtrlMapOwner* owner) { Owner_ = owner; }

  // ---- update bracket ----
  void Clear();
  void Reset() { Clear(); }
  void ClearAll() { Clear(); }
  void EnsureDefaults();
  void BeginUpdate() { ++UpdateDepth_; }
  void EndUpdate();
  int32_t UpdateDepth() const { return UpdateDepth_; }
  // Recomputes the derived values and active lists; with notify the owner hears of it.
  void RebuildIndex(bool notify);

  // ---- editing (GUI thread; the returned record stays valid until the next edit) ----
  // Null for a kind that is no controller kind or a number outside its range.
  TParamCtrl* AddMapping(int kind, uint8_t targetKind, int32_t targetIndex, int32_t number);
  TParamCtrl* AddMappingEx(int kind, uint8_t targetKind, int32_t targetIndex, int32_t subIndex, int32_t number);
  void ClearMappings(int kind, int32_t number);
  void DeleteMapping(int kind, int32_t number, int32_t position);
  // Asks before overwriting an existing destination (UiServices); false when nothing moved.
  bool MoveMappings(int fromKind, int32_t fromNumber, int toKind, int32_t toNumber);
  int32_t NextFreeNumber(int kind);
  int32_t AddAtFreeNrpn(uint8_t targetKind, int32_t targetIndex);
  int32_t AddAtFreeRpn(uint8_t targetKind, int32_t targetIndex);

  // ---- reading (any thread holding the audio lock, or the GUI thread) ----
  const TCCMapping* GetMappings(int kind, int32_t number) const;
  TCCMapping* GetMappings(int kind, int32_t number);
  const TParamCtrl* GetMapping(int kind, int32_t number, int32_t position) const;
  std::string GetSlotLabel(const TCCMapping* slot) const;
  // "number=label" lines for CC, RPN and NRPN; the bare label for the single kinds.
  void ListLabels(int kind, std::vector<std::string>& list) const;
  const std::vector<TUsedCCIndex>& ActiveList(int kind) const;
  int32_t ActiveCount(int kind) const;
  // Length of the per-number array of a list kind (0 for others).
  int32_t ArrayLength(int kind) const;

  // ---- persistence ----
  // Bytes written from the tag to the end.
  int64_t WriteToStream(TStream& stream) const;
  // Bytes consumed; 0 and the map unchanged for a foreign tag. Hostile input
  // never reads outside the tables: entries outside their kind's range are
  // skipped, a count the rest of the stream cannot hold or a chunk cut short
  // stops the read; the map then holds what was read and ReadProblem() says why.
  int64_t ReadFromStream(TStream& stream);
  const std::string& ReadProblem() const { return ReadProblem_; }
  // Throws EStreamError when the file cannot be written (the old file stays).
  int64_t SaveToFile(const std::string& path) const;
  // 0 and ReadProblem set when the file cannot be opened or is foreign.
  int64_t LoadFromFile(const std::string& path);
  // The file dialogs (UiServices): true when a file was read or written with
  // a positive count; Cancel changes nothing. GUI thread; blocks on the dialog.
  bool LoadMapDialog();
  bool SaveMapDialog();

  static bool IsControllerKind(int kind);
  static bool IsListKind(int kind) { return kind == ctrlkind::kCC || kind == ctrlkind::kRPN || kind == ctrlkind::kNRPN; }
  static int32_t MaxNumber(int kind);

 private:
  using TSlots = std::vector<std::unique_ptr<TCCMapping>>;
  TSlots* Slots(int kind);
  const TSlots* Slots(int kind) const;
  std::unique_ptr<TCCMapping>* Single(int kind);
  const std::unique_ptr<TCCMapping>* Single(int kind) const;
  std::unique_ptr<TCCMapping>* SlotRef(int kind, int32_t number);
  static void EnsureIndex(TSlots& slots, int32_t n);
  TCCMapping* EnsureSlot(int kind, int32_t number);
  void ReadBody(TStream& s, uint16_t version);

  TParamCtrlMapOwner* Owner_ = nullptr;
  int32_t UpdateDepth_ = 0;
  TSlots CC_, RPN_, NRPN_;
  std::unique_ptr<TCCMapping> PitchWheel_, ChannelPressure_, KeyPressure_;
  std::vector<TUsedCCIndex> ActiveCC_, ActiveRPN_, ActiveNRPN_;
  std::string ReadProblem_;
};

// The response curve: a shape by kind scaled into lo..hi, plus a sine wobble of
// the given amount running 48 x rate periods over x = 0..1, clamped to 0..1.
// A NaN x passes (callers then leave their value as it was).
float MapCurveValue(uint8_t kind, float x, float lo, float hi, float amount, float rate);
// The names the map dialog shows for curve kinds 1..10 ("Linear" for any other).
std::string CurveKindName(int kind);
// The folder the map file dialogs start in when none is remembered (the
// plug-in data folder + "ccmaps/", set by the first card); any thread.
const std::string& DefaultControllerMapFolder();
void SetDefaultControllerMapFolder(const std::string& folder);
// Asks for a ".ccm" file to load (save = false) or to save; remembers its folder
// in the settings ("CCMAPS", "CURRENTDIR"). False when cancelled. GUI thread.
bool ChooseControllerMapFile(bool save, std::string& path);

// A readable listing of a map: the active targets of every controller kind
// with their curves, then the slot labels.
std::string ControllerMapSummary(const TParamCtrlMap& map);
