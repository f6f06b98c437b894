/*
 * Turns a rack's card states into one block of bytes and back, and renders such blocks as text
 * summaries. Reading loads the bytes into memory and walks them with a bounds-checked cursor;
 * damaged data throws inside the parser and comes out as false plus an error text. The layout of a
 * record depends on the version stored in it, while writing uses the newest layout shown here,
 * tagged 3.03. Reader and writer must therefore keep the same field order.
 */
#include "rack/SynthStream.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "base/RegularFile.h"
#include "base/Streams.h"
#include "base/UiServices.h"
#include "cards/registry/CardRegistry.h"

namespace {

// Marks damaged input only. ReadSynthStreamBytes catches this type and no other, so a failed
// allocation, for example, still reaches the caller as an exception.
class TBadStream : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads little-endian fields, refusing any size beyond the bytes left.
class TReader {
 public:
  TReader(const uint8_t* data, size_t size) : P_(data), End_(data + size) {}
  size_t Left() const { return static_cast<size_t>(End_ - P_); }
  // Compares n with the bytes left instead of forming P_ + n, which could overflow for a huge n.
  // Each read calls it before moving P_, so P_ never passes End_.
  void Need(size_t n, const char* what) const {
    if (n > Left()) throw TBadStream(std::string(what) + " runs past the end of the stream");
  }
  uint16_t U16(const char* what) {
    Need(2, what);
    const uint16_t v = static_cast<uint16_t>(P_[0] | P_[1] << 8);
    P_ += 2;
    return v;
  }
  int32_t I32(const char* what) {
    Need(4, what);
    uint32_t v = 0;
    // Starts at the highest byte: 01 02 00 00 gives 0x0201, which is 513. Building it unsigned
    // avoids shifting into a sign bit.
    for (int i = 3; i >= 0; --i) v = v << 8 | P_[i];
    P_ += 4;
    return static_cast<int32_t>(v);
  }
  double F64(const char* what) {
    Need(8, what);
    double v;
    // memcpy because P_ may not be aligned for a double. The bytes keep the host's order, as in
    // TWriter::F64.
    std::memcpy(&v, P_, 8);
    P_ += 8;
    return v;
  }
  uint8_t Byte(const char* what) {
    Need(1, what);
    return *P_++;
  }
  void Bytes(void* out, size_t n, const char* what) {
    Need(n, what);
    if (n) std::memcpy(out, P_, n);
    P_ += n;
  }
  void Skip(size_t n, const char* what) {
    Need(n, what);
    P_ += n;
  }
  // A string is a 16-bit count, a length byte and the text, with the count covering the length
  // byte: "Cat" is count 4, length 3, then three characters. Count 0 has no length byte and yields
  // an empty string.
  std::string Str(const char* what) {
    const uint16_t n = U16(what);
    if (n == 0) return {};
    // 256 is one length byte plus the 255 characters it can describe.
    if (n > 256) throw TBadStream(std::string(what) + ": string count " + std::to_string(n) + " above 256");
    Need(n, what);
    const size_t len = P_[0];
    if (len > static_cast<size_t>(n) - 1) throw TBadStream(std::string(what) + ": string length beyond its count");
    std::string s(reinterpret_cast<const char*>(P_ + 1), len);
    // Moves by the count, not the length, so padding after the text is skipped and the next field
    // starts in the right place.
    P_ += n;
    return s;
  }
  // A count of records of at least minSize bytes each.
  size_t Count(size_t minSize, const char* what) {
    // Checked before the caller sizes a vector, so a damaged count cannot cause a large
    // allocation. With 10-byte wires and 45 bytes left, 4 passes and 5 is refused.
    const size_t n = U16(what);
    if (n * minSize > Left())
      throw TBadStream(std::string(what) + ": " + std::to_string(n) + " records cannot fit in " +
                       std::to_string(Left()) + " bytes");
    return n;
  }

