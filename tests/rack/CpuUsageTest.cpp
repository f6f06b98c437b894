// The CPU usage rows and labels from card times, and the settings file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "rack/CpuUsage.h"
#include "rack/SynthTestSupport.h"

namespace {

// Writes known tick counts into the rack's cards, so the percentages, row numbers and label texts
// built by MeasureCpuUsage can be compared exactly. One test renders for real instead and checks a
// plausible range. The second fixture gives its tests a fresh temporary directory and covers the
// four-byte settings file: absent, too short, longer than needed, and unwritable.
constexpr double kTicksPerMs = 1000.0;  // 10 ticks: 1 %

class CpuUsageTest : public RackTest {};

TEST_F(CpuUsageTest, AMasterOnlyRackShowsOneRowAndItsShareTwice) {
  Rack->MasterSlot->Card()->ElapsedTicks = 125;
  const TCpuUsage u = MeasureCpuUsage(*Rack, kTicksPerMs);
  ASSERT_EQ(u.Rows.size(), 1u);
  EXPECT_EQ(u.Rows[0].Number, "1");
  EXPECT_EQ(u.Rows[0].Plugin, std::to_string(Rack->MasterSlot->Id) + "-" + Rack->MasterSlot->Caption);
  EXPECT_EQ(u.Rows[0].Class, Rack->MasterSlot->Card()->GetDisplayName());
  EXPECT_EQ(u.Rows[0].Share, "12.50%");
  EXPECT_EQ(u.FreeText(), "CPU % Free = 87.50");
  EXPECT_EQ(u.MasterText(), "Master process = 12.50");
}

TEST_F(CpuUsageTest, SharesAboveAHundredLeaveANegativeFreeValueAndTheSamplerIsNotSubtracted) {
  const int32_t a = Add(kSineCardId), b = Add(kSineCardId), idle = Add(kPassCardId);
  // The master and the two sines add up to 90 + 45.5 + 5 = 140.5 %, so the free value is 100 -
  // 140.5 = -40.50. Subtracting the sampler's 30 % as well would give -70.50.
  Rack->CardObject(a)->ElapsedTicks = 900;    // 90 %
  Rack->CardObject(b)->ElapsedTicks = 455;    // 45.5 %
  Rack->MasterSlot->Card()->ElapsedTicks = 50;  // 5 %
  ASSERT_NE(Rack->SamplerSlot, nullptr);
  Rack->SamplerSlot->Card()->ElapsedTicks = 300;  // 30 %, its own label only
  const TCpuUsage u = MeasureCpuUsage(*Rack, kTicksPerMs);
  ASSERT_EQ(u.Rows.size(), static_cast<size_t>(Rack->CardCount()));
  for (size_t i = 0; i < u.Rows.size(); ++i) EXPECT_EQ(u.Rows[i].Number, std::to_string(i + 1));
  EXPECT_EQ(u.FreeText(), "CPU % Free = -40.50");
  EXPECT_EQ(u.SamplerText(), "Internal Sampler:- 30.00%");
  for (const TCpuUsageRow& r : u.Rows) {
    // A prefix test: rfind with position 0 can match only at the start. The dash keeps id 1 from
    // matching a row that starts with "10-".
    if (r.Plugin.rfind(std::to_string(idle) + "-", 0) == 0) {
      EXPECT_EQ(r.Share, "0.00%");  // never processed
    }
  }
  // A tiny negative share rounds to zero and must lose its sign, where plain two-digit formatting
  // would print "-0.00".
  EXPECT_EQ(FormatCpuShare(-0.001), "0.00");
  EXPECT_EQ(FormatCpuShare(-3.256), "-3.26");
}

TEST_F(CpuUsageTest, TheCounterRateIsMeasuredAndARealProcessShowsAShare) {
  const double rate = CpuTicksPerMs();
  EXPECT_GT(rate, 1.0e3);  // any counter of the program runs at more than a MHz
  const int32_t sine = Add(kSineCardId);
  Wire(sine, MasterId());
  Render(20);
  EXPECT_GT(CardCpuShare(*Rack->CardObject(sine), rate), 0.0);
  EXPECT_LT(CardCpuShare(*Rack->CardObject(sine), rate), 100.0);  // a sine block takes far less than a millisecond
}

class CpuSettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zarvo-cpu-XXXXXX";
    // mkdtemp writes the generated name over the X's, so the template has to be a writable array
    // and not a pointer to a literal.
    Dir = mkdtemp(tmpl);
    File = Dir + "/CPUDlg.Set";
  }
  void TearDown() override { std::filesystem::remove_all(Dir); }
  void Write(const std::string& bytes) { std::ofstream(File, std::ios::binary) << bytes; }
  std::string Dir, File;
};

TEST_F(CpuSettingsFileTest, MissingShortAndWholeFiles) {
  int32_t period = 200;
  std::string error;
  EXPECT_FALSE(LoadCpuSettings(File, period, &error));
  EXPECT_TRUE(error.empty());  // a missing file is no fault
  Write(std::string("\x01\x02\x03", 3));
  EXPECT_FALSE(LoadCpuSettings(File, period, &error));
  EXPECT_EQ(period, 200);  // kept
  EXPECT_NE(error.find("too short"), std::string::npos) << error;
  // Little-endian: 0x40 + 0x9c * 256 = 64 + 39936 = 40000. The explicit length keeps the zero
  // bytes in the string, and the four bytes after the value are ignored.
  Write(std::string("\x40\x9c\x00\x00junk", 8));
  EXPECT_TRUE(LoadCpuSettings(File, period));
  EXPECT_EQ(period, 40000);  // as stored: the window limits it
  ASSERT_TRUE(SaveCpuSettings(File, 1234));
  std::ifstream in(File, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(bytes, std::string("\xd2\x04\x00\x00", 4));
}

TEST_F(CpuSettingsFileTest, AFailedSaveKeepsTheOldFile) {
  ASSERT_TRUE(SaveCpuSettings(File, 300));
  // Without write permission on the directory no entry can be created or replaced there, though an
  // existing file could still be overwritten in place. The expected failure therefore depends on
  // the save going through a new directory entry, and on a user who is bound by permissions, which
  // root is not.
  std::filesystem::permissions(Dir, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  std::string error;
  EXPECT_FALSE(SaveCpuSettings(File, 900, &error));
  EXPECT_FALSE(error.empty());
  // Write permission has to come back before TearDown, or remove_all could not delete the file.
  // The checks above are EXPECTs, so a failure there still reaches this line.
  std::filesystem::permissions(Dir, std::filesystem::perms::owner_all);
  int32_t period = 0;
  ASSERT_TRUE(LoadCpuSettings(File, period));
  EXPECT_EQ(period, 300);
}

}  // namespace
