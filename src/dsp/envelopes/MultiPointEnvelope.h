#pragma once
// Multi-point envelopes: a drawn curve of break points plus per-envelope
// settings, the .mnv file format, the player that voices run once per
// control step, and the editing operations and generators of the editor.
//
// Threads: the envelope data is edited and loaded on the GUI thread; voices
// read it on the audio thread through their TMultiPointEnvPlayer records (ValueAt and
// the trigger routines, which neither allocate nor block). Owners guard their
// players around loads and riff composing through OnBeginChange/OnEndChange.
// Positions are envelope ticks (ms, or tempo ticks when synced); levels 0..1.
// Short texts keep the 8-bit bytes the files store.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Streams.h"

class TMultiPointEnvelopeData;

class TMultiPointBreakPoint {
 public:
  void Assign(const TMultiPointBreakPoint* source);

  uint8_t Stage = 2;           // derived: 0 no markers, 1 before decay, 2 decay part, 3 after sustain
  uint8_t EffectiveCurve = 1;  // derived: 0 linear, 1 Curve1, 2 Curve2
  int32_t X = 0;               // ticks
  float Y = 1.0f;
  float CurveAmount = 0.5f;
  uint8_t CurveKind = 0;  // 0 default, 1 Curve1, 2 Curve2
  uint8_t LoopStart = 0;
  uint8_t DecayPoint = 0;
  uint8_t SustainPoint = 0;
};

// The settings record a card attaches to an envelope; shared by its voices.
struct TMultiPointEnvSettings {
  uint8_t Enabled = 1;
  float LfoRateScale = 1.0f;
  float LfoCurveOffset = 0.0f, LfoWidthOffset = 0.0f, LfoPhaseOffset = 0.0f, LfoCentreOffset = 0.0f;
  float TimeScale = 1.0f;  // ticks per evaluation call
  float AttackTimeScale = 1.0f, DecayTimeScale = 1.0f;
  float LevelScale = 0.0f;
  float ReleaseTimeScale = 1.0f;
  uint8_t Advance = 1;  // 0: a pure curve, the position never moves
  uint8_t Kind = 4;     // derived: 2 sustain, 3 loop, 4 free-running
  uint8_t TriggerMode = 0;
  float LfoRateFactor = 0.0f;  // derived
  int32_t DecayIndex = -1, SustainIndex = -1, LoopStartIndex = -1;
};
void InitMultiPointEnvelopeSettings(TMultiPointEnvSettings& settings);

// The owner's tempo record; TempoFactor is the step rate of synced envelopes.
struct TMultiPointEnvTempo {
  float TempoFactor = 1.0f;
};

// What a voice passes at a note start.
struct TMultiPointEnvNote {
  float MasterContinue = 0.0f;
  float MpEc1Continue = 0.0f;
  float MpEc2Continue = 0.0f;
  float MasterContinueMod = 1.0f;
  float MpecContinueMod = 1.0f;
  float CrossfadeFactor = 0.0f;
};

// Per-voice playing state of one envelope slot.
struct TMultiPointEnvPlayer {
  int32_t Segment = 0;
  float EnvValue = 0.0f;
  float Output = 0.0f;
  float Shaped = 0.0f;
  float LfoValue = 1.0f;
  float FadeFromOutput = 0.0f, FadeFromShaped = 0.0f, FadeFromLfo = 0.0f;
  float StartLevel = 0.0f;
  float FadeStep = 0.0f;
  float LfoFadeStep = 0.0f;
  float FadeInStep = 0.0f;
  float StepAcc = 0.0f;
  float FadeAcc = 0.0f;
  float Position = 0.0f;  // ticks
  float Direction = 1.0f;
  float ReleaseScale = -10000.0f;  // not above -9000: none
  double TimeMod = 0.0;
  double SmoothState = 0.0;
  const TMultiPointEnvTempo* Tempo = nullptr;
  TMultiPointEnvelopeData* Envelope = nullptr;
  int32_t LfoFadeTotal = 0, LfoFadeLeft = -1;
  int32_t FadeInLeft = -1, FadeInTotal = 0;
  int32_t FadeTotal = 0, FadeLeft = -1;
  uint8_t Released = 0;
  uint8_t Active = 0;
  uint8_t ReleaseFlags = 0;  // bit 0: released without sustain; bit 1: jumped to the sustain point
};

// The program-wide records: default settings, default player (editors), tempo.
TMultiPointEnvSettings& DefaultMultiPointEnvSettings();
TMultiPointEnvPlayer& DefaultMultiPointEnvPlayer();
TMultiPointEnvTempo& DefaultMultiPointEnvTempo();

