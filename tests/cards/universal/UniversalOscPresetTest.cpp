// Oscillator presets of the universal card: copy and paste between
// oscillators, a preset moved to another oscillator, read-only and damaged
// files, value counts above and below one oscillator's, and the preset menu.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/Streams.h"
#include "base/UiServices.h"
#include "cards/universal/UniversalSynth.h"
#include "dsp/envelopes/MultiPointEnvelope.h"

namespace {

using namespace universal;
namespace fs = std::filesystem;

constexpr int32_t kVolume = 174;  // oscillator 1's first local

// Turns an envelope into its saved form, so two curves can be compared by content without looking
// at their fields. A null envelope gives an empty vector, which differs from any curve that writes
// at least one byte.
std::vector<uint8_t> Bytes(const TMultiPointEnvelopeData* e) {
  TMemoryStream s;
  if (e) e->SaveToStream(s);
  return s.Bytes();
}

// Each test gets an empty preset folder, a fresh card and a user interface without windows that
// records calls. Ui is a member, so it is in place before SetUp makes the card.
class UniversalOscPresets : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number in the name keeps test processes running side by side out of each other's
    // folder. Leftovers under the same name are removed first.
    Folder = fs::temp_directory_path() / ("zarvo-mosc-" + std::to_string(::getpid()));
    fs::remove_all(Folder);
    fs::create_directories(Folder);
    // The folder is set on the class, not on one card, so it is shared state: it is set before the
    // card exists and TearDown has to set it back.
    TPAMSynth2::SetOscPresetFolder(Folder.string());
    Card = std::make_unique<TPAMSynth2>();
    Card->Initialize();
  }
  void TearDown() override {
    // The card goes first, while its folder setting and its files are still there.
    Card.reset();
    TPAMSynth2::SetOscPresetFolder("");
    // Removing the entries needs write permission on the folder, so the owner's rights are added
    // back before the removal.
    fs::permissions(Folder, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(Folder);
  }
  // Oscillator osc0's local k (0..758).
  int32_t Index(int32_t osc0, int32_t k) const { return kVolume + kOscBlockSize * osc0 + k; }
  // Gives oscillator osc0 values of its own and a drawn amplitude envelope.
  void Shape(int32_t osc0) {
    // Each 37th parameter gets a value that depends on k, from 0.125 at k = 0 to 0.865 at k = 740.
    // Values that land at a wrong offset then fail to match, and all of them stay within 0 to 1.
    for (int32_t k = 0; k < kOscBlockSize; k += 37) Card->SetParamNormalized(Index(osc0, k), 0.125 + 0.001 * k);
    // With true as the third argument an envelope is expected to be there afterwards. The tests
    // pass false where they just look, and then null means the oscillator has none.
    TMultiPointEnvelopeData* e = Card->OscEnvelope(Card->GetCurrentProgram(), osc0, true, 0);
    // A fatal check in a helper leaves the helper, not the test that called it. It protects the
    // two calls below from a null pointer.
    ASSERT_NE(e, nullptr);
    e->SetLfoRate(3.5f);
    e->SetCaption("drawn");
  }
  // A preset file by hand: n values of v, then the record of an oscillator.
  std::string Handmade(const std::string& name, int32_t n, float v, int32_t recordOsc) {
    // Layout of the file: four letters, a two-byte version, a four-byte count, then n floats and
    // the oscillator's record. The values therefore begin at byte 10, which the cut lengths of the
    // damaged files depend on. The record's oscillator is counted from 0.
    TMemoryStream s;
    s.WriteBuffer("mosc", 4);
    const uint16_t version = 1;
    s.WriteBuffer(&version, 2);
    s.WriteBuffer(&n, 4);
    for (int32_t k = 0; k < n; ++k) s.WriteBuffer(&v, 4);
    Card->SaveOscRecord(Card->GetCurrentProgram(), recordOsc, s);
    const std::string path = (Folder / name).string();
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // on disk before its path is returned.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(s.Bytes().data()),
                                                static_cast<std::streamsize>(s.Bytes().size()));
    return path;
  }
  fs::path Folder;
  std::unique_ptr<TPAMSynth2> Card;
  ScopedHeadlessUi Ui;
};

