// Fingerprints of every registered card, held against a table recorded from
// an earlier build: what each card declares (its parameter table field by
// field, identity, program names), the bytes it stores (its chunk as a
// project save writes it, its bank and preset file, the chunk of a few
// random programs), and the WAV bytes zarvo-batch render --card makes with
// a short song at its defaults and at three random programs.
//
// ZARVO_RECORD_FINGERPRINTS=1 rewrites the rows of the cases run into
// tests/data/cards/fingerprints.tsv instead of comparing (do it only where a
// card's declaration, storage or sound changed on purpose).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/Streams.h"
#include "base/UiServices.h"
#include "cards/support/GMRenderSupport.h"
#include "cards/support/SamplerCardTestSupport.h"
#include "cards/hosts/DesignHostCard.h"
#include "cards/registry/CardRegistry.h"
#include "designer/DesignFile.h"
#include "designer/DesignMaster.h"
#include "dsp/envelopes/MultiPointEnvelope.h"
#include "engine/ZlibWrappers.h"
#include "engine/AudioLock.h"
#include "plugin/DSPPluginX.h"
#include "rack/Synth.h"
#include "sampler/SamplerBank.h"
#include "sequencer/SeqTestSupport.h"
#include "sequencer/SequencerSongFile.h"
#include "support/BatchRun.h"

namespace fs = std::filesystem;

namespace {

// ---- hashing and the table ------------------------------------------------------

uint64_t Fnv1a(const void* data, size_t n, uint64_t h = 0xcbf29ce484222325ull) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
  return h;
}
uint64_t Fnv1a(const std::string& s) { return Fnv1a(s.data(), s.size()); }

std::string Hex(uint64_t v, int digits = 16) {
  char b[20];
  std::snprintf(b, sizeof b, "%0*" PRIx64, digits, digits == 16 ? v : v & ((uint64_t{1} << (4 * digits)) - 1));
  return b;
}

// A small generator of the test's own: the same numbers on every machine and library.
class TSplitMix {
 public:
  explicit TSplitMix(uint64_t seed) : State_(seed) {}
  uint64_t Next() {
    uint64_t z = (State_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }

 private:
  uint64_t State_;
};

const std::string kTablePath = std::string(ZARVO_TEST_DATA) + "/cards/fingerprints.tsv";

bool Recording() {
  const char* v = std::getenv("ZARVO_RECORD_FINGERPRINTS");
  return v && std::strcmp(v, "1") == 0;
}

using TTable = std::map<std::pair<std::string, std::string>, std::string>;

TTable ReadTable() {
  TTable t;
  std::ifstream in(kTablePath);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const size_t a = line.find('\t'), b = a == std::string::npos ? a : line.find('\t', a + 1);
    if (b == std::string::npos) continue;
    t[{line.substr(0, a), line.substr(a + 1, b - a - 1)}] = line.substr(b + 1);
  }
  return t;
}

const TTable& RecordedTable() {
  static const TTable t = ReadTable();
  return t;
}

// Recording: the row goes into the file at once, under a lock on the file
// itself (rewritten in place), as the shards of the test program record side
// by side.
void RecordRow(const std::string& key, const std::string& what, const std::string& value) {
  const int fd = ::open(kTablePath.c_str(), O_CREAT | O_RDWR, 0644);
  ASSERT_GE(fd, 0) << kTablePath;
  ::flock(fd, LOCK_EX);
  TTable t = ReadTable();
  t[{key, what}] = value;
  std::string text = "# unit or fixture\twhat\tfingerprint (tests/cards/registry/CardFingerprintTest.cpp)\n";
  for (const auto& [k, v] : t) text += k.first + '\t' + k.second + '\t' + v + '\n';
  const bool written = ::ftruncate(fd, 0) == 0 && ::pwrite(fd, text.data(), text.size(), 0) == ssize_t(text.size());
  ::flock(fd, LOCK_UN);
  ::close(fd);
  ASSERT_TRUE(written) << kTablePath;
}

// The recorded value of a row; nullopt (and a failure) when there is none.
std::optional<std::string> Recorded(const std::string& key, const std::string& what) {
  const auto it = RecordedTable().find({key, what});
  if (it == RecordedTable().end()) {
    ADD_FAILURE() << key << " " << what << ": no row in " << kTablePath;
    return std::nullopt;
  }
  return it->second;
}

