// zarvo-batch cards, render --card and audition: the list against the rack's
// table, a one-note song through every registered instrument card, the
// refusals, the audition's figures, and every card held to its limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cards/support/GMRenderSupport.h"
#include "cards/registry/CardAudition.h"
#include "cards/support/SamplerCardTestSupport.h"
#include "cards/registry/CardRegistry.h"
#include "designer/ModuleRegistry.h"
#include "rack/RackCardList.h"
#include "support/BatchRun.h"

namespace fs = std::filesystem;

namespace {

// A format-0 file at 480 ticks per quarter: middle C at velocity 100 for one quarter.
void WriteOneNoteMidi(const std::string& path) {
  const unsigned char bytes[] = {
      'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0,              // header
      'M', 'T', 'r', 'k', 0, 0, 0, 13,                                     // one track
      0x00, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00,  // on, off 480 later, end
  };
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// The 16-bit samples of a PCM WAV file as floats (empty when it is none).
std::vector<float> WavSamples(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> out;
  if (b.size() < 44 || std::string(b.begin() + 36, b.begin() + 40) != "data") return out;
  for (size_t i = 44; i + 1 < b.size(); i += 2) out.push_back(static_cast<int16_t>(b[i] | b[i + 1] << 8) / 32768.0f);
  return out;
}

// A 16-bit stereo WAV at rate: two seconds of a 220 Hz saw at half scale.
void WriteSawWav(const std::string& path, uint32_t rate) {
  const uint32_t frames = 2 * rate, bytes = frames * 4;
  std::string b = "RIFF";
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(v >> (8 * i))); };
  auto u16 = [&](uint16_t v) { for (int i = 0; i < 2; ++i) b.push_back(static_cast<char>(v >> (8 * i))); };
  u32(36 + bytes);
  b += "WAVEfmt ";
  u32(16), u16(1), u16(2), u32(rate), u32(rate * 4), u16(4), u16(16);
  b += "data";
  u32(bytes);
  for (uint32_t i = 0; i < frames; ++i) {
    const double phase = std::fmod(220.0 * i / rate, 1.0);
    const auto v = static_cast<uint16_t>(static_cast<int16_t>(16000 * (2 * phase - 1)));
    u16(v), u16(v);
  }
  std::ofstream(path, std::ios::binary) << b;
}

// The command line with {MID} as the song, {BANK} as a one-sine bank file
// (middle C, program 0), {WAV} as a saw at 44.1 kHz and {WAV48} at 48 kHz,
// written into dir.
std::string Placed(std::string args, TGMTempDir& dir, const std::string& mid) {
  for (const auto& [mark, path] : {std::pair<std::string, std::string>{"{MID}", mid}, {"{BANK}", dir.Path("sine.mf2")},
                                   {"{WAV}", dir.Path("saw.wav")}, {"{WAV48}", dir.Path("saw48.wav")}}) {
    const size_t at = args.find(mark);
    if (at == std::string::npos) continue;
    if (mark == "{BANK}") {
      EXPECT_EQ(MakeSineBank(0)->SaveToFile(path), 1);
    }
    if (mark == "{WAV}") WriteSawWav(path, 44100);
    if (mark == "{WAV48}") WriteSawWav(path, 48000);
    args.replace(at, mark.size(), "'" + path + "'");
  }
  return args;
}

std::vector<std::string> Split(const std::string& text, char by) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  for (std::string p; std::getline(in, p, by);) parts.push_back(p);
  return parts;
}

TEST(CardsBatch, ListsEveryCardOfTheRacksTableOncePerLine) {
  TGMTempDir dir;
  const batchrun::TRun r = batchrun::Batch(dir.Path(""), "cards");
  ASSERT_EQ(r.Code, 0) << r.Err;
  std::set<std::string> listed, modules;
  for (const std::string& line : Split(r.Out, '\n')) {
    const std::vector<std::string> f = Split(line, '\t');
    ASSERT_EQ(f.size(), 5u) << line;
    if (f[1] == "module") {
      EXPECT_TRUE(modules.insert(f[0]).second) << f[0] << " listed twice";
      continue;
    }
    EXPECT_TRUE(listed.insert(f[0]).second) << f[0] << " listed twice";
    if (const TCardEntry* e = FindRegisteredCard(f[0])) {
      EXPECT_EQ(f[1], CardKindName(e->Identity->Kind)) << line;
      EXPECT_EQ(f[2], e->Identity->DisplayName) << line;
      EXPECT_EQ(f[3], std::to_string(e->Identity->ParamCount)) << line;
      EXPECT_EQ(f[4], e->Identity->NeedsBank ? "--bank" : e->Identity->NeedsInput ? "--input" : "-") << line;
    }
  }
  // This process's rack table may also hold cards other tests added; the batch
  // program's is the master card and every registered card, each once.
  std::set<std::string> inTable;
  for (const TRackCardInfo& c : RackCardList()) inTable.insert(c.Unit);
  for (const std::string& unit : listed) EXPECT_TRUE(inTable.count(unit)) << unit << " is not in the rack's table";
  EXPECT_EQ(listed.size(), RegisteredCards().size() + 1);
  for (const TCardEntry& e : RegisteredCards()) EXPECT_TRUE(listed.count(e.Identity->Unit)) << e.Identity->Unit;
  EXPECT_TRUE(listed.count("MasterFX"));
  std::set<std::string> registered;
  for (const TModuleListing& m : ListDesignerModules()) registered.insert(m.ClassName);
  EXPECT_EQ(modules, registered);
  EXPECT_FALSE(modules.empty());
}

