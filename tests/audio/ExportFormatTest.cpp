/*
 * Tests the export format record from choosing a format to the sound it produces. A TAudioFormat
 * is filled from a preset, a stored file, a source file or the format dialog, and its kind, texts
 * and bytes are compared with expected values. Its LAME and Vorbis parts are then handed to the
 * encoders, and the results are decoded to check rate, channels and length. Codec libraries and
 * the installed dialog are shared settings, so they are switched for one case and then restored.
 * ScopedHeadlessUi stands in for the user interface and records the messages.
 */
#include "audio/ExportFormat.h"

#include <gtest/gtest.h>

#include <functional>

#include "AudioTestSupport.h"
#include "audio/AudioFileInfo.h"
#include "audio/AudioStreams.h"
#include "audio/CodecLibraries.h"
#include "base/UiServices.h"
#include "ui/FormatDialogs.h"

using namespace audiotest;

TEST(ExportFormat, PresetsDescriptionsAndSummaries) {
  InitCodecLibraries();
  ScopedHeadlessUi ui;
  struct TCase {
    int Preset;
    int Kind;
    const char* Summary;
    std::vector<std::string> Lines;
    const char* Extension;
  };
  const std::vector<TCase> cases = {
      {0, 0, "PCM Audio 44100 hz , 16 bit , Stereo .", {"Format :- PCM Audio", "Samplerate :- 44100", "Channels :- Stereo = 2", "Bits :- 16", "Format Size :- 0"}, ".wav"},
      {10, 0, "PCM Audio 44100 hz , 32 bit , Mono .", {}, ".wav"},
      {14, 3, "MP3 192 kb/s , 44100 hz , Mono", {"Format :- MP3", "Samplerate :- 44100", "Channels :- Mono", "KBPS :- 192"}, ".mp3"},
      {17, 3, "MP3 64 kb/s , 22050 hz , Stereo", {}, ".mp3"},
      {21, 4, "Ogg Vorbis 0.40 quality 44100 hz , Stereo", {"Format :- Ogg Vorbis", "Samplerate :- 44100", "Channels :- Stereo", "Quality :- 0.40"}, ".ogg"},
      {25, 5, "AIFF (Apple/SGI)(aiff), 44100hz, Stereo", {}, ".aiff"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Preset);
    // A fresh format for each row keeps settings of the previous preset out of the result.
    TAudioFormat f;
    f.ApplyPreset(c.Preset);
    EXPECT_EQ(f.Kind(), c.Kind);
    EXPECT_EQ(f.FormatSummary(), c.Summary);
    // An empty list means the row does not check the description, not that the description should
    // be empty.
    if (!c.Lines.empty()) {
      EXPECT_EQ(f.DescribeFormat(), c.Lines);
    }
    EXPECT_EQ(f.FileExtension(), c.Extension);
  }
  EXPECT_EQ(TAudioFormat::KindNames().size(), 6u);
}

TEST(ExportFormat, SnapMp3SampleRateTable) {
  // Rates go to the nearest table entry, and the pairs sit on either side of the midpoints: 9512.5
  // lies between 8000 and 11025, 11512.5 between 11025 and 12000. 46050 is exactly halfway between
  // 44100 and 48000 and goes up. Input outside the table gets its end values, 8000 or 48000.
  const std::pair<int, int> cases[] = {{7000, 8000},   {9512, 8000},   {9513, 11025}, {44100, 44100},
                                       {46050, 48000}, {96000, 48000}, {11512, 11025}, {11513, 12000}};
  for (auto [in, out] : cases) EXPECT_EQ(SnapMp3SampleRate(in), out) << in;
}