 private:
  const uint8_t* P_;
  const uint8_t* End_;
};

class TWriter {
 public:
  void U16(uint16_t v) {
    B.push_back(static_cast<uint8_t>(v));
    B.push_back(static_cast<uint8_t>(v >> 8));
  }
  void I32(int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) B.push_back(static_cast<uint8_t>(u >> (8 * i)));
  }
  void F64(double v) {
    uint8_t b[8];
    std::memcpy(b, &v, 8);
    B.insert(B.end(), b, b + 8);
  }
  void Bytes(const void* p, size_t n) {
    const auto* c = static_cast<const uint8_t*>(p);
    B.insert(B.end(), c, c + n);
  }
  // Blanks and control characters are trimmed from both ends and the rest is cut to 255 bytes, so
  // such text does not come back unchanged. The unsigned comparison keeps bytes from 0x80 up,
  // which a signed char would make negative and trim. Empty text is written as count 1 and length
  // 0.
  void Str(const std::string& text) {
    size_t a = 0, e = text.size();
    while (a < e && static_cast<unsigned char>(text[a]) <= ' ') ++a;
    while (e > a && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
    const size_t len = std::min<size_t>(e - a, 255);
    U16(static_cast<uint16_t>(len + 1));
    B.push_back(static_cast<uint8_t>(len));
    Bytes(text.data() + a, len);
  }
  std::vector<uint8_t> B;
};

constexpr size_t kWireBytes = 10;
// An empty string may be just its 16-bit count, so this is the lower bound.
constexpr size_t kMinStringBytes = 2;
constexpr size_t kMinPropertyBytes = 2 + 2 + 4 + 4 + 8 + 1 + 2;
// Caption .. module name .. the seven counts, at their smallest.
constexpr size_t kMinRecordBytes = 2 + 4 + 4 + 4 + 4 + 4 + 28 + 4 + 2 + 2 + 2 + 2 + 4 + 2 + 2;

std::vector<TWireRecord> ReadWires(TReader& r, const char* what) {
  std::vector<TWireRecord> wires(r.Count(kWireBytes, what));
  for (auto& w : wires) {
    // The cast restores the sign: 0xFFFF becomes -1.
    w.FromPort = static_cast<int16_t>(r.U16(what));
    w.FromId = static_cast<int16_t>(r.U16(what));
    w.ToPort = static_cast<int16_t>(r.U16(what));
    w.ToId = static_cast<int16_t>(r.U16(what));
    w.Gain = static_cast<int16_t>(r.U16(what));
  }
  return wires;
}

void WriteWires(TWriter& w, const std::vector<TWireRecord>& wires) {
  // Count and loop share the limit of 65535, so the count always matches the wires that follow.
  w.U16(static_cast<uint16_t>(std::min<size_t>(wires.size(), 0xFFFF)));
  for (size_t i = 0; i < wires.size() && i < 0xFFFF; ++i) {
    const TWireRecord& x = wires[i];
    for (int16_t v : {x.FromPort, x.FromId, x.ToPort, x.ToId, x.Gain}) w.U16(static_cast<uint16_t>(v));
  }
}

TSynthCardState ReadRecord(TReader& r, size_t index) {
  const std::string at = "card record " + std::to_string(index + 1);
  // Points into the string above, which must stay alive and unchanged until the record is read.
  const char* w = at.c_str();
  TSynthCardState s;
  s.Caption = r.Str(w);
  s.CardId = r.I32(w);
  s.SlotFlag = r.I32(w);
  s.PanelTop = r.I32(w);
  s.PanelLeft = r.I32(w);
  char version[4];
  r.Bytes(version, 4, w);
  s.Version.assign(version, 4);
  // The four version bytes need no terminator; a shorter version ends at its first zero byte.
  if (s.Version.find('\0') != std::string::npos) s.Version.resize(s.Version.find('\0'));
  r.Skip(28, w);
  const int32_t k = r.I32(w);
  if (k < 0) throw TBadStream(at + ": negative skip count");
  r.Skip(static_cast<size_t>(k), w);
  // Records below 1.63 have no editor position. Reading it anyway would shift every later field by
  // eight bytes.
  if (!VersionBelow(s.Version, "1.63")) {
    s.EditorLeft = r.I32(w);
    s.EditorTop = r.I32(w);
  }
  s.ModuleName = r.Str(w);
  s.OldValues.resize(r.Count(4, w));
  for (auto& v : s.OldValues) v = r.I32(w);
  s.ModuleFiles.resize(r.Count(kMinStringBytes, w));
  for (auto& f : s.ModuleFiles) f = r.Str(w);
  s.Properties.resize(r.Count(kMinPropertyBytes, w));
  for (auto& p : s.Properties) {
    p.Name = r.Str(w);
    p.SecondName = r.Str(w);
    p.Kind = r.I32(w);
    p.IntValue = r.I32(w);
    p.FloatValue = r.F64(w);
    p.Flag = r.Byte(w);
    p.Text = r.Str(w);
  }
  const int32_t size = r.I32(w);
  // The sign is tested first, because a negative size cast to size_t would become huge.
  if (size < 0 || static_cast<size_t>(size) > r.Left())
    throw TBadStream(at + ": chunk of " + std::to_string(size) + " bytes with " + std::to_string(r.Left()) + " left");
  s.Chunk.resize(static_cast<size_t>(size));
  // Copied in blocks, as it was written.
  for (size_t done = 0; done < s.Chunk.size(); done += kChunkCopyBlock)
    r.Bytes(s.Chunk.data() + done, std::min(kChunkCopyBlock, s.Chunk.size() - done), w);
  // MIDI lists exist from 1.66 on and sit between the audio lists: a 1.65 record holds two lists,
  // a 1.66 record four.
  const bool midiWires = !VersionBelow(s.Version, "1.66");
  s.AudioIn = ReadWires(r, w);
  if (midiWires) s.MidiIn = ReadWires(r, w);
  s.AudioOut = ReadWires(r, w);
  if (midiWires) s.MidiOut = ReadWires(r, w);
  return s;
}

}  // namespace