// audition: a header and one row per unit given, each of twelve tab-separated
// fields, in the order given; a unit that is no instrument or effect is refused.
TEST(CardsBatch, AuditionPrintsOneRowPerCard) {
  if (!fs::exists(kTimGM)) GTEST_SKIP() << kTimGM << " is needed";
  TGMTempDir dir;
  const batchrun::TRun r =
      batchrun::Batch(dir.Path(""), "audition --soundfont '" + std::string(kTimGM) + "' InstrPlucked1 MasterFX");
  ASSERT_EQ(r.Code, 0) << r.Err;
  const std::vector<std::string> lines = Split(r.Out, '\n');
  ASSERT_EQ(lines.size(), 3u) << r.Out;
  EXPECT_EQ(Split(lines[0], '\t')[0], "unit");
  const std::vector<std::string> pluck = Split(lines[1], '\t'), master = Split(lines[2], '\t');
  ASSERT_EQ(pluck.size(), 12u) << lines[1];
  ASSERT_EQ(master.size(), 12u) << lines[2];
  EXPECT_EQ(pluck[0], "InstrPlucked1");
  EXPECT_EQ(pluck[1], "instrument");
  EXPECT_NE(pluck[2], "-") << lines[1];  // a pitch was measured
  EXPECT_NE(pluck[10].find("key "), std::string::npos) << lines[1];  // the range's worst key
  EXPECT_EQ(master[10], "-") << lines[2];  // an effect plays no range
  EXPECT_EQ(master[0], "MasterFX");
  EXPECT_EQ(master[1], "effect");
  EXPECT_EQ(master[9], "0.0") << lines[2];  // the master card passes its input at its own level
  const batchrun::TRun refused = batchrun::Batch(dir.Path(""), "audition --soundfont '" + std::string(kTimGM) + "' InstrMidiRouter");
  EXPECT_NE(refused.Code, 0);
  EXPECT_NE(refused.Err.find("no instrument or effect card"), std::string::npos) << refused.Err;
}

struct TCardRender {
  std::string Unit;
  std::string Params;  // extra arguments
};

std::vector<TCardRender> PlayableCards() {
  // Cards whose defaults are quiet by design (a low voice gain, a closed
  // formant) play with a setting that opens them.
  const std::map<std::string, std::string> quiet = {
      {"InstrWoodWind1", "--param 10=1300"}, {"InstrShakers1", "--param 10=1300"},
      {"InstrFMVoices1", "--param 10=1300 --param 28=1000 --param 37=1000"}, {"InstrBandedWG1", "--param 10=1300"},
      {"InstrModalbar1", "--param 10=800"},
      // The own-bank sampler cards play a bank file of their own.
      {"InstrSamplerJorvex2", "--bank {BANK}"}, {"InstrSamplerMireval", "--bank {BANK}"}};
  // Cards with a second input get a saw there.
  const std::map<std::string, std::string> fed = {{"FXEQVocoder1", "--input {WAV}"}, {"FX16BandVocoder1", "--input {WAV}"},
                                                  {"FXFFTVocoder1", "--input {WAV}"}, {"FXConvolver1", "--input {WAV}"}};
  std::vector<TCardRender> list;
  for (const TCardEntry& e : RegisteredCards())
    if (e.Identity->Kind == TCardKind::Instrument ||
        e.Identity->Kind == TCardKind::Midi) {
      const auto q = quiet.find(e.Identity->Unit);
      list.push_back({e.Identity->Unit, q == quiet.end() ? "" : q->second});
    }
  // An effect the General MIDI card feeds, with a setting: Delay's wet level.
  list.push_back({"FXDelay2", "--param 11=150"});
  for (const auto& [unit, args] : fed) list.push_back({unit, args});
  // The master card the General MIDI card always plays through.
  list.push_back({"MasterFX", ""});
  return list;
}

class CardRender : public ::testing::TestWithParam<TCardRender> {};

