// The bytes a MIDI file import followed by an export gives, pinned for files
// that exercise the reader's and the writer's ordering rules: tick-0 records
// around the track's program and port, a program change before the first
// note, overlapping notes of one key, an RPN whose data entry halves have a
// note-off between them, a track split by channel, and a format 0 file whose
// note-offs sit in another MTrk than their notes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/UiServices.h"
#include "sequencer/MidiFileExport.h"
#include "sequencer/MidiFileImport.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

std::string ToHex(const std::vector<uint8_t>& bytes) {
  static const char* kDigits = "0123456789abcdef";
  std::string s;
  for (uint8_t b : bytes) {
    s += kDigits[b >> 4];
    s += kDigits[b & 15];
  }
  return s;
}

struct TCase {
  const char* Name;
  const char* File;      // the MIDI file imported
  const char* Exported;  // what the export of that song must be
};

const TCase kMidiFileBytesCases[] = {
    {"format 1 with a split track",
     "4d546864000000060001000300604d54726b0000002100ff510307a12000ff06034f6e6500ff58040302180860ff060354776f00ff2f00"
     "4d54726b0000004500ff03044c65616400ff0102686900f0037e01f700b0076405c010059040500a90406000b06500006400000602008040"
     "0000b026051e90400000903c7000803c0000ff2f004d54726b000000140091304000923140308130000082310000ff2f00",
     "4d546864000000060001000400604d54726b0000002c00ff58040302180800ff5902000000ff510307a12000ff06034f6e6500ff21010060"
     "ff060354776f00ff2f004d54726b0000005500ff03044c65616400b0076400ff0102686900f0037e01f700ff21010005c010059040500ab0"
     "650000640000060200260000650000640000060200260500804000009040601e80400000903c7001803c0000ff2f004d54726b0000002800"
     "ff0313547261636b203220284368616e6e656c2032290091304000ff2101003081300000ff2f004d54726b0000002800ff0313547261636b"
     "203220284368616e6e656c2033290092314000ff2101003082310000ff2f00"},
    {"format 0 in two MTrks",
     "4d546864000000060000000200604d54726b0000000c009040500a90405100ff2f004d54726b0000000f048040001480400000c00500ff2f00",
     "4d546864000000060001000200604d54726b0000001e00ff58040402180800ff5902000000ff51030927c000ff21010000ff2f004d54726b"
     "0000002900ff03094368616e6e656c20310090405000ff21010004804000069040510ec0050080400000ff2f00"},
};

TEST(MidiFileBytes, ImportThenExportGivesThePinnedBytes) {
  ScopedHeadlessUi ui;
  const fs::path dir = fs::temp_directory_path() / ("zarvo_midibytes_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  for (const TCase& c : kMidiFileBytesCases) {
    SCOPED_TRACE(c.Name);
    const std::string in = (dir / "in.mid").string(), out = (dir / "out.mid").string();
    const std::vector<uint8_t> file = FromHex(c.File);
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    TSongFileData song;
    LoadMidiFile(in, song);
    WriteMidiFile(song, out, TMidiExportLayout::TracksAsTheyAre);
    std::ifstream f(out, std::ios::binary);
    const std::vector<uint8_t> written{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    EXPECT_EQ(ToHex(written), std::string(c.Exported));
  }
  fs::remove_all(dir);
}

}  // namespace