// A plain row: the value recorded, or held against the one recorded.
void CheckRow(const std::string& key, const std::string& what, const std::string& value) {
  if (Recording()) return RecordRow(key, what, value);
  if (const auto was = Recorded(key, what)) {
    EXPECT_EQ(value, *was) << key << " " << what << " differs";
  }
}

// Rows of many items (a parameter table, a name list): the count, a hash of
// the whole and a short hash per item, so that a mismatch names the first item
// that differs and shows its text now.
void CheckItems(const std::string& key, const std::string& what, const std::vector<std::string>& items) {
  std::string all;
  for (const std::string& s : items) all += s + '\n';
  std::string value = std::to_string(items.size()) + " " + Hex(Fnv1a(all));
  for (const std::string& s : items) value += " " + Hex(Fnv1a(s), 6);
  if (Recording()) return RecordRow(key, what, value);
  const auto was = Recorded(key, what);
  if (!was || value == *was) return;
  std::istringstream in(*was);
  size_t count = 0;
  std::string wholeHash;
  in >> count >> wholeHash;
  std::ostringstream why;
  why << key << " " << what << " differs: " << items.size() << " items, " << count << " recorded";
  for (size_t i = 0; i < items.size(); ++i) {
    std::string h;
    if (!(in >> h)) break;
    if (h != Hex(Fnv1a(items[i]), 6)) {
      why << "; the first that differs is item " << i << ", now:\n  " << items[i];
      break;
    }
  }
  ADD_FAILURE() << why.str();
}

// ---- part 1: what each card declares and stores ----------------------------------

std::string Quoted(const std::string& s) {
  std::string q = "\"";
  for (const char c : s) {
    if (c == '"' || c == '\\') q += '\\';
    if (static_cast<unsigned char>(c) < 0x20) {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02x", static_cast<unsigned char>(c));
      q += b;
      continue;
    }
    q += c;
  }
  return q + "\"";
}

std::string Exact(double v) {
  char b[48];
  std::snprintf(b, sizeof b, "%a", v);
  return b;
}

std::string DescriptorText(int32_t index, const TParamDescriptor& d) {
  std::ostringstream t;
  t << index << " kind " << d.Kind << " int " << d.IntMin << ".." << d.IntMax << " float " << Exact(d.MinValue) << ".."
    << Exact(d.MaxValue) << " scale " << Exact(d.Scale) << " step " << Exact(d.Step) << " default "
    << Exact(d.DefaultNorm) << " flags " << int(d.Flags) << " name " << Quoted(d.ShortName) << " description "
    << Quoted(d.Description) << " global " << d.IsGlobal << " legacy " << int(d.LegacyConversion) << " control "
    << d.ControlKind << " page " << d.Page << " at " << d.Left << "," << d.Top << " style " << d.StyleIndex
    << " caption " << Quoted(d.Caption) << " gui " << d.GuiFlags;
  return t.str();
}

std::string IdentityText(const TCardIdentity& id, TDSPPLuginX& card) {
  auto text = [](const char* s) { return Quoted(s ? s : "(none)"); };
  std::ostringstream t;
  t << "unit " << text(id.Unit) << " class " << text(id.ClassName) << " kind " << CardKindName(id.Kind) << " display "
    << text(id.DisplayName) << " second " << text(id.SecondName) << " description " << text(id.Description)
    << " version " << id.Version << " help " << id.HelpContext << " unique " << text(id.UniqueId) << " params "
    << id.ParamCount << " editor " << id.EditorWidth << "x" << id.EditorHeight << " family " << int(id.Family)
    << " needs " << id.NeedsBank << id.NeedsInput << " sound " << id.Unpitched << id.Struck << id.BandLimited
    << id.GainEffect << " made " << text(card.ClassName()) << " " << Quoted(card.GetDisplayName()) << " category "
    << card.GetCategory() << " ports " << card.AudioInputs.size() << "/" << card.AudioOutputs.size() << "/"
    << card.MidiInputs.size() << "/" << card.MidiOutputs.size() << " programs " << card.ProgramCount;
  return t.str();
}

