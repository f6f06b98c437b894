// The picture commands of the two designer objects that keep a picture (the
// panel's picture control and a custom processor), through the dialog hooks.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/GlobalSettings.h"
#include "base/UiServices.h"
#include "designer/CustomProcessor.h"
#include "designer/SPSwitches.h"
#include "support/FileFaults.h"
#include "ui/PictureDecoder.h"

namespace picture_files_test {

using TCall = HeadlessUiServices::TCallKind;

// A w by h bitmap of one colour, as encoded 24-bit BMP bytes. The size alone sets two results
// apart, so the 3 by 2 picture that must be kept can't be mistaken for the 5 by 4 one that
// replaces it.
std::vector<uint8_t> BitmapBytes(int w, int h) {
  TPicture p;
  p.Width = w;
  p.Height = h;
  p.Pixels.assign(static_cast<size_t>(w * h), 0xFF336699u);
  const std::string bmp = EncodeBmp24(p);
  return {bmp.begin(), bmp.end()};
}

// Runs a check on each kind of picture holder, reached through its command.
using THolderCheck = std::function<void(TSPBase& holder, TPictureData& picture, std::string& name)>;
// Each holder is built in its own block just before its check, so nothing carries over from one to
// the other. The references handed to the check point into that holder and end with the block.
void ForEachHolder(const THolderCheck& check) {
  {
    TSPPicture p;
    SCOPED_TRACE("picture control");
    check(p, p.Picture, p.FileName);
  }
  {
    TSignalProcessorContainer c;
    SCOPED_TRACE("custom processor");
    check(c, c.Picture, c.PictureFileName);
  }
}

// Goes in through the general Command entry with the picture command as the last argument, so the
// way from there to the load or save is tested too.
void RunPictureCommand(TSPBase& p, int32_t tag) { p.Command(nullptr, 16, 0.0, nullptr, 0, tag); }

// Dir is a member, so it exists before the constructor body opens the settings in it and is
// destroyed after the destructor body has closed them.
struct TSettings {
  filefaults::TScratchDir Dir;
  TSettings() {
    OpenGlobalIni(Dir / "Zarvo_L.ini");
    WriteGlobalString("PATHS", "PICTUREFILES", "/kept/folder");
  }
  ~TSettings() { CloseGlobalIni(); }
};

// Four choices that give no picture are tried on both holders, then one that does, which shows
// that the unchanged state comes from the refusal and not from a load that never works.
TEST(PictureFiles, AFailedOrCancelledLoadChangesNothingAndSaysWhy) {
  TSettings settings;
  const filefaults::TScratchDir& dir = settings.Dir;
  filefaults::Spit(dir / "text.bmp", "plain text, no picture");
  ::mkdir((dir / "folder.bmp").c_str(), 0755);
  const std::vector<uint8_t> kept = BitmapBytes(3, 2);
  struct TCase {
    std::string Chosen;  // "" cancels
    // Cancelling is no error and stays silent; each of the three unusable paths must give exactly
    // one message.
    size_t Errors;
  } cases[] = {{"", 0}, {dir / "missing.bmp", 1}, {dir / "folder.bmp", 1}, {dir / "text.bmp", 1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Chosen);
    ForEachHolder([&](TSPBase& holder, TPictureData& picture, std::string& name) {
      ScopedHeadlessUi ui;
      // State is set again for each case and holder, since a load that wrongly went through would
      // otherwise spoil the cases after it.
      picture.Bytes = kept;
      name = "/kept/folder/kept.bmp";
      ui->QueueText(c.Chosen);
      RunPictureCommand(holder, kPictureLoadCommand);
      EXPECT_EQ(ui->Texts(TCall::OpenFile), std::vector<std::string>{"Open Picture"});
      EXPECT_EQ(picture.Bytes, kept);
      EXPECT_EQ(name, "/kept/folder/kept.bmp");
      ASSERT_EQ(ui->Count(TCall::Error), c.Errors);
      if (c.Errors) {
        // The message has to name the chosen path, so the user can tell which file was refused.
        EXPECT_NE(ui->Texts(TCall::Error)[0].find(c.Chosen), std::string::npos);
      }
      EXPECT_EQ(ReadGlobalString("PATHS", "PICTUREFILES", ""), "/kept/folder");
    });
  }
  // A readable picture replaces the old one and its folder is remembered.
  const std::vector<uint8_t> fresh = BitmapBytes(5, 4);
  filefaults::Spit(dir / "fresh.bmp", std::string(fresh.begin(), fresh.end()));
  ForEachHolder([&](TSPBase& holder, TPictureData& picture, std::string& name) {
    ScopedHeadlessUi ui;
    // The first holder's load leaves the scratch folder in this setting. Without the reset the
    // second holder would pass the folder check even if it stored nothing.
    WriteGlobalString("PATHS", "PICTUREFILES", "/kept/folder");
    picture.Bytes = kept;
    ui->QueueText(dir / "fresh.bmp");
    RunPictureCommand(holder, kPictureLoadCommand);
    EXPECT_EQ(ui->Count(TCall::Error), 0u);
    EXPECT_EQ(picture.Bytes, fresh);
    EXPECT_EQ(name, dir / "fresh.bmp");
    EXPECT_EQ(ReadGlobalString("PATHS", "PICTUREFILES", ""), dir.Path);
  });
}

TEST(PictureFiles, SaveNeedsAFileNameAndKeepsTheBytesExtension) {
  TSettings settings;
  const filefaults::TScratchDir& dir = settings.Dir;
  const std::vector<uint8_t> bytes = BitmapBytes(4, 4);
  ForEachHolder([&](TSPBase& holder, TPictureData& picture, std::string& name) {
    ScopedHeadlessUi ui;
    picture.Bytes = bytes;
    // Without a file name (blanks count as none) no dialog is asked.
    name = " \t";
    // This answer is a trap: if the dialog were asked after all, never.bmp would be written and
    // the existence check would fail.
    ui->QueueText(dir / "never.bmp");
    RunPictureCommand(holder, kPictureSaveCommand);
    EXPECT_EQ(ui->Count(TCall::SaveFile), 0u);
    EXPECT_FALSE(std::filesystem::exists(dir / "never.bmp"));
    // The answer queued above was not used, so it has to go before the next save asks for a name.
    ui->Clear();

    name = "/elsewhere/logo.bmp";
    ui->QueueText(dir / "copy.bmp");
    RunPictureCommand(holder, kPictureSaveCommand);
    EXPECT_EQ(ui->Texts(TCall::SaveFile), std::vector<std::string>{"Save Picture As ..."});
    EXPECT_EQ(filefaults::Slurp(dir / "copy.bmp"), std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(name, dir / "copy.bmp");
    EXPECT_EQ(ReadGlobalString("PATHS", "PICTUREFILES", ""), dir.Path);
    // Another extension would misname the bytes: theirs is added.
    ui->QueueText(dir / "copy.PNG");
    RunPictureCommand(holder, kPictureSaveCommand);
    // The extension is added, not exchanged: copy.PNG becomes copy.PNG.bmp, because the bytes held
    // are a BMP.
    EXPECT_EQ(filefaults::Slurp(dir / "copy.PNG.bmp"), std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(name, dir / "copy.PNG.bmp");
    // A write that fails says so and keeps the name.
    ui->QueueText(dir / "no/such/folder/x.bmp");
    RunPictureCommand(holder, kPictureSaveCommand);
    // The count runs since the Clear above, so one error also proves that the two saves before
    // this one reported none.
    EXPECT_EQ(ui->Count(TCall::Error), 1u);
    EXPECT_EQ(name, dir / "copy.PNG.bmp");
    // The second holder saves under the same names; a file left by the first would hide a save
    // that wrote nothing.
    std::remove((dir / "copy.bmp").c_str());
    std::remove((dir / "copy.PNG.bmp").c_str());
  });
}

TEST(PictureFiles, ClearingACustomProcessorsPictureBringsBackTheDefault) {
  TSignalProcessorContainer c;
  c.Picture.Bytes = BitmapBytes(2, 2);
  c.PictureFileName = "/pictures/box.bmp";
  ASSERT_TRUE(c.HasPicture());
  // The return value tells whether there was something to clear: true here, false on the repeat
  // below, when both the bytes and the name are already empty.
  EXPECT_TRUE(c.PictureCommand(kPictureClearCommand));
  EXPECT_TRUE(c.Picture.Empty());
  EXPECT_EQ(c.PictureFileName, "");
  EXPECT_FALSE(c.HasPicture());
  EXPECT_FALSE(c.PictureCommand(kPictureClearCommand));  // nothing left to clear
}

}  // namespace picture_files_test
