#pragma once
// MIDI utility routines: 14-bit values, RPN/NRPN controller messages,
// song-position conversions, event-kind and controller names, value tables.

#include <array>
#include <cstdint>
#include <string>

// Packed short message: bytes lowest first are status, data 1, data 2, 0.
inline uint32_t PackShortMessage(uint8_t status, uint8_t data1, uint8_t data2) {
  return static_cast<uint32_t>(status) | (static_cast<uint32_t>(data1) << 8) | (static_cast<uint32_t>(data2) << 16);
}

struct TEventRecord;

constexpr int kControllerNameCount = 134;

void SplitMsbLsb(int16_t value, uint8_t& lsb, uint8_t& msb);
int32_t JoinMsbLsb(uint8_t lsb, int32_t msb);
void SplitPitchBend(int16_t value, uint8_t& lsb, uint8_t& msb);
void MakeParamControllerPair(uint8_t coarseController, uint8_t fineController, int channel, int32_t value,
                             uint32_t& coarseMsg, uint32_t& fineMsg);
void MakeRpnMessages(const TEventRecord& event, int channel, uint32_t& m1, uint32_t& m2, uint32_t& m3, uint32_t& m4);
void MakeNrpnMessages(const TEventRecord& event, int channel, uint32_t& m1, uint32_t& m2, uint32_t& m3, uint32_t& m4);
int32_t SongPosToTicks(int32_t position, int32_t tpqn);
int32_t TicksToSongPos(int32_t ticks, int32_t tpqn);
std::string MetaEventName(bool longForm, int kind);
std::string ControllerName(int index);
double TriangleLfo(int32_t position, int32_t period);
float CurveValue(float x, float amount);

// The slots of a card's controller values: MIDI controllers 0..127 by
// number (a fine controller is its coarse one + kCtlFine), then channel and
// key aftertouch, pitch bend and the RPN bend range and tunings.
enum TControllerSlot : int {
  kCtlModWheel = 1, kCtlBreath = 2, kCtlPortamentoTime = 5, kCtlVolume = 7, kCtlBalance = 8, kCtlPan = 10,
  kCtlExpression = 11, kCtlFine = 32, kCtlHold = 64, kCtlPortamento = 65, kCtlHold2 = 69,
  kCtlSoundVariation = 70, kCtlSoundTimbre, kCtlSoundRelease, kCtlSoundAttack, kCtlSoundBrightness,
  kCtlSoundControl6, kCtlSoundControl7, kCtlSoundControl8, kCtlSoundControl9, kCtlSoundControl10,
  kCtlEffectsLevel = 91, kCtlTremoloLevel, kCtlChorusLevel, kCtlCelesteLevel, kCtlPhaserLevel,
  kCtlChannelAftertouch = 128, kCtlKeyAftertouch, kCtlPitchBend, kCtlRpnBendRange, kCtlRpnFineTune,
  kCtlRpnCoarseTune,
};

// A card's MIDI controller state; only the parts reset here are named.
struct TMidiInState {
  std::array<double, kControllerNameCount> ControllerValues{};
  std::array<uint8_t, kControllerNameCount> ControllerKinds{};
  std::array<float, kControllerNameCount> ControllerFactors{};
  std::array<double, 6> FollowValues{};
  int32_t Reserved = 0;
  std::array<double, 4> ScaleValues{};
};
void InitMidiInState(TMidiInState& block);

// What a sampler card hands its playback objects: the modulation offsets and
// the factors its controllers and settings make. Zero as made; InitVoiceParams
// gives the resting values (the factors 1).
struct TVoiceParams {
  float ModCutoff = 0, ModPitch = 0, ModVolume = 0, ModPan = 0;
  float FilterEnvAmount = 0;
  float Volume = 0;
  float Reserved = 0;  // read by nothing
  float CutoffFactor = 0, QOffset = 0;
  float LeftGain = 0, RightGain = 0;
  float AttackFactor = 0, DecayFactor = 0, SustainOffset = 0, ReleaseFactor = 0;
  float ModEnvAttackFactor = 0, ModEnvDecayFactor = 0, ModEnvSustainOffset = 0, ModEnvReleaseFactor = 0;
  float SampleStart = 0;
  float ModLfoDelayFactor = 0, ModLfoFrequencyFactor = 0;
  std::array<float, 6> SendLevel{};  // reverb, chorus, delay, distortion, phaser, XFilter
  float PitchFactor = 0;
  int32_t FilterType = 0;  // 1..51: the zones' first filter takes type FilterType - 1
  bool operator==(const TVoiceParams&) const = default;
};
static_assert(sizeof(TVoiceParams) == 30 * sizeof(float));
void InitVoiceParams(TVoiceParams& block);
// Each float of the record in its order (ModCutoff .. PitchFactor: 29).
constexpr int kVoiceParamFloats = 29;
template <class F>
void ForEachVoiceParamFloat(TVoiceParams& p, F&& f) {
  for (float* x : {&p.ModCutoff, &p.ModPitch, &p.ModVolume, &p.ModPan, &p.FilterEnvAmount, &p.Volume, &p.Reserved,
                   &p.CutoffFactor, &p.QOffset, &p.LeftGain, &p.RightGain, &p.AttackFactor, &p.DecayFactor,
                   &p.SustainOffset, &p.ReleaseFactor, &p.ModEnvAttackFactor, &p.ModEnvDecayFactor,
                   &p.ModEnvSustainOffset, &p.ModEnvReleaseFactor, &p.SampleStart, &p.ModLfoDelayFactor,
                   &p.ModLfoFrequencyFactor})
    f(*x);
  for (float& x : p.SendLevel) f(x);
  f(p.PitchFactor);
}

constexpr int kVoiceKeyBlockSize = 40;
using TVoiceKeyBlock = std::array<uint8_t, kVoiceKeyBlockSize>;
void ClearVoiceKeyBlock(TVoiceKeyBlock& block);

// The sixteen 128-entry value tables cards use as key- and value-following sources.
constexpr int kMidiValueTableCount = 16;
using TMidiValueTable = std::array<double, 128>;
const TMidiValueTable& MidiValueTable(int number);

// Defaults made at start-up.
const std::array<float, 4>& DefaultFourBlock();
const TVoiceParams& DefaultVoiceParams();
TVoiceKeyBlock& GlobalVoiceKeyBlock();

// Unit start-up and shut-down.
void InitMidiHelpers();
void DoneMidiHelpers();