TEST_P(CardRender, OneNoteIsFiniteAndAudible) {
  if (!fs::exists(kTimGM)) GTEST_SKIP() << kTimGM << " is needed";
  TGMTempDir dir;
  const std::string mid = dir.Path("note.mid"), out = dir.Path("note.wav");
  WriteOneNoteMidi(mid);
  const batchrun::TRun r = batchrun::Batch(dir.Path(""), "render '" + mid + "' '" + out + "' --soundfont '" + kTimGM +
                                                             "' --tail 500 --card " + GetParam().Unit + " " +
                                                             Placed(GetParam().Params, dir, mid));
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(r.Err.find("silent"), std::string::npos) << r.Err;
  const std::vector<float> s = WavSamples(out);
  ASSERT_GT(s.size(), 44100u);
  float peak = 0;
  for (float v : s) {
    ASSERT_TRUE(std::isfinite(v));
    peak = std::max(peak, std::fabs(v));
  }
  EXPECT_GT(peak, 0.01f) << GetParam().Unit;
}

INSTANTIATE_TEST_SUITE_P(Registered, CardRender, ::testing::ValuesIn(PlayableCards()),
                         [](const ::testing::TestParamInfo<TCardRender>& p) { return p.param.Unit; });

// The strongest period between 50 and 1000 Hz of the first channel of
// interleaved stereo samples from..from + n, in Hz (autocorrelation).
double DominantPitch(const std::vector<float>& s, size_t from, size_t n) {
  double best = -1, bestLag = 1;
  for (size_t lag = 44; lag <= 882; ++lag) {
    double sum = 0;
    for (size_t i = from; i + 2 * lag < from + 2 * n && i + 2 * lag < s.size(); i += 2)
      sum += double(s[i]) * s[i + 2 * lag];
    if (sum > best) {
      best = sum;
      bestLag = double(lag);
    }
  }
  return 44100.0 / bestLag;
}

// The MIDI cards send the notes the General MIDI card plays: middle C through
// the router, two octaves down on the key split's right side, the pattern of
// MIDI Mod on the held key; the universal card plays the note itself.
class MidiCardRenderPitch : public ::testing::TestWithParam<std::pair<const char*, double>> {};

TEST_P(MidiCardRenderPitch, TheNoteSentPlaysAtItsPitch) {
  if (!fs::exists(kTimGM)) GTEST_SKIP() << kTimGM << " is needed";
  TGMTempDir dir;
  const std::string mid = dir.Path("note.mid"), out = dir.Path("note.wav");
  WriteOneNoteMidi(mid);
  const batchrun::TRun r = batchrun::Batch(dir.Path(""), "render '" + mid + "' '" + out + "' --soundfont '" + kTimGM +
                                                             "' --tail 500 --card " + GetParam().first);
  ASSERT_EQ(r.Code, 0) << r.Err;
  const std::vector<float> s = WavSamples(out);
  ASSERT_GT(s.size(), 44100u);
  const double hz = DominantPitch(s, 2 * 2205, 8820);  // 50..250 ms
  const double expected = 440.0 * std::pow(2.0, (GetParam().second - 69) / 12.0);
  // Within a semitone, or an octave below (a piano's fundamental may be weaker than its second partial).
  const double semis = 12 * std::log2(hz / expected);
  EXPECT_TRUE(std::fabs(semis) < 0.7 || std::fabs(semis + 12) < 0.7 || std::fabs(semis - 12) < 0.7)
      << hz << " Hz for key " << GetParam().second;
}

INSTANTIATE_TEST_SUITE_P(Cards, MidiCardRenderPitch,
                         ::testing::Values(std::make_pair("InstrMidiRouter", 60.0),
                                           std::make_pair("InstrMIDIKeySplit", 36.0),
                                           std::make_pair("InstrMidiArpeggiator", 60.0),
                                           std::make_pair("PAMSynth2", 60.0)),
                         [](const auto& p) { return std::string(p.param.first); });

// The own-bank sampler cards given the one-sine bank play middle C at its pitch.
TEST(OwnBankCardRender, TheBankGivenPlaysAtTheKeysPitch) {
  if (!fs::exists(kTimGM)) GTEST_SKIP() << kTimGM << " is needed";
  for (const char* unit : {"InstrSamplerJorvex2", "InstrSamplerMireval"}) {
    TGMTempDir dir;
    const std::string mid = dir.Path("note.mid"), out = dir.Path("note.wav");
    WriteOneNoteMidi(mid);
    const batchrun::TRun r = batchrun::Batch(dir.Path(""), "render '" + mid + "' '" + out + "' --soundfont '" + kTimGM +
                                                               "' --tail 500 --card " + unit + " " +
                                                               Placed("--bank {BANK}", dir, mid));
    ASSERT_EQ(r.Code, 0) << unit << ": " << r.Err;
    const std::vector<float> s = WavSamples(out);
    ASSERT_GT(s.size(), 44100u) << unit;
    EXPECT_NEAR(12 * std::log2(DominantPitch(s, 2 * 2205, 8820) / kSineRootHz), 0.0, 0.2) << unit;
  }
}