void InitMultiPointEnvPlayer(TMultiPointEnvPlayer& player);
void MultiPointEnvResetPlayer(TMultiPointEnvelopeData* envelope, TMultiPointEnvPlayer* player);
void MultiPointEnvTrigger(TMultiPointEnvelopeData* envelope, TMultiPointEnvPlayer* player, const TMultiPointEnvNote& note);
void MultiPointEnvRelease(TMultiPointEnvelopeData* envelope, TMultiPointEnvPlayer* player);
void MultiPointEnvHandOver(TMultiPointEnvelopeData* envelope, TMultiPointEnvPlayer* source, TMultiPointEnvPlayer* target, const TMultiPointEnvNote& note);
void MultiPointEnvHandOverReleased(TMultiPointEnvelopeData* envelope, TMultiPointEnvPlayer* source, TMultiPointEnvPlayer* target,
                           const TMultiPointEnvNote& note);
void MultiPointEnvCopyPosition(TMultiPointEnvPlayer* source, TMultiPointEnvPlayer* target);
void MultiPointEnvStartCrossfade(TMultiPointEnvPlayer* player, int32_t steps);
// Voice entry points: each does nothing for a player without an envelope.
void MultiPointEnvVoiceStart(TMultiPointEnvPlayer* player, const TMultiPointEnvNote& note);
void MultiPointEnvVoiceTrigger(TMultiPointEnvPlayer* player, const TMultiPointEnvNote& note);
void MultiPointEnvVoiceHandOver(TMultiPointEnvPlayer* oldPlayer, TMultiPointEnvPlayer* newPlayer, const TMultiPointEnvNote& note);
void MultiPointEnvVoiceHandOverReleased(TMultiPointEnvPlayer* oldPlayer, TMultiPointEnvPlayer* newPlayer, const TMultiPointEnvNote& note);
void MultiPointEnvVoiceRestart(TMultiPointEnvPlayer* player, const TMultiPointEnvNote& note);
void MultiPointEnvNoteOff(TMultiPointEnvPlayer* player);

// Settings of the "Compose Riff" dialog as its controls hold them (track-bar
// positions, item indexes, check states): the dialog's fields (Ui().Ask).
struct TMultiPointRiffSettings {
  int32_t Beats = 16;
  int32_t BeatLength = 30;
  int32_t LengthRnd = 0, BeatVary = 0, TieChance = 0, OffChance = 0;
  int32_t Range = 0;  // item index: range = index + 1
  bool Signed = false, SynchTempo = true, Loop = true;
  int32_t Attack = 20, AttackRnd = 0, AttackCurve = 50, AttackCurveRnd = 0;
  int32_t Decay = 20, DecayRnd = 0, DecayCurve = 50, DecayCurveRnd = 0;
  int32_t PeakCurve = 50, PeakCurveRnd = 0;
  int32_t BaseLevel = 0, BaseLevelRnd = 0, StartLevel = 100, StartLevelRnd = 0, EndLevel = 100, EndLevelRnd = 0;
  int32_t Emphasize = 0;        // item index: every (index + 1)-th beat
  int32_t EmphasizeOffset = 0;  // item index
  int32_t EmphasizeAmt = 0, EmphasizeRnd = 0;
};
// Clamps every value into its control's range (-1 "no item" becomes item 0).
void ClampRiffSettings(TMultiPointRiffSettings& s);

// One entry of the preset tree: a folder (children) or a file (path).
struct TMultiPointEnvPresetNode {
  std::string Caption;
  std::string Path;
  std::vector<TMultiPointEnvPresetNode> Children;
};

class TMultiPointEnvelopeData {
 public:
  using TChangeEvent = std::function<void(TMultiPointEnvelopeData*)>;

  TMultiPointEnvelopeData();
  // Attached to the given settings record from the start (null: the default).
  explicit TMultiPointEnvelopeData(TMultiPointEnvSettings* settings);
  virtual ~TMultiPointEnvelopeData();
  TMultiPointEnvelopeData(const TMultiPointEnvelopeData&) = delete;
  TMultiPointEnvelopeData& operator=(const TMultiPointEnvelopeData&) = delete;

  // ---- data model ----
  int32_t Count() const { return static_cast<int32_t>(Points_.size()); }
  TMultiPointBreakPoint* GetPoint(int32_t i) const { return Points_[static_cast<size_t>(i)].get(); }
  int32_t IndexOf(const TMultiPointBreakPoint* point) const;
  void Clear();
  void ResetAll();
  void ResetLfo();
  void ResetPoints();
  void BeginUpdate() { ++UpdateCount; }
  void EndUpdate();
  void UpdateMarkers();
  void SetSettings(TMultiPointEnvSettings* settings);
  bool InRange(int16_t note, int16_t velocity) const;
  bool IsDefault() const;
  void Assign(const TMultiPointEnvelopeData* source);

