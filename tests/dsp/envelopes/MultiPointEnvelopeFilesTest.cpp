/*
 * Builds envelope and value map files in memory, byte by byte or by saving filled objects, and
 * loads them back to pin down the formats. Round trips compare a second save with the first, so
 * whatever the save writes is covered without naming fields. Older versions, cut data and false
 * counts come from the byte-writing helpers, whose layout the offsets in the tests depend on.
 * Failed loads, through streams, files, dialogs or the clipboard, are checked to leave the object
 * as it was. The last test watches the change callbacks to see that no stream read happens between
 * them.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/UiServices.h"
#include "dsp/envelopes/MultiPointEnvelope.h"
#include "dsp/envelopes/ValueMap.h"
#include "support/FileFaults.h"

namespace {

using TBytes = std::vector<uint8_t>;

// Points the program folder at a scratch folder for one test.
struct TProgramFolder {
  std::string Old;
  // Kept apart from Old because a variable that was set but empty has to come back as empty, while
  // one that was not set has to be removed again.
  bool Had;
  explicit TProgramFolder(const std::string& path) {
    const char* old = std::getenv("ZARVO_HOME");
    Had = old != nullptr;
    // Copied before setenv runs, since the pointer from getenv may no longer be valid once the
    // environment changes.
    if (old) Old = old;
    ::setenv("ZARVO_HOME", path.c_str(), 1);
  }
  ~TProgramFolder() {
    if (Had)
      ::setenv("ZARVO_HOME", Old.c_str(), 1);
    else
      ::unsetenv("ZARVO_HOME");
  }
};

// Works for envelopes and maps alike. Two results are equal exactly when the saved forms are,
// which makes this the tests' way to ask whether an object changed.
template <class T>
TBytes Saved(const T& obj) {
  TMemoryStream m;
  obj.SaveToStream(m);
  return m.Bytes();
}

// Copies the value as it lies in memory, so the numbers come out in the byte order of the machine.
// The files are little-endian (version 7 is stored as 7, 0), so these helpers need a little-endian
// host.
void Put(TBytes& b, const void* p, size_t n) {
  const auto* c = static_cast<const uint8_t*>(p);
  b.insert(b.end(), c, c + n);
}
void PutText(TBytes& b, const char* s) { Put(b, s, std::strlen(s)); }
void PutU8(TBytes& b, uint8_t v) { b.push_back(v); }
void PutU16(TBytes& b, uint16_t v) { Put(b, &v, 2); }
void PutI32(TBytes& b, int32_t v) { Put(b, &v, 4); }
void PutF32(TBytes& b, float v) { Put(b, &v, 4); }
// One length byte, then the characters with no terminator. Text has to stay within 255 bytes: at
// 300 the length byte would read 44 while all 300 characters followed.
void PutStr(TBytes& b, const std::string& s) {
  PutU8(b, static_cast<uint8_t>(s.size()));
  Put(b, s.data(), s.size());
}

// Replaces everything in e with values drawn from g. The result depends on the generator's state,
// so a test repeats its data by using a fixed seed.
void RandomEnvelope(TMultiPointEnvelopeData& e, std::mt19937& g) {
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  e.BeginUpdate();
  e.Clear();
  // Gives 2 to 13 points. With at least two, index 1 used for the decay point below is valid in
  // each envelope.
  const int n = 2 + static_cast<int>(g() % 12);
  int32_t x = 0;
  for (int i = 0; i < n; ++i) {
    TMultiPointBreakPoint* p = e.AddPoint(static_cast<float>(x), u(g));
    p->CurveAmount = u(g);
    p->CurveKind = static_cast<uint8_t>(g() % 3);
    // The step is 1 to 500, never 0, so the positions rise strictly and no two points share an X.
    x += 1 + static_cast<int32_t>(g() % 500);
  }
  e.EndUpdate();
  if (g() % 2) e.ToggleDecayPoint(1);
  if (g() % 2) e.ToggleSustainPoint(e.Count() - 1);
  e.SetLfoRate(u(g));
  e.SetLfoWidth(u(g));
  e.SetEnvMode(static_cast<uint8_t>(g() % 6));
  e.SetCurveMode(static_cast<uint8_t>(g() % 4));
  e.SetSmoothing(static_cast<uint8_t>(g() % 5));
  e.SetContinueSource(static_cast<uint16_t>(g() % 28));
  e.SetContinueMods(static_cast<uint8_t>(g() % 3));
  e.SetSpeedText(std::to_string(g() % 90));
  e.SetCaption("Env " + std::to_string(g() % 1000));
  // Gives 0, 60 or 120.
  e.Snap = static_cast<int32_t>(g() % 3) * 60;
  e.ReleaseMode = static_cast<int32_t>(g() % 4);
  e.KeyMin = static_cast<uint8_t>(g() % 60);
}

// The body fields of a version-7 file up to the key range, all defaults but the LFO rate.
TBytes Body(uint16_t version, float lfoRate) {
  // Version 7 makes 72 bytes, with the caption's length byte at offset 60. A lower version leaves
  // fields out and moves all that follows forward: version 5 lacks the three bytes added by 6 and
  // 7, so its caption starts at 57. Tests index into the result, so a change here must be carried
  // over to their offsets.
  TBytes b;
  PutText(b, "MpeD");
  PutU16(b, version);
  PutF32(b, lfoRate);
  PutF32(b, 0.0f);
  PutF32(b, 0.5f);
  PutF32(b, 0.5f);
  PutF32(b, 0.5f);
  for (uint8_t v : {1, 1, 0, 0, 0}) PutU8(b, v);  // release, slide, override, sync, signed
  if (version >= 3) PutU8(b, 1);                  // maintain state
  PutI32(b, 2);                                   // range
  PutI32(b, 0);
  PutI32(b, 0);
  PutI32(b, 250);
  for (uint8_t v : {0, 0, 0, 2}) PutU8(b, v);  // env mode, loop style, curve mode, release mode
  if (version >= 2) PutU8(b, 3);               // smoothing
  // ContinueSource takes two bytes from version 6 on, ContinueMods one more from version 7 on.
  if (version >= 6) PutU16(b, 9);
  if (version >= 7) PutU8(b, 2);
  for (uint8_t v : {10, 100, 5, 120}) PutU8(b, v);
  // With their length bytes the four texts take 4, 2, 2 and 4 bytes, which puts the point count of
  // a version-7 file at offset 72.
  PutStr(b, "Old");
  PutStr(b, "0");
  PutStr(b, "2");
  if (version >= 4) PutStr(b, "0.5");
  return b;
}

// Appends the count and then 16 bytes for each point. The int32 in a point is its X, so point 2
// lies at 200. The body is taken by value, so the caller's copy stays as it was, and n = 0 appends
// just the four count bytes.
TBytes WithPoints(TBytes b, int32_t n) {
  PutI32(b, n);
  for (int32_t i = 0; i < n; ++i) {
    PutF32(b, 0.25f * i);
    PutF32(b, 0.5f);
    PutU8(b, 0);
    PutU8(b, 0);
    PutU8(b, 0);
    PutI32(b, 100 * i);
    PutU8(b, 0);
  }
  return b;
}

}  // namespace

TEST(MultiPointEnvelopeFiles, NewEnvelopeIsTenBytesAndRestoresDefaults) {
  TMultiPointEnvelopeData e;
  const TBytes bytes = Saved(e);
  // A default envelope is stored as tag, version and a four-letter mark in place of the body,
  // which makes 4 + 2 + 4 = 10 bytes.
  const TBytes expected = {'M', 'p', 'e', 'D', 7, 0, 'a', 'L', 'l', 'X'};
  EXPECT_EQ(bytes, expected);
  TMultiPointEnvelopeData changed;
  std::mt19937 g(5);
  // Filled with other values first, so the load has to reset the fields rather than merely leave a
  // fresh object alone.
  RandomEnvelope(changed, g);
  TMemoryStream m(bytes);
  EXPECT_EQ(changed.LoadFromStream(m), 10);
  EXPECT_TRUE(changed.IsDefault());
  EXPECT_EQ(changed.Count(), 2);
  // The same ten bytes hold no values of their own, so each class falls back on its own defaults:
  // here the last point is at 256 and Signed is 1, where the envelope ends at 1000.
  TMPOscWaveData wave;
  wave.AddPoint(100, 0.3f);
  TMemoryStream m2(bytes);
  wave.LoadFromStream(m2);
  EXPECT_EQ(wave.Count(), 2);
  EXPECT_EQ(wave.GetPoint(1)->X, 256);
  EXPECT_EQ(wave.Signed, 1);
}

TEST(MultiPointEnvelopeFiles, RandomEnvelopesRoundTripByteForByte) {
  // One generator runs through all rounds, so each round gets different data, yet a failing round
  // number can be reached again by running the test anew.
  std::mt19937 g(1234);
  for (int i = 0; i < 200; ++i) {
    TMultiPointEnvelopeData e;
    RandomEnvelope(e, g);
    const TBytes first = Saved(e);
    TMultiPointEnvelopeData back;
    TMemoryStream m(first);
    ASSERT_EQ(back.LoadFromStream(m), static_cast<int64_t>(first.size()));
    ASSERT_EQ(Saved(back), first) << i;
  }
}

TEST(MultiPointEnvelopeFiles, OlderVersionsLoadWithTheirDefaults) {
  // Version 5: no continue fields; the caption's length byte sits at offset 57.
  const TBytes v5 = WithPoints(Body(5, 0.25f), 3);
  // Checks the test data itself: 3 is the length of "Old". If Body changes its layout, this fails
  // before the load results mislead.
  EXPECT_EQ(v5[57], 3);
  TMultiPointEnvelopeData e;
  // Set to something other than 0 beforehand, so the check below fails if the load leaves a field
  // alone that the file does not have.
  e.SetContinueSource(5);
  TMemoryStream m5(v5);
  EXPECT_EQ(e.LoadFromStream(m5), static_cast<int64_t>(v5.size()));
  EXPECT_EQ(e.ContinueSource, 0);
  EXPECT_EQ(e.ContinueMods, 0);
  EXPECT_EQ(e.Caption, "Old");
  EXPECT_EQ(e.Range, 2);
  EXPECT_EQ(e.Smoothing, 3);
  EXPECT_EQ(e.MaintainState, 1);
  EXPECT_EQ(e.AmpText, "0.5");
  EXPECT_EQ(e.Count(), 3);
  // Point i is written with X = 100 * i, hence 200 for the last of three.
  EXPECT_EQ(e.GetPoint(2)->X, 200);
  // Version 1 also lacks maintain state, smoothing and the amp text.
  const TBytes v1 = WithPoints(Body(1, 0.25f), 2);
  TMultiPointEnvelopeData o;
  // Must be reset by the load as well, because a version-1 file has no smoothing byte.
  o.SetSmoothing(2);
  TMemoryStream m1(v1);
  EXPECT_EQ(o.LoadFromStream(m1), static_cast<int64_t>(v1.size()));
  EXPECT_EQ(o.MaintainState, 0);
  EXPECT_EQ(o.Smoothing, 0);
  EXPECT_EQ(o.AmpText, "1");
  EXPECT_EQ(o.SpeedText, "2");
  // The second of the four bytes 10, 100, 5, 120 that Body writes before the caption.
  EXPECT_EQ(o.KeyMax, 100);
  // A stored point count of 0 gives the two default points.
  const TBytes none = WithPoints(Body(7, 0.25f), 0);
  TMemoryStream m0(none);
  TMultiPointEnvelopeData z;
  z.LoadFromStream(m0);
  EXPECT_EQ(z.Count(), 2);
  EXPECT_EQ(z.GetPoint(1)->X, 1000);
}

// Cut and lying files: a clear error, and the envelope keeps what it had.
TEST(MultiPointEnvelopeFiles, DamagedFilesChangeNothing) {
  const TBytes good = WithPoints(Body(7, 0.25f), 4);
  std::vector<std::pair<std::string, TBytes>> cases;
  // The file is 76 + 4 * 16 = 140 bytes. The cuts fall inside the version (5), in the float fields
  // (7 and 20), just before the caption's length byte (60), inside the amp text (70), one byte
  // short of the third point's end (123) and one byte short of the whole (139).
  for (size_t cut : {size_t(5), size_t(7), size_t(20), size_t(60), size_t(70), good.size() - 17, good.size() - 1})
    cases.push_back({"cut at " + std::to_string(cut), TBytes(good.begin(), good.begin() + static_cast<long>(cut))});
  cases.push_back({"count 2^31-1", WithPoints(Body(7, 0.25f), 0)});
  // With no points the file ends in its four count bytes. They are taken off here so that a false
  // count can be put in their place.
  cases.back().second.resize(cases.back().second.size() - 4);
  PutI32(cases.back().second, INT32_MAX);
  cases.push_back({"negative count", WithPoints(Body(7, 0.25f), 0)});
  cases.back().second.resize(cases.back().second.size() - 4);
  PutI32(cases.back().second, -3);
  cases.push_back({"count one too many", WithPoints(Body(7, 0.25f), 2)});
  // Steps back over two 16-byte points and the count to reach the count's low byte, at offset 72.
  // The file then promises three points and holds two.
  cases.back().second[cases.back().second.size() - 2 * 16 - 4] = 3;
  TBytes longCaption = Body(7, 0.25f);
  longCaption[60] = 250;  // caption length beyond the file
  cases.push_back({"caption beyond end", longCaption});

  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    TMultiPointEnvelopeData e;
    // The same seed in each case gives every damaged file the same non-default envelope to leave
    // alone.
    std::mt19937 g(99);
    RandomEnvelope(e, g);
    const TBytes before = Saved(e);
    TMemoryStream m(bytes);
    EXPECT_THROW(e.LoadFromStream(m), EStreamError);
    // The failed load has put the stream back where it started, not left it at the point of the
    // error.
    EXPECT_EQ(m.GetPosition(), 0);
    EXPECT_EQ(Saved(e), before);
  }
  // No tag: 0, position kept, nothing changed.
  TMultiPointEnvelopeData e;
  e.SetCaption("Mine");
  // Begins with the value map tag, so it stands for a well-known but different kind of data. That
  // is an answer of 0, not an error.
  TMemoryStream m(TBytes{'M', 'a', 'P', 'D', 2, 0});
  EXPECT_EQ(e.LoadFromStream(m), 0);
  EXPECT_EQ(e.Caption, "Mine");
}

TEST(MultiPointEnvelopeFiles, FilesClipboardAndDialogsKeepGoodDataOnBadFiles) {
  filefaults::TScratchDir dir;
  ScopedHeadlessUi ui;
  // Declared after dir and therefore destroyed before it, so the variable is restored while the
  // scratch folder object still exists.
  TProgramFolder home(dir.Path);  // the clipboard file goes below the program folder
  SetMultiPointEnvFolder(dir / "mpenv");
  TMultiPointEnvelopeData e;
  std::mt19937 g(7);
  RandomEnvelope(e, g);
  const TBytes mine = Saved(e);
  const std::string bad = dir / "bad.mnv";
  // The explicit length 8 is needed because the text contains a zero byte, where a plain literal
  // would end after five bytes. The file has a valid tag and version, then only two bytes of the
  // first float.
  filefaults::Spit(bad, std::string("MpeD\x07\x00\x01\x02", 8));
  EXPECT_THROW(e.LoadFromFile(bad), EStreamError);
  EXPECT_EQ(Saved(e), mine);
  // A missing file is reported by the return value, while a damaged one throws.
  EXPECT_FALSE(e.LoadFromFile(dir / "missing.mnv"));
  // The dialog shows the error and keeps the envelope.
  ui->QueueText(bad);
  // Unlike LoadFromFile, the dialog does not let the exception out: it returns false and shows one
  // error, counted below.
  EXPECT_FALSE(e.OpenDialog(nullptr));
  EXPECT_EQ(Saved(e), mine);
  EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Error), 1u);
  // A good file through the dialog loads and remembers its folder.
  const std::string good = dir / "good.mnv";
  TMultiPointEnvelopeData other;
  other.SetCaption("Other");
  other.AddPoint(500, 0.5f);
  other.SaveToFile(good);
  ui->QueueText(good);
  EXPECT_TRUE(e.OpenDialog(nullptr));
  EXPECT_EQ(Saved(e), Saved(other));
  // Clipboard: a damaged clipboard file leaves the envelope as it is.
  ASSERT_TRUE(e.CopyToClipboard());
  EXPECT_TRUE(TMultiPointEnvelopeData::HasClipboard());
  // Replaces the good copy just made with the tag and half of the version. Paste has to reject
  // this and return false without throwing.
  filefaults::Spit(MultiPointEnvClipboardFile(), "MpeD\x07");
  const TBytes now = Saved(e);
  EXPECT_FALSE(e.PasteFromClipboard());
  EXPECT_EQ(Saved(e), now);
}

// A read-only envelope file loads: the loader opens files for reading only.
TEST(MultiPointEnvelopeFiles, ReadOnlyFileLoads) {
  filefaults::TScratchDir dir;
  ::chmod(dir.Path.c_str(), 0755);
  const std::string file = dir / "ro.mnv";
  TMultiPointEnvelopeData e;
  e.AddPoint(300, 0.25f);
  e.SaveToFile(file);
  ::chmod(file.c_str(), 0444);
  // The lambda answers in text, so a missing file, an exception's message and the point count all
  // end up in the one comparison below. The expected "3" is the two default points plus the one
  // added at 300.
  const std::string answer = filefaults::RunAsNobody([&]() -> std::string {
    try {
      TMultiPointEnvelopeData r;
      if (!r.LoadFromFile(file)) return "missing";
      return std::to_string(r.Count());
    } catch (const std::exception& x) {
      return x.what();
    }
  });
  EXPECT_EQ(answer, "3");
}

// Folders come before files, and captions drop the extension. "alpha" stands before "Zed", so case
// is ignored in sorting, as plain byte order would put "Z" first. The folder without presets and
// the file ending in ".MNV" do not appear, which leaves three children.
TEST(MultiPointEnvelopeFiles, PresetTreeListsFoldersThenFiles) {
  filefaults::TScratchDir dir;
  std::filesystem::create_directories(dir / "b sub");
  std::filesystem::create_directories(dir / "empty");
  filefaults::Spit(dir / "b sub/x.mnv", "");
  filefaults::Spit(dir / "Zed.mnv", "");
  filefaults::Spit(dir / "alpha.mnv", "");
  filefaults::Spit(dir / "upper.MNV", "");
  const TMultiPointEnvPresetNode root = TMultiPointEnvelopeData::BuildPresetMenu(dir.Path);
  ASSERT_EQ(root.Children.size(), 3u);
  EXPECT_EQ(root.Children[0].Caption, "b sub");
  ASSERT_EQ(root.Children[0].Children.size(), 1u);
  EXPECT_EQ(root.Children[0].Children[0].Caption, "x");
  EXPECT_EQ(root.Children[1].Caption, "alpha");
  EXPECT_EQ(root.Children[2].Caption, "Zed");
  EXPECT_EQ(root.Children[2].Path, dir / "Zed.mnv");
}

TEST(MultiPointEnvelopeFiles, TextSettingsAndMarkers) {
  TMultiPointEnvelopeData e;
  // Speed text is limited when set and stored as the limited number: "250" becomes "64", and Speed
  // follows the text.
  e.SetSpeedText("250");
  EXPECT_EQ(e.SpeedText, "64");
  EXPECT_EQ(e.Speed, 64.0f);
  e.SetSpeedText("-3");
  EXPECT_EQ(e.SpeedText, "1");
  e.SetSpeedText("abc");
  EXPECT_EQ(e.SpeedText, "1");
  e.SetOffsetText("x");
  EXPECT_EQ(e.OffsetText, "0");
  e.SetAmpText("2.5");
  EXPECT_EQ(e.Amp, 2.5f);
  // Curve modes.
  e.AddPoint(500, 0.5f);
  // The point added at 500 falls between the default ones at 0 and 1000, so it has index 1.
  e.GetPoint(1)->CurveKind = 2;
  e.SetCurveMode(1);
  EXPECT_EQ(e.GetPoint(0)->EffectiveCurve, 0);
  EXPECT_EQ(e.GetPoint(1)->EffectiveCurve, 2);
  // With the override on, the point's own CurveKind of 2 no longer counts and its curve becomes 0.
  e.SetCurveOverride(1);
  EXPECT_EQ(e.GetPoint(1)->EffectiveCurve, 0);
  // One point both decay and sustain.
  TMultiPointEnvelopeData m;
  m.AddPoint(200, 1.0f);
  m.AddPoint(400, 0.5f);
  // The points are now at 0, 200, 400 and 1000, so index 2 is the one at 400. Its flags are
  // written directly, and UpdateMarkers then derives the indices and stages from them: 1 before
  // the marked point, 2 on it and 3 after it.
  m.GetPoint(2)->DecayPoint = 1;
  m.GetPoint(2)->SustainPoint = 1;
  m.UpdateMarkers();
  EXPECT_EQ(m.Settings->DecayIndex, 2);
  EXPECT_EQ(m.Settings->SustainIndex, 2);
  EXPECT_EQ(m.GetPoint(1)->Stage, 1);
  EXPECT_EQ(m.GetPoint(2)->Stage, 2);
  EXPECT_EQ(m.GetPoint(3)->Stage, 3);
}

// ---- value maps ----------------------------------------------------------------

TEST(ValueMapFiles, DefaultMapIs22BytesAndRandomMapsRoundTrip) {
  TValueMap map;
  // Tag 4, version 2, signed 1, range 4, step 1, four single bytes, interpolate 1, an empty
  // caption's length byte and the count 4 make 22, with no values stored.
  EXPECT_EQ(Saved(map).size(), 22u);
  std::mt19937 g(42);
  for (int i = 0; i < 200; ++i) {
    THarmonicsValueMap a;
    const int n = static_cast<int>(g() % 129);
    // Slots may be drawn more than once, and n can be 0, so the number of values written varies
    // from map to map.
    for (int k = 0; k < n; ++k) a.Values[g() % 128] = (g() % 1000) / 1000.0f;
    a.Range = static_cast<int32_t>(1 + g() % 5);  // the editor's multipliers are 1..12
    // Gives -2 to 9, so negative steps are saved too.
    a.Step = static_cast<int32_t>(g() % 12) - 2;
    a.Interpolate = static_cast<uint8_t>(g() % 2);
    a.HarmonicMode = static_cast<int32_t>(g() % 8);
    a.SetCaption("Map " + std::to_string(i));
    const TBytes first = Saved(a);
    THarmonicsValueMap b;
    TMemoryStream m(first);
    ASSERT_EQ(b.LoadFromStream(m), static_cast<int64_t>(first.size()));
    ASSERT_EQ(Saved(b), first);
  }
  // N is the last differing value plus one.
  TValueMap one;
  one.Values[0] = 0.5f;
  EXPECT_EQ(Saved(one).size(), 22u + 4);
  TValueMap last;
  last.Values[127] = 0.5f;
  EXPECT_EQ(Saved(last).size(), 22u + 4 * 128);
}

TEST(ValueMapFiles, VersionOneAndPlainHarmonicsFiles) {
  TBytes v1;
  PutText(v1, "MaPD");
  PutU16(v1, 1);
  PutU8(v1, 1);   // signed
  PutI32(v1, 3);  // range at offset 7
  PutU8(v1, 2);   // step
  for (uint8_t v : {0, 127, 0, 127}) PutU8(v1, v);
  PutStr(v1, "");
  PutI32(v1, 1);
  PutF32(v1, 0.25f);
  TValueMap map;
  // Version 1 has no interpolate byte, so the load has to set the field back to 0 rather than keep
  // this 1.
  map.Interpolate = 1;
  TMemoryStream m(v1);
  EXPECT_EQ(map.LoadFromStream(m), static_cast<int64_t>(v1.size()));
  EXPECT_EQ(map.Interpolate, 0);
  EXPECT_EQ(map.Range, 3);
  EXPECT_EQ(map.Values[0], 0.25f);
  // A plain map read as a harmonics map: settings 0, stream right after the values.
  TValueMap plain;
  // Slot 3 is the last that differs, so four values are stored and the map ends at 22 + 16 = 38.
  plain.Values[3] = 0.75f;
  TBytes bytes = Saved(plain);
  const size_t end = bytes.size();
  // These bytes belong to whatever follows the map in the stream. The harmonics load finds no
  // settings of its own there and must leave the position at 38, or the next reader would start
  // too late.
  bytes.push_back('X');
  bytes.push_back('Y');
  THarmonicsValueMap h;
  h.HarmonicMode = 4;
  TMemoryStream hm(bytes);
  h.LoadFromStream(hm);
  EXPECT_EQ(h.HarmonicMode, 0);
  EXPECT_EQ(hm.GetPosition(), static_cast<int64_t>(end));
}

TEST(ValueMapFiles, DamagedMapsChangeNothing) {
  TValueMap good;
  for (int i = 0; i < 128; ++i) good.Values[static_cast<size_t>(i)] = i / 128.0f;
  const TBytes bytes = Saved(good);
  std::vector<std::pair<std::string, TBytes>> cases;
  // The cut at 6 leaves only tag and version, 12 ends within the settings, 20 halves the count at
  // offsets 18 to 21, and the last takes one byte off the final value.
  for (size_t cut : {size_t(6), size_t(12), size_t(20), bytes.size() - 1})
    cases.push_back({"cut at " + std::to_string(cut), TBytes(bytes.begin(), bytes.begin() + static_cast<long>(cut))});
  // The caption is empty, so the first 18 bytes are everything before the count.
  TBytes huge = TBytes(bytes.begin(), bytes.begin() + 18);
  PutI32(huge, INT32_MAX);
  cases.push_back({"count 2^31-1", huge});
  TBytes negative = TBytes(bytes.begin(), bytes.begin() + 18);
  PutI32(negative, -1);
  cases.push_back({"negative count", negative});
  // The plain map part is complete here, so the error has to come from the harmonics settings that
  // begin after it and break off.
  TBytes harmonicsCut = Saved(good);
  PutText(harmonicsCut, "Hm");
  PutU8(harmonicsCut, 1);
  cases.push_back({"harmonics tail cut", harmonicsCut});
  for (const auto& [name, data] : cases) {
    SCOPED_TRACE(name);
    THarmonicsValueMap map;
    map.Values[5] = 0.9f;
    map.SetCaption("keep");
    const TBytes before = Saved(map);
    TMemoryStream m(data);
    EXPECT_THROW(map.LoadFromStream(m), EStreamError);
    EXPECT_EQ(Saved(map), before);
  }
  // Through the file and the clipboard: the map is not wiped.
  filefaults::TScratchDir dir;
  ScopedHeadlessUi ui;
  TProgramFolder home(dir.Path);
  SetValueMapFolder(dir / "maps");
  const std::string file = dir / "cut.map";
  // 30 bytes are the 22 up to and including the count, plus two values, fewer than the count
  // promises.
  filefaults::Spit(file, std::string(bytes.begin(), bytes.begin() + 30));
  TValueMap keep;
  keep.Values[9] = 0.3f;
  EXPECT_THROW(keep.LoadFromFile(file), EStreamError);
  EXPECT_EQ(keep.Values[9], 0.3f);
  // The copy has to succeed first, so that the paste below fails because of the overwritten file
  // and not for want of one.
  ASSERT_TRUE(keep.CopyToClipboard());
  filefaults::Spit(ValueMapClipboardFile(), std::string(bytes.begin(), bytes.begin() + 30));
  EXPECT_FALSE(keep.PasteFromClipboard());
  EXPECT_EQ(keep.Values[9], 0.3f);
  ui->QueueText(file);
  EXPECT_FALSE(keep.OpenDialog(nullptr));
  EXPECT_EQ(keep.Values[9], 0.3f);
}

TEST(ValueMaps, ReadingRules) {
  TSignedValueMap s;
  s.Values[127] = 1.0f;
  s.Range = 3;
  // Position 1.0 reads slot 127, the last one, and full level comes out as Range. Interpolating
  // must give the same 3, as there is no slot 128 to blend with.
  EXPECT_EQ(s.GetValueAt(1.0), 3.0);
  s.Interpolate = 1;
  EXPECT_NEAR(s.GetValueAt(1.0), 3.0, 1e-6);
  TValueMap m;
  m.Step = 1;
  EXPECT_TRUE(m.IsStepIndex(1));
  EXPECT_TRUE(m.IsStepIndex(5));
  EXPECT_FALSE(m.IsStepIndex(2));
  m.Step = 2;
  EXPECT_TRUE(m.IsStepIndex(0));
  EXPECT_TRUE(m.IsStepIndex(4));
  EXPECT_FALSE(m.IsStepIndex(3));
  TSignedValueMap d;
  EXPECT_TRUE(d.IsDefault());
  // Signed takes part in the comparison: a signed map has it on by default, so turning it off
  // alone makes the map non-default.
  d.Signed = 0;
  EXPECT_FALSE(d.IsDefault());
  THarmonicsValueMap h;
  EXPECT_FALSE(h.IsDefault());  // the fundamental at 1.0 is not the default 0.75
  h.Values[0] = 0.75f;
  EXPECT_TRUE(h.IsDefault());
  TValueMap shape;
  shape.ApplyShape(17, 1);
  EXPECT_EQ(shape.Values[0], 0.0f);
  EXPECT_EQ(shape.Values[1], 1.0f);
  shape.ApplyShape(4, 1);
  EXPECT_FLOAT_EQ(shape.Values[64], 0.5f);
  shape.SetCaption("  a caption that is far too long  ");
  // Spaces at the ends go first, then the text is cut to 24 characters. Cutting first would have
  // spent two of them on the leading spaces.
  EXPECT_EQ(shape.Caption, "a caption that is far to");
}

// Fuzz finding: a harmonics map whose fundamental equals the default value
// was written without it and read back at full level.
TEST(ValueMapFiles, HarmonicsFundamentalAtTheDefaultValueRoundTrips) {
  THarmonicsValueMap first;
  ASSERT_TRUE(first.LoadFromFile(std::string(ZARVO_TEST_DATA) + "/fuzz/harmonics-fundamental-at-default.map"));
  EXPECT_EQ(first.Values[0], 0.5f);
  const TBytes once = Saved(first);
  // A new harmonics map starts with its fundamental at 1.0, so reading 0.5 below shows that the
  // value was really in the file.
  THarmonicsValueMap second;
  TMemoryStream m(once);
  second.LoadFromStream(m);
  EXPECT_EQ(second.Values[0], 0.5f);
  EXPECT_EQ(Saved(second), once);
  // A cleared harmonics map still stores its fundamental as before.
  THarmonicsValueMap cleared;
  // 22 bytes of plain map, one value of 4 bytes for the fundamental and 5 bytes of harmonics
  // settings.
  EXPECT_EQ(Saved(cleared).size(), 22u + 4 + 5);
}

namespace {
// A stream that notes every read made while the owner's lock is held.
class TLockWatchStream : public TStream {
 public:
  TLockWatchStream(const TBytes& bytes, const bool& held) : Inner_(bytes), Held_(held) {}
  size_t Read(void* buffer, size_t count) override {
    // Only counts and still delivers the data, so the load runs its normal course and the test
    // judges the total afterwards.
    if (Held_) ++ReadsUnderLock;
    return Inner_.Read(buffer, count);
  }
  size_t Write(const void* buffer, size_t count) override { return Inner_.Write(buffer, count); }
  int64_t GetPosition() const override { return Inner_.GetPosition(); }
  void SetPosition(int64_t position) override { Inner_.SetPosition(position); }
  int64_t GetSize() const override { return Inner_.GetSize(); }
  int ReadsUnderLock = 0;

 private:
  TMemoryStream Inner_;
  // A reference to the test's own flag, so changes made by the callbacks during a load are seen at
  // once. The flag must outlive the stream.
  const bool& Held_;
};
}  // namespace

// Loads read the stream outside the owner's lock and take the lock only to
// put the loaded envelope in place; a bad stream takes no lock at all.
TEST(MultiPointEnvelopeFiles, LoadReadsOutsideTheOwnersLock) {
  TMultiPointEnvelopeData source;
  std::mt19937 g(11);
  RandomEnvelope(source, g);
  TMultiPointEnvelopeData defaults;
  const TBytes full = Saved(source);
  // The cut falls among the float fields, so tag and version are accepted and the load fails while
  // reading the body.
  const TBytes cut(full.begin(), full.begin() + 20);
  struct TCase {
    TBytes Bytes;
    int Locks;
    bool Throws;
  } cases[] = {{full, 1, false}, {Saved(defaults), 1, false}, {cut, 0, true}, {TBytes{'x', 'y'}, 0, false}};
  for (const TCase& c : cases) {
    TMultiPointEnvelopeData e;
    bool held = false;
    int locks = 0;
    // The two callbacks play the owner's lock: held is true from begin to end, and locks counts
    // how often it was taken. They are set before the load, which is the only change made to e.
    e.OnBeginChange = [&](TMultiPointEnvelopeData*) {
      held = true;
      ++locks;
    };
    e.OnEndChange = [&](TMultiPointEnvelopeData*) { held = false; };
    TLockWatchStream s(c.Bytes, held);
    if (c.Throws)
      EXPECT_THROW(e.LoadFromStream(s), EStreamError);
    else
      e.LoadFromStream(s);
    EXPECT_EQ(s.ReadsUnderLock, 0);
    // A full and a default file each take the lock once. The cut file and the one without a tag
    // leave nothing to put in place, so they take it zero times.
    EXPECT_EQ(locks, c.Locks);
    EXPECT_FALSE(held);
  }
}