struct TRefusal {
  const char* Name;
  const char* Args;
  const char* Said;
};

const TRefusal kRefusals[] = {
    {"UnknownUnit", "--card NoSuchCard", "no card unit named 'NoSuchCard'"},
    {"HostUnit", "--card InstrAudioChannel1", "is a host card"},
    {"IndexBeyondTheCard", "--card FXDelay2 --param 15=1", "FXDelay2 has parameters 0..14"},
    {"ValueOutOfRange", "--card FXDelay2 --param 11=999", "takes 0..200"},
    {"ValueNotANumber", "--card FXDelay2 --param 11=loud", "not a number: loud"},
    {"NoIndex", "--card FXDelay2 --param =3", "INDEX=VALUE"},
    {"ParamWithoutCard", "--param 11=3", "--param needs --card UNIT"},
    {"BankWithoutCard", "--bank {MID}", "--bank needs --card UNIT"},
    {"BankNotThere", "--card InstrSamplerJorvex2 --bank /nonexistent/none.mf2", "no such bank file"},
    {"BankForACardWithoutOne", "--card InstrFlute1 --bank {MID}", "plays no bank file of its own"},
    {"BankThatDoesNotRead", "--card InstrSamplerJorvex2 --bank {MID}", "not a sampler bank that reads"},
    {"BankMissing", "--card InstrSamplerMireval", "InstrSamplerMireval needs --bank FILE"},
    {"InputMissing", "--card FXConvolver1", "FXConvolver1 needs --input FILE"},
    {"InputForACardWithoutOne", "--card FXDelay2 --input {WAV}", "FXDelay2 has no second input"},
    {"InputWithoutCard", "--input {WAV}", "--input needs --card UNIT"},
    {"InputNotAWave", "--card FXEQVocoder1 --input {MID}", "not a WAV file"},
    {"InputAtAnotherRate", "--card FXEQVocoder1 --input {WAV48}", "48000 Hz, the render runs at 44100 Hz"},
};

class CardRenderRefusal : public ::testing::TestWithParam<TRefusal> {};

TEST_P(CardRenderRefusal, SaysWhyAndLeavesNoFile) {
  if (!fs::exists(kTimGM)) GTEST_SKIP() << kTimGM << " is needed";
  TGMTempDir dir;
  const std::string mid = dir.Path("note.mid"), out = dir.Path("note.wav");
  WriteOneNoteMidi(mid);
  const batchrun::TRun r = batchrun::Batch(
      dir.Path(""), "render '" + mid + "' '" + out + "' --soundfont '" + kTimGM + "' " + Placed(GetParam().Args, dir, mid));
  EXPECT_NE(r.Code, 0);
  EXPECT_NE(r.Err.find(GetParam().Said), std::string::npos) << r.Err;
  EXPECT_FALSE(fs::exists(out));
}

INSTANTIATE_TEST_SUITE_P(Cases, CardRenderRefusal, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<TRefusal>& p) { return std::string(p.param.Name); });

// The audition's figures on made-up renders whose faults are known: each
// fault is found and named, and nothing else.

constexpr TCardIdentity kPitched{.Unit = "Pitched", .ClassName = "", .Kind = TCardKind::Instrument, .DisplayName = ""};
constexpr TCardIdentity kClean{.Unit = "Clean", .ClassName = "", .Kind = TCardKind::Instrument, .DisplayName = "",
                               .BandLimited = true};
constexpr TCardIdentity kEffect{.Unit = "Fx", .ClassName = "", .Kind = TCardKind::Effect, .DisplayName = ""};

// How a made-up instrument plays: its tuning, an offset while a note sounds,
// its level and how it follows velocity, a tone above 16 kHz, the chord's release.
struct TVoice {
  double Cents = 0, Dc = 0, Level = 0.05, VelocityPower = 1, HfLevel = 0, ChordReleaseS = 0.02;
};

