/*
 * Exercises the wave file object from opening to undo, mostly on short ramps and sines whose
 * expected samples can be worked out by hand. Each test builds its input in a fixture directory,
 * edits through the object, then compares samples or raw work bytes. Normal opening edits a work
 * copy, while direct mode, a shared option that tests switch on and off, edits the file itself.
 * Later tests record edits as undo steps, which must be opened before the edit and committed after
 * it, and check that failed pastes and undos leave the audio as it was.
 */
#include "audio/WaveFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>

#include "WaveFileTestSupport.h"
#include "support/FileFaults.h"

using namespace audiotest;
using namespace wavetest;
namespace fs = std::filesystem;

namespace {

// With the defaults the samples are 1 to n, so each value names its frame and a misplaced edit
// shows at once. The result must fit 16 bits; the longest ramp here ends at 20000.
std::vector<int16_t> WaveFileRamp(int n, int start = 1, int step = 1) {
  std::vector<int16_t> s(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) s[static_cast<size_t>(i)] = static_cast<int16_t>(start + i * step);
  return s;
}

struct TRecorder : IWaveObserver {
  std::vector<std::tuple<uint32_t, intptr_t, intptr_t>> Calls;
  void WaveMessage(uint32_t m, intptr_t a, intptr_t b) override { Calls.emplace_back(m, a, b); }
};

}  // namespace

TEST(WaveFile, OpenMakesTheNextFreeWorkCopyAndCloseRemovesIt) {
  TWaveFixture fx;
  // Takes number 1, so the object must skip to tmp_in2.wav instead of overwriting a file that is
  // already there.
  WriteBytes(fx.Dir / "temp/tmp_in1.wav", {1});
  auto w = fx.Open16(WaveFileRamp(10), 1);
  EXPECT_EQ(w->WorkFileName, fx.Dir / "temp/tmp_in2.wav");
  EXPECT_EQ(fx.Samples16(*w), WaveFileRamp(10));
  EXPECT_EQ(w->FrameCount(), 10u);
  EXPECT_FALSE(w->IsDirect());
  const std::string work = w->WorkFileName;
  w->CloseFile();
  EXPECT_FALSE(fs::exists(work));
  EXPECT_TRUE(fs::exists(fx.Dir / "in.wav"));
}

TEST(WaveFile, DirectEditWorksOnTheFileAndNeverDeletesIt) {
  TWaveFixture fx;
  // The option is reached through a shared reference, not through the object, so it must be set
  // before the file is opened and switched off again before the second object opens it.
  WaveEditOptions().PCMDirect = true;
  {
    auto w = fx.Open16(WaveFileRamp(10), 1);
    EXPECT_TRUE(w->IsDirect());
    EXPECT_EQ(w->WorkFileName, w->Filename);
    // The end is exclusive: frames 2, 3 and 4, holding 3, 4 and 5, go away and 10 - 3 = 7 remain.
    ASSERT_TRUE(w->DeleteRange(2, 5, false)) << ::testing::PrintToString(fx.Ui->Texts(HeadlessUiServices::TCallKind::Error));
    EXPECT_EQ(w->FrameCount(), 7u);
  }
  ASSERT_TRUE(fs::exists(fx.Dir / "in.wav"));
  auto w2 = std::make_unique<TWaveFileObject>();
  WaveEditOptions().PCMDirect = false;
  ASSERT_TRUE(w2->OpenFile(fx.Dir / "in.wav"));
  EXPECT_EQ(fx.Samples16(*w2), (std::vector<int16_t>{1, 2, 6, 7, 8, 9, 10}));
}

TEST(WaveFile, NewFileIsDeletedWithItsPeakFileOnDestruction) {
  TWaveFixture fx;
  WriteBytes(fx.Dir / "Untitled1.wav", {1});
  WriteBytes(fx.Dir / "Untitled2.wav", {1});
  std::string name;
  {
    TWaveFileObject w;
    ASSERT_TRUE(w.NewUntitledFile(nullptr));
    name = w.Filename;
    EXPECT_EQ(name, fx.Dir / "Untitled3.wav");
    // An untitled file starts as a bare 44-byte header with no frames.
    EXPECT_EQ(fs::file_size(name), 44u);
    EXPECT_EQ(w.FrameCount(), 0u);
    EXPECT_TRUE(w.IsNewFile);
    // A peak file planted by hand under the same base name; the destructor at the end of this
    // scope must remove it together with the wave.
    WriteBytes(fx.Dir / "Untitled3.wgxf", {1});
  }
  EXPECT_FALSE(fs::exists(name));
  EXPECT_FALSE(fs::exists(fx.Dir / "Untitled3.wgxf"));
}

