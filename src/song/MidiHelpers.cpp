/*
 * Converts between song events and MIDI values: splits 14-bit numbers into 7-bit halves, builds
 * the controller messages for RPN and NRPN events, names controllers and event kinds, and sets the
 * start values of playback state. InitMidiHelpers prepares the shared tables and default blocks.
 * Names and value tables can be had without it, but the default blocks get their values there.
 * DoneMidiHelpers frees the name list.
 */
#include "song/MidiHelpers.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/MidiStatus.h"
#include "song/EventRecord.h"
#include "song/SongCommon.h"

namespace {

std::vector<std::string>* g_controllerNames = nullptr;
std::array<TMidiValueTable, kMidiValueTableCount> g_valueTables{};
std::array<float, 4> g_fourBlock{};
TVoiceParams g_defaultVoiceParams{};
TVoiceKeyBlock g_globalKeyBlock{};
bool g_tablesReady = false;

// Numbers from 128 up lie past MIDI's own controllers, 0 to 127, so that aftertouch, pitch bend
// and the RPN tunings can share the arrays indexed by controller.
const std::pair<int, const char*> kControllerNames[] = {
    {0, "Bank Select"}, {1, "Mod Wheel Coarse"}, {2, "Breath Coarse"}, {4, "Foot Pedal Coarse"},
    {5, "Portamento Coarse"}, {6, "Data Entry Coarse"}, {7, "Volume Coarse"}, {8, "Balance Coarse"},
    {10, "Pan Coarse"}, {11, "Expression Coarse"}, {12, "Effect1 Coarse"}, {13, "Effect2 Coarse"},
    {16, "Slider1"}, {17, "Slider2"}, {18, "Slider3"}, {19, "Slider4"}, {32, "Bank Select Fine"},
    {33, "Mod Wheel Fine"}, {34, "Breath Fine"}, {36, "Foot Fine"}, {37, "Portamento Fine"},
    {38, "Data Fine"}, {39, "Volume Fine"}, {40, "Balance Fine"}, {42, "Pan Fine"},
    {43, "Expression Fine"}, {44, "Effect1 Fine"}, {45, "Effect2 Fine"}, {64, "Hold On/Off"},
    {65, "Portamento On/Off"}, {66, "Sustenento On/Off"}, {67, "Soft Pedal On/Off"},
    {68, "Legato Pedal On/Off"}, {69, "Hold2 On/Off"}, {70, "Sound Variation"}, {71, "Sound Timbre"},
    {72, "Sound Release"}, {73, "Sound Attack"}, {74, "Sound Brightness"}, {75, "Sound Control6"},
    {76, "Sound Control7"}, {77, "Sound Control8"}, {78, "Sound Control9"}, {79, "Sound Control10"},
    {80, "Button1"}, {81, "Button2"}, {82, "Button3"}, {83, "Button4"}, {91, "Effects Level"},
    {92, "Tremelo Level"}, {93, "Chorus Level"}, {94, "Celeste/Detune"}, {95, "Phaser Level"},
    {96, "Data Button Inc"}, {97, "Data Button Dec"}, {98, "NRPN Fine"}, {99, "NRPN Coarse"},
    {100, "RPN Fine"}, {101, "RPN Coarse"}, {120, "All Sound Off"}, {121, "All Controllers Off"},
    {122, "Local Keyboard On"}, {123, "All Notes Off"}, {124, "Omni Mode Off"}, {125, "Omni Mode On"},
    {126, "Mono Operation"}, {127, "Poly Operation"}, {128, "ChanAft"}, {129, "KeyAft"},
    {130, "PitchBend"}, {131, "RPN PitchBend Range"}, {132, "RPN Fine Tune"}, {133, "RPN Coarse Tune"}};

struct TKindName {
  int Kind;
  const char* Long;
  const char* Short;
};
const TKindName kKindNames[] = {
    {0, "Sequence Number", "SeqNo"}, {1, "Text", "Text"}, {2, "Copyright Notice", "Copyright"},
    {3, "Track Name", "TrackName"}, {4, "Instrument Name", "InstrName"}, {5, "Lyric", "Lyric"},
    {20, "RPN", "RPN"}, {21, "NRPN", "NRPN"}, {33, "Track Start", "TrkStart"}, {47, "Track End", "TrkEnd"},
    {81, "Tempo Change", "Tempo"}, {84, "SMPTE", "SMPTE"}, {88, "Time Signature", "TimeSig"},
    {89, "Key Signature", "KeySig"}, {127, "Sequencer Specific", "Seq"}, {128, "Note Off", "Note Off"},
    {144, "Note On", "Note On"}, {160, "Key Aftertouch", "KeyAft"}, {176, "Controller", "Ctrl"},
    {192, "Program Change", "ProgChange"}, {208, "Channel Aftertouch", "ChanAft"},
    {224, "Pitch Bend", "PitchBend"}, {240, "System Exclusive", "SysX"},
    {247, "System Exclusive Continuous", "SysXCont"}, {255, "Meta Event", "Meta"}};

void BuildValueTables() {
  for (int j = 0; j < 128; ++j) {
    // Tables 0 to 3 are linear: table 0 centres on 64 (0 gives -1, 64 gives 0), table 1 reaches 1
    // at 127, table 2 centres on 60, and table 3 reaches 1 at 120.
    g_valueTables[0][j] = (j - 64) / 64.0;
    g_valueTables[1][j] = j / 127.0;
    g_valueTables[2][j] = (j - 60) / 60.0;
    g_valueTables[3][j] = j / 120.0;
    g_valueTables[4][j] = TriangleLfo(j, 3);
    g_valueTables[5][j] = TriangleLfo(j, 6);
    g_valueTables[6][j] = TriangleLfo(j, 9);
    g_valueTables[7][j] = TriangleLfo(j, 12);
    for (int t = 0; t < 4; ++t) g_valueTables[8 + t][j] = g_valueTables[4 + t][j] * 2 - 1;
    // Tables 12 and 13 repeat every 12 and 24 values, running from 0 to 1. Tables 14 and 15 divide
    // as integers first, which makes steps: in table 15, 24 to 35 give 2 / 11. Table 14 truncates
    // towards zero, so 49 to 71 all give 0.
    g_valueTables[12][j] = (j % 12) / 11.0;
    g_valueTables[13][j] = (j % 24) / 23.0;
    g_valueTables[14][j] = ((j - 60) / 12) / 11.0;
    g_valueTables[15][j] = (j / 12) / 11.0;
  }
  g_tablesReady = true;
}

// Data1 holds the parameter number and Data2 its value. MIDI wants the parameter selected before
// its data arrives, so m1 and m2 must be sent before m3 and m4.
void MakeControllerPairs(const TEventRecord& event, int channel, uint8_t numCoarse, uint8_t numFine,
                         uint32_t& m1, uint32_t& m2, uint32_t& m3, uint32_t& m4) {
  MakeParamControllerPair(numCoarse, numFine, channel, event.Data1, m1, m2);
  MakeParamControllerPair(midi::kCcDataEntryMsb, midi::kCcDataEntryLsb, channel, event.Data2, m3, m4);
}

}  // namespace

