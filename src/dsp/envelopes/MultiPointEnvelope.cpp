/*
 * Implements a multi-point envelope: an owned list of breakpoints plus the settings that shape how
 * they are played, stored and edited. Edits end in UpdateMarkers, which turns the point flags and
 * curve settings into per-point stages and curves, and writes marker indices into a settings
 * record that may be shared. Bulk changes are bracketed by BeginUpdate and EndUpdate so that this
 * derivation runs once, at the end. Saving writes a tagged, versioned binary stream; loading
 * parses into a separate object and takes it over between the owner's change hooks. The file
 * dialogs, the file-based clipboard, the preset tree and the text description are built on that
 * stream format.
 */
#include "dsp/envelopes/MultiPointEnvelope.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "base/DataFolderTree.h"
#include "base/FileSearch.h"
#include "base/IniFile.h"
#include "base/SafeFileWrite.h"
#include "base/UiServices.h"
#include "dsp/DSPMathUtils.h"
#include "dsp/envelopes/EnvelopeStreamIO.h"

namespace fs = std::filesystem;

namespace {

constexpr char kTag[4] = {'M', 'p', 'e', 'D'};
// Written in place of the whole body when the envelope is default. It sits where LfoRate would
// start, so the loader has to test for it before reading fields.
constexpr char kDefaultMark[4] = {'a', 'L', 'l', 'X'};
// Raise this when a field joins the stream, and guard the matching read in ReadBody with the new
// number, so that older files still line up.
constexpr uint16_t kVersion = 7;
constexpr size_t kMaxShortText = 36;
constexpr size_t kMaxCaption = 24;
// Stored size of one point as SaveToStream writes it: two floats, three flag bytes, a 32-bit X and
// a curve byte, 4+4+3+4+1 = 16. It has to change together with the point layout.
constexpr int32_t kPointBytes = 16;

// Parses a whole string as one finite number and leaves `value` untouched on failure. Blanks and
// control characters at both ends are dropped, so " +1.5 " gives 1.5, while "1.5x" and "" fail.
bool ParseNumber(const std::string& text, float& value) {
  size_t a = 0, b = text.size();
  while (a < b && static_cast<unsigned char>(text[a]) <= ' ') ++a;
  while (b > a && static_cast<unsigned char>(text[b - 1]) <= ' ') --b;
  if (a == b) return false;
  double v = 0.0;
  const char* first = text.data() + a;
  const char* last = text.data() + b;
  // std::from_chars accepts a minus sign but no leading plus, so the plus is stepped over here.
  if (*first == '+') ++first;
  auto [p, ec] = std::from_chars(first, last, v);
  // The `p != last` test rejects trailing text. The finite test is needed because from_chars also
  // parses "inf" and "nan".
  if (ec != std::errc() || p != last || !std::isfinite(v)) return false;
  value = static_cast<float>(v);
  return true;
}

// Counts bytes, not characters.
std::string Cut(const std::string& text, size_t n) { return text.size() > n ? text.substr(0, n) : text; }

}  // namespace

// ---- shared records --------------------------------------------------------

void InitMultiPointEnvelopeSettings(TMultiPointEnvSettings& s) {
  // LfoRateFactor, Kind and the marker indices are not set here; an envelope writes them through
  // SetLfoRate and UpdateMarkers once it is attached to the record.
  s.Enabled = 1;
  s.Advance = 1;
  s.TriggerMode = 0;
  s.LfoRateScale = 1.0f;
  s.LfoCurveOffset = s.LfoWidthOffset = s.LfoPhaseOffset = s.LfoCentreOffset = 0.0f;
  s.TimeScale = s.AttackTimeScale = s.DecayTimeScale = 1.0f;
  s.LevelScale = 0.0f;
  s.ReleaseTimeScale = 1.0f;
}

// The default records are set up once; creating an envelope never resets
// them under the voices that share them.
TMultiPointEnvSettings& DefaultMultiPointEnvSettings() {
  // A function-local static is initialised on first use, once, even if several threads arrive
  // together. Callers get a reference to the one record, not a copy.
  static TMultiPointEnvSettings settings = [] {
    TMultiPointEnvSettings s;
    InitMultiPointEnvelopeSettings(s);
    return s;
  }();
  return settings;
}

TMultiPointEnvTempo& DefaultMultiPointEnvTempo() {
  static TMultiPointEnvTempo tempo;
  return tempo;
}

TMultiPointEnvPlayer& DefaultMultiPointEnvPlayer() {
  static TMultiPointEnvPlayer player = [] {
    TMultiPointEnvPlayer p;
    InitMultiPointEnvPlayer(p);
    return p;
  }();
  return player;
}

// A null source leaves the point as it is.
void TMultiPointBreakPoint::Assign(const TMultiPointBreakPoint* source) {
  if (source) *this = *source;
}

// ---- TMultiPointEnvelopeData -------------------------------------------------------

TMultiPointEnvelopeData::TMultiPointEnvelopeData() : TMultiPointEnvelopeData(nullptr) {}