TEST(WaveFile, BracketsNotifyOnceAfterTheOutermostEnd) {
  TWaveFixture fx;
  auto w = fx.Open16(WaveFileRamp(10), 1);
  TRecorder obs;
  w->AddObserver(&obs);
  int peaks = 0;
  w->OnUpdatePeaks = [&](TWaveFileObject&) { ++peaks; };
  w->BeginUpdate();
  w->BeginUpdate();
  // Marked dirty two brackets deep: the inner EndUpdate must stay silent, and the outer one calls
  // the peak handler once and sends the observer one message.
  w->SetPeaksDirty();
  w->EndUpdate();
  EXPECT_EQ(peaks, 0);
  EXPECT_TRUE(obs.Calls.empty());
  w->EndUpdate();
  EXPECT_EQ(peaks, 1);
  ASSERT_EQ(obs.Calls.size(), 1u);
  EXPECT_EQ(obs.Calls[0], std::make_tuple(WM_WAVE_DATA, intptr_t{11}, intptr_t{12}));
  // Set in reverse on purpose. SelectionChanged must put the ends in order, 3 then 8, before it
  // tells the observers.
  w->SelStart = 8;
  w->SelEnd = 3;
  w->SelectionChanged();
  EXPECT_EQ(w->SelStart, 3u);
  EXPECT_EQ(w->SelEnd, 8u);
  EXPECT_EQ(std::get<0>(obs.Calls.back()), WM_WAVE_SELECTION);
  w->DataChanged(false);
  EXPECT_FALSE(w->Modified);
  // The object holds a bare pointer to obs, which is declared later and so destroyed first; it has
  // to be taken off the list before the test ends. Removing it twice must do no harm.
  w->RemoveObserver(&obs);
  w->RemoveObserver(&obs);
  EXPECT_TRUE(w->Observers.empty());
}

// Widths whose read and write scales are exact inverses.
TEST(WaveFile, FloatBlocksRoundTrip) {
  struct TCase {
    uint16_t Tag, Bits;
  };
  for (TCase c : {TCase{1, 16}, TCase{3, 32}}) {
    SCOPED_TRACE(c.Bits);
    TWaveFixture fx;
    std::vector<uint8_t> chunks, data(static_cast<size_t>(c.Bits / 8) * 64);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 37 + 11);
    // Arbitrary bytes read as floats could be NaN or far out of range, so the 32-bit case gets a
    // sine that stays within 0.9 of zero instead.
    if (c.Tag == 3)
      for (size_t i = 0; i < 64; ++i) {
        const float v = std::sin(i * 0.3f) * 0.9f;
        std::memcpy(&data[i * 4], &v, 4);
      }
    PutChunk(chunks, "fmt ", FmtBody(c.Tag, 2, 44100, c.Bits));
    PutChunk(chunks, "data", data);
    WriteBytes(fx.Dir / "w.wav", Riff(chunks));
    TWaveFileObject w;
    // Zero keeps the width of the file; otherwise the samples could be converted on opening and
    // the comparison would not test the width of this case.
    w.WorkBits = 0;
    ASSERT_TRUE(w.OpenFile(fx.Dir / "w.wav"));
    ASSERT_EQ(w.BitsPerSample(), c.Bits);
    const auto before = fx.Work(w);
    std::vector<float> f(64);
    // Scratch space for the raw form of 32 stereo frames: 64 samples need 256 bytes at 32 bits,
    // and there are 512.
    std::vector<uint8_t> raw(64 * 8);
    w.ReadFloatBlock(f.data(), raw.data(), 32, 0);
    ASSERT_TRUE(w.WriteFloatBlock(f.data(), raw.data(), 32, 0));
    EXPECT_EQ(fx.Work(w), before);
  }
}

