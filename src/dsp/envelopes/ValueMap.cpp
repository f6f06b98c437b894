/*
 * Holds a table of values stored as 0..1 and read out scaled by a range, signed or unsigned, with
 * key and velocity limits beside it. Derived maps choose a default value and signedness and then
 * call Clear, which refills the table in place. Loading runs in two steps: ReadImage parses the
 * stream into a separate image, and ApplyImage moves it into the map only once parsing has
 * succeeded, so a damaged stream changes nothing. Files, dialogs and the clipboard, which is
 * itself a file, all end in these stream routines.
 */
#include "dsp/envelopes/ValueMap.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <random>
#include <system_error>

#include "base/DataFolderTree.h"
#include "base/FileSearch.h"
#include "base/IniFile.h"
#include "base/SafeFileWrite.h"
#include "base/UiServices.h"
#include "dsp/DSPMathUtils.h"
#include "dsp/envelopes/EnvelopeStreamIO.h"
#include "dsp/envelopes/MultiPointEnvelope.h"

namespace fs = std::filesystem;

namespace {
constexpr char kTag[4] = {'M', 'a', 'P', 'D'};
// Version 2 added the interpolate byte after the signed byte; ReadImage takes it as 0 for version
// 1.
constexpr uint16_t kVersion = 2;
constexpr double kPi = 3.14159265358979323846;
}  // namespace

TValueMap::TValueMap() {
  // The table gets its size here, because Clear only fills what is already there. Derived
  // constructors set their own DefaultValue and clear again.
  Values.assign(static_cast<size_t>(Count), 0.0f);
  ByteSize = Count * 4;
  TValueMap::Clear();
}

void TValueMap::Clear() {
  Interpolate = 0;
  KeyMin = 0;
  KeyMax = 127;
  VelMin = 0;
  VelMax = 127;
  std::fill(Values.begin(), Values.end(), DefaultValue);
}

void TValueMap::Reset() {
  Clear();
  Range = 1;
}

// The index must lie in 0..Count-1; it is not checked here. A stored 0.75 with Range 12 reads as 9
// unsigned and as (1.5 - 1) * 12 = 6 signed.
float TValueMap::GetValue(int32_t index) const {
  const float v = Values[static_cast<size_t>(index)];
  return Signed ? (2.0f * v - 1.0f) * static_cast<float>(Range) : v * static_cast<float>(Range);
}

// Maps 0..1 onto table positions 0..127, clamping first so that positions outside the range read
// the end values. Without interpolation the nearest entry answers: 0.5 gives 63.5, which is
// rounded to a whole index.
double TValueMap::GetValueAt(double x) const {
  x = std::clamp(x, 0.0, 1.0);
  if (Interpolate) return GetInterpolated(static_cast<float>(x * 127.0));
  return GetValue(dsp::RoundToInt(x * 127.0));
}

float TValueMap::GetInterpolated(float x) const {
  // Subtracting a half before rounding finds the entry at or below x. A tie does no harm: x = 3.0
  // gives 2.5, and both i = 2 with fraction 1 and i = 3 with fraction 0 yield entry 3.
  int32_t i = dsp::RoundToInt(static_cast<double>(x) - 0.5);
  i = std::clamp(i, 0, Count - 1);
  // At the last entry both neighbours are the same, so the slope is 0 and nothing past the table
  // is read.
  const int32_t j = std::min(i + 1, Count - 1);
  const float a = Values[static_cast<size_t>(i)], b = Values[static_cast<size_t>(j)];
  const float v = a + (x - static_cast<float>(i)) * (b - a);
  return Signed ? (2.0f * v - 1.0f) * static_cast<float>(Range) : v * static_cast<float>(Range);
}

// Step 0 selects every index and also keeps the modulo below from dividing by zero. Step 1 means
// the odd indexes, and another step its multiples; the sign does not matter, since -3 selects 0,
// 3, 6 just as 3 does.
bool TValueMap::IsStepIndex(int32_t index) const {
  if (Step == 0) return true;
  if (Step == 1) return index % 2 != 0;
  return index % Step == 0;
}

// Both limits are inclusive; the first argument is tested against the keys, the second against the
// velocities.
bool TValueMap::InRange(int16_t first, int16_t second) const {
  return first >= KeyMin && first <= KeyMax && second >= VelMin && second <= VelMax;
}