// With null settings the envelope works on the shared default record, so the rate factor, kind and
// marker indices it derives are seen by whoever else uses that record. Settings has to be set
// before the body runs, because ResetAll writes through it.
TMultiPointEnvelopeData::TMultiPointEnvelopeData(TMultiPointEnvSettings* settings)
    : Player(&DefaultMultiPointEnvPlayer()), Settings(settings ? settings : &DefaultMultiPointEnvSettings()) {
  ResetAll();
}

TMultiPointEnvelopeData::~TMultiPointEnvelopeData() = default;

TMPOscWaveData::TMPOscWaveData() {
  // These defaults have to be in place before ResetAll, which copies them into the live fields and
  // puts the last point at DefaultLength, here 256.
  DefaultSigned = 1;
  DefaultRange = 1;
  DefaultZoom = 20;
  DefaultLength = 256;
  ResetAll();
}

// Compares addresses, not contents, so two points with equal values are still told apart. Returns
// -1 for a pointer that is not in the list.
int32_t TMultiPointEnvelopeData::IndexOf(const TMultiPointBreakPoint* point) const {
  for (size_t i = 0; i < Points_.size(); ++i)
    if (Points_[i].get() == point) return static_cast<int32_t>(i);
  return -1;
}

void TMultiPointEnvelopeData::Clear() { Points_.clear(); }

// IsDefault must mirror the values set here: a default envelope is saved as a bare mark, and
// loading that mark just runs this method. A field changed here but not there would come back with
// a different value.
void TMultiPointEnvelopeData::ResetAll() {
  SetSmoothing(0);
  MaintainState = 0;
  OffsetText = "0";
  Offset = 0.0f;
  SpeedText = "1";
  Speed = 1.0f;
  AmpText = "1";
  Amp = 1.0f;
  // Signed, Range, ZoomResolution and ReleaseMode come from the Default fields, so the same reset
  // suits classes with other defaults.
  ReleaseMode = DefaultReleaseMode;
  AllowRelease = 1;
  CurveMode = 0;
  CurveOverride = 0;
  SlidePoints = 1;
  SyncToTempo = 0;
  Snap = 0;
  EnvMode = 0;
  LoopStyle = 0;
  ViewLength = 0;
  ZoomResolution = DefaultZoom;
  Signed = DefaultSigned;
  Range = DefaultRange;
  KeyMin = 0;
  KeyMax = 127;
  VelMin = 0;
  VelMax = 127;
  Caption.clear();
  ContinueMods = 0;
  ContinueSource = 0;
  ResetLfo();
  ResetPoints();
  UpdateMarkers();
}

void TMultiPointEnvelopeData::ResetLfo() {
  SetLfoRate(0.125f);
  SetLfoPhase(0.0f);
  SetLfoCentre(0.5f);
  SetLfoCurve(0.5f);
  SetLfoWidth(0.5f);
}

// Leaves a flat line of two points at level 1, from 0 to DefaultLength. The old points are
// destroyed, so pointers to them become invalid.
void TMultiPointEnvelopeData::ResetPoints() {
  Clear();
  auto a = std::make_unique<TMultiPointBreakPoint>();
  a->X = 0;
  a->Y = 1.0f;
  auto b = std::make_unique<TMultiPointBreakPoint>();
  b->X = DefaultLength;
  b->Y = 1.0f;
  Points_.push_back(std::move(a));
  Points_.push_back(std::move(b));
  UpdateMarkers();
}

// Brackets can nest: an inner EndUpdate leaves the count above zero and derives nothing, and the
// outermost one brings it to zero and runs UpdateMarkers.
void TMultiPointEnvelopeData::EndUpdate() {
  --UpdateCount;
  if (UpdateCount <= 0) UpdateMarkers();
}

// Rebuilds what is derived from the points: Stage and EffectiveCurve in the points, Kind and the
// three marker indices in the settings record. Code that changes point flags or the point list has
// to reach this before the results are read.
void TMultiPointEnvelopeData::UpdateMarkers() {
  // Inside an update bracket the work is put off until the closing EndUpdate.
  if (UpdateCount != 0) return;
  TMultiPointEnvSettings& s = *Settings;
  int32_t decay = -1, sustain = -1, loop = -1;
  const int32_t n = Count();
  for (int32_t i = 0; i < n; ++i) {
    TMultiPointBreakPoint& p = *Points_[static_cast<size_t>(i)];
    p.Stage = 0;
    // If several points carry the same marker, the last one wins; -1 means there is none.
    if (p.DecayPoint) decay = i;
    if (p.LoopStart) loop = i;
    if (p.SustainPoint) sustain = i;
  }
  for (int32_t i = 0; i < n; ++i) {
    TMultiPointBreakPoint& p = *Points_[static_cast<size_t>(i)];
    // With both markers set, points before the decay marker get stage 1, those from it through the
    // sustain point 2, and later ones 3. Four points with decay at 1 and sustain at 2 get 1, 2, 2,
    // 3. Without either marker the stage stays 0.
    if (decay >= 0 && sustain >= 0)
      p.Stage = i < decay ? 1 : (i <= sustain ? 2 : 3);
    else if (decay >= 0)
      p.Stage = i < decay ? 1 : 2;
    else if (sustain >= 0)
      p.Stage = i < sustain ? 2 : 3;
    // CurveOverride decides who wins. With CurveMode 3 and a point whose CurveKind is 1, the
    // override gives 3 - 1 = 2, and without it the point keeps 1. CurveMode 0 means no global
    // curve, so a point without its own kind falls back to 1, as does a mode above 3.
    uint8_t curve = 1;
    if (CurveMode <= 3) {
      if (CurveOverride)
        curve = CurveMode == 0 ? (p.CurveKind ? p.CurveKind : 1) : static_cast<uint8_t>(CurveMode - 1);
      else if (p.CurveKind)
        curve = p.CurveKind;
      else
        curve = CurveMode == 0 ? 1 : static_cast<uint8_t>(CurveMode - 1);
    }
    p.EffectiveCurve = curve;
  }
  // Kind is 2 for sustain alone, 3 for sustain with a loop start, and 4 without a sustain point,
  // even if a loop start is marked.
  s.Kind = sustain >= 0 ? (loop >= 0 ? 3 : 2) : 4;
  s.DecayIndex = decay;
  s.SustainIndex = sustain;
  s.LoopStartIndex = loop;
}

