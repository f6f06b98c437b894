#include "cards/midi/MidiPatternParams.h"

#include <string>

#include "plugin/DSPBasePlugin.h"
#include "plugin/ParamDescriptor.h"

namespace midipattern {

void DeclareSequencerRows(TDSPBasePlugin& card, const std::array<int32_t, 9>& i) {
  auto d = [&](int32_t k) -> TParamDescriptor& { return card.Descriptor(i[static_cast<size_t>(k)]); };
  DeclareParam(8, d(0), "Seq1Steps", 0, 8, 1, 32, "Number of stages for sequencer");
  DeclareParamStepped(8, d(1), "Seq1Len", 0, 30, 0, 1024, 0.1f,
                      "Length of step in ticks. 30 = sixteenth, 90 = 3 sixteenths");
  DeclareParam(59, d(2), "Seq1LenF", 0, 75, 1, 100, "Length of step item.");
  DeclareParam(59, d(3), "Seq1Swing", 0, 50, 1, 99, "Swing");
  if (i[4] >= 0) DeclareParam(59, d(4), "Seq1Glide", 0, 0, 0, 100, "Glide as a factor of the step length");
  DeclareParam(8, d(5), "Seq1Oct", 0, 0, 0, 6, "Octave Range");
  DeclareParam(16, d(6), "Seq1Unit", 0, 1, 0, 1, "");
  DeclareParam(62, d(7), "Seq1Mode", 0, 0, 0, 128, "Mode");
  DeclareParam(64, d(8), "Seq1PitchMode", 0, 0, 0, 3,
               "How to use the level output of the sequencer when applying it to pitch. Arp is only used with oct "
               "options.");
}

void DeclareArpRows(TDSPBasePlugin& card, const std::array<int32_t, 8>& i) {
  auto d = [&](int32_t k) -> TParamDescriptor& { return card.Descriptor(i[static_cast<size_t>(k)]); };
  DeclareParam(76, d(0), "Seq1Arp", 0, 0, 0, 256, "Arp Chord, pitches are forced to nearest note in the chords.");
  DeclareParam(77, d(1), "Seq1ArpMode", 0, 0, 0, 256, "Arp mode or pattern style");
  DeclareParam(59, d(2), "Seq1ArpChance", 0, 100, 0, 100, "Chance pitch is forced to arp chord");
  DeclareParam(11, d(3), "Seq1Diatonic", 0, 0, 0, 1, "Sequencer Diatonic - forces pitch be in key signature");
  DeclareParam(59, d(4), "Seq1DiatChance", 0, 100, 0, 100, "Chance pitch is diatonically forced");
  DeclareParam(78, d(5), "Seq1KeySig", 0, -8, -8, 7, "Key sig, default uses host key signature if available");
  DeclareParam(8, d(6), "Seq1ArpOffset", 0, 0, 0, 128, "Moves start position of arp generator to align groove.");
  DeclareParam(105, d(7), "Seq1DiatonicMode", 0, 0, 0, 16, "Sequencer Diatonic mode");
}

void DeclareEnvelopeRows(TDSPBasePlugin& card, int32_t first, const std::array<const char*, 5>& n) {
  DeclareParam(59, card.Descriptor(first), n[0], 0, 0, 0, 1000, "Env to arp level.");
  DeclareParam(72, card.Descriptor(first + 1), n[1], 0, -13160, -13160, 12000, "Env attack");
  DeclareParam(72, card.Descriptor(first + 2), n[2], 0, -2359, -13160, 12000, "Env decay");
  DeclareParam(59, card.Descriptor(first + 3), n[3], 0, 127, 0, 127, "Env sustain");
  DeclareParam(72, card.Descriptor(first + 4), n[4], 0, -13160, -13160, 12000, "Env release");
}

const TLaneRow kStepLanes[8] = {
    {"LevelMod-", "Velocity ", 8, -64, 64, 0, ""},
    {"PitchMod-", "Pitch - ", 8, -64, 63, 0, "Pitch"},
    {"Len%-", "Len scale - ", 110, -100, 100, 0, "Len%"},
    {"Glide%-", "Glide scale % - ", 60, -100, 100, 0, "Glide%"},
    {"PitchBend-", "Step Pitchbend - ", 60, -100, 100, 0, "Bend"},
    {"SM1-", "Step Mod 1 - ", 109, -1, 1000, -1, "SM1"},
    {"SM2-", "Step Mod 2 - ", 109, -1, 1000, -1, "SM2"},
    {"SM3-", "Step Mod 3 - ", 109, -1, 1000, -1, "SM3"}};

void DeclareStepLanes(TDSPBasePlugin& card, int32_t first, const TLaneRow* rows, int32_t lanes, int32_t page,
                      int32_t drop, int32_t left) {
  constexpr int32_t kLastColumn = 33 + 15 * 47;
  for (int32_t lane = 0; lane < lanes; ++lane)
    for (int32_t s = 0; s < 32; ++s) {
      const TLaneRow& r = rows[lane];
      const std::string step = std::to_string(s + 1);
      TParamDescriptor& d = card.Descriptor(first + 32 * lane + s);
      DeclareParam(r.Kind, d, r.Name + step, 0, r.Default, r.Min, r.Max, r.Description + step);
      // The level lane's boxes carry the step numbers above them; each other
      // lane's name stands left of its first box, in the row's own height.
      const std::string caption = lane == 0 ? step : (s % 16 == 0 ? r.Caption : "");
      const int32_t x = left + ((kLastColumn - left) * (s % 16) + 7) / 15;
      PlaceControl(d, 23, page, x, 231 + 16 * lane + (s >= 16 ? drop : 0), 0, caption,
                   lane == 0 ? 0 : kCaptionLeft);
    }
}

namespace {
constexpr const char* kBeatNames[] = {"Whole",     "Half",           "Quarter",
                                      "Eighth",    "Eighth Triplet", "Sixteenth",
                                      "Sixteenth Triplet", "Thirty Second", "Thirty Second Triplet"};
constexpr int32_t kBeatTicks[] = {480, 240, 120, 60, 40, 30, 20, 15, 10};
}  // namespace

void AddBeatMenu(TMenuModel& menu, const std::function<void(int32_t tag)>& onClick) {
  TMenuModel beat;
  for (int32_t k = 0; k < 9; ++k) beat.Add(kBeatNames[k], [onClick, k] { onClick(31 + k); });
  menu.AddSub("Beat", std::move(beat));
}

int32_t StepLengthPresetTicks(int32_t n) { return n >= 0 && n < 9 ? kBeatTicks[n] : 0; }

void ApplyStepLengthPreset(TDSPBasePlugin& card, int32_t unitParam, int32_t lengthParam, int32_t n) {
  if (n < 0 || n > 8) return;
  card.SetParamValue(unitParam, 1);
  card.SetParamValue(lengthParam, kBeatTicks[n]);
}

}  // namespace midipattern