// Exact float comparison works because Clear writes this very DefaultValue. Signed is left to the
// derived maps, which add their own test.
bool TValueMap::IsDefault() const {
  for (float v : Values)
    if (v != DefaultValue) return false;
  return Range == 1 && Step == 0 && !Interpolate && KeyMin == 0 && KeyMax == 127 && VelMin == 0 && VelMax == 127;
}

void TValueMap::Assign(const TValueMap* source) {
  if (!source || source == this) return;
  Signed = source->Signed;
  Range = source->Range;
  Step = source->Step;
  HarmonicFunc = source->HarmonicFunc;
  HarmonicScaleHigh = source->HarmonicScaleHigh;
  HarmonicMode = source->HarmonicMode;
  KeyMin = source->KeyMin;
  KeyMax = source->KeyMax;
  VelMin = source->VelMin;
  VelMax = source->VelMax;
  Values = source->Values;
  // Count and ByteSize must follow the copied table, since loops and index clamps run on Count.
  Count = static_cast<int32_t>(Values.size());
  ByteSize = Count * 4;
}

void TValueMap::SetCaption(const std::string& text) {
  if (text == Caption) return;
  // Trims spaces and control characters at both ends, then keeps at most 24 bytes. The unsigned
  // cast stops bytes above 127 from counting as negative and being trimmed.
  size_t a = 0, b = text.size();
  while (a < b && static_cast<unsigned char>(text[a]) < 33) ++a;
  while (b > a && static_cast<unsigned char>(text[b - 1]) < 33) --b;
  Caption = text.substr(a, std::min<size_t>(b - a, 24));
}