// The envelope keeps the bare pointer and does not free the record, so the record has to outlive
// its use here. Null switches to the shared default record.
void TMultiPointEnvelopeData::SetSettings(TMultiPointEnvSettings* settings) {
  Settings = settings ? settings : &DefaultMultiPointEnvSettings();
  UpdateMarkers();
}

bool TMultiPointEnvelopeData::InRange(int16_t note, int16_t velocity) const {
  // Both ends are inclusive, so a minimum above its maximum matches nothing.
  return note >= KeyMin && note <= KeyMax && velocity >= VelMin && velocity <= VelMax;
}

// Generates setters that rederive the markers when the value really changes. Assigning one of
// these fields directly skips that, as ResetAll does, and then UpdateMarkers has to follow.
#define ZARVO_MARKER_SETTER(Name, Field, Type) \
  void TMultiPointEnvelopeData::Name(Type v) {         \
    if (v != Field) {                          \
      Field = v;                               \
      UpdateMarkers();                         \
    }                                          \
  }
ZARVO_MARKER_SETTER(SetEnvMode, EnvMode, uint8_t)
ZARVO_MARKER_SETTER(SetLoopStyle, LoopStyle, uint8_t)
ZARVO_MARKER_SETTER(SetContinueSource, ContinueSource, uint16_t)
ZARVO_MARKER_SETTER(SetContinueMods, ContinueMods, uint8_t)
ZARVO_MARKER_SETTER(SetCurveMode, CurveMode, uint8_t)
ZARVO_MARKER_SETTER(SetCurveOverride, CurveOverride, uint8_t)
#undef ZARVO_MARKER_SETTER

void TMultiPointEnvelopeData::SetLfoRate(float v) {
  LfoRate = v;
  // The fourth power gives fine control at low rates: 1.0 yields 0.1, 0.5 yields 0.00625, and the
  // default 0.125 about 0.000024. The result goes into the settings record, so it affects whoever
  // shares it.
  Settings->LfoRateFactor = v * v * v * v * 0.1f;
}

void TMultiPointEnvelopeData::SetSmoothing(uint8_t n) {
  Smoothing = n;
  static const double coefs[] = {-1.0, 0.5, 0.75, 0.25, 0.125};
  // The index is checked because the table has five entries; numbers above 4 get coefficient 0.
  SmoothCoef = n <= 4 ? coefs[n] : 0.0;
}

void TMultiPointEnvelopeData::SetCaption(const std::string& text) { Caption = Cut(text, kMaxCaption); }

void TMultiPointEnvelopeData::SetAmpText(const std::string& text) {
  // The text is cut before parsing, so the stored text and the number describe the same
  // characters. If parsing fails, both are replaced together.
  AmpText = Cut(text, kMaxShortText);
  if (!ParseNumber(AmpText, Amp)) {
    AmpText = "1";
    Amp = 1.0f;
  }
}

void TMultiPointEnvelopeData::SetOffsetText(const std::string& text) {
  OffsetText = Cut(text, kMaxShortText);
  if (!ParseNumber(OffsetText, Offset)) {
    OffsetText = "0";
    Offset = 0.0f;
  }
}

void TMultiPointEnvelopeData::SetSpeedText(const std::string& text) {
  SpeedText = Cut(text, kMaxShortText);
  // Zero passes as a speed. When a value is refused, the text is rewritten along with the number
  // so that the two still agree after a save and load.
  if (!ParseNumber(SpeedText, Speed)) {
    SpeedText = "1";
    Speed = 1.0f;
  } else if (Speed > 100.0f) {
    SpeedText = "64";
    Speed = 64.0f;
  } else if (Speed < 0.0f) {
    SpeedText = "1";
    Speed = 1.0f;
  }
}

void TMultiPointEnvelopeData::SetZoomNormalized(double x) {
  x = std::clamp(x, 0.0, 1.0);
  // Maps 0..1 onto 1..3840, so 0.5 gives 1920. The lower limit of 1 keeps the resolution from
  // becoming zero at x = 0.
  ZoomResolution = std::max(dsp::RoundToInt(x * 3840.0), 1);
}