std::vector<float> PlayMadeUp(const TVoice& v) {
  const size_t frames = static_cast<size_t>(10.5 * audition::kRate);
  std::vector<double> mix(frames, 0.0);
  const int32_t chordOn = audition::InstrumentNotes().back().OnMs;
  for (const audition::TNote& n : audition::InstrumentNotes()) {
    const double hz = 440.0 * std::pow(2.0, (n.Key - 69 + v.Cents / 100) / 12.0);
    const double a = v.Level * std::pow(n.Velocity / 100.0, v.VelocityPower);
    const double release = n.OnMs == chordOn ? v.ChordReleaseS : 0.02;
    const size_t on = static_cast<size_t>(n.OnMs) * audition::kRate / 1000, off = static_cast<size_t>(n.OffMs) * audition::kRate / 1000;
    for (size_t i = on; i < frames; ++i) {
      const double t = static_cast<double>(i - on) / audition::kRate;
      const double gate = i < off ? 1.0 : std::exp(-static_cast<double>(i - off) / audition::kRate / release);
      if (gate < 1e-7) break;
      double x = 0;
      for (int h = 1; h <= 4; ++h) x += std::sin(2 * M_PI * h * hz * t) / h;
      mix[i] += gate * (a * x + v.Dc + v.HfLevel * std::sin(2 * M_PI * 17321.0 * t));
    }
  }
  std::vector<float> s(2 * frames);
  for (size_t i = 0; i < frames; ++i) s[2 * i] = s[2 * i + 1] = static_cast<float>(mix[i]);
  return s;
}

std::string Joined(const std::vector<std::string>& faults) {
  std::string all;
  for (const std::string& f : faults) all += f + "; ";
  return all;
}

struct TFaultCase {
  const char* Name;
  std::function<void(TVoice&)> Change;
  const char* Said;  // nullptr: no fault
};

TEST(AuditionFigures, NameEachFaultOfAMadeUpInstrument) {
  const TFaultCase cases[] = {
      {"clean", [](TVoice&) {}, nullptr},
      {"sharp", [](TVoice& v) { v.Cents = 25; }, "pitch +25 cents"},
      {"flat", [](TVoice& v) { v.Cents = -30; }, "pitch -30 cents"},
      {"offset", [](TVoice& v) { v.Dc = 0.01; }, "DC -40.0 dBFS"},
      {"quiet", [](TVoice& v) { v.Level = 0.004; }, "held note RMS"},
      {"deaf to velocity", [](TVoice& v) { v.VelocityPower = 0; }, "velocity 127 against 32"},
      {"clipping chord", [](TVoice& v) { v.Level = 0.25; }, "reaches full scale"},
      {"ringing on", [](TVoice& v) { v.ChordReleaseS = 3; }, "5 s after the last note-off"},
      {"aliasing", [](TVoice& v) { v.HfLevel = 0.01; }, "above 16 kHz"},
  };
  for (const TFaultCase& c : cases) {
    TVoice v;
    c.Change(v);
    std::vector<float> s = PlayMadeUp(v);
    for (float& x : s) x = std::clamp(x, -1.0f, 32767.0f / 32768.0f);  // as the 16-bit file holds it
    const std::vector<std::string> faults = audition::Faults(kClean, audition::MeasureInstrument(s, false));
    if (!c.Said) {
      EXPECT_TRUE(faults.empty()) << c.Name << ": " << Joined(faults);
      continue;
    }
    ASSERT_EQ(faults.size(), 1u) << c.Name << ": " << Joined(faults);
    EXPECT_NE(faults[0].find(c.Said), std::string::npos) << c.Name << ": " << faults[0];
  }
  // Energy above 16 kHz counts only for a card that claims clean oscillators.
  TVoice v;
  v.HfLevel = 0.01;
  EXPECT_TRUE(audition::Faults(kPitched, audition::MeasureInstrument(PlayMadeUp(v), false)).empty());
}

// A made-up FM bell at C2: the carrier on the key, the first sidebands of a
// modulator at 1.40693 times 14.4 dB under it, the second 30 dB under. No
// period repeats: the one that repeats best lies well off the key, while its
// strike tone, the carrier the ear follows, is on it. A harmonic tone and a
// pair of unison partials 16 cents apart read the same either way.
TEST(AuditionFigures, ABellsPitchIsItsStrikeTone) {
  const double f = 440.0 * std::pow(2.0, (36 - 69) / 12.0), fm = 1.40693 * f;
  const double side1 = std::pow(10.0, -14.4 / 20), side2 = std::pow(10.0, -30.0 / 20);
  struct TTone {
    const char* Name;
    std::vector<std::pair<double, double>> Partials;  // Hz, amplitude
    bool PeriodOff;  // the period's reading misses the key by more than 10 cents
  };
  const double up = std::pow(2.0, 8.0 / 1200), down = 1 / up;
  const TTone tones[] = {
      {"bell", {{f, 1}, {f + fm, side1}, {fm - f, side1}, {f + 2 * fm, side2}, {2 * fm - f, side2}}, true},
      {"harmonic", {{f, 1}, {2 * f, 0.5}, {3 * f, 0.33}, {4 * f, 0.25}}, false},
      {"unison pair", {{f * up, 1}, {f * down, 1}, {2 * f * up, 0.5}, {2 * f * down, 0.5}}, false},
  };
  for (const TTone& t : tones) {
    std::vector<double> x(66150);
    for (size_t i = 0; i < x.size(); ++i)
      for (const auto& [hz, a] : t.Partials) x[i] += 0.1 * a * std::sin(2 * M_PI * hz * static_cast<double>(i) / audition::kRate);
    const double period = 1200 * std::log2(audition::FundamentalHz(x) / f);
    const double strike = 1200 * std::log2(audition::StrikeToneHz(x, audition::FundamentalHz(x)) / f);
    EXPECT_NEAR(strike, 0.0, 1.0) << t.Name;
    if (t.PeriodOff) EXPECT_GT(std::fabs(period), 10.0) << t.Name;
    else EXPECT_NEAR(period, 0.0, 2.0) << t.Name;
  }
  EXPECT_TRUE(std::isnan(audition::StrikeToneHz(std::vector<double>(66150, 0.0), f)));
  EXPECT_TRUE(std::isnan(audition::StrikeToneHz(std::vector<double>(66150, 0.1), std::nan(""))));
}