TEST(WaveFile, MixBlockClipsInsteadOfWrapping) {
  TWaveFormatEx f16, f8;
  MakePCMWaveFormat(1, 44100, 16, f16);
  MakePCMWaveFormat(1, 44100, 8, f8);
  int16_t d[3] = {32767, -32768, 1000}, s[3] = {32767, -32768, -3000};
  // The last argument counts bytes, not samples: 6 for three 16-bit values. 32767 + 32767 stays at
  // 32767, while 1000 - 3000 gives a plain -2000.
  MixBlock(reinterpret_cast<uint8_t*>(d), reinterpret_cast<uint8_t*>(s), f16, 6);
  EXPECT_EQ(d[0], 32767);
  EXPECT_EQ(d[1], -32768);
  EXPECT_EQ(d[2], -2000);
  uint8_t d8[2] = {250, 5}, s8[2] = {250, 5};
  // 8-bit samples are centred on 128, so 250 counts as +122. Twice that is 244, or 372 with the
  // centre added back, which clips to 255; 5 counts as -123 and ends at 0.
  MixBlock(d8, s8, f8, 2);
  EXPECT_EQ(d8[0], 255);
  EXPECT_EQ(d8[1], 0);
}

TEST(WaveFile, RangeEditsTable) {
  struct TCase {
    const char* Name;
    std::function<bool(TWaveFileObject&)> Edit;
    std::vector<int16_t> Expected;
  };
  // Ranges are half open. InsertSpace(1, 3) adds two zero frames, at frame 1 when the flag is true
  // and at frame 3, behind the range, when it is false. An empty crop succeeds and leaves a wave
  // without frames.
  const std::vector<TCase> cases = {
      {"delete", [](TWaveFileObject& w) { return w.DeleteRange(2, 4, false); }, {1, 2, 5, 6}},
      {"insert before", [](TWaveFileObject& w) { return w.InsertSpace(1, 3, true); }, {1, 0, 0, 2, 3, 4, 5, 6}},
      {"insert after", [](TWaveFileObject& w) { return w.InsertSpace(1, 3, false); }, {1, 2, 3, 0, 0, 4, 5, 6}},
      {"silence", [](TWaveFileObject& w) { return w.SilenceRange(1, 3); }, {1, 0, 0, 4, 5, 6}},
      {"crop whole", [](TWaveFileObject& w) { return w.Crop(0, 6); }, {1, 2, 3, 4, 5, 6}},
      {"crop", [](TWaveFileObject& w) { return w.Crop(2, 4); }, {3, 4}},
      {"crop empty", [](TWaveFileObject& w) { return w.Crop(3, 3); }, {}},
      {"cut", [](TWaveFileObject& w) { return w.Cut(0, 2); }, {3, 4, 5, 6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TWaveFixture fx;
    auto w = fx.Open16(WaveFileRamp(6), 1);
    ASSERT_TRUE(c.Edit(*w));
    EXPECT_EQ(fx.Samples16(*w), c.Expected);
    EXPECT_EQ(w->FrameCount(), c.Expected.size());
  }
}

TEST(WaveFile, PasteModesTable) {
  struct TCase {
    // Mode 0 inserts the clip, 1 overwrites and 2 mixes. Mixing at frame 3 gives 4 + 100 = 104 and
    // 5 + 200 = 205.
    int Mode;
    uint32_t At;
    std::vector<int16_t> Expected;
  };
  // Clip {100, 200, 32767} into 1..6.
  const std::vector<TCase> cases = {
      {0, 2, {1, 2, 100, 200, 32767, 3, 4, 5, 6}},
      {1, 1, {1, 100, 200, 32767, 5, 6}},
      {1, 5, {1, 2, 3, 4, 5, 100, 200, 32767}},  // reaches past the end: the file grows
      {2, 3, {1, 2, 3, 104, 205, 32767}},        // the last sample clips
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Mode * 100 + c.At);
    TWaveFixture fx;
    auto w = fx.Open16(WaveFileRamp(6), 1);
    WriteBytes(fx.Dir / "clip.wav", PcmWave16({100, 200, 32767}, 1, 44100));
    std::pair<uint32_t, uint32_t> range;
    ASSERT_TRUE(w->PasteFile(c.At, c.Mode, false, &range, nullptr, fx.Dir / "clip.wav"));
    EXPECT_EQ(fx.Samples16(*w), c.Expected);
    // The reported range covers the three clip frames in every mode, also where the wave did not
    // grow by three.
    EXPECT_EQ(range, std::make_pair(c.At, c.At + 3));
    EXPECT_TRUE(w->Modified);
  }
}

TEST(WaveFile, PasteConvertsAClipOfAnotherFormatAndRemovesItsTemporaryFile) {
  TWaveFixture fx;
  auto w = fx.Open16(std::vector<int16_t>(8, 0), 2);
  std::vector<uint8_t> chunks;
  PutChunk(chunks, "fmt ", FmtBody(1, 1, 44100, 8));
  PutChunk(chunks, "data", {128, 192, 64, 128});
  WriteBytes(fx.Dir / "clip8.wav", Riff(chunks));
  // The four mono frames go in after frame 0 of a silent four-frame stereo wave. Clip frame k
  // therefore lands at samples 2 + 2k and 3 + 2k, so the value 192 is found at 4 and 5, and 64
  // begins at 6.
  ASSERT_TRUE(w->PasteFile(1, 0, false, nullptr, nullptr, fx.Dir / "clip8.wav"));
  EXPECT_EQ(w->FrameCount(), 8u);
  const auto s = fx.Samples16(*w);
  EXPECT_EQ(s[2], 0);
  EXPECT_GT(s[4], 16000);  // 192: half scale, both channels
  EXPECT_GT(s[5], 16000);
  EXPECT_LT(s[6], -16000);
  for (auto& e : fs::directory_iterator(fx.Dir / "temp"))
    EXPECT_EQ(e.path().filename().string().find("tempPaster"), std::string::npos);
}

TEST(WaveFile, CopyRangeReportsAShortWrite) {
  TWaveFixture fx;
  auto w = fx.Open16(WaveFileRamp(20000), 1);
  struct TShort : TStream {
    TMemoryStream M;
    size_t Read(void* b, size_t n) override { return M.Read(b, n); }
    // Takes data until it holds 1000 bytes and then accepts nothing, like a disk that fills up.
    // The copy must notice the count of 0 and return false.
    size_t Write(const void* b, size_t n) override { return M.GetSize() >= 1000 ? 0 : M.Write(b, n); }
    int64_t GetPosition() const override { return M.GetPosition(); }
    void SetPosition(int64_t p) override { M.SetPosition(p); }
    int64_t GetSize() const override { return M.GetSize(); }
  } s;
  EXPECT_FALSE(w->CopyRangeToStream(s, 0, 20000));
  TMemoryStream m;
  ASSERT_TRUE(w->CopyRangeToStream(m, 2, 5));
  // Three 16-bit frames are 6 bytes behind a 44-byte header. The RIFF size leaves out the first 8
  // bytes, hence 50 - 8 = 42. Both sizes fit in their lowest byte, so one byte of each is enough
  // to check.
  ASSERT_EQ(m.GetSize(), 44 + 6);
  const uint8_t* p = m.Bytes().data();
  EXPECT_EQ(p[40], 6);  // data size
  EXPECT_EQ(p[4], 42);  // RIFF size
}

TEST(WaveFile, PasteOnAFullDiskFailsAndKeepsTheData) {
  TWaveFixture fx;
  auto w = fx.Open16(WaveFileRamp(1000), 1);
  WriteBytes(fx.Dir / "clip.wav", PcmWave16(WaveFileRamp(5000, 7), 1, 44100));
  const auto before = fx.Work(*w);
  w->CloseStream();  // the child opens it again
  // Overwriting from frame 900 with 5000 frames needs 5900 frames, or 11800 bytes of audio, well
  // over the limit. The outcome returns as text because it is produced in the child, where a
  // failed expectation would not reach this process.
  const std::string answer = filefaults::RunWithFileSizeLimit(4000, [&] {
    w->OpenStream(false);
    const bool ok = w->PasteFile(900, 1, false, nullptr, nullptr, fx.Dir / "clip.wav");
    return std::string(ok ? "pasted" : "refused");
  });
  EXPECT_EQ(answer, "refused");
  EXPECT_EQ(fx.Work(*w), before);
}

// Each edit as the editor's command makes it: step opened, values, edit, commit.
// Undo must give the work bytes before, redo those after.
TEST(WaveFile, EveryUndoKindRestoresTheBytes) {
  struct TCase {
    int16_t Kind;
    uint32_t SelStart, SelEnd;
    std::function<bool(TWaveFileObject&, TUndoRedo*)> Edit;
    bool Redo = true;
  };
  // Stores the parameters in the order the edit takes them.
  auto values = [](TUndoRedo* s, std::initializer_list<float> v) {
    for (float x : v) WriteStepFloat(s, true, x);
  };
  const std::string clip = "clip.wav";
  // Pastes cover inserting, overwriting inside the wave, overwriting past the end (30 frames at
  // 990 make it 1020 long) and mixing. The crops remove audio on both sides, only behind and only
  // in front. A kind whose edit takes parameters also writes them to the step.
  const std::vector<TCase> cases = {
      {wukScale, 100, 900, [&](auto& w, auto* s) { values(s, {0.5f, 0.25f}); return w.ScaleAmplitude(100, 900, 0.5f, 0.25f); }},
      {wukQuantize, 100, 900, [&](auto& w, auto* s) { values(s, {0.1f, 0.2f}); return w.Quantize(100, 900, 0.1f, 0.2f); }},
      {wukSilence, 10, 20, [](auto& w, auto*) { return w.SilenceRange(10, 20); }},
      {wukReverse, 0, 1000, [](auto& w, auto*) { return w.Reverse(0, 1000); }},
      {wukAddNoise, 5, 500, [&](auto& w, auto* s) {
         // The seed is known only after the noise has been made, so this case writes its values
         // after the edit. Redo must produce the same bytes, which fresh random noise would not.
         const bool ok = w.AddNoise(5, 500, 0.1f, 0.2f);
         values(s, {0.1f, 0.2f});
         WriteStepValue(s, true, static_cast<int32_t>(w.LastNoiseSeed));
         return ok; }},
      {wukPaste, 10, 10, [&](auto& w, auto* s) { return w.PasteFile(10, 0, false, nullptr, s, w.Filename + ".clip"); }},
      {wukPaste, 10, 10, [&](auto& w, auto* s) { return w.PasteFile(10, 1, false, nullptr, s, w.Filename + ".clip"); }},
      {wukPaste, 10, 10, [&](auto& w, auto* s) { return w.PasteFile(990, 1, false, nullptr, s, w.Filename + ".clip"); }},
      {wukPaste, 10, 10, [&](auto& w, auto* s) { return w.PasteFile(50, 2, false, nullptr, s, w.Filename + ".clip"); }},
      {wukDelete, 30, 60, [](auto& w, auto*) { return w.DeleteRange(30, 60, true); }},
      {wukCrop, 30, 60, [](auto& w, auto*) { return w.Crop(30, 60); }},
      {wukCrop, 0, 60, [](auto& w, auto*) { return w.Crop(0, 60); }},
      {wukCrop, 30, 1000, [](auto& w, auto*) { return w.Crop(30, 1000); }},
      {wukTrim, 0, 0, [](auto& w, auto* s) { return w.TrimSilence(s); }},
      {wukFade, 0, 1000, [&](auto& w, auto* s) { values(s, {0.2f, 0.9f, 1.0f, 0.1f}); return w.Fade(0, 1000, 0.2f, 0.9f, 1.0f, 0.1f); }},
      {wukInvert, 3, 7, [](auto& w, auto*) { return w.Invert(3, 7); }},
      {wukCut, 3, 700, [](auto& w, auto*) { return w.Cut(3, 700); }},
      {wukFadeIn, 0, 300, [](auto& w, auto*) { return w.FadeIn(0, 300); }},
      {wukFadeOut, 300, 1000, [](auto& w, auto*) { return w.FadeOut(300, 1000); }},
      {wukNormalize, 0, 1000, [](auto& w, auto*) { return w.Normalize(0, 1000); }},
      {wukInsertSilenceBefore, 10, 40, [](auto& w, auto*) { return w.InsertSpace(10, 40, true); }},
      {wukInsertSilenceAfter, 10, 40, [](auto& w, auto*) { return w.InsertSpace(10, 40, false); }},
      {wukXFadeLoop, 100, 400, [](auto& w, auto* s) { WriteStepValue(s, true, 2); return w.CrossFadeLoop(100, 400, 2); }},
      {wukDCAdjust, 0, 1000, [](auto& w, auto*) { return w.AdjustDC(0, 1000); }},
      {wukNormalizePartial, 0, 1000, [](auto& w, auto* s) { WriteStepValue(s, true, 5); return w.NormalizePartial(0, 1000, 5); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Kind);
    TWaveFixture fx;
    std::vector<int16_t> s = Sine16(1000, 2, 440, 44100, 0.4);
    // Silences 40 samples, that is 20 stereo frames, at each end.
    for (int i = 0; i < 40; ++i) s[static_cast<size_t>(i)] = s[s.size() - 1 - static_cast<size_t>(i)] = 0;
    // The offset gives AdjustDC something to remove. It also lifts the silent ends to 300; without
    // it, silencing frames 10 to 20 or inverting 3 to 7 would change nothing and fail the check
    // below.
    for (auto& v : s) v = static_cast<int16_t>(v + 300);
    // The outermost frame at each end goes back to true zero, so TrimSilence has something to cut.
    s[0] = s[1] = s[1998] = s[1999] = 0;
    auto w = fx.Open16(s, 2);
    WriteBytes(w->Filename + ".clip", PcmWave16(Sine16(30, 2, 1000, 44100, 0.7), 2, 44100));
    w->SelStart = c.SelStart;
    w->SelEnd = c.SelEnd;
    const auto before = fx.Work(*w);
    TUndoRedo* step = w->BeginUndoStep("edit", c.Kind);
    ASSERT_NE(step, nullptr);
    ASSERT_TRUE(c.Edit(*w, step));
    w->CommitUndoStep(step);
    const auto after = fx.Work(*w);
    // An edit that changed nothing would make the undo checks below pass without proving anything.
    ASSERT_NE(after, before);
    ASSERT_TRUE(w->UndoEdit());
    EXPECT_EQ(fx.Work(*w), before);
    ASSERT_TRUE(w->RedoEdit());
    EXPECT_EQ(fx.Work(*w), after);
    // A second undo shows that redo leaves the step usable again.
    ASSERT_TRUE(w->UndoEdit());
    EXPECT_EQ(fx.Work(*w), before);
  }
}

TEST(WaveFile, UndoOfSamplerChangesAndOfARegionReplacedByAnotherCommand) {
  TWaveFixture fx;
  auto w = fx.Open16(WaveFileRamp(100), 1);
  // Kind 20: the loop before and after.
  TUndoRedo* step = w->BeginUndoStep("Set Sample Loop", wukSetLoop);
  // The state is written once before and once after SetLoop; the order decides which stream holds
  // the empty loop list.
  w->WriteSamplerInfo(*step->UndoStream);
  w->Info.SetLoop(10, 20);
  w->WriteSamplerInfo(*step->RedoStream);
  w->CommitUndoStep(step);
  ASSERT_TRUE(w->UndoEdit());
  EXPECT_TRUE(w->Info.Loops.empty());
  ASSERT_TRUE(w->RedoEdit());
  ASSERT_EQ(w->Info.Loops.size(), 1u);
  EXPECT_EQ(w->Info.Loops[0].End, 20u);
  // Kind 6: the selection [10, 20) became 30 frames at 10; undo puts the 10 frames back.
  const auto before = fx.Work(*w);
  w->SelStart = 10;
  w->SelEnd = 20;
  step = w->BeginUndoStep("Speed", wukSpeed);
  // The two values give the range of the new audio, 10 to 40, which undo has to take out before or
  // after it restores the old frames. The length in between is 100 - 10 + 30 = 120.
  WriteStepValue(step, false, 10);
  WriteStepValue(step, false, 40);
  ASSERT_TRUE(w->DeleteRange(10, 20, false));
  ASSERT_TRUE(w->InsertSpace(10, 40, true));
  w->CommitUndoStep(step);
  ASSERT_EQ(w->FrameCount(), 120u);
  ASSERT_TRUE(w->UndoEdit());
  EXPECT_EQ(fx.Work(*w), before);
}

TEST(WaveFile, DirectEditPasteGrowsTheDataChunkAndKeepsTheChunksBehindIt) {
  TWaveFixture fx;
  WaveEditOptions().PCMDirect = true;
  std::vector<uint8_t> chunks, data(8);
  // Sets only the low byte of each little-endian sample, giving 1, 2, 3, 4.
  for (int i = 0; i < 4; ++i) data[static_cast<size_t>(2 * i)] = static_cast<uint8_t>(i + 1);
  PutChunk(chunks, "fmt ", FmtBody(1, 1, 44100, 16));
  PutChunk(chunks, "data", data);
  PutChunk(chunks, "LIST", {'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 2, 0, 0, 0, 'x', 0});
  WriteBytes(fx.Dir / "d.wav", Riff(chunks));
  {
    TWaveFileObject w;
    ASSERT_TRUE(w.OpenFile(fx.Dir / "d.wav"));
    WriteBytes(fx.Dir / "clip.wav", PcmWave16({7, 8, 9}, 1, 44100));
    // Overwrites the fourth frame and adds two, so the data chunk grows from 8 to 12 bytes and the
    // LIST chunk has to move back by 4.
    ASSERT_TRUE(w.PasteFile(3, 1, false, nullptr, nullptr, fx.Dir / "clip.wav"));
    EXPECT_EQ(w.FrameCount(), 6u);
  }
  WaveEditOptions().PCMDirect = false;
  TWaveFileObject r;
  ASSERT_TRUE(r.OpenFile(fx.Dir / "d.wav"));
  EXPECT_EQ(TWaveFixture::Samples16(r), (std::vector<int16_t>{1, 2, 3, 7, 8, 9}));
  ASSERT_EQ(r.KeptChunks.size(), 1u);
  EXPECT_EQ(r.KeptChunks[0].Id, "LIST");
}

// The undo of an overwriting paste puts the old audio in before it removes the
// pasted audio: when that audio cannot be read, nothing is lost.
TEST(WaveFile, UndoThatCannotInsertKeepsTheWaveAndTheHistory) {
  TWaveFixture fx;
  auto w = fx.Open16(WaveFileRamp(100), 1);
  WriteBytes(fx.Dir / "clip.wav", PcmWave16({-1, -2, -3}, 1, 44100));
  TUndoRedo* step = w->BeginUndoStep("Paste", wukPaste);
  ASSERT_TRUE(w->PasteFile(10, 1, false, nullptr, step, fx.Dir / "clip.wav"));
  const std::string undoAudio = step->ExtraUndoFiles[0];
  w->CommitUndoStep(step);
  const auto pasted = fx.Work(*w);
  // Spoils the saved audio after the commit, so undo finds the file but cannot use it.
  WriteBytes(undoAudio, {'j', 'u', 'n', 'k'});
  EXPECT_FALSE(w->UndoEdit());
  EXPECT_EQ(fx.Work(*w), pasted);
  // The failed step stays on the undo side and does not move over to redo.
  EXPECT_TRUE(w->Undo.CanUndo());
  EXPECT_FALSE(w->Undo.CanRedo());
}

// A float clip may hold NaN and infinities: pasted into a 16-bit wave they
// become silence and full scale (the fuzz finding is the first file).
TEST(WaveFile, FloatClipsWithNaNPasteAsSilence) {
  TWaveFixture fx;
  const auto finding = ReadBytes(std::string(ZARVO_TEST_DATA) + "/fuzz/wave-edit-float-nan-clip.bin");
  ASSERT_GT(finding.size(), 1u);
  // The first byte of the finding is not part of the wave and is dropped, which is why more than
  // one byte is required above.
  WriteBytes(fx.Dir / "finding.wav", std::vector<uint8_t>(finding.begin() + 1, finding.end()));
  auto w = fx.Open16(std::vector<int16_t>(400, 0), 2);
  EXPECT_TRUE(w->PasteFile(50, 2, false, nullptr, nullptr, fx.Dir / "finding.wav"));

  const float odd[4] = {std::nanf(""), INFINITY, -INFINITY, 0.5f};
  std::vector<uint8_t> chunks, data(sizeof odd);
  std::memcpy(data.data(), odd, sizeof odd);
  PutChunk(chunks, "fmt ", FmtBody(3, 1, 44100, 32));
  PutChunk(chunks, "data", data);
  WriteBytes(fx.Dir / "odd.wav", Riff(chunks));
  auto m = fx.Open16({100, 100, 100, 100}, 1, "mono.wav");
  // Overwrites all four samples of 100, so the 0 in the result shows that NaN was written as
  // silence and not skipped. 0.5 becomes 0.5 * 32768 = 16384.
  ASSERT_TRUE(m->PasteFile(0, 1, false, nullptr, nullptr, fx.Dir / "odd.wav"));
  EXPECT_EQ(fx.Samples16(*m), (std::vector<int16_t>{0, 32767, -32768, 16384}));
}