bool HasOldControllerMaps(const std::vector<TSynthCardState>& states) {
  for (const TSynthCardState& s : states)
    if (VersionBelow(s.Version, "1.71")) return true;
  return false;
}

// Asks the user only if some record is below 1.71. The result is 0 to 2, or -1 when there is
// nothing to convert, the question is declined or the choice is out of range.
int32_t OldControllerConversion(const std::vector<TSynthCardState>& states) {
  if (!HasOldControllerMaps(states)) return -1;
  TOldControllerMapFields fields;
  if (!Ui().Ask(fields)) return -1;
  return fields.Choice >= 0 && fields.Choice <= 2 ? fields.Choice : -1;
}

// Compares as text, which orders versions correctly only while they share the form "1.63"; "1.7"
// would count as below "1.71", but "1.9" as above it. A missing version counts as 1.52.
bool VersionBelow(const std::string& version, const char* than) {
  return (version.empty() ? std::string("1.52") : version) < std::string(than);
}

std::vector<uint8_t> SynthStreamBytes(const std::vector<TSynthCardState>& states) {
  TWriter w;
  w.U16(static_cast<uint16_t>(std::min<size_t>(states.size(), 0xFFFF)));
  for (size_t i = 0; i < states.size() && i < 0xFFFF; ++i) {
    const TSynthCardState& s = states[i];
    w.Str(s.Caption);
    w.I32(s.CardId);
    w.I32(s.SlotFlag);
    w.I32(s.PanelTop);
    w.I32(s.PanelLeft);
    // Written whatever s.Version holds, because the fields below follow this layout, with editor
    // position and all four wire lists. Four characters go out, without the terminator.
    w.Bytes("3.03", 4);
    const uint8_t reserved[28] = {};
    w.Bytes(reserved, sizeof reserved);
    // The skip count that ReadRecord reads; zero means no extra bytes follow.
    w.I32(0);
    w.I32(s.EditorLeft);
    w.I32(s.EditorTop);
    w.Str(s.ModuleName);
    w.U16(static_cast<uint16_t>(std::min<size_t>(s.OldValues.size(), 0xFFFF)));
    for (size_t k = 0; k < s.OldValues.size() && k < 0xFFFF; ++k) w.I32(s.OldValues[k]);
    w.U16(static_cast<uint16_t>(std::min<size_t>(s.ModuleFiles.size(), 0xFFFF)));
    for (size_t k = 0; k < s.ModuleFiles.size() && k < 0xFFFF; ++k) w.Str(s.ModuleFiles[k]);
    w.U16(static_cast<uint16_t>(std::min<size_t>(s.Properties.size(), 0xFFFF)));
    for (size_t k = 0; k < s.Properties.size() && k < 0xFFFF; ++k) {
      const TCardProperty& p = s.Properties[k];
      w.Str(p.Name);
      w.Str(p.SecondName);
      w.I32(p.Kind);
      w.I32(p.IntValue);
      w.F64(p.FloatValue);
      w.B.push_back(p.Flag);
      w.Str(p.Text);
    }
    w.I32(static_cast<int32_t>(s.Chunk.size()));
    for (size_t done = 0; done < s.Chunk.size(); done += kChunkCopyBlock)
      w.Bytes(s.Chunk.data() + done, std::min(kChunkCopyBlock, s.Chunk.size() - done));
    WriteWires(w, s.AudioIn);
    WriteWires(w, s.MidiIn);
    WriteWires(w, s.AudioOut);
    WriteWires(w, s.MidiOut);
  }
  // B is a member of a local, so without the move it would be copied.
  return std::move(w.B);
}

// Builds all bytes before touching the stream. A short write throws, so the only value returned is
// 1.
int32_t WriteSynthStream(TStream& stream, const std::vector<TSynthCardState>& states) {
  const std::vector<uint8_t> bytes = SynthStreamBytes(states);
  if (stream.Write(bytes.data(), bytes.size()) != bytes.size()) throw std::runtime_error("synth stream: write failed");
  return 1;
}

