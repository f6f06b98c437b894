// The save dialog's name rules and remembered choices, and Ogg tags written
// into an exported file and read back by the decoder.
#include "audio/SaveAudioFileModel.h"

#include <gtest/gtest.h>

#include "WaveFileTestSupport.h"
#include "audio/CodecLibraries.h"
#include "audio/ExportFormat.h"
#include "audio/WaveFile.h"
#include "base/GlobalSettings.h"

using HUi = HeadlessUiServices;

TEST(SaveAudioFileModelTest, TheNameTakesTheFormatsExtension) {
  struct TCase {
    const char *name, *extension, *expected;
  };
  const TCase cases[] = {
      {"take.wav", ".mp3", "take.mp3"},
      {"take", ".mp3", "take.mp3"},
      {"TAKE.MP3", ".mp3", "TAKE.MP3"},       // same extension in another case: kept
      {"song.ogg", " .WAV ", "song.wav"},     // the default goes in trimmed and in lower case
      {"dir.v2/take", ".ogg", "dir.v2/take.ogg"},  // a dot in a folder is no extension
      {"", ".wav", ".wav"},
  };
  // An empty name comes back as the bare extension, so a caller cannot find out that nothing was
  // typed by testing the result for emptiness.
  for (const auto& c : cases) EXPECT_EQ(ExportFileNameFor(c.name, c.extension), c.expected) << c.name;
}

TEST(SaveAudioFileModelTest, ABlankNameIsRefusedAndAnOverwriteIsAsked) {
  wavetest::TWaveFixture fixture;
  HUi& ui = *fixture.Ui;
  EXPECT_FALSE(ValidateExportFileName("   "));
  EXPECT_EQ(ui.Texts(HUi::TCallKind::Error), std::vector<std::string>{"Must have a filename ..."});
  EXPECT_TRUE(ValidateExportFileName(fixture.Dir / "new.wav"));
  EXPECT_EQ(ui.Count(HUi::TCallKind::Confirm), 0u);
  audiotest::WriteBytes(fixture.Dir / "old.wav", {1, 2, 3});
  // Each answer is queued just before the call that uses it: no must refuse the existing file, yes
  // must let it through.
  ui.QueueYesNo(false);
  EXPECT_FALSE(ValidateExportFileName(fixture.Dir / "old.wav"));
  ui.QueueYesNo(true);
  EXPECT_TRUE(ValidateExportFileName(fixture.Dir / "old.wav"));
  EXPECT_EQ(ui.Texts(HUi::TCallKind::Confirm).back(), "That file already exists , do you want to overwrite it ?");
}

TEST(SaveAudioFileModelTest, TagsComeBackFromTheWrittenOggFile) {
  InitCodecLibraries();
  // VorbisLoaded is only meaningful after InitCodecLibraries, so the skip has to come second.
  if (!VorbisLoaded()) GTEST_SKIP() << "libvorbis is not installed";
  wavetest::TWaveFixture fixture;
  OpenGlobalIni(fixture.Dir / "settings.ini");
  // Load takes its values from this section of the settings, so the artist is put there first and
  // must replace whatever the object holds.
  WriteGlobalString("AUDIOTAGS", "ARTIST", "The Artist");
  TVorbisTags tags;
  tags.Title = "typed before";
  tags.Load("15/12/2026");
  EXPECT_EQ(tags.Title, "") << "the title is never remembered";
  EXPECT_EQ(tags.Artist, "The Artist");
  EXPECT_EQ(tags.EncodedBy, "Encoder DLL : " + VorbisVersionText());
  tags.Title = "A Title";
  // At the end this reads back as exactly TVorbisTags::kMaxLength characters: a longer tag is cut,
  // not refused.
  tags.Album = std::string(200, 'x');
  tags.Genre = "Ambient";
  tags.Save();
  EXPECT_EQ(ReadGlobalString("AUDIOTAGS", "ENCODEDBY", ""), tags.EncodedBy);

  auto w = fixture.Open16(audiotest::Sine16(22050, 2, 440, 44100), 2);
  TAudioFormat format;
  format.ApplyPreset(19);  // Ogg Vorbis high quality
  ASSERT_EQ(format.Kind(), akVorbis);
  TSaveAudioFileChoices choices;
  choices.Normalize = false;
  TWaveExportRequest r;
  const std::string out = fixture.Dir / "tagged.ogg";
  FillExportRequest(format, out, choices, r);
  // FillExportRequest is given the format, name and choices but no tags, so the comments are added
  // to the request separately.
  r.VorbisComments = tags.Comments();
  ASSERT_TRUE(w->ExportTo(r));

  TVorbisDecoder* decoder = nullptr;
  TVorbisInfo info;
  // Zero means the file was opened. The call also fills the decoder pointer, which has to be
  // handed back to vbDecClose.
  ASSERT_EQ(vbDecOpen(decoder, info, out.c_str()), 0);
  EXPECT_EQ(info.Title, "A Title");
  EXPECT_EQ(info.Artist, "The Artist");
  EXPECT_EQ(info.Album, std::string(TVorbisTags::kMaxLength, 'x'));
  EXPECT_EQ(info.Genre, "Ambient");
  EXPECT_EQ(info.Channels, 2);
  vbDecClose(decoder);
  CloseGlobalIni();
}