double TMultiPointEnvelopeData::GetZoomNormalized() const { return std::clamp(ZoomResolution / 3840.0, 0.0, 1.0); }

// Compares with exactly what ResetAll sets. Texts are compared as text, so an amp of "1.0" counts
// as changed although it equals 1; the full body is then written and nothing is lost.
bool TMultiPointEnvelopeData::IsDefault() const {
  if (!(LfoRate == 0.125f && LfoPhase == 0.0f && LfoCentre == 0.5f && LfoCurve == 0.5f && LfoWidth == 0.5f))
    return false;
  if (!(KeyMin == 0 && KeyMax == 127 && VelMin == 0 && VelMax == 127)) return false;
  if (!(Caption.empty() && OffsetText == "0" && SpeedText == "1" && AmpText == "1")) return false;
  if (!(AllowRelease == 1 && CurveMode == 0 && CurveOverride == 0 && SlidePoints == 1)) return false;
  if (!(SyncToTempo == 0 && Snap == 0 && EnvMode == 0 && LoopStyle == 0 && ViewLength == 0)) return false;
  if (!(ZoomResolution == DefaultZoom && Signed == DefaultSigned && Range == DefaultRange &&
        ReleaseMode == DefaultReleaseMode))
    return false;
  if (!(Smoothing == 0 && MaintainState == 0 && ContinueMods == 0 && ContinueSource == 0)) return false;
  if (Count() != 2) return false;
  const TMultiPointBreakPoint& a = *Points_[0];
  const TMultiPointBreakPoint& b = *Points_[1];
  // The last X is compared with this object's own DefaultLength, so the same two points can be
  // default in one class and not in another.
  if (a.X != 0 || b.X != DefaultLength) return false;
  for (const TMultiPointBreakPoint* p : {&a, &b}) {
    if (p->Y != 1.0f || p->LoopStart || p->DecayPoint || p->SustainPoint || p->CurveKind != 0 ||
        p->CurveAmount != 0.5f)
      return false;
  }
  return true;
}

void TMultiPointEnvelopeData::Assign(const TMultiPointEnvelopeData* source) {
  // Assigning from itself has to stop here, because Clear would destroy the points about to be
  // copied.
  if (!source || source == this) return;
  BeginUpdate();
  Clear();
  for (const auto& p : source->Points_) {
    // Points are deep copies in new objects; the two envelopes share none, and pointers to the old
    // points of this one become invalid.
    auto q = std::make_unique<TMultiPointBreakPoint>();
    q->Assign(p.get());
    Points_.push_back(std::move(q));
  }
  AssignSettings(source);
  EndUpdate();
}

// Copies values, not wiring: the Settings and Player pointers, the change hooks and the class
// defaults stay as they are. Going through the setters makes SetLfoRate update this envelope's own
// settings record.
void TMultiPointEnvelopeData::AssignSettings(const TMultiPointEnvelopeData* source) {
  SetLfoRate(source->LfoRate);
  SetLfoPhase(source->LfoPhase);
  SetLfoCentre(source->LfoCentre);
  SetLfoCurve(source->LfoCurve);
  SetLfoWidth(source->LfoWidth);
  AllowRelease = source->AllowRelease;
  ViewLength = source->ViewLength;
  ZoomResolution = source->ZoomResolution;
  SetEnvMode(source->EnvMode);
  SetLoopStyle(source->LoopStyle);
  SlidePoints = source->SlidePoints;
  SyncToTempo = source->SyncToTempo;
  Snap = source->Snap;
  SetCurveMode(source->CurveMode);
  SetCurveOverride(source->CurveOverride);
  Range = source->Range;
  Signed = source->Signed;
  ReleaseMode = source->ReleaseMode;
  SetAmpText(source->AmpText);
  SetOffsetText(source->OffsetText);
  SetSpeedText(source->SpeedText);
  SetCaption(source->Caption);
  KeyMin = source->KeyMin;
  KeyMax = source->KeyMax;
  VelMin = source->VelMin;
  VelMax = source->VelMax;
  SetSmoothing(source->Smoothing);
  MaintainState = source->MaintainState;
}

// Everything a load sets, without the setters' cuts (a file's caption is kept
// whole). The points are swapped, not copied: this runs under the owner's
// lock, and the old points are freed with `src` after it.
void TMultiPointEnvelopeData::TakeLoaded(TMultiPointEnvelopeData& src) {
  // The bracket is needed although the swapped points already carry stages: EndUpdate writes Kind
  // and the marker indices into this envelope's settings record, whereas the load had put them in
  // its own.
  BeginUpdate();
  Points_.swap(src.Points_);
  AssignSettings(&src);
  // Must follow AssignSettings, whose SetCaption cuts at 24 bytes: a 30-byte caption is shortened
  // there and restored here.
  Caption = src.Caption;
  AmpText = src.AmpText;
  Amp = src.Amp;
  OffsetText = src.OffsetText;
  Offset = src.Offset;
  SpeedText = src.SpeedText;
  Speed = src.Speed;
  // AssignSettings does not carry these two, so a load has to pass them on itself.
  SetContinueSource(src.ContinueSource);
  SetContinueMods(src.ContinueMods);
  EndUpdate();
}