// A made-up instrument playing the range: each note's tuning, level and
// offset as a case makes them (the note, and whether it is the card's first).
struct TRangeTone {
  double Cents = 0, Level = 0.05, Dc = 0;
  int Harmonics = 4;
};
using TRangeChange = std::function<void(const audition::TRangeNote&, TRangeTone&)>;

std::vector<float> PlayMadeUpRange(const TRangeChange& change, int32_t keyStep) {
  const std::vector<audition::TRangeNote> notes = audition::RangeNotes(keyStep);
  const size_t frames = static_cast<size_t>((notes.back().Note.OffMs + 1500) * int64_t{audition::kRate} / 1000);
  std::vector<double> mix(frames, 0.0);
  for (const audition::TRangeNote& n : notes) {
    TRangeTone t;
    t.Level *= n.Note.Velocity / 100.0;
    change(n, t);
    const double hz = 440.0 * std::pow(2.0, (n.Note.Key - 69 + t.Cents / 100) / 12.0);
    const size_t on = static_cast<size_t>(n.Note.OnMs) * audition::kRate / 1000, off = static_cast<size_t>(n.Note.OffMs) * audition::kRate / 1000;
    for (size_t i = on; i < std::min(frames, off + audition::kRate / 10); ++i) {
      const double time = static_cast<double>(i - on) / audition::kRate;
      const double gate = i < off ? 1.0 : std::exp(-static_cast<double>(i - off) / (0.01 * audition::kRate));
      double x = 0;
      for (int h = 1; h <= t.Harmonics && h * hz < audition::kRate / 2; ++h) x += std::sin(2 * M_PI * h * hz * time) / h;
      mix[i] += gate * (t.Level * x + t.Dc);
    }
  }
  std::vector<float> s(2 * frames);
  for (size_t i = 0; i < frames; ++i)
    s[2 * i] = s[2 * i + 1] = std::clamp(static_cast<float>(mix[i]), -1.0f, 32767.0f / 32768.0f);
  return s;
}

struct TRangeCase {
  const char* Name;
  TRangeChange Change;
  const char* Where;  // nullptr: no fault
  const char* Said;
  const TCardIdentity* Card = &kPitched;
};

// The range's figures on made-up renders: each fault is found and named with
// its key, velocity and figure, and nothing else.
TEST(AuditionFigures, NameEachRangeFaultWithItsKeyAndVelocity) {
  const TRangeCase cases[] = {
      {"clean", [](const audition::TRangeNote&, TRangeTone&) {}, nullptr, nullptr},
      {"first note silent", [](const audition::TRangeNote& n, TRangeTone& t) { if (n.First) t.Level = 0.0002; },
       "key 60 velocity 100 (first note): ", "first half second -"},
      {"sharp at C2", [](const audition::TRangeNote& n, TRangeTone& t) { if (n.Note.Key == 36 && n.Chord < 0) t.Cents = 58; },
       "key 36 velocity ", ": pitch +58 cents"},
      {"quiet low keys", [](const audition::TRangeNote& n, TRangeTone& t) { if (n.Note.Key < 48) t.Level *= 0.01; },
       "velocity 64: ", "first half second -"},
      {"moderate touch unheard", [](const audition::TRangeNote& n, TRangeTone& t) { t.Level = 0.05 * std::pow(n.Note.Velocity / 127.0, 5); },
       "velocity 64: ", "29.8 dB under velocity 127"},
      {"chord clips", [](const audition::TRangeNote& n, TRangeTone& t) { if (n.Chord == 2) t.Level = 0.4; },
       "chord from key 84 velocity 127: ", "four-note chord reaches full scale"},
      {"DC at the top", [](const audition::TRangeNote& n, TRangeTone& t) { if (n.Note.Key >= 90 && n.Chord < 0) t.Dc = 0.01; },
       "key 9", ": DC -40.0 dBFS"},
      // Harmonics up to the top of the band are not taken for aliasing, also
      // where the pitch estimate of a high key is a hertz or two off.
      {"clean oscillator's harmonics", [](const audition::TRangeNote&, TRangeTone& t) { t.Harmonics = 12; }, nullptr, nullptr,
       &kClean},
  };
  for (const TRangeCase& c : cases) {
    const audition::TRangeResult r = audition::MeasureRange(*c.Card, PlayMadeUpRange(c.Change, 3), 3);
    const std::vector<std::string> faults = audition::RangeFaults(r);
    if (!c.Where) {
      EXPECT_TRUE(faults.empty()) << c.Name << ": " << Joined(faults);
      continue;
    }
    EXPECT_TRUE(std::any_of(faults.begin(), faults.end(), [&](const std::string& f) {
      return f.find(c.Where) != std::string::npos && f.find(c.Said) != std::string::npos;
    }))
        << c.Name << ": " << Joined(faults);
    EXPECT_LT(r.Worst.Margin, 0) << c.Name << ": " << r.Worst.Text();
  }
}