TEST(ExportFormat, MissingLibrariesRefuseTheKind) {
  InitCodecLibraries();
  ScopedHeadlessUi ui;
  // SndFile appears twice because two kinds, 5 and 1, depend on it.
  const struct {
    TCodecLibrary Lib;
    int Kind;
  } cases[] = {{TCodecLibrary::Lame, 3}, {TCodecLibrary::Vorbis, 4}, {TCodecLibrary::SndFile, 5}, {TCodecLibrary::SndFile, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Kind);
    SetCodecLibraryEnabled(c.Lib, false);
    TAudioFormat f;
    f.SetKind(c.Kind);
    EXPECT_EQ(f.Kind(), 0);
    // Checked first because back() on an empty list is undefined. The list grows from row to row,
    // so its last entry is the one to look at.
    ASSERT_FALSE(ui->Calls().empty());
    EXPECT_FALSE(ui->Calls().back().Text.empty());
    SetCodecLibraryEnabled(c.Lib, true);
    // The same object that was refused accepts the kind once the library is on, so a refusal
    // leaves nothing behind that blocks it.
    f.SetKind(c.Kind);
    EXPECT_EQ(f.Kind(), c.Kind);
  }
  TAudioFormat blade;
  // Kind 2 falls back to 0 although no library is switched off at this point.
  blade.SetKind(2);
  EXPECT_EQ(blade.Kind(), 0);
}

TEST(ExportFormat, StoredFileRoundTripsByteForByte) {
  InitCodecLibraries();
  ScopedHeadlessUi ui;
  TTempDir dir;
  TAudioFormat f;
  f.ApplyPreset(13);
  ASSERT_TRUE(f.SaveToFile(dir / "fmt.bin"));
  const auto bytes = ReadBytes(dir / "fmt.bin");
  ASSERT_EQ(bytes.size(), TAudioFormat::kFileSize);
  TAudioFormat g;
  ASSERT_TRUE(g.LoadFromFile(dir / "fmt.bin"));
  EXPECT_EQ(g.Kind(), 3);
  // Saving the loaded copy again shows that loading loses nothing: a dropped or altered byte would
  // make the two files differ.
  ASSERT_TRUE(g.SaveToFile(dir / "again.bin"));
  EXPECT_EQ(ReadBytes(dir / "again.bin"), bytes);
  // A stored ACM record with an extra size beyond its 129 bytes is capped.
  auto hostile = bytes;
  // The ACM record starts at byte 22 of the file and its 16-bit extra size lies 16 bytes into it.
  // Two bytes of 0xFF make that size 65535.
  hostile[22 + 16] = 0xFF;
  hostile[22 + 17] = 0xFF;
  WriteBytes(dir / "hostile.bin", hostile);
  TAudioFormat h;
  ASSERT_TRUE(h.LoadFromFile(dir / "hostile.bin"));
  TWaveFormatEx acm;
  std::memcpy(&acm, h.ACMFormat.data(), sizeof acm);
  EXPECT_LE(acm.ExtraSize, kMaxFormatExtraSize);
  TAudioFormat missing;
  EXPECT_FALSE(missing.LoadFromFile(dir / "none.bin"));
}

TEST(ExportFormat, MatchSourceFormatGivesKbitPerSecond) {
  REQUIRE_TOOL("sox");
  REQUIRE_TOOL("lame");
  InitCodecLibraries();
  ScopedHeadlessUi ui;
  TTempDir dir;
  int st = 0;
  // The / of TTempDir binds tighter than +, so each path is complete before it is joined into the
  // command. The fixture is half a second of mono at 32000 Hz, encoded at 96 kbit/s.
  Shell("sox -n -r 32000 -c 1 -b 16 '" + dir / "s.wav" + "' synth 0.5 sine 1000 && lame --quiet -b 96 '" + dir / "s.wav" + "' '" + dir / "s.mp3" + "'", &st);
  ASSERT_EQ(st, 0);
  TAudioFileInfo mp3;
  mp3.SetFileName(dir / "s.mp3");
  ASSERT_TRUE(mp3.Valid);
  TAudioFormat f;
  ASSERT_TRUE(f.MatchSourceFormat(mp3));
  EXPECT_EQ(f.Kind(), 3);
  // The LAME setting counts in kbit/s, so 96 is expected here and not 96000.
  EXPECT_EQ(f.Lame(TAudioFormat::lcBitRate), 96);
  EXPECT_EQ(f.Lame(TAudioFormat::lcSampleRate), 32000);
  // Mode 3 is mono, matching the one channel of the source.
  EXPECT_EQ(f.Lame(TAudioFormat::lcMode), 3);
  TAudioFileInfo wav;
  wav.SetFileName(dir / "s.wav");
  // The format still holds the MP3 match, so this also shows that a second match replaces the
  // first.
  ASSERT_TRUE(f.MatchSourceFormat(wav));
  EXPECT_EQ(f.Kind(), 0);
  EXPECT_EQ(f.PCMFormat.SamplesPerSec, 32000u);
}