// Lets a plain envelope stand in for a class with other defaults during a load. It matters when a
// file holds no points, because ResetPoints then uses DefaultLength.
void TMultiPointEnvelopeData::TakeClassDefaults(const TMultiPointEnvelopeData& other) {
  DefaultSigned = other.DefaultSigned;
  DefaultRange = other.DefaultRange;
  DefaultZoom = other.DefaultZoom;
  DefaultReleaseMode = other.DefaultReleaseMode;
  DefaultLength = other.DefaultLength;
}

// ---- .mnv ------------------------------------------------------------------

int64_t TMultiPointEnvelopeData::SaveToStream(TStream& s) const {
  using namespace envio;
  // The stream has no field names or sizes, so the order and width of the writes below have to
  // match ReadBody step by step. The return value is the number of bytes written from this
  // position.
  const int64_t start = s.GetPosition();
  PutBytes(s, kTag, 4);
  PutU16(s, kVersion);
  // A default envelope takes 10 bytes: tag 4, version 2, mark 4. No values are stored, so the
  // reader falls back on the defaults of its own class.
  if (IsDefault()) {
    PutBytes(s, kDefaultMark, 4);
    return s.GetPosition() - start;
  }
  PutF32(s, LfoRate);
  PutF32(s, LfoPhase);
  PutF32(s, LfoCentre);
  PutF32(s, LfoCurve);
  PutF32(s, LfoWidth);
  PutU8(s, AllowRelease);
  PutU8(s, SlidePoints);
  PutU8(s, CurveOverride);
  PutU8(s, SyncToTempo);
  PutU8(s, Signed);
  PutU8(s, MaintainState);
  PutI32(s, Range);
  PutI32(s, ViewLength);
  PutI32(s, Snap);
  PutI32(s, ZoomResolution);
  PutU8(s, EnvMode);
  PutU8(s, LoopStyle);
  PutU8(s, CurveMode);
  PutU8(s, static_cast<uint8_t>(ReleaseMode));
  PutU8(s, Smoothing);
  PutU16(s, ContinueSource);
  PutU8(s, ContinueMods);
  PutU8(s, KeyMin);
  PutU8(s, KeyMax);
  PutU8(s, VelMin);
  PutU8(s, VelMax);
  PutShortStr(s, Caption);
  PutShortStr(s, OffsetText);
  PutShortStr(s, SpeedText);
  PutShortStr(s, AmpText);
  // Stage and EffectiveCurve are left out because UpdateMarkers derives them again after loading.
  PutI32(s, Count());
  for (const auto& p : Points_) {
    PutF32(s, p->Y);
    PutF32(s, p->CurveAmount);
    PutU8(s, p->LoopStart);
    PutU8(s, p->DecayPoint);
    PutU8(s, p->SustainPoint);
    PutI32(s, p->X);
    PutU8(s, p->CurveKind);
  }
  return s.GetPosition() - start;
}

namespace {

// Hostile fields are held to what the envelope's menus can set.
float EnvFiniteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }
// NaN has to be caught first, since std::clamp would let it through.
float EnvUnit(float v, float fallback) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : fallback; }
uint8_t EnvFlag(uint8_t v) { return v ? 1 : 0; }
// An unknown choice becomes 0 instead of the nearest valid one: 9 with a last value of 5 gives 0,
// not 5.
uint8_t EnvChoice(uint8_t v, uint8_t last) { return v <= last ? v : 0; }

}  // namespace