// The made-up effect input: the effect song's notes as plain sines.
std::vector<float> EffectInput() {
  std::vector<float> s(static_cast<size_t>(2 * 3 * audition::kRate), 0.0f);
  for (const audition::TNote& n : audition::EffectNotes())
    for (size_t i = static_cast<size_t>(n.OnMs) * audition::kRate / 1000; i < static_cast<size_t>(n.OffMs) * audition::kRate / 1000; ++i)
      for (int c = 0; c < 2; ++c)
        s[2 * i + c] += static_cast<float>(0.1 * std::sin(2 * M_PI * 440.0 * std::pow(2.0, (n.Key - 69) / 12.0) * i / audition::kRate));
  return s;
}

TEST(AuditionFigures, NameAnEffectsLevelSilenceAndCutTail) {
  const std::vector<float> in = EffectInput();
  // A tail fading under the floor, then ending: no fault.
  std::vector<float> faded = in;
  for (size_t i = 2 * 2 * audition::kRate; i < faded.size(); ++i) faded[i] = static_cast<float>(0.1 * std::exp(-(i / 2 - 2.0 * audition::kRate) / 2000.0));
  EXPECT_TRUE(audition::Faults(kEffect, audition::MeasureEffect(faded, in)).empty());
  // Four times as loud.
  std::vector<float> loud = faded;
  for (float& x : loud) x *= 4;
  const std::vector<std::string> l = audition::Faults(kEffect, audition::MeasureEffect(loud, faded));
  ASSERT_EQ(l.size(), 1u) << Joined(l);
  EXPECT_NE(l[0].find("level +12.0 dB"), std::string::npos) << l[0];
  // A tail cut off while still sounding at -40 dBFS.
  std::vector<float> cut = faded;
  for (size_t i = 2 * 2 * audition::kRate; i < cut.size(); ++i) cut[i] = i < 2 * 2.5 * audition::kRate ? 0.01f : 0.0f;
  const std::vector<std::string> c = audition::Faults(kEffect, audition::MeasureEffect(cut, in));
  ASSERT_EQ(c.size(), 1u) << Joined(c);
  EXPECT_NE(c[0].find("ends at -40.0 dBFS"), std::string::npos) << c[0];
  // Nothing at all.
  const std::vector<std::string> q = audition::Faults(kEffect, audition::MeasureEffect(std::vector<float>(in.size()), in));
  ASSERT_FALSE(q.empty());
  EXPECT_NE(q[0].find("silent"), std::string::npos) << q[0];
}

// Every registered instrument and effect card, rendered and measured as the
// audition does (an instrument's range on every third key), keeps its kind's
// limits; a card outside them names itself, the key, the velocity, the figure
// and the limit. The cards are heard in groups, a test each, so the program's
// shards share the renders.
constexpr int kAuditionGroups = 24;
// A fault a card keeps, and why: printed as a known failure. Any other fault
// of that card fails as any card's would, and a card here that no longer
// shows its fault fails too, so that its entry is looked at again.
struct TKeptFault {
  const char* Unit;
  const char* Fault;  // the text each of the card's faults holds
};
constexpr TKeptFault kKeptFaults[] = {
    // The General MIDI card leaves sixteen channels their headroom (a dense
    // arrangement peaks near -7 dBFS, see MusicThrummerTest): its bank's top
    // piano keys at a moderate touch sound as quiet as the bank makes them.
    {"SoundThrummerSynth1", "first half second"},
};

const TKeptFault* KeptFaultOf(const std::string& unit) {
  for (const TKeptFault& k : kKeptFaults)
    if (unit == k.Unit) return &k;
  return nullptr;
}
// The SoundFont the program's General MIDI card takes by default where it is
// installed (scripts/setup installs it): the figures are those of
// zarvo-batch audition, whose effects hear its notes.
constexpr const char* kAuditionGM = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