// The LAME settings of a preset drive the encoder stream; the MP3 it makes
// decodes to the source's length and pitch, stereo and mono alike (a mono
// stream once read its input as two interleaved channels: every other
// sample, and past the end of the chunk).
TEST(ExportFormat, LamePresetEncodesAnMp3ThatDecodes) {
  InitCodecLibraries();
  ScopedHeadlessUi ui;
  TTempDir dir;
  TAudioFormat f;
  int32_t samples = 0, bufferSize = 0;
  TBeStream stream = nullptr;
  for (const int channels : {2, 1}) {
    SCOPED_TRACE(channels);
    // Applied in each pass, so both start from the same settings and only the mode differs.
    f.ApplyPreset(15);  // 128 kbit/s stereo 44100
    ASSERT_EQ(f.Kind(), 3);
    if (channels == 1) f.SetLame(TAudioFormat::lcMode, 3);
    ASSERT_EQ(beInitStream(f.LameConfig.data(), samples, bufferSize, stream), 0);
    // The chunk size counts values over all channels, not frames: 2304 for stereo and 1152 for
    // mono. The loop below steps by it.
    ASSERT_EQ(samples, 1152 * channels);
    auto sine = Sine16(44100, channels, 1000, 44100);
    std::vector<uint8_t> mp3, out(static_cast<size_t>(bufferSize) + 8192);
    for (size_t at = 0; at < sine.size(); at += static_cast<size_t>(samples)) {
      // The last chunk is shorter. Stereo has 88200 values, which make 38 full chunks and a rest
      // of 648.
      const int32_t n = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(samples), sine.size() - at));
      int32_t written = 0;
      ASSERT_EQ(beEncodeChunk(stream, n, sine.data() + at, out.data(), written), 0);
      mp3.insert(mp3.end(), out.begin(), out.begin() + written);
    }
    int32_t written = 0;
    // Deinit hands out the bytes the encoder still holds. They have to be appended before the
    // stream is closed, or the end of the sound is lost.
    ASSERT_EQ(beDeinitStream(stream, out.data(), written), 0);
    mp3.insert(mp3.end(), out.begin(), out.begin() + written);
    EXPECT_EQ(beCloseStream(stream), 0);
    const std::string name = dir / ("enc" + std::to_string(channels) + ".mp3");
    WriteBytes(name, mp3);
    TMP3File r;
    ASSERT_GT(r.Open(name), 0);
    // The reader reports bit/s, while the preset is given in kbit/s.
    EXPECT_EQ(r.StreamInfo.BitRate, 128000u);
    EXPECT_EQ(static_cast<int>(r.StreamInfo.Channels), channels);
    std::vector<int16_t> buf(4096);
    std::vector<float> decoded;
    for (int32_t n; (n = r.Read(buf.data(), 4096)) > 0;)
      for (int32_t i = 0; i < n; ++i) decoded.push_back(buf[static_cast<size_t>(i)] / 32768.0f);
    // Without an Info frame the decoder also gives the encoder's delay and padding.
    const size_t frames = decoded.size() / static_cast<size_t>(channels);
    // The range runs from the source's 44100 frames to four MP3 frames more, 48708.
    EXPECT_GE(frames, 44100u);
    EXPECT_LE(frames, 44100u + 4 * 1152);
    // Skipping the first 4000 frames keeps the silence and start-up of the codec out of the pitch
    // measurement.
    EXPECT_NEAR(ZeroCrossFrequency(decoded, channels, 0, 44100, 4000), 1000.0, 1.0);
  }

  SetCodecLibraryEnabled(TCodecLibrary::Lame, false);
  EXPECT_EQ(beInitStream(f.LameConfig.data(), samples, bufferSize, stream), kBeErrLameAbsent);
  SetCodecLibraryEnabled(TCodecLibrary::Lame, true);
}