// Expects the stream just behind the version number. Fields that an older version lacks are not
// read at all and get a fixed value, so that the following fields stay aligned. It changes the
// object as it goes, which is why LoadFromStream runs it on a temporary object that is dropped if
// something throws.
void TMultiPointEnvelopeData::ReadBody(TStream& stream, uint16_t version) {
  envio::TReader r(stream, "envelope");
  BeginUpdate();
  SetLfoRate(EnvFiniteOr(r.F32(), 0.125f));
  SetLfoPhase(EnvFiniteOr(r.F32(), 0.0f));
  SetLfoCentre(EnvFiniteOr(r.F32(), 0.5f));
  SetLfoCurve(EnvFiniteOr(r.F32(), 0.5f));
  SetLfoWidth(EnvFiniteOr(r.F32(), 0.5f));
  AllowRelease = EnvFlag(r.U8());
  SlidePoints = EnvFlag(r.U8());
  SetCurveOverride(EnvFlag(r.U8()));
  SyncToTempo = EnvFlag(r.U8());
  Signed = EnvFlag(r.U8());
  MaintainState = version >= 3 ? EnvFlag(r.U8()) : 0;
  Range = std::clamp(r.I32(), 1, 32);
  ViewLength = std::max(r.I32(), 0);
  Snap = std::max(r.I32(), 0);
  ZoomResolution = std::clamp(r.I32(), 1, 3840);
  SetEnvMode(EnvChoice(r.U8(), 5));
  SetLoopStyle(EnvChoice(r.U8(), 2));
  SetCurveMode(EnvChoice(r.U8(), 3));
  ReleaseMode = EnvChoice(r.U8(), 3);
  SetSmoothing(version >= 2 ? EnvChoice(r.U8(), 4) : 0);
  // A version 5 file reads neither this nor the next field, and both become 0; version 6 has the
  // source but not the mods byte.
  const uint16_t source = version >= 6 ? r.U16() : 0;
  SetContinueSource(source <= 27 ? source : 0);
  SetContinueMods(version >= 7 ? EnvChoice(r.U8(), 2) : 0);
  KeyMin = std::min<uint8_t>(r.U8(), 127);
  KeyMax = std::min<uint8_t>(r.U8(), 127);
  VelMin = std::min<uint8_t>(r.U8(), 127);
  VelMax = std::min<uint8_t>(r.U8(), 127);
  // Assigned directly, since SetCaption would cut it.
  Caption = r.ShortStr();
  SetOffsetText(r.ShortStr());
  SetSpeedText(r.ShortStr());
  SetAmpText(version >= 4 ? r.ShortStr() : std::string("1"));
  const int32_t n = r.Count(kPointBytes);
  Clear();
  Points_.reserve(static_cast<size_t>(n));
  // Holds the previous X so that positions cannot run backwards: stored values -5, 50, 30 become
  // 0, 50, 50. Two points may share a position.
  int32_t lastX = 0;
  for (int32_t i = 0; i < n; ++i) {
    auto p = std::make_unique<TMultiPointBreakPoint>();
    p->Y = EnvUnit(r.F32(), 1.0f);
    p->CurveAmount = EnvUnit(r.F32(), 0.5f);
    p->LoopStart = EnvFlag(r.U8());
    p->DecayPoint = EnvFlag(r.U8());
    p->SustainPoint = EnvFlag(r.U8());
    // Points run forward from 0.
    p->X = std::max(r.I32(), lastX);
    lastX = p->X;
    p->CurveKind = EnvChoice(r.U8(), 2);
    Points_.push_back(std::move(p));
  }
  // A stored count of zero yields the default two-point line, so a loaded envelope does not end up
  // empty.
  if (n == 0) ResetPoints();
  EndUpdate();
}

// Returns the number of bytes consumed, or 0 with the position restored if the tag does not match.
// A failure in the body restores the position too, but is thrown on. In both cases this envelope
// is unchanged.
int64_t TMultiPointEnvelopeData::LoadFromStream(TStream& stream) {
  const int64_t start = stream.GetPosition();
  // The owner's lock brackets only the take-over: reading a file under the
  // audio lock would stall the sound.
  struct TChange {
    TMultiPointEnvelopeData* E;
    // Construction and destruction pair the two hooks, so the end hook also runs when the scope is
    // left by a return or an exception.
    explicit TChange(TMultiPointEnvelopeData* e) : E(e) {
      if (E->OnBeginChange) E->OnBeginChange(E);
    }
    ~TChange() {
      if (E->OnEndChange) E->OnEndChange(E);
    }
    TChange(const TChange&) = delete;
    TChange& operator=(const TChange&) = delete;
  };
  char tag[4] = {};
  if (stream.Read(tag, 4) != 4 || std::memcmp(tag, kTag, 4) != 0) {
    stream.SetPosition(start);
    return 0;
  }
  try {
    envio::TReader r(stream, "envelope");
    uint16_t version = r.U16();
    // A file from a newer version is read with the version 7 layout.
    if (version > kVersion) version = kVersion;
    const int64_t bodyStart = stream.GetPosition();
    char mark[4] = {};
    if (stream.Read(mark, 4) == 4 && std::memcmp(mark, kDefaultMark, 4) == 0) {
      TChange change(this);
      ResetAll();
      return stream.GetPosition() - start;
    }
    // The four bytes were not the mark but the start of the body, so they have to be read again as
    // LfoRate.
    stream.SetPosition(bodyStart);
    // Read into a fresh object and take it over only when the whole body is good.
    // Its own settings record: reading never touches the record voices share.
    TMultiPointEnvSettings scratch;
    // Declared before `loaded` so that it is destroyed after it; `loaded` keeps a pointer to this
    // record.
    InitMultiPointEnvelopeSettings(scratch);
    TMultiPointEnvelopeData loaded(&scratch);
    // Has to come before ReadBody, which may fall back on the default length.
    loaded.TakeClassDefaults(*this);
    loaded.ReadBody(stream, version);
    TChange change(this);  // left before `loaded`, and the old points with it, are freed
    TakeLoaded(loaded);
  } catch (...) {
    stream.SetPosition(start);
    throw;
  }
  return stream.GetPosition() - start;
}

void TMultiPointEnvelopeData::SaveToFile(const std::string& fileName) const {
  WriteFileSafely(fileName, [this](TStream& s) { SaveToStream(s); });
}

// A missing file or a folder gives a quiet false, while a file without the envelope tag throws
// EStreamError. LoadShowingError relies on this difference to decide whether a message is shown.
bool TMultiPointEnvelopeData::LoadFromFile(const std::string& fileName) {
  std::error_code ec;
  if (!fs::is_regular_file(fileName, ec)) return false;
  TFileStream file(fileName, TFileMode::OpenRead);  // read-only files load too
  if (LoadFromStream(file) == 0) throw EStreamError("\"" + fileName + "\" is no envelope file");
  return true;
}