void SplitMsbLsb(int16_t value, uint8_t& lsb, uint8_t& msb) {
  // For 0 to 16383 msb is at most 127, so the mask for lsb is 0x7F: 300 gives msb 2 and lsb 44,
  // which JoinMsbLsb puts together as 2 * 128 + 44.
  uint32_t ext = static_cast<uint32_t>(static_cast<int32_t>(value));
  msb = static_cast<uint8_t>(ext >> 7);
  lsb = static_cast<uint8_t>((msb | 0x7F) & static_cast<uint32_t>(value));
}

int32_t JoinMsbLsb(uint8_t lsb, int32_t msb) { return msb * 128 + lsb; }

void SplitPitchBend(int16_t value, uint8_t& lsb, uint8_t& msb) {
  // Moves a signed bend of -8192 to 8191 into the unsigned 14-bit range: a bend of 0 becomes 8192,
  // msb 64 and lsb 0.
  SplitMsbLsb(static_cast<int16_t>(value + 8192), lsb, msb);
}

void MakeParamControllerPair(uint8_t coarseController, uint8_t fineController, int channel, int32_t value,
                             uint32_t& coarseMsg, uint32_t& fineMsg) {
  uint8_t lsb, msb;
  SplitMsbLsb(static_cast<int16_t>(value), lsb, msb);
  uint8_t status = static_cast<uint8_t>(midi::kControlChange + (channel & 0x0F));
  coarseMsg = PackShortMessage(status, coarseController, msb);
  fineMsg = PackShortMessage(status, fineController, lsb);
}

void MakeRpnMessages(const TEventRecord& event, int channel, uint32_t& m1, uint32_t& m2, uint32_t& m3, uint32_t& m4) {
  MakeControllerPairs(event, channel, midi::kCcRpnMsb, midi::kCcRpnLsb, m1, m2, m3, m4);
}

void MakeNrpnMessages(const TEventRecord& event, int channel, uint32_t& m1, uint32_t& m2, uint32_t& m3,
                      uint32_t& m4) {
  MakeControllerPairs(event, channel, midi::kCcNrpnMsb, midi::kCcNrpnLsb, m1, m2, m3, m4);
}

int32_t SongPosToTicks(int32_t position, int32_t tpqn) {
  const double oneOver24 = static_cast<double>(1.0f / 24.0f);
  // A song position counts units of six MIDI clocks, with 24 clocks to the quarter note: position
  // 4 at 480 ticks per quarter is 480 ticks. The factor is rounded to single precision first, and
  // changing that can alter the rounded result.
  return SongRoundToInt(static_cast<double>(position) * 6 * oneOver24 * tpqn);
}