// Mode 0 blends neighbours, mode 1 adds noise; another mode only clamps the table to 0..1.
void TValueMap::Smooth(int32_t mode, int32_t passes) {
  const size_t n = Values.size();
  if (mode == 0) {
    // Each value takes a tenth of its right neighbour, so a 0 before a 1 becomes 0.1. The table is
    // treated as a cycle: the last entry blends with the first, which this pass has already
    // changed.
    for (int32_t p = 0; p < passes; ++p)
      for (size_t j = 0; j < n; ++j) Values[j] = 0.9f * Values[j] + 0.1f * Values[(j + 1) % n];
  } else if (mode == 1) {
    std::mt19937 g(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    // The generator's 32-bit output is divided by 2^32 and stretched to -1..1, so each pass moves
    // a value by at most 0.05. Passes add up before the final clamp.
    for (int32_t p = 0; p < passes; ++p)
      for (float& v : Values) v += static_cast<float>((2.0 * (g() / 4294967296.0) - 1.0) * 0.05);
  }
  for (float& v : Values) v = std::clamp(v, 0.0f, 1.0f);
}

// Seeds from the clock, so the random kinds differ from call to call; the overload with a seed
// repeats its result.
void TValueMap::ApplyShape(int32_t kind) {
  ApplyShape(kind, static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
}

void TValueMap::ApplyShape(int32_t kind, uint32_t seed) {
  std::mt19937 g(seed);
  auto random = [&] { return g() / 4294967296.0; };
  const double n = Count;
  for (int32_t i = 0; i < Count; ++i) {
    // The rising ramp starts at 0 and stops one step short of 1, while the falling one starts at 1
    // and stops one step above 0. With 128 entries the ends are 127/128 and 1/128.
    const double up = static_cast<float>(i / n);
    const double down = static_cast<float>((n - i) / n);
    float& v = Values[static_cast<size_t>(i)];
    switch (kind) {
      // The sine kinds are shifted from -1..1 into 0..1 and differ in how much of the wave fits
      // the table: one cycle here, then a half, a quarter and two cycles.
      case 0: v = static_cast<float>((std::sin(2 * kPi * i / n) + 1) / 2); break;
      case 1: v = static_cast<float>((std::sin(2 * kPi * i / (2 * n)) + 1) / 2); break;
      case 2: v = static_cast<float>((std::sin(2 * kPi * i / (4 * n)) + 1) / 2); break;
      case 3: v = static_cast<float>((std::sin(2 * kPi * i / (n / 2)) + 1) / 2); break;
      case 4: v = static_cast<float>(up); break;
      case 5: v = static_cast<float>(down); break;
      case 6: v = static_cast<float>(up * up); break;
      case 7: v = static_cast<float>(down * down); break;
      case 8: v = static_cast<float>(up * up * up * up); break;
      case 9: v = static_cast<float>(down * down * down * down); break;
      case 10: v = static_cast<float>(up * (2 - up)); break;
      case 11: v = static_cast<float>(down * (2 - down)); break;
      // Overshoots on purpose of the formula: at up = 0.75 it gives 0.75 * 1.5 = 1.125. The clamp
      // after the loop flattens the upper half to 1.
      case 12: v = static_cast<float>(up * (1 + 2 * (1 - up))); break;
      case 13: v = static_cast<float>(down * (1 + 2 * (1 - down))); break;
      case 14: v = static_cast<float>(random()); break;
      // Noise around the centre 0.5 that narrows along the table: up to 0.5 either way at the
      // start, 0.25 at the middle. The next kind narrows faster, to 0.125 at the middle.
      case 15: v = static_cast<float>((random() - 0.5) * down + 0.5); break;
      case 16: v = static_cast<float>((random() - 0.5) * down * down + 0.5); break;
      case 17: v = i % 2 ? 1.0f : 0.0f; break;
      case 18: v = i % 2 ? 0.0f : 1.0f; break;
      // An unknown kind leaves the values as they were, apart from the clamp below.
      default: break;
    }
  }
  for (float& v : Values) v = std::clamp(v, 0.0f, 1.0f);
}

// ---- .map ------------------------------------------------------------------

int64_t TValueMap::SaveToStream(TStream& s) const {
  using namespace envio;
  const int64_t start = s.GetPosition();
  PutBytes(s, kTag, 4);
  PutU16(s, kVersion);
  PutU8(s, Signed);
  PutU8(s, Interpolate);
  PutI32(s, Range);
  // A negative step survives the trip through one byte: -1 is written as 255 and read back through
  // int8_t as -1.
  PutU8(s, static_cast<uint8_t>(Step));
  PutU8(s, KeyMin);
  PutU8(s, KeyMax);
  PutU8(s, VelMin);
  PutU8(s, VelMax);
  PutShortStr(s, Caption);
  int32_t n = Count;
  // Trailing default values are left out, unless a reader would put another
  // value there (the fundamental of a harmonics map).
  while (n > 0 && Values[static_cast<size_t>(n) - 1] == DefaultValue &&
         Values[static_cast<size_t>(n) - 1] == ClearedValue(n - 1))
    --n;
  PutI32(s, n);
  for (int32_t i = 0; i < n; ++i) PutF32(s, Values[static_cast<size_t>(i)]);
  return s.GetPosition() - start;
}

// Fills only the image, never the map. Without the tag it puts the stream back where it was and
// answers false, so a caller can try another format.
bool TValueMap::ReadImage(TStream& stream, TImage& im) const {
  const int64_t start = stream.GetPosition();
  char tag[4] = {};
  if (stream.Read(tag, 4) != 4 || std::memcmp(tag, kTag, 4) != 0) {
    stream.SetPosition(start);
    return false;
  }
  envio::TReader r(stream, "value map");
  const uint16_t version = r.U16();
  im.Signed = r.U8();
  im.Interpolate = version >= 2 ? r.U8() : 0;
  // Hostile fields are held to what the editor can set: a multiplier of 1 to
  // 12, keys and velocities 0..127, values 0..1 (a step of any sign is read
  // as it is: every one picks points).
  im.Range = std::clamp(r.I32(), 1, 12);
  im.Step = static_cast<int8_t>(r.U8());
  im.KeyMin = std::min<uint8_t>(r.U8(), 127);
  im.KeyMax = std::min<uint8_t>(r.U8(), 127);
  im.VelMin = std::min<uint8_t>(r.U8(), 127);
  im.VelMax = std::min<uint8_t>(r.U8(), 127);
  im.Caption = r.ShortStr();
  const int32_t n = r.Count(4);
  im.Values.resize(static_cast<size_t>(std::min(n, Count)));
  // Surplus values are read and dropped rather than skipped over, so that the stream stands right
  // behind the record, where a harmonics map looks for its tail.
  for (int32_t i = 0; i < n; ++i) {
    const float v = r.F32();
    // The finite test has to come first, because clamp would let a NaN through.
    if (i < Count) im.Values[static_cast<size_t>(i)] = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : DefaultValue;
  }
  return true;
}

// Clear comes first so that entries the file left out hold their cleared values. The accept flags
// let a map keep its own signedness and range whatever the file says. The copy relies on ReadImage
// having cut the values to Count.
void TValueMap::ApplyImage(const TImage& im) {
  Clear();
  if (AcceptSigned) Signed = im.Signed;
  Interpolate = im.Interpolate;
  if (AcceptRange) Range = im.Range;
  Step = im.Step;
  KeyMin = im.KeyMin;
  KeyMax = im.KeyMax;
  VelMin = im.VelMin;
  VelMax = im.VelMax;
  Caption = im.Caption;
  std::copy(im.Values.begin(), im.Values.end(), Values.begin());
}

// Answers the bytes read, or 0 without the tag. On an exception the stream returns to its start
// and the map is still untouched, as nothing is applied before this point succeeds.
int64_t TValueMap::LoadFromStream(TStream& stream) {
  const int64_t start = stream.GetPosition();
  TImage image;
  try {
    if (!ReadImage(stream, image)) return 0;
  } catch (...) {
    stream.SetPosition(start);
    throw;
  }
  ApplyImage(image);
  return stream.GetPosition() - start;
}

void TValueMap::SaveToFile(const std::string& fileName) const {
  WriteFileSafely(fileName, [this](TStream& s) { SaveToStream(s); });
}

// A missing file answers false, while a file without the tag throws, so callers can tell the two
// apart.
bool TValueMap::LoadFromFile(const std::string& fileName) {
  std::error_code ec;
  if (!fs::is_regular_file(fileName, ec)) return false;
  TFileStream file(fileName, TFileMode::OpenRead);
  if (LoadFromStream(file) == 0) throw EStreamError("\"" + fileName + "\" is no value map file");
  return true;
}

// ---- subclasses ------------------------------------------------------------

TUnsignedValueMap::TUnsignedValueMap() {
  // DefaultValue must be set before Clear, which fills the table with it.
  DefaultValue = 0.0f;
  Signed = 0;
  Clear();
}

void TUnsignedValueMap::Reset() {
  TValueMap::Reset();
  DefaultValue = 0.0f;
  Signed = 0;
  Clear();
}

bool TUnsignedValueMap::IsDefault() const { return TValueMap::IsDefault() && !Signed; }

TSignedValueMap::TSignedValueMap() {
  // A stored 0.5 is the zero of a signed map: (2 * 0.5 - 1) * Range = 0.
  DefaultValue = 0.5f;
  Signed = 1;
  Clear();
}

void TSignedValueMap::Reset() {
  TValueMap::Reset();
  // The base Reset has already cleared with the DefaultValue held until then, hence the second
  // Clear after it is set.
  DefaultValue = 0.5f;
  Signed = 1;
  Clear();
}

bool TSignedValueMap::IsDefault() const { return TValueMap::IsDefault() && Signed; }

THarmonicsValueMap::THarmonicsValueMap() {
  HarmonicFunc = HarmonicScaleHigh = HarmonicMode = 0;
  DefaultValue = 0.5f;
  Clear();
}

// The first entry is the exception to the default fill: it starts at full level, the others at
// DefaultValue.
void THarmonicsValueMap::Clear() {
  TValueMap::Clear();
  HarmonicFunc = HarmonicScaleHigh = HarmonicMode = 0;
  if (!Values.empty()) Values[0] = 1.0f;
}

bool THarmonicsValueMap::IsDefault() const {
  if (Values.empty() || Values[0] != 0.75f || !Signed) return false;
  for (size_t i = 1; i < Values.size(); ++i)
    if (Values[i] != DefaultValue) return false;
  return HarmonicFunc == 0 && HarmonicScaleHigh == 0 && HarmonicMode == 0;
}

// Appends a tail of five bytes to the plain record: the mark "Hm" and one byte for each of the
// three harmonic settings.
int64_t THarmonicsValueMap::SaveToStream(TStream& s) const {
  const int64_t n = TValueMap::SaveToStream(s);
  if (n > 0) {
    envio::PutBytes(s, "Hm", 2);
    envio::PutU8(s, static_cast<uint8_t>(HarmonicMode));
    envio::PutU8(s, static_cast<uint8_t>(HarmonicFunc));
    envio::PutU8(s, static_cast<uint8_t>(HarmonicScaleHigh));
  }
  return n > 0 ? n + 5 : n;
}

// Repeats the base loader's steps because the tail has to be parsed before anything is applied; a
// failure in the tail then also leaves the map as it was.
int64_t THarmonicsValueMap::LoadFromStream(TStream& stream) {
  const int64_t start = stream.GetPosition();
  TImage image;
  try {
    if (!ReadImage(stream, image)) return 0;
    const int64_t tail = stream.GetPosition();
    char hm[2] = {};
    if (stream.Read(hm, 2) == 2 && hm[0] == 'H' && hm[1] == 'm') {
      envio::TReader r(stream, "value map");
      image.HasHarmonics = true;
      // Beyond the menus' choices: the first one.
      image.Mode = r.U8();
      image.Func = r.U8();
      image.ScaleHigh = r.U8();
      if (image.Mode > 7) image.Mode = 0;
      if (image.Func > 6) image.Func = 0;
      if (image.ScaleHigh > 2) image.ScaleHigh = 0;
    } else {
      // No tail: the bytes just read belong to whatever follows, so they are given back. The
      // harmonic settings then stay at the 0 that Clear sets.
      stream.SetPosition(tail);
    }
  } catch (...) {
    stream.SetPosition(start);
    throw;
  }
  ApplyImage(image);  // the virtual Clear inside sets the first value 1.0
  // Has to follow ApplyImage, whose Clear zeroes these three settings.
  if (image.HasHarmonics) {
    HarmonicMode = image.Mode;
    HarmonicFunc = image.Func;
    HarmonicScaleHigh = image.ScaleHigh;
  }
  return stream.GetPosition() - start;
}

// ---- files, clipboard, dialogs ----------------------------------------------

namespace {
std::string gValueMapFolder;

std::string MapIniFile() {
  const std::string folder = ValueMapFolder();
  ForceFolderPath(folder);
  return folder + "maps.ini";
}
}  // namespace

void SetValueMapFolder(const std::string& folder) { SetEnvelopeDataFolder(gValueMapFolder, folder); }

std::string ValueMapFolder() { return EnvelopeDataFolder(gValueMapFolder, "maps/"); }

std::string ValueMapClipboardFile() { return EnvelopeTempFolder() + "DSPValueMapClipboard.map"; }

bool TValueMap::CopyToClipboard() const {
  return SaveShowingError([this](const std::string& f) { SaveToFile(f); }, ValueMapClipboardFile());
}

// Pasting goes through the normal file loader, so the accept flags apply here too.
bool TValueMap::PasteFromClipboard() {
  return LoadShowingError([this](const std::string& f) { return LoadFromFile(f); }, ValueMapClipboardFile());
}

bool TValueMap::HasClipboard() { return FileIsThere(ValueMapClipboardFile()); }

namespace {
TEnvelopeFileDialog MapDialog(const TValueMap& map, const char* title) {
  return {.IniFile = MapIniFile(), .Section = "MAPS", .Folder = ValueMapFolder(), .Title = title,
          .Filter = map.DialogFilter, .Ext = "." + map.DefaultExt};
}
}  // namespace

bool TValueMap::OpenDialog(void*) {
  return OpenFileShowingError(MapDialog(*this, "Open Map"), [this](const std::string& f) { return LoadFromFile(f); });
}

bool TValueMap::SaveDialog(void*) {
  return SaveFileShowingError(MapDialog(*this, "Save Map"), [this](const std::string& f) { SaveToFile(f); });
}

std::string DescribeValueMapFile(const std::string& fileName) {
  TFileStream file(fileName, TFileMode::OpenRead);
  envio::TReader r(file, "value map");
  char tag[4];
  r.Bytes(tag, 4);
  if (std::memcmp(tag, kTag, 4) != 0) r.Fail("has no value map tag");
  const uint16_t version = r.U16();
  // The loader does not report the version, so tag and version are read by hand first and the file
  // is then rewound for a full load.
  file.SetPosition(0);
  TValueMap map;
  map.LoadFromStream(file);
  // Finds the last entry that differs from the default, not how many differ: a single changed
  // value at index 3 is reported as 4.
  int32_t stored = 0;
  for (int32_t i = 0; i < map.Count; ++i)
    if (map.Values[static_cast<size_t>(i)] != map.DefaultValue) stored = i + 1;
  std::string out = "Value map, version " + std::to_string(version) + "\n";
  out += std::string("Signed: ") + (map.Signed ? "yes" : "no") + ", interpolated: " + (map.Interpolate ? "yes" : "no") +
         ", range " + std::to_string(map.Range) + ", step " + std::to_string(map.Step) + "\n";
  out += "Keys " + std::to_string(map.KeyMin) + "-" + std::to_string(map.KeyMax) + ", velocities " +
         std::to_string(map.VelMin) + "-" + std::to_string(map.VelMax) + "\n";
  out += "Values set: " + std::to_string(stored) + " of " + std::to_string(map.Count) + "\n";
  if (!map.Caption.empty()) out += "Caption: " + map.Caption + "\n";
  return out;
}
