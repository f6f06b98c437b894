// Switching how an open file is edited: in place, or through a 16- or 32-bit
// work copy. The user's file is never rewritten by a switch, the samples and
// the selection survive it, and the caption says the mode.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "audio/WaveEditModes.h"
#include "audio/WaveFileTestSupport.h"
#include "audio/WaveMenus.h"

namespace {

std::vector<int16_t> Ramp() {
  std::vector<int16_t> s(400);
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>(i * 50 - 10000);
  return s;
}

// The samples edited as 16-bit values, whatever their format: the work copy,
// or the file's data when it is edited in place.
std::vector<int16_t> Samples(const TWaveFileObject& w) {
  auto b = wavetest::TWaveFixture::Work(w);
  if (w.IsDirect()) b.erase(b.begin(), b.begin() + w.Info.DataOffset);
  std::vector<int16_t> out;
  if (w.Info.Format.FormatTag == kWaveFormatFloat) {
    for (size_t i = 0; i + 4 <= b.size(); i += 4) {
      float f;
      std::memcpy(&f, b.data() + i, 4);
      out.push_back(static_cast<int16_t>(std::lround(f * 32768.0f)));
    }
  } else {
    out.resize(b.size() / 2);
    std::memcpy(out.data(), b.data(), out.size() * 2);
  }
  return out;
}

}  // namespace

TEST(WaveEditModes, ForcingOfflineModesKeepsTheFileTheSamplesAndTheSelection) {
  struct Row {
    const char* What;
    bool Direct;
    int32_t Bits;
    bool Answer;
    const char* Suffix;  // the caption after the switch
  };
  const Row rows[] = {
      {"in place to a work copy", true, -1, true, " ( Offline Edit 16 bit  int )"},
      {"in place to 32-bit float", true, 32, true, " ( Offline Edit 32 bit  float )"},
      {"16-bit work copy to float", false, 32, true, " ( Offline Edit 32 bit  float )"},
      {"answered No", true, 32, false, " ( Destructive Edit )"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.What);
    wavetest::TWaveFixture f;
    WaveEditOptions().PCMDirect = r.Direct;
    WaveEditOptions().OfflineBits = 16;
    auto w = f.Open16(Ramp(), 2);
    ASSERT_EQ(w->IsDirect(), r.Direct);
    const auto fileBefore = audiotest::ReadBytes(f.Dir / "in.wav");
    w->SetSelection(20, 90);
    f.Ui->QueueYesNo(r.Answer);
    EXPECT_EQ(ForceWaveOfflineEditMode(*w, r.Bits), r.Answer);
    EXPECT_EQ(WaveEditModeCaption(*w), std::string(f.Dir / "in.wav") + r.Suffix);
    EXPECT_EQ(audiotest::ReadBytes(f.Dir / "in.wav"), fileBefore);  // the user's file untouched
    EXPECT_EQ(Samples(*w), Ramp());
    EXPECT_EQ(w->SelStart, 20u);
    EXPECT_EQ(w->SelEnd, 90u);
  }
}

TEST(WaveEditModes, AWorkCopyAlreadyInTheFormatStaysAndTheMenuOffersOnlyWhatApplies) {
  wavetest::TWaveFixture f;
  WaveEditOptions().OfflineBits = 32;
  auto w = f.Open16(Ramp(), 1);
  ASSERT_FALSE(w->IsDirect());
  const std::string work = w->WorkFileName;
  ASSERT_TRUE(SwitchWaveEditMode(*w, 32));
  EXPECT_EQ(w->WorkFileName, work);  // nothing converted
  TMenuModel edit;
  BuildWaveEditMenu(*w, edit);
  EXPECT_EQ(edit.Find({"Force Offline Edit Mode"}), nullptr);       // already offline
  EXPECT_EQ(edit.Find({"Force Offline 32 Bit Edit Mode"}), nullptr);  // already float
  ASSERT_TRUE(SwitchWaveEditMode(*w, 16));
  TMenuModel again;
  BuildWaveEditMenu(*w, again);
  f.Ui->QueueYesNo(true);
  EXPECT_TRUE(again.Trigger({"Force Offline 32 Bit Edit Mode"}));
  EXPECT_EQ(w->Info.Format.FormatTag, kWaveFormatFloat);
  EXPECT_EQ(Samples(*w), Ramp());
}