// Tries the configured program folder, then the environment, then the system's temporary folder.
// The result ends in a slash, so callers append a file name directly: root "/opt/app" gives
// "/opt/app/temp/".
std::string EnvelopeTempFolder() {
  std::string root = DataFolders().ProgramFolder;
  if (root.empty()) root = ProgramFolderFromEnvironment();
  if (root.empty()) root = (fs::temp_directory_path() / "zarvo").string() + "/";
  if (root.back() != '/') root += '/';
  const std::string folder = root + "temp/";
  ForceFolderPath(folder);
  return folder;
}

namespace {
std::string gMultiPointEnvFolder;
}

// An empty folder clears the override, after which EnvelopeDataFolder goes back to its fallback.
void SetEnvelopeDataFolder(std::string& slot, const std::string& folder) {
  slot = folder;
  if (slot.empty()) return;
  if (slot.back() != '/') slot += '/';
  ForceFolderPath(slot);
}

// An override in `slot` is returned whole, without `fallback`. Otherwise root "/data" with
// "mpenv/" gives "/data/mpenv/", and with no root at all the result is the relative path "mpenv/".
std::string EnvelopeDataFolder(const std::string& slot, const char* fallback) {
  if (!slot.empty()) return slot;
  std::string root = DataFolders().DataRoot;
  if (root.empty()) root = ProgramFolderFromEnvironment();
  if (!root.empty() && root.back() != '/') root += '/';
  return root + fallback;
}

void SetMultiPointEnvFolder(const std::string& folder) { SetEnvelopeDataFolder(gMultiPointEnvFolder, folder); }

std::string MultiPointEnvFolder() { return EnvelopeDataFolder(gMultiPointEnvFolder, "mpenv/"); }

std::string MultiPointEnvClipboardFile() { return EnvelopeTempFolder() + "MPEnvClipboard.mnv"; }

// Turns EStreamError into a message and false; other exceptions pass through to the caller.
bool SaveShowingError(const std::function<void(const std::string&)>& save, const std::string& file) {
  try {
    save(file);
    return true;
  } catch (const EStreamError& e) {
    ShowErrorMessage(e.what());
    return false;
  }
}

// False can mean that a message was shown or that `load` itself quietly returned false, so callers
// cannot tell the two apart.
bool LoadShowingError(const std::function<bool(const std::string&)>& load, const std::string& file) {
  try {
    return load(file);
  } catch (const EStreamError& e) {
    ShowErrorMessage(e.what());
    return false;
  }
}

bool FileIsThere(const std::string& file) {
  // The error_code overload makes a failed lookup count as absent instead of throwing.
  std::error_code ec;
  return fs::is_regular_file(file, ec);
}

namespace {
void RememberEnvelopeFolder(const TEnvelopeFileDialog& d, TIniFile& ini, const std::string& name) {
  ini.WriteString(d.Section, "CURRENTDIR", FolderPartOf(name));
  ini.UpdateFile();
}
}  // namespace

bool OpenFileShowingError(const TEnvelopeFileDialog& d, const std::function<bool(const std::string&)>& load) {
  TIniFile ini(d.IniFile);
  std::string name = ini.ReadString(d.Section, "CURRENTDIR", d.Folder);
  // `name` goes in as the remembered folder and is then used as the chosen file.
  if (!Ui().OpenFileDialog(d.Title, d.Filter, name)) return false;
  if (!FileIsThere(name) || !LoadShowingError(load, name)) return false;
  // Reached after a successful load, so a cancelled dialog or a bad file leaves the remembered
  // folder alone.
  RememberEnvelopeFolder(d, ini, name);
  return true;
}

bool SaveFileShowingError(const TEnvelopeFileDialog& d, const std::function<void(const std::string&)>& save) {
  TIniFile ini(d.IniFile);
  std::string name = ini.ReadString(d.Section, "CURRENTDIR", d.Folder);
  if (!Ui().SaveFileDialog(d.Title, d.Filter, name)) return false;
  // The extension is added when none was typed: "lead" becomes "lead.mnv", while "lead.txt" stays.
  if (fs::path(name).extension().empty()) name += d.Ext;
  if (!SaveShowingError(save, name)) return false;
  RememberEnvelopeFolder(d, ini, name);
  return true;
}

// The clipboard is an ordinary envelope file at a fixed path in the temp folder, so a copy can be
// pasted into another envelope through the normal load path.
bool TMultiPointEnvelopeData::CopyToClipboard() const {
  return SaveShowingError([this](const std::string& f) { SaveToFile(f); }, MultiPointEnvClipboardFile());
}

// An absent clipboard file gives false without a message, because LoadFromFile does not throw for
// it.
bool TMultiPointEnvelopeData::PasteFromClipboard() {
  return LoadShowingError([this](const std::string& f) { return LoadFromFile(f); }, MultiPointEnvClipboardFile());
}

