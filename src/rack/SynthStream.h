#pragma once
// The synth stream: the whole rack as card states (caption, id, panel and
// editor places, module name, files, properties, the card's own chunk and its
// wires), and the synth configuration file (".dsc", older ".scf"): the
// signature "KVRMSYCF" and the stream. Little-endian; strings are the
// stream-string format (16-bit count = length + 1, the length byte, the bytes).
//
// Threads: any; the reader touches nothing but its own output.

#include <cstdint>
#include <string>
#include <vector>

class TStream;

// A card property record (name, second name, kind, integer, float, flag, text).
struct TCardProperty {
  std::string Name, SecondName;
  int32_t Kind = 0;
  int32_t IntValue = 0;
  double FloatValue = 0.0;
  uint8_t Flag = 0;
  std::string Text;
  bool operator==(const TCardProperty&) const = default;
};

// A stored wire: five 16-bit values; gain x 127 rounded.
struct TWireRecord {
  int16_t FromPort = 0, FromId = 0, ToPort = 0, ToId = 0, Gain = 127;
  bool operator==(const TWireRecord&) const = default;
};

struct TSynthCardState {
  std::string Caption;
  int32_t CardId = 0;
  int32_t SlotFlag = 0;
  int32_t PanelTop = 0, PanelLeft = 0;
  int32_t EditorTop = -10000, EditorLeft = -10000;
  std::string Version = "3.03";  // four characters; empty reads as "1.52"
  std::string ModuleName;
  std::vector<int32_t> OldValues;
  std::vector<std::string> ModuleFiles;
  std::vector<TCardProperty> Properties;
  std::vector<uint8_t> Chunk;
  std::vector<TWireRecord> AudioIn, MidiIn, AudioOut, MidiOut;
  bool operator==(const TSynthCardState&) const = default;
};

constexpr char kSynthConfigSignature[] = "KVRMSYCF";
constexpr size_t kChunkCopyBlock = 24000;

// Writes the stream; answers 1.
int32_t WriteSynthStream(TStream& stream, const std::vector<TSynthCardState>& states);
// Reads one synth stream into states, leaving the stream just after it. Every
// count and size is checked against the bytes left; on a bad stream it answers
// false with a message, states is left empty and the stream where it was.
bool ReadSynthStream(TStream& stream, std::vector<TSynthCardState>& states, std::string& error);
// used (optional) gets the byte count the stream took (what follows is not the rack's).
bool ReadSynthStreamBytes(const uint8_t* data, size_t size, std::vector<TSynthCardState>& states, std::string& error,
                          size_t* used = nullptr);
std::vector<uint8_t> SynthStreamBytes(const std::vector<TSynthCardState>& states);
// Version texts compare as strings; an empty one counts as "1.52".
bool VersionBelow(const std::string& version, const char* than);
// Card states stored before version "1.71" kept an older controller map.
// OldControllerConversion asks once (TOldControllerMapFields) how to convert
// them: 0 no action, 1 as it was, 2 used CCs only; -1 when nothing is old, when
// cancelled and headless. Ask it after the stream is parsed and before the rack
// is touched, never under the audio lock.
struct TOldControllerMapFields {
  int32_t Choice = -1;
};
bool HasOldControllerMaps(const std::vector<TSynthCardState>& states);
int32_t OldControllerConversion(const std::vector<TSynthCardState>& states);
// One line per card ("id module caption, n wires") for listings.
std::vector<std::string> DescribeSynthStream(const std::vector<TSynthCardState>& states);

// The rack of a ".dsc"/".scf" file as text (zarvo-batch info); throws with the file named on a bad file.
std::string DescribeSynthConfigFile(const std::string& fileName);
// The rack of a project's sections after its sampler bank list (synth stream,
// SoundFont list); afterBankList false when the file had no readable bank list
// in front (nothing is listed then). Empty text for an empty rack.
std::string DescribeRackSections(const std::vector<uint8_t>& sections, bool afterBankList);