// The units of group g: every kGroups-th instrument or effect card, the master card in group 0.
std::vector<std::string> AuditionGroup(int g) {
  std::vector<std::string> units;
  if (g == 0) units.push_back("MasterFX");
  int i = 0;
  for (const TCardEntry& e : RegisteredCards()) {
    if (e.Identity->Kind != TCardKind::Instrument && e.Identity->Kind != TCardKind::Effect) continue;
    if (i++ % kAuditionGroups == g) units.push_back(e.Identity->Unit);
  }
  return units;
}

// TMPDIR while the audition runs: its renders go into the test's own folder.
class TTempDirFor {
 public:
  explicit TTempDirFor(const std::string& dir) {
    if (const char* old = std::getenv("TMPDIR")) Old_ = old;
    setenv("TMPDIR", dir.c_str(), 1);
  }
  ~TTempDirFor() {
    if (Old_) setenv("TMPDIR", Old_->c_str(), 1);
    else unsetenv("TMPDIR");
  }

 private:
  std::optional<std::string> Old_;
};

class CardAudition : public ::testing::TestWithParam<int> {};

TEST_P(CardAudition, EveryCardKeepsItsKindsLimits) {
  if (!fs::exists(kAuditionGM)) GTEST_SKIP() << kAuditionGM << " is needed";
  const std::vector<std::string> units = AuditionGroup(GetParam());
  ASSERT_FALSE(units.empty());
  TGMTempDir dir;
  std::string args = "audition --key-step 3 --soundfont '" + std::string(kAuditionGM) + "'";
  for (const std::string& u : units) args += " " + u;
  batchrun::TRun r;
  {
    TTempDirFor tmp(dir.Path(""));
    r = batchrun::Batch(dir.Path(""), args);
  }
  ASSERT_EQ(r.Code, 0) << r.Err;
  const std::vector<std::string> lines = Split(r.Out, '\n');
  ASSERT_EQ(lines.size(), units.size() + 1) << r.Out;
  const std::vector<std::string> header = Split(lines[0], '\t');
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string> row = Split(lines[i], '\t');
    ASSERT_EQ(row.size(), header.size()) << lines[i];
    EXPECT_EQ(row[0], units[i - 1]);
    std::string figures;
    for (size_t f = 2; f + 1 < row.size(); ++f) figures += (f > 2 ? ", " : "") + header[f] + " " + row[f];
    if (const TKeptFault* kept = KeptFaultOf(row[0])) {
      EXPECT_NE(row.back(), "-") << row[0] << " keeps every limit now: take it off the list of kept faults";
      for (const std::string& fault : Split(row.back(), ';'))
        EXPECT_NE(fault.find(kept->Fault), std::string::npos) << row[0] << ": " << fault << "\n  " << figures;
      std::printf("known failure: %s: %s\n", row[0].c_str(), row.back().c_str());
      continue;
    }
    EXPECT_EQ(row.back(), "-") << row[0] << " (" << row[1] << "): " << row.back() << "\n  " << figures;
  }
}

INSTANTIATE_TEST_SUITE_P(Groups, CardAudition, ::testing::Range(0, kAuditionGroups));

// Faults mended on cards that still keep others: across the range (every
// third key) the card's faults name none of that kind.
struct TRangeMend {
  const char* Unit;
  const char* Fault;  // the text no fault of the card may hold
};
constexpr TRangeMend kRangeMends[] = {
    {"InstrKPSSynthMulti1", "DC"},  // a string's slowly dying offset got through one blocker
};

class CardRangeMend : public ::testing::TestWithParam<TRangeMend> {};

TEST_P(CardRangeMend, TheFaultStaysMended) {
  if (!fs::exists(kAuditionGM)) GTEST_SKIP() << kAuditionGM << " is needed";
  TGMTempDir dir;
  batchrun::TRun r;
  {
    TTempDirFor tmp(dir.Path(""));
    r = batchrun::Batch(dir.Path(""), "audition --key-step 3 --soundfont '" + std::string(kAuditionGM) + "' " + GetParam().Unit);
  }
  ASSERT_EQ(r.Code, 0) << r.Err;
  const std::vector<std::string> lines = Split(r.Out, '\n');
  ASSERT_EQ(lines.size(), 2u) << r.Out;
  const std::string faults = Split(lines[1], '\t').back();
  EXPECT_EQ(faults.find(GetParam().Fault), std::string::npos) << GetParam().Unit << ": " << faults;
}

INSTANTIATE_TEST_SUITE_P(Cases, CardRangeMend, ::testing::ValuesIn(kRangeMends),
                         [](const ::testing::TestParamInfo<TRangeMend>& p) {
                           std::string name = std::string(p.param.Unit) + "_" + p.param.Fault;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
