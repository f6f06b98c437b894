// The universal card's patch data in programs and banks: the bytes of its
// program and card chunks, what a reader does with odd, hostile or cut
// input, the upgrade of programs stored by older versions, program copies and
// clears, and banks and program files that come back byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "../../base/ProgramHome.h"
#include "../support/CardTestSupport.h"
#include "UniversalCardFixture.h"
#include "../support/SamplerCardTestSupport.h"
#include "UniversalPatchFill.h"
#include "base/PictureFontBlocks.h"
#include "base/Streams.h"
#include "base/UiServices.h"
#include "cards/universal/UniversalSynth.h"
#include "cards/voices/DSPPAMVoice3.h"
#include "dsp/SignalTables.h"
#include "plugin/PluginImage.h"
#include "sampler/SamplerEngine.h"

namespace universalpatchtest {
namespace {

namespace fs = std::filesystem;
using namespace universalpatch;
using TBytes = std::vector<uint8_t>;
// Largest size_t value, so it doubles as "after everything": an EXPECT_LT on a position also fails
// when the tag was not found.
constexpr size_t kNone = static_cast<size_t>(-1);

// Scans at each byte offset without parsing, so payload bytes that happen to spell the tag match
// too. The bound is written as i + 4 <= size, because size - 4 would wrap around for a buffer
// shorter than a tag.
size_t Find(const TBytes& b, const char* tag, size_t from = 0) {
  for (size_t i = from; i + 4 <= b.size(); ++i)
    if (std::memcmp(&b[i], tag, 4) == 0) return i;
  return kNone;
}

void Append(TBytes& b, const TBytes& more) { b.insert(b.end(), more.begin(), more.end()); }
// Writes the characters without a terminating zero; where the format needs a length, the caller
// appends it first.
void AppendText(TBytes& b, const char* text) { b.insert(b.end(), text, text + std::strlen(text)); }
// Low byte first. The cast to unsigned gives negative values their two's complement bytes: -7
// becomes F9 FF FF FF.
void AppendI32(TBytes& b, int32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}
void AppendU16(TBytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
// Layout of an oscillator record: tag (4 bytes), version (2), envelope count at offset 6 (4), the
// envelopes, map count (4), the maps. With both counts 0 that makes 14 bytes, and the map count
// then sits at offset 10. Several tests compute offsets from these numbers.
TBytes EmptyOscRecord() {
  TBytes b;
  AppendText(b, "osCd");
  AppendU16(b, 1);
  AppendI32(b, 0);
  AppendI32(b, 0);
  return b;
}

// A file that can't be opened gives an empty vector, and two such results would compare equal.
// Callers therefore assert that the save succeeded before they compare files.
TBytes FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Both chunk helpers work on the card's current program. ProgramChunk selects p and leaves it
// selected, so a following LoadProgramBytes on the same card loads into p; a second card has to be
// switched to p by the test itself.
class UniversalPatch : public TUniversalCardTest {
 protected:
  // Program p as a single program writes it.
  static TBytes ProgramChunk(TPAMSynth2& c, int32_t p) {
    c.SetProgram(p);
    TMemoryStream s;
    c.SaveProgram(s, true);
    return s.Bytes();
  }
  // Returns what LoadProgram reports, which the tests compare with the chunk's size to prove that
  // the reader consumed it to the last byte. The stream gets its own copy, so one chunk can be
  // loaded repeatedly.
  static int64_t LoadProgramBytes(TPAMSynth2& c, const TBytes& bytes) {
    TMemoryStream in{TBytes(bytes)};
    return c.LoadProgram(in, true);
  }
  // A sine bank file; answers its path.
  std::string WriteBank(const std::string& name) {
    const fs::path file = fs::path(Home.Path) / "banks" / name;
    fs::create_directories(file.parent_path());
    // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and so can't
    // be used in a function that returns a string.
    EXPECT_GE(MakeSineBank(0)->SaveToFile(file.string()), 1);
    return file.string();
  }
};

// Three cases decide what is written: a name brings the layer's "GXsP" block and "PamX", no name
// and no data leaves the 14-byte "PgCn" header alone, and data without a name adds "PamX" directly
// after that header.
TEST_F(UniversalPatch, TheProgramChunkFollowsTheStoredTables) {
  auto c = MakeCard();
  // A named program without data: eight empty oscillator records of 14 bytes after the layer's block.
  c->SetProgramName(0, "Lead");
  const TBytes named = ProgramChunk(*c, 0);
  const size_t at = Find(named, "PamX");
  ASSERT_NE(at, kNone);
  EXPECT_LT(Find(named, "GXsP"), at);
  TBytes expected;
  AppendText(expected, "PamX");
  AppendU16(expected, 1);
  AppendI32(expected, 0);  // no note text: length 0, no bytes
  AppendU16(expected, 8);
  for (int o = 0; o < 8; ++o) Append(expected, EmptyOscRecord());
  // Compared up to the end of the chunk, so nothing may follow the last record: 12 bytes of header
  // plus 8 * 14 bytes of records, 124 in all.
  EXPECT_EQ(TBytes(named.begin() + static_cast<std::ptrdiff_t>(at), named.end()), expected);

  // A blank-named program without data writes "PgCn" only.
  const TBytes blank = ProgramChunk(*c, 3);
  EXPECT_EQ(blank.size(), 14u);
  EXPECT_EQ(Find(blank, "PamX"), kNone);
  EXPECT_EQ(Find(blank, "GXsP"), kNone);

  // With a drawn envelope it writes "PamX" all the same; oscillator 2's record holds it.
  DrawCurve(*c->OscEnvelope(3, 2, true, 4), 0.8f);
  const TBytes drawn = ProgramChunk(*c, 3);
  ASSERT_EQ(Find(drawn, "PamX"), 14u);
  EXPECT_EQ(Find(drawn, "GXsP"), kNone);
  TBytes record;
  AppendText(record, "osCd");
  AppendU16(record, 1);
  AppendI32(record, 1);
  AppendI32(record, 4);
  // The false argument only looks the envelope up; with true the slot would be created when empty,
  // which would change the data under test.
  Append(record, RecordOf(c->OscEnvelope(3, 2, false, 4)));
  AppendI32(record, 0);
  // 14 bytes of "PgCn", 12 of "PamX" header (tag 4, version 2, note length 4, record count 2, no
  // note bytes) and the empty records of oscillators 0 and 1: oscillator 2's record starts at 54.
  const size_t third = 14 + 12 + 2 * 14;
  ASSERT_GE(drawn.size(), third + record.size());
  EXPECT_EQ(TBytes(drawn.begin() + third, drawn.begin() + static_cast<std::ptrdiff_t>(third + record.size())), record);

  // A note text alone is data too.
  c->ProgramNoteText(6) = "x";
  EXPECT_EQ(Find(ProgramChunk(*c, 6), "PamX"), 14u);
}

TEST_F(UniversalPatch, SlotsGoOutInAscendingOrderAndComeBackWithTheClassOfTheirNumber) {
  auto c = MakeCard();
  const int32_t p = 4;
  // Slots are created out of order, and each gets a level of its own (slot 0: 0.2, slot 21: 0.83),
  // so a record written in creation order or under the wrong number shows up in the byte
  // comparison.
  for (int32_t slot : {21, 2, 19, 22, 0, 20}) DrawCurve(*c->OscEnvelope(p, 1, true, slot), 0.2f + 0.03f * static_cast<float>(slot));
  c->OscMap(p, 1, true, 2)->Values[1] = 0.9f;
  c->OscMap(p, 1, true, 0)->Values[1] = 0.1f;
  TMemoryStream s;
  c->SaveOscRecord(p, 1, s);
  TBytes expected;
  AppendText(expected, "osCd");
  AppendU16(expected, 1);
  AppendI32(expected, 6);
  for (int32_t slot : {0, 2, 19, 20, 21, 22}) {
    AppendI32(expected, slot);
    Append(expected, RecordOf(c->OscEnvelope(p, 1, false, slot)));
  }
  AppendI32(expected, 2);
  for (int32_t slot : {0, 2}) {
    AppendI32(expected, slot);
    Append(expected, RecordOf(c->OscMap(p, 1, false, slot)));
  }
  EXPECT_EQ(s.Bytes(), expected);

  auto d = MakeCard();
  // Loading fills the current program, so d must stand on p before the chunk goes in.
  d->SetProgram(p);
  const TBytes chunk = ProgramChunk(*c, p);
  EXPECT_EQ(LoadProgramBytes(*d, chunk), static_cast<int64_t>(chunk.size()));
  for (int32_t slot = 0; slot < TPAMSynth2::kEnvSlots; ++slot) {
    const TMultiPointEnvelopeData* e = d->OscEnvelope(p, 1, false, slot);
    const TMultiPointEnvelopeData* original = c->OscEnvelope(p, 1, false, slot);
    // Checks the empty slots as well: the load may neither lose an envelope nor create one that
    // was not stored.
    ASSERT_EQ(e != nullptr, original != nullptr) << slot;
    if (!e) continue;
    // The record stores just a slot number and no class, so the reader has to choose the class
    // from the number: 19 and up are drawn waves, those below are plain envelopes.
    EXPECT_EQ(dynamic_cast<const TMPOscWaveData*>(e) != nullptr, slot >= 19) << slot;
    EXPECT_EQ(RecordOf(e), RecordOf(original)) << slot;
  }
  const TValueMap* harmonics = d->OscMap(p, 1, false, 0);
  const TValueMap* offsets = d->OscMap(p, 1, false, 2);
  ASSERT_NE(harmonics, nullptr);
  ASSERT_NE(offsets, nullptr);
  // typeid on the dereferenced pointer compares the exact dynamic class; a dynamic_cast would also
  // accept a derived one.
  EXPECT_EQ(typeid(*harmonics), typeid(THarmonicsValueMap));
  EXPECT_EQ(typeid(*offsets), typeid(TSignedValueMap));
  EXPECT_EQ(RecordOf(d->OscMap(p, 1, false, 2)), RecordOf(c->OscMap(p, 1, false, 2)));
}

// Builds the "PamX" block by hand, because the card itself has no way here to write a negative
// length. A length of -7 is followed by no text bytes, and the record count must be read right
// after it.
TEST_F(UniversalPatch, AStoredNoteTextLengthOfZeroOrBelowEmptiesTheText) {
  auto c = MakeCard();
  const struct {
    int32_t Length;
    const char* Bytes;
    const char* Note;
  } kCases[] = {{0, "", ""}, {-7, "", ""}, {5, "Hello", "Hello"}};
  for (const auto& k : kCases) {
    // The old text must be gone after each load, so a reader that skips an empty note instead of
    // storing it fails the first two cases.
    c->ProgramNoteText(3) = "old";
    TBytes chunk = ProgramChunk(*c, 3);
    chunk.resize(Find(chunk, "PamX"));
    AppendText(chunk, "PamX");
    AppendU16(chunk, 1);
    AppendI32(chunk, k.Length);
    AppendText(chunk, k.Bytes);
    // A record count of 0 is accepted: the chunk ends here and still loads completely.
    AppendU16(chunk, 0);
    EXPECT_EQ(LoadProgramBytes(*c, chunk), static_cast<int64_t>(chunk.size())) << k.Length;
    EXPECT_EQ(c->ProgramNoteText(3), k.Note) << k.Length;
  }
}

// Entries with an unusable slot number still occupy bytes, so the reader has to consume their
// envelope or map in full to find the next entry. Dropping them must not raise a message.
TEST_F(UniversalPatch, EntriesOutsideTheSlotsAreReadAsideAndDroppedWithoutABox) {
  auto c = MakeCard();
  TMultiPointEnvelopeData curve;
  DrawCurve(curve, 0.4f);
  TSignedValueMap map;
  map.Values[1] = 0.8f;
  const auto record = [&](std::initializer_list<int32_t> envelopeSlots, std::initializer_list<int32_t> mapSlots) {
    TBytes b;
    AppendText(b, "osCd");
    AppendU16(b, 1);
    AppendI32(b, static_cast<int32_t>(envelopeSlots.size()));
    for (int32_t slot : envelopeSlots) {
      AppendI32(b, slot);
      Append(b, RecordOf(&curve));
    }
    AppendI32(b, static_cast<int32_t>(mapSlots.size()));
    for (int32_t slot : mapSlots) {
      AppendI32(b, slot);
      Append(b, RecordOf(&map));
    }
    return b;
  };
  // Program 2 has neither name nor data, so this is the bare header and the hand-made "PamX" can
  // be appended directly.
  TBytes chunk = ProgramChunk(*c, 2);
  AppendText(chunk, "PamX");
  AppendU16(chunk, 1);
  AppendI32(chunk, 0);
  AppendU16(chunk, 10);  // two records more than oscillators
  // Only envelope 5 and map 1 may survive. The bad numbers surround them, so reading on correctly
  // after a dropped entry is tested too.
  Append(chunk, record({-1, 5, 23, -2147483647}, {-2, 1, 4}));
  for (int o = 1; o < 8; ++o) Append(chunk, record({}, {}));
  // The surplus records use valid slots on purpose. If record 8 were wrapped onto oscillator 0,
  // its envelope 3 and map 2 would appear there and fail the loops below.
  Append(chunk, record({3}, {2}));
  Append(chunk, record({7}, {}));
  ASSERT_EQ(Find(chunk, "PamX"), 14u);
  EXPECT_EQ(LoadProgramBytes(*c, chunk), static_cast<int64_t>(chunk.size()));
  EXPECT_TRUE(Ui->Calls().empty());
  for (int32_t o = 0; o < 8; ++o) {
    for (int32_t slot = 0; slot < TPAMSynth2::kEnvSlots; ++slot)
      EXPECT_EQ(c->OscEnvelope(2, o, false, slot) != nullptr, o == 0 && slot == 5) << o << " " << slot;
    for (int32_t slot = 0; slot < TPAMSynth2::kMapSlots; ++slot)
      EXPECT_EQ(c->OscMap(2, o, false, slot) != nullptr, o == 0 && slot == 1) << o << " " << slot;
  }
  EXPECT_EQ(RecordOf(c->OscEnvelope(2, 0, false, 5)), RecordOf(&curve));
}

// A load is all or nothing: the reader must throw EStreamError before it has altered the program,
// even when the damage comes after a valid note and valid records.
TEST_F(UniversalPatch, ACutOrHostileChunkIsRefusedAndLeavesTheProgramAsItWas) {
  auto c = MakeCard();
  DrawCurve(*c->OscEnvelope(7, 3, true, 0), 0.5f);
  c->OscMap(7, 3, true, 1)->Values[0] = 0.2f;
  c->ProgramNoteText(7) = "keep me";
  const TBytes good = ProgramChunk(*c, 7);
  // Oscillators 0 to 2 are empty, so their records take 3 * 14 bytes and the search from there
  // finds oscillator 3's record, the one with data.
  const size_t pam = Find(good, "PamX"), firstRecord = Find(good, "osCd"), fourth = Find(good, "osCd", firstRecord + 3 * 14);
  ASSERT_NE(fourth, kNone);
  const auto patched = [&](size_t at, int32_t v) {
    TBytes b = good;
    std::memcpy(&b[at], &v, 4);
    return b;
  };
  // Offsets used by the cases: pam + 5 splits the version, pam + 12 leaves 2 of the note's 7
  // characters, and fourth + 30 ends beyond the first envelope's slot number at 10 to 13. Dropping
  // 14 bytes removes exactly the last empty record while the count still says 8. Unlike a negative
  // note length, a negative map count is an error.
  const struct {
    const char* Name;
    TBytes Bytes;
  } kCases[] = {
      {"cut after the tag", TBytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(pam + 5))},
      {"cut in the note", TBytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(pam + 12))},
      {"cut in a record", TBytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(fourth + 30))},
      {"cut before the last record", TBytes(good.begin(), good.end() - 14)},
      {"note length 2^31-1", patched(pam + 6, 0x7FFFFFFF)},
      {"envelope count 2^31-1", patched(firstRecord + 6, 0x7FFFFFFF)},
      {"map count -1", patched(firstRecord + 10, -1)},
      {"envelope count past the entries", patched(fourth + 6, 3)},
  };
  for (const auto& k : kCases) {
    TMultiPointEnvelopeData* before = c->OscEnvelope(7, 3, false, 0);
    TMemoryStream in{TBytes(k.Bytes)};
    EXPECT_THROW(c->LoadProgram(in, true), EStreamError) << k.Name;
    // Compares the pointer, not the content: the very same object must remain, so a reader that
    // rebuilds an equal envelope after failing is caught as well.
    EXPECT_EQ(c->OscEnvelope(7, 3, false, 0), before) << k.Name;
    EXPECT_EQ(c->ProgramNoteText(7), "keep me") << k.Name;
    EXPECT_EQ(ProgramChunk(*c, 7), good) << k.Name;
  }
  // Through the program file loader: one message naming the file, nothing changed.
  const std::string path = Home.Path + "cut.fxp";
  ASSERT_TRUE(c->SaveProgramFileTo(path));
  TBytes file = FileBytes(path);
  file.resize(file.size() - 20);
  // Opening the path for output truncates the old file, and the temporary stream closes at the end
  // of this statement, so the shortened file is complete before the loader opens it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  Ui->Clear();
  EXPECT_FALSE(c->LoadProgramFileFrom(path));
  ASSERT_EQ(Ui->Calls().size(), 1u);
  EXPECT_NE(Ui->Calls()[0].Text.find("cut.fxp"), std::string::npos);
  EXPECT_EQ(ProgramChunk(*c, 7), good);
}