  void SetEnvMode(uint8_t v);
  void SetLoopStyle(uint8_t v);
  void SetContinueSource(uint16_t v);
  void SetContinueMods(uint8_t v);
  void SetCurveMode(uint8_t v);
  void SetCurveOverride(uint8_t v);
  void SetLfoRate(float v);
  void SetLfoPhase(float v) { LfoPhase = v; }
  void SetLfoCentre(float v) { LfoCentre = v; }
  void SetLfoCurve(float v) { LfoCurve = v; }
  void SetLfoWidth(float v) { LfoWidth = v; }
  void SetSmoothing(uint8_t n);
  void SetCaption(const std::string& text);
  void SetAmpText(const std::string& text);
  void SetOffsetText(const std::string& text);
  void SetSpeedText(const std::string& text);
  void SetZoomNormalized(double x);
  double GetZoomNormalized() const;

  // ---- .mnv streams and files ----
  // Answers the bytes written.
  int64_t SaveToStream(TStream& stream) const;
  // Answers the bytes read; 0 (position kept, envelope unchanged) without the
  // tag. A cut or lying stream throws EStreamError and changes nothing.
  int64_t LoadFromStream(TStream& stream);
  // Throws EStreamError naming the file when it cannot be written.
  void SaveToFile(const std::string& fileName) const;
  // False for a missing file; throws EStreamError naming the file when it is
  // damaged or unreadable (the envelope then stays as it was).
  bool LoadFromFile(const std::string& fileName);
  bool CopyToClipboard() const;
  bool PasteFromClipboard();
  static bool HasClipboard();
  // Through the UI services' file dialogs; errors are shown, not thrown.
  bool OpenDialog(void* owner);
  bool SaveDialog(void* owner);
  static TMultiPointEnvPresetNode BuildPresetMenu(const std::string& folder);

  // ---- player (audio thread) ----
  void Locate(TMultiPointEnvPlayer& player, float x) const;
  void ValueAt(TMultiPointEnvPlayer& player) const { ValueAtWith(player, *Settings); }
  void ValueAtWith(TMultiPointEnvPlayer& player, const TMultiPointEnvSettings& settings) const;
  // GUI thread: samples the whole curve; the attached settings stay untouched.
  void RenderToArray(int32_t count, double* destination) const;
  int32_t AttackSum() const;

  // ---- editing ----
  TMultiPointBreakPoint* AddPoint(float x, float y);
  void MovePoint(TMultiPointBreakPoint* point, int32_t x, float y);
  void DeletePoint(int32_t index);
  bool CanDeletePoint(int32_t index) const;
  TMultiPointBreakPoint* NextPoint(const TMultiPointBreakPoint* point) const;
  bool CanBeDecayPoint(int32_t i) const;
  bool CanBeLoopStart(int32_t i) const;
  bool CanBeSustainPoint(int32_t i) const;
  void ToggleDecayPoint(int32_t i);
  void ToggleLoopStart(int32_t i);
  void ToggleSustainPoint(int32_t i);
  TMultiPointBreakPoint* FindPointNear(float x, float y, float tolerance) const;
  TMultiPointBreakPoint* FindSegmentNear(float x, float y, float tolerance) const;
  void SetAllCurveAmounts(float a);
  void SetAllCurveKinds(uint8_t k);
  void ScaleLevels(float f);
  void ScaleTimes(float f);
  void SetAllLevels(float v);
  // x snapped to the grid: the nearest multiple of Snap, half a step rounding
  // toward zero's side as the editor always did.
  int32_t SnapX(int32_t x) const;
  void Randomize(int32_t mode);
  void Randomize(int32_t mode, uint32_t seed);
  // Asks the riff settings, then runs the generator; false when cancelled.
  bool ComposeRiff();
  void GenerateRiff(const TMultiPointRiffSettings& settings, uint32_t seed);