// One step-grid value of d's range, in the parameter's own units.
double RandomValue(const TParamDescriptor& d, TSplitMix& rng) {
  const double lo = d.MinValue, hi = d.MaxValue, step = d.Step;
  const uint64_t r = rng.Next();
  if (!(hi > lo)) return lo;
  if (step > 0 && (hi - lo) / step < 1e9) {
    const auto n = static_cast<uint64_t>(std::floor((hi - lo) / step + 1e-9));
    return std::min(hi, lo + static_cast<double>(r % (n + 1)) * step);
  }
  return lo + static_cast<double>(r >> 11) * (1.0 / 9007199254740992.0) * (hi - lo);
}

// The settings of random program p of a unit: one per parameter, but for the
// rack's mute, solo and bypass switches of every card (a muted or bypassed
// card would be heard as silence or as its input).
// Draw d > 0 is the one tried after d silent renders.
std::vector<std::pair<int32_t, double>> RandomProgram(const std::string& unit, int p, const TDSPPLuginX& card,
                                                      int draw = 0) {
  TSplitMix rng(Fnv1a(unit) ^ (0x51ed2701u * static_cast<uint64_t>(p + 1)) ^ (0x2545f4914f6cdd1dull * static_cast<uint64_t>(draw)));
  std::vector<std::pair<int32_t, double>> settings;
  for (int32_t i = 0; i < card.ParamCount(); ++i) {
    const double v = RandomValue(card.Descriptor(i), rng);
    if (i < 2 || i > 4) settings.emplace_back(i, v);
  }
  return settings;
}

constexpr int kRandomPrograms = 3;

// Every registered card, then the rack's master card.
std::vector<std::string> FingerprintUnits() {
  std::vector<std::string> units;
  for (const TCardEntry& e : RegisteredCards()) units.push_back(e.Identity->Unit);
  units.push_back("MasterFX");
  return units;
}

void StartServices() {
  static const bool started = [] {
    InitAudioLocks();
    InitPostToGui();
    InitRateContexts();
    return true;
  }();
  (void)started;
}

// A rack of the program's own kind with one card of the unit made as the rack
// makes it (the master card is the rack's own).
class TOneCardRack {
 public:
  explicit TOneCardRack(const std::string& unit) {
    StartServices();
    Rack = std::make_unique<TSynth>();
    Rack->Init();
    if (unit == "MasterFX") {
      Id = Rack->MasterSlot->Id;
    } else {
      Id = Rack->NewCardId();
      EXPECT_TRUE(Rack->AddSynthCard(FindRegisteredCard(unit)->ModuleId, -1000, -1000, Id, false)) << unit;
    }
    Card = Rack->CardObject(Id);
    // A new design draws its preset file name and its id at random: fixed
    // here, so that the rest of what it stores can be held to a record.
    if (auto* design = dynamic_cast<TPBPlugin*>(Card); design && design->Master().List()) {
      design->Master().List()->PresetBankFileName = "SCDPresets1234567890.pch";
      design->Master().List()->PluginId = "aBcD";
    }
  }
  ~TOneCardRack() {
    TAudioLockGuard lock;
    Rack.reset();
  }
  // The card's chunk in the rack's stored states, as a project save writes it.
  std::vector<uint8_t> StoredChunk() const {
    for (const TSynthCardState& s : Rack->StoreCardStates())
      if (s.CardId == Id) return s.Chunk;
    ADD_FAILURE() << "no stored state of card " << Id;
    return {};
  }

  ScopedHeadlessUi Ui;
  std::unique_ptr<TSynth> Rack;
  int32_t Id = 0;
  TDSPPLuginX* Card = nullptr;
};

std::string BytesPrint(const std::vector<uint8_t>& b) { return std::to_string(b.size()) + " " + Hex(Fnv1a(b.data(), b.size())); }

class CardFingerprint : public ::testing::TestWithParam<std::string> {};