int32_t TicksToSongPos(int32_t ticks, int32_t tpqn) {
  if (tpqn == 0) return 0;
  return SongRoundToInt(static_cast<double>(ticks) / tpqn * 24 / 6);
}

std::string MetaEventName(bool longForm, int kind) {
  if (kind >= 8 && kind <= 15) return longForm ? "Miscellaneous Text" : "MiscText";
  for (const auto& k : kKindNames)
    if (k.Kind == kind) return longForm ? k.Long : k.Short;
  return "Unknown";
}

std::string ControllerName(int index) {
  if (index < 0 || index >= kControllerNameCount) return {};
  // The vector gives a direct index while it exists; before InitMidiHelpers and after
  // DoneMidiHelpers the table is searched instead, with the same result. A number in range without
  // a name gives an empty string.
  if (g_controllerNames) return (*g_controllerNames)[index];
  for (const auto& c : kControllerNames)
    if (c.first == index) return c.second;
  return {};
}

double TriangleLfo(int32_t position, int32_t period) {
  if (period == 0) return 0.0;
  int32_t a = position % (2 * period);
  if (a < period) return 2.0 * a / period;
  return 2.0 * (0.5 - static_cast<double>(a - period) / period);
}

// The result runs from 1/12 to 13 and is 1 where x or amount is 0. With x = 1, amount 12 gives k =
// 1 and so 1/2, and amount -12 gives k = -1 and so 2.
float CurveValue(float x, float amount) {
  if (amount == 0.0f) return 1.0f;
  float k = amount > 0 ? x * amount / 12.0f : -(x * std::fabs(amount) / 12.0f);
  if (k > 0) return 1.0f / std::min(1.0f + k, 12.0f);
  return 1.0f + std::min(std::fabs(k), 12.0f);
}

void InitMidiInState(TMidiInState& b) {
  b = TMidiInState{};
  // Volume and expression start full, while balance, pan, pitch bend and the fine and coarse
  // tunings start in the middle.
  b.ControllerValues[7] = 1.0;
  b.ControllerValues[11] = 1.0;
  for (int i : {8, 10, 130, 132, 133}) b.ControllerValues[i] = 0.5;
  b.ControllerValues[131] = 0.015625;
  for (int i : {70, 71, 76, 77}) b.ControllerKinds[i] = 1;
  for (int i : {72, 73, 74, 75}) b.ControllerKinds[i] = 2;
  // Depends on the kinds set just above: kind 2 starts with factor 1, the others with 0.
  for (int i = 0; i < kControllerNameCount; ++i) b.ControllerFactors[i] = b.ControllerKinds[i] == 2 ? 1.0f : 0.0f;
  b.FollowValues = {1.0, 0.5, 1.0, 1.0, 0.5, 1.0};
  b.ScaleValues = {2.0, 0.0, 1.0, 1.0};
}

void InitVoiceParams(TVoiceParams& block) {
  // Fields not listed below keep the values this gives them; the listed ones start at 1, which as
  // a factor changes nothing.
  block = TVoiceParams{};
  for (float* f : {&block.FilterEnvAmount, &block.Volume, &block.CutoffFactor, &block.LeftGain, &block.RightGain,
                   &block.AttackFactor, &block.DecayFactor, &block.ReleaseFactor, &block.ModEnvAttackFactor,
                   &block.ModEnvDecayFactor, &block.ModEnvReleaseFactor, &block.ModLfoDelayFactor,
                   &block.ModLfoFrequencyFactor, &block.PitchFactor})
    *f = 1.0f;
}

void ClearVoiceKeyBlock(TVoiceKeyBlock& block) { block.fill(0); }

const TMidiValueTable& MidiValueTable(int number) {
  // Builds the tables on first use when InitMidiHelpers has not run. A number out of range gets
  // the nearest table, so the reference is valid for any input.
  if (!g_tablesReady) BuildValueTables();
  return g_valueTables[std::clamp(number, 0, kMidiValueTableCount - 1)];
}

const std::array<float, 4>& DefaultFourBlock() { return g_fourBlock; }
const TVoiceParams& DefaultVoiceParams() { return g_defaultVoiceParams; }
TVoiceKeyBlock& GlobalVoiceKeyBlock() { return g_globalKeyBlock; }

void InitMidiHelpers() {
  g_fourBlock = {1.0f, 0.0f, 0.0f, 0.0f};
  InitVoiceParams(g_defaultVoiceParams);
  // A second call keeps the existing name list but resets everything else, the global key block
  // included.
  if (!g_controllerNames) {
    g_controllerNames = new std::vector<std::string>(kControllerNameCount);
    for (const auto& c : kControllerNames) (*g_controllerNames)[c.first] = c.second;
  }
  BuildValueTables();
  ClearVoiceKeyBlock(g_globalKeyBlock);
}

void DoneMidiHelpers() {
  delete g_controllerNames;
  // Null sends ControllerName back to the table and lets InitMidiHelpers build the list anew.
  g_controllerNames = nullptr;
}