// On failure states is left empty and used untouched; on success error is untouched. Bytes after
// the last record are accepted, and used tells the caller where they begin.
bool ReadSynthStreamBytes(const uint8_t* data, size_t size, std::vector<TSynthCardState>& states, std::string& error,
                          size_t* used) {
  states.clear();
  try {
    TReader r(data, size);
    const size_t n = r.Count(kMinRecordBytes, "number of card records");
    // Records gather here first, so a bad third card does not leave the first two in states.
    std::vector<TSynthCardState> parsed;
    parsed.reserve(n);
    for (size_t i = 0; i < n; ++i) parsed.push_back(ReadRecord(r, i));
    states = std::move(parsed);
    if (used) *used = size - r.Left();
    return true;
  } catch (const TBadStream& e) {
    error = e.what();
    return false;
  }
}

// Reads to the end of the stream, then moves back to just after the rack, or to the start if
// parsing failed. A stream with nothing left is an error, since even an empty rack has a count.
bool ReadSynthStream(TStream& stream, std::vector<TSynthCardState>& states, std::string& error) {
  const int64_t start = stream.GetPosition();
  const int64_t left = stream.GetSize() - start;
  std::vector<uint8_t> bytes(static_cast<size_t>(left > 0 ? left : 0));
  const size_t got = bytes.empty() ? 0 : stream.Read(bytes.data(), bytes.size());
  bytes.resize(got);
  size_t used = 0;
  const bool ok = ReadSynthStreamBytes(bytes.data(), bytes.size(), states, error, &used);
  // What follows the rack (a project's SoundFont list) stays for its own reader.
  stream.SetPosition(start + static_cast<int64_t>(ok ? used : 0));
  return ok;
}

namespace {
// What a user knows a card by: its unit ("MasterFX", "FXDelay2"); a plug-in or
// design file keeps its path.
std::string CardUnitOf(const std::string& module) {
  // Tested ahead of the registry lookup and without regard to case. A name found in neither is
  // returned as it is.
  if (strcasecmp(module.c_str(), "MASTERFX.DLL") == 0) return "MasterFX";
  if (const TCardEntry* e = FindRegisteredCard(module)) return e->Identity->Unit;
  return module;
}
}  // namespace

std::vector<std::string> DescribeSynthStream(const std::vector<TSynthCardState>& states) {
  std::vector<std::string> lines;
  for (const auto& s : states) {
    const size_t wires = s.AudioOut.size() + s.MidiOut.size();
    lines.push_back(std::to_string(s.CardId) + " " + CardUnitOf(s.ModuleName) + " \"" + s.Caption + "\" version " +
                    (s.Version.empty() ? "1.52" : s.Version) + ", " + std::to_string(wires) + " wires out, chunk " +
                    std::to_string(s.Chunk.size()) + " bytes");
  }
  return lines;
}

namespace {
std::string Lines(const std::vector<TSynthCardState>& states) {
  std::string text = "Rack: " + std::to_string(states.size()) + " cards\n";
  for (const auto& line : DescribeSynthStream(states)) text += "  " + line + "\n";
  return text;
}
}  // namespace

std::string DescribeSynthConfigFile(const std::string& fileName) {
  const std::vector<uint8_t> bytes = ReadRegularFile(fileName);
  // The size test must come first, so that memcmp has eight bytes to read.
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kSynthConfigSignature, 8) != 0)
    throw std::runtime_error("\"" + fileName + "\": not a synth configuration (no KVRMSYCF signature)");
  std::vector<TSynthCardState> states;
  std::string error;
  if (!ReadSynthStreamBytes(bytes.data() + 8, bytes.size() - 8, states, error))
    throw std::runtime_error("\"" + fileName + "\": " + error);
  return Lines(states);
}

// Reports damage as a line of text instead of throwing, unlike DescribeSynthConfigFile, so the
// caller can still use the rest of its summary. Fewer than two bytes cannot hold the card count.
std::string DescribeRackSections(const std::vector<uint8_t>& sections, bool afterBankList) {
  // An empty rack (or none) adds no lines: the song's summary stays as it was.
  if (sections.size() < 2) return {};
  if (!afterBankList) return "Rack: not listed (the section before it is no sampler bank list)\n";
  std::vector<TSynthCardState> states;
  std::string error;
  if (!ReadSynthStreamBytes(sections.data(), sections.size(), states, error)) return "Rack: damaged (" + error + ")\n";
  return states.empty() ? std::string() : Lines(states);
}