  // ---- fields ----
  double SmoothCoef = -1.0;
  uint8_t Smoothing = 0;
  uint8_t MaintainState = 0;
  std::string AmpText = "1";
  float Amp = 1.0f;
  uint16_t ContinueSource = 0;
  uint8_t ContinueMods = 0;
  float Offset = 0.0f;
  float Speed = 1.0f;
  int32_t UpdateCount = 0;
  TChangeEvent OnBeginChange;
  TChangeEvent OnEndChange;
  TMultiPointEnvPlayer* Player;
  TMultiPointEnvSettings* Settings;
  float LfoRate = 0.125f, LfoPhase = 0.0f, LfoCentre = 0.5f, LfoCurve = 0.5f, LfoWidth = 0.5f;
  uint8_t AllowRelease = 1;
  int32_t ViewLength = 0;  // ms
  int32_t ZoomResolution = 250;
  uint8_t EnvMode = 0;
  uint8_t LoopStyle = 0;
  uint8_t SlidePoints = 1;
  uint8_t SyncToTempo = 0;
  int32_t Snap = 0;  // ticks, 0 off
  uint8_t CurveMode = 0;
  uint8_t CurveOverride = 0;
  uint8_t DefaultSigned = 0;
  int32_t DefaultRange = 1;
  int32_t DefaultZoom = 250;
  int32_t DefaultReleaseMode = 2;
  int32_t DefaultLength = 1000;
  uint8_t Signed = 0;
  int32_t Range = 1;
  int32_t ReleaseMode = 2;
  uint8_t KeyMin = 0, VelMax = 127, VelMin = 0, KeyMax = 127;
  std::string Caption;
  std::string OffsetText = "0";
  std::string SpeedText = "1";

 protected:
  void TakeClassDefaults(const TMultiPointEnvelopeData& other);

 private:
  // Reads the stream into this (fresh) object; throws on damage.
  void ReadBody(TStream& stream, uint16_t version);
  void TakeLoaded(TMultiPointEnvelopeData& source);
  // Assign's settings part (no points).
  void AssignSettings(const TMultiPointEnvelopeData* source);
  void AppendPoint(std::unique_ptr<TMultiPointBreakPoint> point) { Points_.push_back(std::move(point)); }
  // The stages of ValueAtWith.
  double StageIncrement(const TMultiPointEnvPlayer& player, const TMultiPointEnvSettings& settings, const TMultiPointBreakPoint* point,
                        double& levelScale) const;
  float CurveValue(const TMultiPointEnvPlayer& player, const TMultiPointEnvSettings& settings, const TMultiPointBreakPoint* point) const;
  double LfoValueAt(const TMultiPointEnvPlayer& player, const TMultiPointEnvSettings& settings, float envelopeValue) const;
  void SmoothAndScale(TMultiPointEnvPlayer& player) const;
  void EnterNextSegment(TMultiPointEnvPlayer& player) const;
  void AdvanceLooped(TMultiPointEnvPlayer& player, const TMultiPointEnvSettings& settings, double increment) const;
  void AdvancePlayer(TMultiPointEnvPlayer& player, const TMultiPointEnvSettings& settings, double increment) const;

  std::vector<std::unique_ptr<TMultiPointBreakPoint>> Points_;
};

// A drawn oscillator wave cycle: signed, 256 ticks, zoom 20.
class TMPOscWaveData : public TMultiPointEnvelopeData {
 public:
  TMPOscWaveData();
};

// Folders and clipboard file. The folder is set by the card base; until then
// the data root's "mpenv/".
void SetMultiPointEnvFolder(const std::string& folder);
std::string MultiPointEnvFolder();
std::string MultiPointEnvClipboardFile();
// The program folder's temporary folder (created), with trailing "/".
std::string EnvelopeTempFolder();
// A data folder the card base may set: `folder` with a trailing "/", created;
// empty leaves it unset.
void SetEnvelopeDataFolder(std::string& slot, const std::string& folder);
// `slot` when set, else the data root's `fallback` subfolder ("name/").
std::string EnvelopeDataFolder(const std::string& slot, const char* fallback);

// The envelope and value-map editors' file commands: a file that cannot be
// read or written is reported to the musician and answers false.
bool SaveShowingError(const std::function<void(const std::string&)>& save, const std::string& file);
bool LoadShowingError(const std::function<bool(const std::string&)>& load, const std::string& file);
bool FileIsThere(const std::string& file);
// An open or save dialog that starts in the folder the ini file's section
// remembers (else `Folder`) and remembers the folder of the file chosen.
struct TEnvelopeFileDialog {
  std::string IniFile;
  const char* Section;
  std::string Folder, Title, Filter, Ext;  // Ext: added, with its dot, to a saved name without one
};
bool OpenFileShowingError(const TEnvelopeFileDialog& d, const std::function<bool(const std::string&)>& load);
bool SaveFileShowingError(const TEnvelopeFileDialog& d, const std::function<void(const std::string&)>& save);

// Sums of a header, for tools: version and point count of an .mnv stream;
// throws EStreamError when it is no envelope.
std::string DescribeMultiPointEnvelopeFile(const std::string& fileName);
