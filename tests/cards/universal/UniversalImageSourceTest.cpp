// An oscillator on the "Image" source plays the card's picture: silent
// without one, a wave read from the picture with one, from "ImgPos" at each
// new note.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/RealTime.h"
#include "cards/support/XSPCardRig.h"
#include "cards/universal/UniversalSynth.h"
#include "plugin/PluginImage.h"
#include "ui/PictureDecoder.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kImageOscSource = 358, kImageOscIndex = 601;
constexpr int32_t kImageSourceImage = 7;

void SetImageParam(xsptest::TRig& r, int32_t index, double value) {
  TAudioLockGuard lock;
  r.Made->SetParamValue(index, value);
}

// A 16 x 4 picture whose blue rises along each row: read as a ramp wave.
fs::path WriteRampPicture() {
  TPicture p;
  p.Width = 16;
  p.Height = 4;
  for (int k = 0; k < p.Width * p.Height; ++k) p.Pixels.push_back(0xFF000000u | static_cast<uint32_t>(16 * (k % 16)));
  const fs::path file = fs::temp_directory_path() / ("zarvo-image-osc-" + std::to_string(::getpid()) + ".bmp");
  const std::string bmp = EncodeBmp24(p);
  std::ofstream(file, std::ios::binary).write(bmp.data(), static_cast<std::streamsize>(bmp.size()));
  return file;
}

double HeldRms(xsptest::TRig& r) {
  r.Note(60, 127);
  std::vector<double> l;
  r.Render(static_cast<size_t>(0.2 * r.Context.SampleRate), l);
  r.Note(60, 0);
  std::vector<double> tail;
  r.Render(static_cast<size_t>(2 * r.Context.SampleRate), tail);
  return monotest::Rms(l, l.size() / 3);
}

TEST(UniversalImageSource, AnOscillatorOnThePictureSoundsOnlyOnceThePictureIsLoaded) {
  xsptest::TRig r("PAMSynth2");
  auto& card = static_cast<TPAMSynth2&>(*r.Made);
  SetImageParam(r, kImageOscSource, kImageSourceImage);
  SetImageParam(r, kImageOscIndex, 2);
  ASSERT_EQ(card.OscSettings[0].ImgCount, 6);
  EXPECT_LT(HeldRms(r), 1e-6) << "no picture: silence";

  const fs::path file = WriteRampPicture();
  ASSERT_TRUE(card.Image(2)->LoadFromFile(file.string()));
  fs::remove(file);
  EXPECT_GT(HeldRms(r), 1e-3) << "the picture in image 2 plays";

  // Another image index reads an empty picture again.
  SetImageParam(r, kImageOscIndex, 3);
  EXPECT_LT(HeldRms(r), 1e-6);
}

TEST(UniversalImageSource, ANewNoteReadsFromTheStartPositionAgain) {
  xsptest::TRig r("PAMSynth2");
  auto& card = static_cast<TPAMSynth2&>(*r.Made);
  const fs::path file = WriteRampPicture();
  ASSERT_TRUE(card.Image(0)->LoadFromFile(file.string()));
  fs::remove(file);
  std::vector<double> wave(16), again(16);
  double scan = 123.0;
  card.RenderOscImage(0, wave.data(), 16, scan, true, 0.0, 0.0);
  EXPECT_DOUBLE_EQ(scan, 1.0) << "ImgPos 0 starts at pixel 0; one row step of one pixel";
  card.RenderOscImage(0, again.data(), 16, scan, true, 0.0, 0.0);
  EXPECT_EQ(wave, again);
  // The ramp's first and last pixels of the row: blue 0 and 240 of 768.
  EXPECT_DOUBLE_EQ(wave.front(), -1.0);
  EXPECT_DOUBLE_EQ(wave.back(), 2.0 * 240.0 / 768.0 - 1.0);
}

}  // namespace