TEST_P(CardFingerprint, DeclaresAndStoresAsRecorded) {
  const std::string& unit = GetParam();
  TOneCardRack r(unit);
  ASSERT_NE(r.Card, nullptr) << unit;
  TDSPPLuginX& card = *r.Card;
  static constexpr TCardIdentity kMaster{.Unit = "MasterFX", .ClassName = "", .Kind = TCardKind::Effect,
                                         .DisplayName = ""};
  const TCardEntry* entry = FindRegisteredCard(unit);
  CheckRow(unit, "identity", Hex(Fnv1a(IdentityText(entry ? *entry->Identity : kMaster, card))));

  std::vector<std::string> params;
  for (int32_t i = 0; i < card.ParamCount(); ++i) params.push_back(DescriptorText(i, card.Descriptor(i)));
  CheckItems(unit, "parameters", params);

  std::vector<std::string> names;
  for (int32_t i = 0; i < card.ProgramCount; ++i) names.push_back(card.GetProgramName(i));
  CheckItems(unit, "program names", names);

  CheckRow(unit, "chunk", BytesPrint(r.StoredChunk()));
  TMemoryStream bank, preset;
  card.SaveBank(bank);
  card.SaveProgramFile(preset);
  CheckRow(unit, "bank", BytesPrint(bank.Bytes()));
  CheckRow(unit, "preset", BytesPrint(preset.Bytes()));

  // The random programs of the renders below, set as the render command sets them.
  for (int p = 1; p <= kRandomPrograms; ++p) {
    for (const auto& [index, value] : RandomProgram(unit, p, card)) {
      TAudioLockGuard lock;
      card.SetParamValue(index, value);
    }
    CheckRow(unit, "chunk random " + std::to_string(p), BytesPrint(r.StoredChunk()));
  }
}

INSTANTIATE_TEST_SUITE_P(Registered, CardFingerprint, ::testing::ValuesIn(FingerprintUnits()),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

// ---- part 2: renders ---------------------------------------------------------------

// A format-0 file at 480 ticks per quarter, 120 bpm, about a second: two
// notes, the mod wheel up, a chord bent up a whole tone and back, then all off.
void WriteSong(const std::string& path) {
  const unsigned char bytes[] = {
      'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0,  //
      'M', 'T', 'r', 'k', 0, 0, 0, 60,                         //
      0x00, 0x90, 60, 100,                                     // C4
      0x81, 0x70, 0x80, 60, 0,                                 // 240 later: off
      0x00, 0x90, 64, 70,                                      // E4, softer
      0x81, 0x70, 0x80, 64, 0,                                 // off
      0x00, 0xB0, 1, 80,                                       // mod wheel
      0x00, 0x90, 60, 110, 0x00, 0x90, 64, 110, 0x00, 0x90, 67, 110,  // the chord
      0x81, 0x70, 0xE0, 0x00, 0x60,                            // bend up
      0x81, 0x70, 0xE0, 0x00, 0x40,                            // back
      0x00, 0x80, 60, 0, 0x00, 0x80, 64, 0, 0x00, 0x80, 67, 0,  //
      0x00, 0xFF, 0x2F, 0x00,                                  // end
  };
  static_assert(sizeof bytes == 22 + 60);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// A 16-bit stereo WAV at 44.1 kHz: a second of a 220 Hz saw at half scale.
void WriteSaw(const std::string& path) {
  const uint32_t rate = 44100, frames = rate, bytes = frames * 4;
  std::string b = "RIFF";
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(v >> (8 * i))); };
  auto u16 = [&](uint16_t v) { for (int i = 0; i < 2; ++i) b.push_back(static_cast<char>(v >> (8 * i))); };
  u32(36 + bytes);
  b += "WAVEfmt ";
  u32(16), u16(1), u16(2), u32(rate), u32(rate * 4), u16(4), u16(16);
  b += "data";
  u32(bytes);
  for (uint32_t i = 0; i < frames; ++i) {
    const auto v = static_cast<uint16_t>(static_cast<int16_t>(16000 * (2 * ((i * 220) % rate) / double(rate) - 1)));
    u16(v), u16(v);
  }
  std::ofstream(path, std::ios::binary) << b;
}

struct TRenderCase {
  std::string Unit;
  int Program = 0;  // 0 the defaults, else a random program
};