namespace {

// Ogg Vorbis bytes of interleaved values through the encoder binding.
std::vector<uint8_t> EncodeOgg(const uint8_t* config, const std::vector<int16_t>& pcm) {
  std::vector<uint8_t> ogg;
  int32_t samples = 0, bufferSize = 0, written = 0;
  TVbStream stream = nullptr;
  EXPECT_EQ(vbEncOpen(config, nullptr, samples, bufferSize, stream), 0);
  if (!stream) return ogg;
  std::vector<uint8_t> out(static_cast<size_t>(bufferSize));
  // Steps by the value count the open returned, which must be above zero for the loop to end. The
  // last write takes the rest.
  for (size_t at = 0; at < pcm.size(); at += static_cast<size_t>(samples)) {
    const auto n = static_cast<int32_t>(std::min(pcm.size() - at, static_cast<size_t>(samples)));
    EXPECT_EQ(vbEncWrite(stream, n, pcm.data() + at, out.data(), written), 0);
    ogg.insert(ogg.end(), out.begin(), out.begin() + written);
  }
  int32_t code;
  // The close runs at least once, and its bytes are appended before the code is tested, so the
  // output of the final call is kept as well.
  do {
    code = vbEncClose(stream, out.data(), written);
    ogg.insert(ogg.end(), out.begin(), out.begin() + written);
  } while (code == kVorbisEncMoreOutput);
  EXPECT_EQ(code, 0);
  return ogg;
}

}  // namespace

// The Vorbis record of a preset, and the one matched from an Ogg source, drive
// the encoder: the stream they make has their channels and rate.
TEST(ExportFormat, VorbisRecordsDriveTheEncoder) {
  InitCodecLibraries();
  ScopedHeadlessUi ui;
  TTempDir dir;
  TAudioFormat f;
  f.ApplyPreset(24);  // mono 22050, quality 0.2
  ASSERT_EQ(f.Kind(), 4);
  // The sine's channel count and rate have to agree with the preset by hand, since the encoder
  // gets plain values. 11025 frames at 22050 Hz last half a second.
  WriteBytes(dir / "preset.ogg", EncodeOgg(f.VorbisConfig.data(), Sine16(11025, 1, 1000, 22050)));
  TAudioFileInfo ogg;
  ogg.SetFileName(dir / "preset.ogg");
  ASSERT_TRUE(ogg.Valid);
  const uint16_t channels = ogg.NativeFormat.Channels;  // packed record: copy before binding
  const uint32_t rate = ogg.NativeFormat.SamplesPerSec;
  EXPECT_EQ(channels, 1);
  EXPECT_EQ(rate, 22050u);

  TAudioFormat matched;
  ASSERT_TRUE(matched.MatchSourceFormat(ogg));
  ASSERT_EQ(matched.Kind(), 4);
  EXPECT_EQ(matched.Vorbis(8), 260);
  // Encodes with the record derived from the first Ogg file, so a setting lost in matching would
  // show in the info read back.
  WriteBytes(dir / "matched.ogg", EncodeOgg(matched.VorbisConfig.data(), Sine16(11025, 1, 1000, 22050)));
  TVorbisDecoder* dec = nullptr;
  TVorbisInfo info;
  ASSERT_EQ(vbDecOpen(dec, info, (dir / "matched.ogg").c_str()), 0);
  EXPECT_EQ(info.Channels, 1);
  EXPECT_EQ(info.Rate, 22050);
  // The length comes back exactly, without the padding that the MP3 test has to allow for.
  EXPECT_EQ(info.TotalFrames, 11025);
  vbDecClose(dec);
}

namespace {

// The export-format dialog, standing in for the window: shows what it was
// given, edits the record and answers OK or Cancel.
class TExportFormatDialogDouble : public FormatDialogs {
 public:
  bool EditExportFormat(std::vector<uint8_t>& format, uintptr_t ownerWindow) override {
    ++Calls;
    // Copied before Edit runs, so Given shows what the caller passed in. The edit happens for
    // Cancel too, which lets the test prove that the caller drops it.
    Given = format;
    GivenOwner = ownerWindow;
    if (Edit) Edit(format);
    return Ok;
  }
  bool Ok = true;
  std::function<void(std::vector<uint8_t>&)> Edit;
  int Calls = 0;
  std::vector<uint8_t> Given;
  uintptr_t GivenOwner = 0;
};

// Installs the dialog for one scope and removes it on the way out, also when an ASSERT returns
// early. It keeps only a pointer, so it must be declared after the dialog in order to be destroyed
// first.
struct TInstalledFormatDialogs {
  explicit TInstalledFormatDialogs(FormatDialogs* d) { InstallFormatDialogs(d); }
  ~TInstalledFormatDialogs() { InstallFormatDialogs(nullptr); }
};

// The kind is the first four bytes of the record, so the record needs at least that many.
void PutKind(std::vector<uint8_t>& record, int32_t kind) { std::memcpy(record.data(), &kind, 4); }

}  // namespace