TEST_F(UniversalOscPresets, CopyOnTwoPasteOnFiveBringsValuesAndCurves) {
  Shape(1);
  // The menu takes the oscillator counted from 0, so 1 is the second oscillator. Before anything
  // has been copied, Paste must be disabled and carry a hint.
  const TMenuModel menu2 = Card->BuildOscPresetMenu(1);
  EXPECT_FALSE(menu2.Find({"Paste"})->Enabled);
  EXPECT_FALSE(menu2.Find({"Paste"})->Hint.empty());
  ASSERT_TRUE(menu2.Trigger({"Copy"}));
  // The menu is built again after the copy, because this later model is the one expected to show
  // Paste as enabled.
  const TMenuModel menu5 = Card->BuildOscPresetMenu(4);
  ASSERT_TRUE(menu5.Find({"Paste"})->Enabled);
  ASSERT_TRUE(menu5.Trigger({"Paste"}));
  for (int32_t k = 0; k < kOscBlockSize; ++k)
    ASSERT_EQ(Card->GetParamNormalized(Index(4, k)), Card->GetParamNormalized(Index(1, k))) << k;
  const int32_t p = Card->GetCurrentProgram();
  EXPECT_EQ(Bytes(Card->OscEnvelope(p, 4, false, 0)), Bytes(Card->OscEnvelope(p, 1, false, 0)));
  EXPECT_TRUE(fs::exists(Card->OscClipboardFile()));  // kept for later pastes
  EXPECT_EQ(Ui->Count(HeadlessUiServices::TCallKind::Error), 0u);
}

TEST_F(UniversalOscPresets, APresetOfOscillatorOneLoadsIntoEightAndReadOnly) {
  Shape(0);
  const std::string file = (Folder / "lead.mosc").string();
  Card->SaveOscPresetFile(0, file);
  // Without write permission the load succeeds just if the file is opened for reading alone.
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // A second card takes the preset, so the values and the curve can only come from the file and
  // not from the state of the card that saved it.
  auto other = std::make_unique<TPAMSynth2>();
  other->Initialize();
  // A result above 0 means the preset was loaded. The damaged and missing files in a later test
  // give 0.
  EXPECT_GT(other->LoadOscPresetFile(7, file), 0);
  for (int32_t k = 0; k < kOscBlockSize; ++k)
    ASSERT_EQ(other->GetParamNormalized(Index(7, k)), Card->GetParamNormalized(Index(0, k))) << k;
  EXPECT_EQ(Bytes(other->OscEnvelope(other->GetCurrentProgram(), 7, false, 0)),
            Bytes(Card->OscEnvelope(Card->GetCurrentProgram(), 0, false, 0)));
  // Oscillator 1 of the other card is untouched.
  EXPECT_EQ(other->OscEnvelope(other->GetCurrentProgram(), 0, false, 0), nullptr);
  EXPECT_EQ(Ui->Count(HeadlessUiServices::TCallKind::Error), 0u);
}

TEST_F(UniversalOscPresets, ValueCountsAboveAndBelowOneOscillator) {
  Shape(2);  // the record of oscillator 3 rides along in the files below
  const float before = Card->GetParamNormalized(Index(4, 100));
  // Kept as a guard: if more than 759 values were applied, the first surplus one would overwrite
  // this neighbour.
  const float next = Card->GetParamNormalized(Index(5, 0));  // the first value after oscillator 5's block
  // 800 values: 759 applied, the rest skipped, the curves found after them.
  EXPECT_GT(Card->LoadOscPresetFile(4, Handmade("many.mosc", 800, 0.25f, 2)), 0);
  // The last place of the block must be filled. The 41 surplus values take 164 bytes, and the
  // record can be read properly just when those are stepped over.
  EXPECT_FLOAT_EQ(Card->GetParamNormalized(Index(4, 758)), 0.25f);
  EXPECT_EQ(Card->GetParamNormalized(Index(5, 0)), next);
  EXPECT_NE(Card->OscEnvelope(Card->GetCurrentProgram(), 4, false, 0), nullptr);
  // 10 values: the rest stay.
  Card->SetParamNormalized(Index(6, 100), before);
  EXPECT_GT(Card->LoadOscPresetFile(6, Handmade("few.mosc", 10, 0.75f, 2)), 0);
  // Ten values fill k = 0 to 9, so this is the last one the short file reaches.
  EXPECT_FLOAT_EQ(Card->GetParamNormalized(Index(6, 9)), 0.75f);
  EXPECT_EQ(Card->GetParamNormalized(Index(6, 100)), before);
  // Not-a-number and infinities keep the current value.
  const float kept = Card->GetParamNormalized(Index(3, 0));
  EXPECT_GT(Card->LoadOscPresetFile(3, Handmade("nan.mosc", 1, std::numeric_limits<float>::quiet_NaN(), 2)), 0);
  EXPECT_EQ(Card->GetParamNormalized(Index(3, 0)), kept);
  EXPECT_GT(Card->LoadOscPresetFile(3, Handmade("inf.mosc", 1, std::numeric_limits<float>::infinity(), 2)), 0);
  EXPECT_EQ(Card->GetParamNormalized(Index(3, 0)), kept);
  EXPECT_EQ(Ui->Count(HeadlessUiServices::TCallKind::Error), 0u);
}