// Every unit render --card plays (instruments, effects, MIDI cards and the
// master card), each at its defaults and at each random program.
std::vector<TRenderCase> RenderCases() {
  std::vector<TRenderCase> cases;
  std::vector<std::string> units;
  for (const TCardEntry& e : RegisteredCards())
    if (e.Identity->Kind != TCardKind::Host) units.push_back(e.Identity->Unit);
  units.push_back("MasterFX");
  for (const std::string& u : units)
    for (int p = 0; p <= kRandomPrograms; ++p) cases.push_back({u, p});
  return cases;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs a shell script as batchrun::Batch runs zarvo-batch: with its own home
// folder, the error output through a file.
batchrun::TRun RunScript(const fs::path& work, const std::string& script) {
  const std::string errFile = (work / "batch-stderr.txt").string();
  const std::string cmd = "ZARVO_HOME='" + (work / "home").string() + "' sh '" + script + "' 2>'" + errFile + "'";
  batchrun::TRun r;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.Out.append(buf, n);
  const int status = ::pclose(p);
  r.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.Err = ReadBytes(errFile);
  return r;
}

constexpr int kDraws = 6;
constexpr int kSteadyRenders = 6;

// Only zeros after the WAV header.
bool Silent(const std::string& wav) {
  return std::all_of(wav.begin() + 44, wav.end(), [](char b) { return b == 0; });
}

class CardRenderFingerprint : public ::testing::TestWithParam<TRenderCase> {};

TEST_P(CardRenderFingerprint, SoundsAsRecorded) {
  if (!fs::exists(kTimGM)) GTEST_SKIP() << kTimGM << " is needed";
  const TRenderCase& c = GetParam();
  TGMTempDir dir;
  const std::string mid = dir.Path("song.mid"), out = dir.Path("song.wav");
  WriteSong(mid);
  std::string args = "render '" + mid + "' '" + out + "' --soundfont '" + kTimGM + "' --tail 200 --card " + c.Unit;
  const TCardEntry* entry = FindRegisteredCard(c.Unit);
  if (entry && entry->Identity->NeedsBank) {
    ASSERT_EQ(MakeSineBank(0)->SaveToFile(dir.Path("sine.mf2")), 1);
    args += " --bank '" + dir.Path("sine.mf2") + "'";
  }
  if (entry && entry->Identity->NeedsInput) {
    WriteSaw(dir.Path("saw.wav"));
    args += " --input '" + dir.Path("saw.wav") + "'";
  }
  std::optional<TOneCardRack> rack;
  if (c.Program > 0) rack.emplace(c.Unit);  // the card as the rack makes it tells its ranges
  // One render of a draw of the program: the WAV bytes, empty on a failure.
  auto render = [&](int draw) -> std::string {
    std::string line = args;
    if (rack) {
      EXPECT_NE(rack->Card, nullptr);
      if (!rack->Card) return {};
      for (const auto& [index, value] : RandomProgram(c.Unit, c.Program, *rack->Card, draw)) {
        char v[40];
        std::snprintf(v, sizeof v, "%.17g", value);
        line += " --param " + std::to_string(index) + "=" + v;
      }
    }
    // The command goes through a script: a card of ten thousand parameters
    // makes a line longer than one argument of the shell's own command may be.
    const std::string script = dir.Path("render.sh");
    std::ofstream(script) << "exec " << ZARVO_BATCH_EXE << " " << line << "\n";
    const batchrun::TRun run = RunScript(dir.Path(""), script);
    EXPECT_EQ(run.Code, 0) << c.Unit << " program " << c.Program << " draw " << draw << ": " << run.Err
                           << "\nzarvo-batch " << line.substr(0, 2000);
    std::string wav = ReadBytes(out);
    EXPECT_GT(wav.size(), 44u) << c.Unit;
    fs::remove(out);
    return run.Code == 0 && wav.size() > 44 ? wav : std::string();
  };
  auto print = [](const std::string& wav) { return std::to_string(wav.size()) + " " + Hex(Fnv1a(wav)); };
  const std::string what = "render " + std::string(c.Program ? "random " + std::to_string(c.Program) : "default");
  if (Recording()) {
    // The row holds the first draw that sounds and renders to the same bytes
    // every time: a random program may stay silent (an attack of seconds, a
    // breath too weak to speak) or play the oscillators' noise, random waves
    // or a step sequencer's chance, whose seeds are fresh in every run. A
    // chance that seldom fires can let two renders agree, so a draw must agree
    // kSteadyRenders times. "varies": none of the draws did.
    for (int draw = 0; draw < (rack ? kDraws : 1); ++draw) {
      const std::string wav = render(draw);
      if (wav.empty()) return;
      if (rack && Silent(wav) && draw + 1 < kDraws) continue;
      int same = 1;
      while (same < kSteadyRenders && render(draw) == wav) ++same;
      if (same < kSteadyRenders) continue;
      return CheckRow(c.Unit, what, print(wav) + (draw ? " draw " + std::to_string(draw) : ""));
    }
    return CheckRow(c.Unit, what, "varies");
  }
  const auto was = Recorded(c.Unit, what);
  if (!was) return;
  // The draw the row names; a row that varies is only played.
  const size_t at = was->find(" draw ");
  const int draw = at == std::string::npos ? 0 : std::atoi(was->c_str() + at + 6);
  const std::string suffix = draw ? " draw " + std::to_string(draw) : "";
  std::string wav = render(draw);
  if (wav.empty() || *was == "varies") return;
  if (print(wav) + suffix != *was) {
    // A few cards have rendered other bytes once in many runs on a loaded
    // machine, and the same bytes again at once: a second render tells such a
    // run from a change, which renders other bytes every time.
    std::fprintf(stderr, "%s %s: rendered %s once; rendering again\n", c.Unit.c_str(), what.c_str(),
                 print(wav).c_str());
    wav = render(draw);
  }
  EXPECT_EQ(print(wav) + suffix, *was) << c.Unit << " " << what << " differs";
}

INSTANTIATE_TEST_SUITE_P(Registered, CardRenderFingerprint, ::testing::ValuesIn(RenderCases()),
                         [](const ::testing::TestParamInfo<TRenderCase>& p) {
                           return p.param.Unit + (p.param.Program ? "_Random" + std::to_string(p.param.Program)
                                                                  : std::string("_Default"));
                         });

// ---- part 3: the fixtures, opened and saved again --------------------------------

enum class TFixtureKind { Project, DesignStream, DesignModule, Bank, BankStream, Envelope, MadeBank };

struct TFixture {
  const char* File;  // under tests/data; for a made one its name
  TFixtureKind Kind;
};

const TFixture kFixtures[] = {
    {"sequencer/old-writer-sysex-song.cmc", TFixtureKind::Project},
    {"fuzz/legacy-loop-before-start.cmc", TFixtureKind::Project},
    {"fuzz/tpqn-beyond-16-bits.cmc", TFixtureKind::Project},
    {"fuzz/design-custom-output-feeds-itself.stream", TFixtureKind::DesignStream},
    {"fuzz/design-wire-into-nested-list.stream", TFixtureKind::DesignStream},
    {"fuzz/design-ramp-module-old-version.sci", TFixtureKind::DesignModule},
    {"fuzz/bank-short.mf2", TFixtureKind::Bank},
    {"fuzz/bank-riff-named-mf2.mf2", TFixtureKind::Bank},
    {"fuzz/bank-empty.sf2", TFixtureKind::Bank},
    {"fuzz/bank-rifx.sf2", TFixtureKind::Bank},
    {"fuzz/bank-no-header.dls", TFixtureKind::Bank},
    {"fuzz/soundfont-modulators-attenuation-sum.sf2", TFixtureKind::Bank},
    {"fuzz/sampler-zone-ranges-past-127.bin", TFixtureKind::BankStream},
    {"fuzz/sampler-lfo-delay-past-int.bin", TFixtureKind::BankStream},
    {"fuzz/sampler-side-gain-past-float.bin", TFixtureKind::BankStream},
    {"fuzz/envelope-wide-segment.mnv", TFixtureKind::Envelope},
    {"sine bank made in code", TFixtureKind::MadeBank},
};

std::vector<uint8_t> FileBytes(const std::string& path) {
  const std::string b = ReadBytes(path);
  return {b.begin(), b.end()};
}

std::string SavedBank(TSamplerBank& bank) {
  TMemoryStream out;
  if (bank.WriteMF2(out) <= 0) return "not written";
  return BytesPrint(out.Bytes());
}

// What the fixture saves as once opened: "size hash" of the saved bytes, or
// "refused" when the program does not open it.
std::string OpenAndSave(const TFixture& f, TGMTempDir& dir) {
  const std::string path = std::string(ZARVO_TEST_DATA) + "/" + f.File;
  switch (f.Kind) {
    case TFixtureKind::Project: {
      TSongHarness song;
      TSongFileData kept;
      try {
        LoadSequencerProject(path, *song.Seq, kept);
      } catch (const std::exception&) {
        return "refused";
      }
      const std::string out = dir.Path("again.cmc");
      SaveSequencerProject(*song.Seq, kept, out, false);
      // The head, then the body with its editing, creation and save times blanked.
      const std::vector<uint8_t> file = FileBytes(out);
      if (file.size() < 17) return "short";
      std::vector<uint8_t> body;
      size_t length = 0;
      if (DecompressBuffer(file.data() + 17, file.size() - 17, body, length) != 0) return "undecodable";
      body.resize(length);
      if (body.size() >= 56) std::fill(body.begin() + 32, body.begin() + 56, uint8_t{0});
      return Hex(Fnv1a(file.data(), 13)) + " " + BytesPrint(body);
    }
    case TFixtureKind::DesignStream:
    case TFixtureKind::DesignModule: {
      const bool module = f.Kind == TFixtureKind::DesignModule;
      TSPList list;
      list.SetTopLevel(!module);
      list.SeedIds(1);
      std::string version, error;
      if (!ReadDesignFileBytes(FileBytes(path), list, module ? TDesignFileKind::Module : TDesignFileKind::Stream,
                               version, &error))
        return "refused";
      TMemoryStream out;
      if (module) WriteModuleFile(out, list);
      else WriteDesign(out, list);
      return BytesPrint(out.Bytes());
    }
    case TFixtureKind::Bank: {
      TSamplerBank bank;
      if (bank.LoadFromFile(path) == 0) return "refused";
      return SavedBank(bank);
    }
    case TFixtureKind::BankStream: {
      // A playback finding: its mode byte, then the bank.
      const std::vector<uint8_t> bytes = FileBytes(path);
      TSamplerBank bank;
      bank.FileName = "finding.mf2";
      TMemoryStream in(std::vector<uint8_t>(bytes.begin() + 1, bytes.end()));
      try {
        if (bank.ReadMF2(in) <= 0) return "refused";
      } catch (const std::exception&) {
        return "refused";
      }
      return SavedBank(bank);
    }
    case TFixtureKind::Envelope: {
      TMultiPointEnvelopeData e;
      TMultiPointEnvSettings settings;
      InitMultiPointEnvelopeSettings(settings);
      e.SetSettings(&settings);
      if (!e.LoadFromFile(path)) return "refused";
      e.SaveToFile(dir.Path("again.mnv"));
      return BytesPrint(FileBytes(dir.Path("again.mnv")));
    }
    case TFixtureKind::MadeBank: {
      const std::string first = dir.Path("sine.mf2");
      // A new bank is dated the day it is made: this one keeps the day its
      // fingerprint was recorded, so its bytes do not change with the date.
      std::unique_ptr<TSamplerBank> made = MakeSineBank(0);
      made->CreationDate = "December 20, 2026";
      if (made->SaveToFile(first) != 1) return "not written";
      TSamplerBank bank;
      if (bank.LoadFromFile(first) == 0) return "refused";
      const std::string saved = SavedBank(bank);
      // The bank's own format reads and writes to the same bytes.
      EXPECT_EQ(saved, BytesPrint(FileBytes(first)));
      return saved;
    }
  }
  return "unknown kind";
}

class FixtureFingerprint : public ::testing::TestWithParam<TFixture> {};

TEST_P(FixtureFingerprint, SavesAsRecorded) {
  StartServices();
  ScopedHeadlessUi ui;
  TGMTempDir dir;
  CheckRow(GetParam().File, "saved again", OpenAndSave(GetParam(), dir));
}

INSTANTIATE_TEST_SUITE_P(Data, FixtureFingerprint, ::testing::ValuesIn(kFixtures),
                         [](const ::testing::TestParamInfo<TFixture>& p) {
                           std::string name;
                           for (const char* c = p.param.File; *c; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

}  // namespace