// Headless, the dialog answers Cancel at once and the format stays as it was.
TEST(ExportFormat, EditFormatHeadlessIsCancelled) {
  ScopedHeadlessUi ui;
  TAudioFormat f;
  f.ApplyPreset(3);
  const auto before = f.Bytes();
  EXPECT_FALSE(f.EditFormat());
  EXPECT_EQ(f.Bytes(), before);
  // Cancelling is silent: no message reaches the user interface.
  EXPECT_TRUE(ui->Calls().empty());
}

// The dialog sees the current record and the owner window; OK takes its
// choices through the same checks as a loaded file, Cancel takes none.
TEST(ExportFormat, EditFormatTakesTheDialogsChoicesOnOkOnly) {
  InitCodecLibraries();
  struct TCase {
    const char* Name;
    bool Ok;
    std::function<void(std::vector<uint8_t>&)> Edit;
    bool LameOff;
    int32_t Kind;     // after EditFormat
    bool Changed;     // the record differs from the one before
    size_t Messages;  // information messages shown
  };
  const auto toVorbis = [](std::vector<uint8_t>& r) {
    PutKind(r, 4);
    const float q = 0.9f;
    // The Vorbis part starts at byte 497 of the whole record and its quality lies 36 bytes in, at
    // byte 533.
    std::memcpy(r.data() + 497 + 36, &q, 4);
  };
  // In the row without LAME the dialog's kind 3 is refused with one message and the kind stays 0.
  // The short row hands back only the four bytes of the kind, and that is enough to switch to 4. A
  // null Edit leaves the record alone.
  const TCase cases[] = {
      {"ok", true, toVorbis, false, 4, true, 0},
      {"cancel", false, toVorbis, false, 0, false, 0},
      {"lame missing", true, [](std::vector<uint8_t>& r) { PutKind(r, 3); }, true, 0, false, 1},
      {"short record", true, [](std::vector<uint8_t>& r) { r.resize(4); PutKind(r, 4); }, false, 4, true, 0},
      {"untouched", true, nullptr, false, 0, false, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ScopedHeadlessUi ui;
    TExportFormatDialogDouble dialog;
    TInstalledFormatDialogs installed(&dialog);
    dialog.Ok = c.Ok;
    dialog.Edit = c.Edit;
    if (c.LameOff) SetCodecLibraryEnabled(TCodecLibrary::Lame, false);
    TAudioFormat f;
    f.ApplyPreset(2);  // PCM stereo 22050
    f.SetOwnerWindow(0x4711);
    const auto before = f.Bytes();
    // The result tells which button was chosen, not whether the choice was accepted: the row
    // without LAME still returns true.
    EXPECT_EQ(f.EditFormat(), c.Ok);
    // Switched on again right after the call, before the checks; for rows that never switched it
    // off this changes nothing.
    SetCodecLibraryEnabled(TCodecLibrary::Lame, true);
    EXPECT_EQ(dialog.Calls, 1);
    EXPECT_EQ(dialog.Given, before);
    EXPECT_EQ(dialog.GivenOwner, 0x4711u);
    EXPECT_EQ(f.Kind(), c.Kind);
    EXPECT_EQ(f.Bytes() != before, c.Changed);
    EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Info), c.Messages);
    // Parts the dialog did not hand back keep their values.
    const uint32_t rate = f.PCMFormat.SamplesPerSec;
    EXPECT_EQ(rate, 22050u);
    // The short row also ends with kind 4 but carried no quality, so only the full edit is checked
    // for 0.9.
    if (c.Kind == 4 && std::string(c.Name) == "ok") {
      EXPECT_FLOAT_EQ(f.VorbisQuality(), 0.9f);
    }
  }
}