bool TMultiPointEnvelopeData::HasClipboard() { return FileIsThere(MultiPointEnvClipboardFile()); }

namespace {
constexpr const char* kMnvFilter = "MPEnv Files(*.mnv)|*.mnv";

std::string MnvIniFile() {
  const std::string folder = MultiPointEnvFolder();
  ForceFolderPath(folder);
  return folder + "mpenv.ini";
}

TEnvelopeFileDialog EnvelopeDialog(const char* title) {
  return {.IniFile = MnvIniFile(), .Section = "MPENVELOPE", .Folder = MultiPointEnvFolder(), .Title = title,
          .Filter = kMnvFilter, .Ext = ".mnv"};
}
}  // namespace

bool TMultiPointEnvelopeData::OpenDialog(void*) {
  return OpenFileShowingError(EnvelopeDialog("Open Envelope"), [this](const std::string& f) { return LoadFromFile(f); });
}

bool TMultiPointEnvelopeData::SaveDialog(void*) {
  return SaveFileShowingError(EnvelopeDialog("Save Envelope"), [this](const std::string& f) { SaveToFile(f); });
}

namespace {

bool LessNoCase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // The cast is needed because std::tolower is undefined for negative char values, which bytes
    // above 127 can be.
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}

// Text made up of blanks alone comes back empty.
std::string Trimmed(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
  while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
  return s.substr(a, b - a);
}

// Adds subfolders first and then .mnv files, each group sorted without regard to case. File nodes
// get a Path; folder nodes get children instead.
void FillPresetNode(TMultiPointEnvPresetNode& node, const fs::path& folder, int depth) {
  std::error_code ec;
  // is_directory follows links, so the depth limit is what ends the recursion when a link leads
  // back to a parent folder.
  if (depth > 32 || !fs::is_directory(folder, ec)) return;
  std::vector<std::string> folders, files;
  // Iteration errors end the loop instead of throwing, and the entries gathered so far are still
  // used.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (it->is_directory(ec))
      folders.push_back(name);
    else if (it->path().extension().string() == ".mnv")
      files.push_back(name);
  }
  std::sort(folders.begin(), folders.end(), LessNoCase);
  std::sort(files.begin(), files.end(), LessNoCase);
  for (const auto& f : folders) {
    TMultiPointEnvPresetNode child;
    child.Caption = Trimmed(f);
    // The path uses the raw name `f`; the trimmed caption might not name an existing folder.
    FillPresetNode(child, folder / f, depth + 1);
    // A folder with no presets at any scanned level below it is left out of the menu.
    if (!child.Children.empty()) node.Children.push_back(std::move(child));
  }
  for (const auto& f : files) {
    TMultiPointEnvPresetNode item;
    item.Caption = fs::path(f).stem().string();
    item.Path = (folder / f).string();
    node.Children.push_back(std::move(item));
  }
}

}  // namespace

// A folder that is missing or cannot be read gives a root without children.
TMultiPointEnvPresetNode TMultiPointEnvelopeData::BuildPresetMenu(const std::string& folder) {
  TMultiPointEnvPresetNode root;
  FillPresetNode(root, fs::path(folder), 0);
  return root;
}

std::string DescribeMultiPointEnvelopeFile(const std::string& fileName) {
  TFileStream file(fileName, TFileMode::OpenRead);
  envio::TReader r(file, "envelope");
  char tag[4];
  r.Bytes(tag, 4);
  if (std::memcmp(tag, kTag, 4) != 0) r.Fail("has no envelope tag");
  // Read separately because LoadFromStream does not report it. This is the number stored in the
  // file, even if the loader then treats it as version 7.
  const uint16_t version = r.U16();
  // LoadFromStream checks the tag itself, so it has to start at the beginning again.
  file.SetPosition(0);
  TMultiPointEnvelopeData e;
  e.LoadFromStream(file);
  // Follows the rule of UpdateMarkers: the last flagged point counts, and -1 is printed for a
  // missing marker.
  int32_t sustain = -1, loop = -1, decay = -1;
  for (int32_t i = 0; i < e.Count(); ++i) {
    if (e.GetPoint(i)->SustainPoint) sustain = i;
    if (e.GetPoint(i)->LoopStart) loop = i;
    if (e.GetPoint(i)->DecayPoint) decay = i;
  }
  std::string out = "Multi-point envelope, version " + std::to_string(version) + "\n";
  out += "Points: " + std::to_string(e.Count()) + "\n";
  // Loaded points do not run backwards, so the X of the last one is the length: points at 0 and
  // 256 give 256.
  out += "Length: " + std::to_string(e.Count() ? e.GetPoint(e.Count() - 1)->X : 0) + " ticks\n";
  out += "Markers: decay " + std::to_string(decay) + ", loop start " + std::to_string(loop) + ", sustain " +
         std::to_string(sustain) + "\n";
  out += "Mode: " + std::to_string(e.EnvMode) + ", release mode " + std::to_string(e.ReleaseMode) +
         (e.SyncToTempo ? ", synced to tempo" : "") + "\n";
  if (!e.Caption.empty()) out += "Caption: " + e.Caption + "\n";
  return out;
}