TEST_F(UniversalOscPresets, DamagedOrForeignFilesChangeNothing) {
  const std::string good = Handmade("good.mosc", 759, 0.5f, 0);
  std::vector<uint8_t> bytes(fs::file_size(good));
  std::ifstream(good, std::ios::binary).read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // The full file would need 10 + 759 * 4 = 3046 bytes before its record. Keeping 1000 ends in the
  // middle of a value, and keeping 10 leaves a count of 759 with nothing behind it. Both must
  // report an error, while a file with another signature is turned down silently.
  struct {
    const char* Name;
    size_t Keep;
    bool Error;
  } const kCases[] = {{"cut-in-values.mosc", 1000, true}, {"header-only.mosc", 10, true}, {"foreign.mosc", 0, false}};
  const float before = Card->GetParamNormalized(Index(1, 0));
  for (const auto& c : kCases) {
    const std::string path = (Folder / c.Name).string();
    std::vector<uint8_t> b(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(c.Keep));
    // A Keep of 0 stands for the foreign file: the copied bytes are replaced by another format's
    // opening letters.
    if (c.Keep == 0) b = {'R', 'I', 'F', 'F', 0, 0, 0, 0};
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    // Recorded calls are cleared for each case, so the count below belongs to this file alone.
    Ui->Clear();
    EXPECT_EQ(Card->LoadOscPresetFile(1, path), 0) << c.Name;
    EXPECT_EQ(Card->GetParamNormalized(Index(1, 0)), before) << c.Name;
    EXPECT_EQ(Ui->Count(HeadlessUiServices::TCallKind::Error), c.Error ? 1u : 0u) << c.Name;
  }
  EXPECT_EQ(Card->LoadOscPresetFile(1, (Folder / "missing.mosc").string()), 0);
}

TEST_F(UniversalOscPresets, MenuListsFoldersWithPresetsAndLoadsThem) {
  Shape(0);
  // This folder holds no preset and must not appear in the menu. The one whose name begins with a
  // dot must stay out too, although a preset is saved into it below.
  fs::create_directories(Folder / "Empty");
  fs::create_directories(Folder / "Bass");
  fs::create_directories(Folder / ".hidden");
  // The extension is in capitals on purpose: the menu has to find it regardless of case and show
  // the name without it.
  Card->SaveOscPresetFile(0, (Folder / "Bass" / "Deep.MOSC").string());
  Card->SaveOscPresetFile(0, (Folder / ".hidden" / "x.mosc").string());
  Card->SaveOscPresetFile(0, (Folder / "Pad.mosc").string());
  std::ofstream(Folder / "notes.txt") << "x";
  const TMenuModel m = Card->BuildOscPresetMenu(3);
  // Outline indents by two spaces per level. Folders come before the files beside them, and the
  // text file is left out.
  EXPECT_EQ(m.Outline(), (std::vector<std::string>{"Presets>", "  Bass>", "    Deep", "  Pad", "-", "Load", "Save",
                                                   "Copy", "Paste"}));
  ASSERT_TRUE(m.Trigger({"Presets", "Bass", "Deep"}));
  // Local 37 is one that Shape changed, to 0.125 + 0.037 = 0.162, so the match tells more than a
  // comparison of two untouched defaults would.
  EXPECT_EQ(Card->GetParamNormalized(Index(3, 37)), Card->GetParamNormalized(Index(0, 37)));
  // "Load" through the dialog remembers the folder.
  Ui->QueueText((Folder / "Pad.mosc").string());
  ASSERT_TRUE(m.Trigger({"Load"}));
  const auto calls = Ui->Calls();
  // Taking the last element of an empty list is undefined, so the test must stop here if no call
  // was recorded.
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().Kind, HeadlessUiServices::TCallKind::OpenFile);
}

}  // namespace