// The card chunk holds the image count, the images, then the sampler bank's file name with its
// length. The test covers an empty name, which must not disturb a playing bank, and a real name
// behind surplus images.
TEST_F(UniversalPatch, TheCardChunkEndsTheBankAndAnEmptyBankNameLoadsNothing) {
  auto a = MakeCard();
  FillImages(*a, fs::path(Home.Path) / "pictures");
  TMemoryStream list;
  a->SaveProgram(list, false);
  const TBytes bytes = list.Bytes();
  size_t at = kNone;
  // Keeps the last match, since the card chunk closes the list and the same four bytes may occur
  // earlier in it.
  for (size_t i = Find(bytes, "xcHk"); i != kNone; i = Find(bytes, "xcHk", i + 1)) at = i;
  ASSERT_NE(at, kNone);
  TBytes expected;
  AppendText(expected, "xcHk");
  AppendU16(expected, 1);
  AppendI32(expected, 6);
  for (int32_t i = 0; i < 6; ++i) {
    TMemoryStream image;
    a->Image(i)->WriteChunk(image);
    Append(expected, image.Bytes());
  }
  AppendI32(expected, 0);
  EXPECT_EQ(TBytes(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end()), expected);

  // Into a card playing a bank of its own: the stored name is emptied, the bank stays.
  auto b = MakeCard();
  ASSERT_TRUE(b->LoadSamplerBank(WriteBank("own.mf2")));
  const int32_t playing = b->LoadedBank;
  ASSERT_GT(playing, 0);
  Ui->Clear();
  TMemoryStream in{TBytes(bytes)};
  EXPECT_EQ(b->LoadProgram(in, false), static_cast<int64_t>(bytes.size()));
  // Runs whatever the load posted to the GUI thread. Without it, a bank change still waiting in
  // the queue would go unnoticed by the checks below.
  DeliverPostsToGui();
  EXPECT_EQ(b->BankFileName, "");
  EXPECT_EQ(b->LoadedBank, playing);
  EXPECT_TRUE(Ui->Calls().empty());
  for (int32_t i = 0; i < 6; ++i) {
    TMemoryStream x, y;
    a->Image(i)->WriteChunk(x);
    b->Image(i)->WriteChunk(y);
    EXPECT_EQ(y.Bytes(), x.Bytes()) << i;
  }

  // Eight image records: the two past the sixth are read and dropped, and
  // the bank name after them is found.
  TBytes surplus(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
  AppendText(surplus, "xcHk");
  AppendU16(surplus, 1);
  AppendI32(surplus, 8);
  // Images go in reversed, because b already holds them in a's order and an ignored load would
  // otherwise pass: slot 0 must end up with a's picture 5. Records 6 and 7 repeat picture 0, which
  // would be out of place if they landed in slots 0 and 1.
  for (int32_t i = 0; i < 8; ++i) {
    TMemoryStream image;
    (i < 6 ? *a->Image(5 - i) : *a->Image(0)).WriteChunk(image);
    Append(surplus, image.Bytes());
  }
  const std::string bankFile = WriteBank("named.mf2");
  // The length counts the two blanks put around the path; the card must trim them, as the name is
  // compared without them below.
  AppendI32(surplus, static_cast<int32_t>(bankFile.size() + 2));
  AppendText(surplus, (" " + bankFile + " ").c_str());
  TMemoryStream more{TBytes(surplus)};
  EXPECT_EQ(b->LoadProgram(more, false), static_cast<int64_t>(surplus.size()));
  EXPECT_EQ(b->BankFileName, bankFile);
  EXPECT_EQ(b->LoadedBank, playing);  // opened later, on the GUI thread
  DeliverPostsToGui();
  EXPECT_NE(b->LoadedBank, playing);
  EXPECT_GT(b->LoadedBank, 0);
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(b->Image(i)->Picture, a->Image(5 - i)->Picture) << i;
  EXPECT_TRUE(Ui->Calls().empty());
}

// Each row is a threshold: a program stored with a version below it gets the listed parameters
// reset, one at or above it keeps them. For version 20 the rows 7, 12 and 19 keep their values
// while 21, 22, 26 and 27 reset theirs.
TEST_F(UniversalPatch, OlderProgramsAreBroughtToTheCurrentLayout) {
  auto c = MakeCard();
  struct TRow {
    int32_t Below;  // the rows act on programs stored before this version
    std::vector<int32_t> Indices;
  };
  std::vector<TRow> rows = {{12, {8046, 8044, 8045}},
                            {19, {8047, 8048, 8049, 8050, 8052, 8053, 9681, 9900, 10049}},
                            {21, {8054, 8055, 8056, 8057, 8058}},
                            {27, {8051}},
                            {22, {}},
                            {26, {}},
                            {7, {}}};
  for (int32_t o = 0; o < 8; ++o) {
    // Oscillator parameters repeat every 759 indices, so this row covers 498, 1257 and so on up to
    // 5811 for the eighth oscillator.
    rows[4].Indices.push_back(498 + 759 * o);
    rows[5].Indices.push_back(499 + 759 * o);
    rows[6].Indices.push_back(368 + 759 * o);  // the quality selector: set to 0
  }
  // The name is needed: a blank-named program without data writes its header only, and no
  // parameter values would be stored.
  c->SetProgramName(0, "Old");
  c->SetProgram(0);
  // Every listed parameter away from its default, as stored.
  std::map<int32_t, float> stored;
  for (const TRow& r : rows)
    for (int32_t i : r.Indices) {
      // Chooses the value on the far side of the default: a default of 0.7 gives 0.125, one of 0.2
      // gives 0.875. The value is then read back, so the comparison uses what the card really
      // holds.
      c->SetParamNormalized(i, c->Descriptor(i).DefaultNorm > 0.5f ? 0.125f : 0.875f);
      stored[i] = c->GetProgramParamNormalized(0, i);
      ASSERT_NE(stored[i], c->Descriptor(i).DefaultNorm) << i;
    }
  const TBytes chunk = ProgramChunk(*c, 0);
  // Takes the versions on both sides of each threshold, for instance 11 and 12, or 25 and 26, so a
  // comparison that is off by one fails.
  for (int32_t version : {6, 7, 11, 12, 18, 19, 20, 21, 22, 25, 26, 27, 28}) {
    TBytes old = chunk;
    // Bytes 4 and 5 are the header's version, low byte first. The values stay as they are; only
    // the claimed age changes, and with it the upgrade steps that run.
    old[4] = static_cast<uint8_t>(version);
    old[5] = 0;
    LoadProgramBytes(*c, old);
    for (const TRow& r : rows)
      for (int32_t i : r.Indices) {
        const float now = c->GetProgramParamNormalized(0, i);
        if (version >= r.Below) {
          EXPECT_FLOAT_EQ(now, stored[i]) << "version " << version << " index " << i;
        } else if (r.Below == 7) {
          EXPECT_EQ(c->GetProgramParamInt(0, i), 0) << "version " << version << " index " << i;
        } else {
          EXPECT_FLOAT_EQ(now, c->Descriptor(i).DefaultNorm) << "version " << version << " index " << i;
        }
      }
    // Before 19 the values from 8047 up moved 40 places (below 12 the layer
    // then resets its arpeggiator there, so 12..18 show it).
    if (version >= 12 && version < 19) {
      EXPECT_FLOAT_EQ(c->GetProgramParamNormalized(0, 8087), stored[8047]) << version;
    }
    if (version >= 19) {
      EXPECT_NE(c->GetProgramParamNormalized(0, 8087), stored[8047]) << version;
    }
  }
}

// CopyProgramTo copies the current program to the given one and then selects that target. The copy
// replaces the target's data completely and shares no object with the source, so clearing it must
// leave the source intact.
TEST_F(UniversalPatch, CopyAndClearCarryTheCardsAndTheLayersData) {
  auto c = MakeCard();
  FillPrograms(*c);
  c->SetProgram(9);
  DrawCurve(*c->OscEnvelope(9, 6, true, 7), 0.3f);  // the target's own, replaced by the copy
  c->SetProgram(5);
  // Program numbers end at 127. A refused copy must neither switch the program nor touch program
  // 9's envelope.
  EXPECT_FALSE(c->CopyProgramTo(128));
  EXPECT_EQ(c->GetCurrentProgram(), 5);
  EXPECT_NE(c->OscEnvelope(9, 6, false, 7), nullptr);

  ASSERT_TRUE(c->CopyProgramTo(9));
  EXPECT_EQ(c->GetCurrentProgram(), 9);
  EXPECT_EQ(c->ProgramNoteText(9), c->ProgramNoteText(5));
  for (int32_t o = 0; o < 8; ++o) {
    TMemoryStream source, target;
    c->SaveOscRecord(5, o, source);
    c->SaveOscRecord(9, o, target);
    EXPECT_EQ(source.Bytes(), target.Bytes()) << o;
    for (int32_t slot = 0; slot < TPAMSynth2::kEnvSlots; ++slot)
      if (c->OscEnvelope(9, o, false, slot)) {
        // Equal bytes but distinct objects: with a shared pointer, editing or clearing one program
        // would change the other.
        EXPECT_NE(c->OscEnvelope(9, o, false, slot), c->OscEnvelope(5, o, false, slot));
      }
  }
  // Program 5 has nothing in this slot, so the target's earlier envelope has to disappear; merging
  // the two programs would leave it.
  EXPECT_EQ(c->OscEnvelope(9, 6, false, 7), nullptr);
  const TValueMap* copied = c->OscMap(9, 5, false, 0);
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(typeid(*copied), typeid(THarmonicsValueMap));
  ASSERT_NE(c->XspEnvelope(3, false), nullptr);
  // XspEnvelope takes no program number and answers for the current program, so the source's shape
  // can only be read after switching to 5.
  c->SetProgram(5);
  const TBytes layerShape = RecordOf(c->XspEnvelope(3, false));
  c->SetProgram(9);
  EXPECT_EQ(RecordOf(c->XspEnvelope(3, false)), layerShape);

  c->ClearProgramData(9);
  EXPECT_EQ(c->ProgramNoteText(9), "");
  EXPECT_EQ(c->XspEnvelope(3, false), nullptr);
  EXPECT_EQ(c->XspMap(2, false), nullptr);
  for (int32_t o = 0; o < 8; ++o) {
    for (int32_t slot = 0; slot < TPAMSynth2::kEnvSlots; ++slot) EXPECT_EQ(c->OscEnvelope(9, o, false, slot), nullptr);
    for (int32_t slot = 0; slot < TPAMSynth2::kMapSlots; ++slot) EXPECT_EQ(c->OscMap(9, o, false, slot), nullptr);
    // The voices hold nothing of the cleared program.
    for (auto& v : c->Voices)
      for (auto* e : static_cast<TDSPPAMVoice3&>(*v).Osc[static_cast<size_t>(o)]->Envelopes) EXPECT_EQ(e, nullptr);
  }
  EXPECT_EQ(c->ProgramNoteText(5), "note of program 5");
  EXPECT_NE(c->OscEnvelope(5, 5, false, 0), nullptr);
}

// Save, load and save again must give identical files. Comparing whole files also covers what the
// single checks leave out, such as the pictures.
TEST_F(UniversalPatch, ABankAndAProgramFileComeBackByteForByte) {
  auto a = MakeCard();
  FillPrograms(*a);
  FillImages(*a, fs::path(Home.Path) / "pictures");
  ASSERT_TRUE(a->LoadSamplerBank(WriteBank("patch.mf2")));
  const std::string first = Home.Path + "first.fxb", second = Home.Path + "second.fxb";
  ASSERT_TRUE(a->SaveBankFile(first));

  auto b = MakeCard();
  ASSERT_TRUE(b->LoadBankFile(first, false));
  // The sampler bank is opened by a post to the GUI thread, so LoadedBank can be checked only
  // after delivery.
  DeliverPostsToGui();
  EXPECT_GT(b->LoadedBank, 0);
  for (int32_t p : kFilledPrograms) {
    EXPECT_EQ(b->ProgramNoteText(p), a->ProgramNoteText(p)) << p;
    for (int32_t o = 0; o < 8; ++o) {
      TMemoryStream x, y;
      a->SaveOscRecord(p, o, x);
      b->SaveOscRecord(p, o, y);
      EXPECT_EQ(x.Bytes(), y.Bytes()) << p << " " << o;
    }
    // Both cards must switch, as the layer's shapes are reached through the current program.
    b->SetProgram(p);
    a->SetProgram(p);
    EXPECT_EQ(RecordOf(b->XspEnvelope(3, false)), RecordOf(a->XspEnvelope(3, false))) << p;
    // Needed beside the byte comparison: RecordOf gives empty bytes for a missing envelope, so two
    // missing ones would count as equal.
    EXPECT_NE(b->XspEnvelope(3, false), nullptr) << p;
  }
  ASSERT_TRUE(b->SaveBankFile(second));
  EXPECT_EQ(FileBytes(second), FileBytes(first));
  EXPECT_TRUE(Ui->Calls().empty());

  // Program 127 (unnamed) as a program file.
  a->SetProgram(127);
  b->SetProgram(127);
  // Empties b's program first, so what the second file contains can have come only from the first
  // file and not from the bank loaded above.
  b->ClearProgramData(127);
  ASSERT_TRUE(a->SaveProgramFileTo(Home.Path + "first.fxp"));
  ASSERT_TRUE(b->LoadProgramFileFrom(Home.Path + "first.fxp"));
  ASSERT_TRUE(b->SaveProgramFileTo(Home.Path + "second.fxp"));
  EXPECT_EQ(FileBytes(Home.Path + "second.fxp"), FileBytes(Home.Path + "first.fxp"));
  EXPECT_EQ(b->ProgramNoteText(127), "note of program 127");
}

}  // namespace
}  // namespace universalpatchtest
