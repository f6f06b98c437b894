// The universal card's matrix menu and PAM peak commands: reset, randomise or
// perturb an 8 x 8 matrix, the 32 six-oscillator routings, and the PAM
// panel's compose, reset and wave commands. Every random draw comes from the
// card's MenuRandom; a command never re-seeds it, so the members of a
// composite command draw different numbers.
#include <algorithm>
#include <array>
#include <string>

#include "base/UiServices.h"
#include "cards/universal/UniversalSynth.h"
#include "plugin/ParamRandomizers.h"

using namespace universal;

namespace {

// Each matrix takes 64 consecutive parameters, so the starts lie 64 apart: 6285 + 64 = 6349 and
// 6349 + 64 = 6413.
constexpr std::array<int32_t, 3> kMatrixFirst = {6285, 6349, 6413};
constexpr int32_t kOscOut = kOscBlockFirst + osc::kOut, kOscEnabled = kOscBlockFirst + osc::kEnabled;

// One stock routing: modulations as (modulator, carrier) pairs and the carriers.
struct TRouting {
  // An initializer_list only refers to its elements. These stay valid because kRoutings is itself
  // initialised from braces at namespace scope; a list filled from temporaries inside a function
  // would dangle.
  std::initializer_list<std::pair<int8_t, int8_t>> Mods;
  std::initializer_list<int8_t> Carriers;
};
// Algorithm n is entry n - 1, and oscillators count from 1. In the first entry 2 modulates 1, 4
// modulates 3, 5 modulates 4, 6 modulates 5 and itself, and only 1 and 3 are heard.
const TRouting kRoutings[32] = {
    {{{2, 1}, {4, 3}, {5, 4}, {6, 5}, {6, 6}}, {1, 3}},
    {{{2, 2}, {2, 1}, {4, 3}, {5, 4}, {6, 5}}, {1, 3}},
    {{{2, 1}, {3, 2}, {5, 4}, {6, 5}, {6, 6}}, {1, 4}},
    {{{2, 1}, {3, 2}, {5, 4}, {6, 5}, {4, 6}}, {1, 4}},
    {{{2, 1}, {4, 3}, {6, 5}, {6, 6}}, {1, 3, 5}},
    {{{2, 1}, {4, 3}, {6, 5}, {5, 6}}, {1, 3, 5}},
    {{{2, 1}, {4, 3}, {5, 3}, {6, 5}, {6, 6}}, {1, 3}},
    {{{2, 1}, {4, 3}, {4, 4}, {5, 3}, {6, 5}}, {1, 3}},
    {{{2, 1}, {2, 2}, {4, 3}, {5, 3}, {6, 5}}, {1, 3}},
    {{{6, 4}, {5, 4}, {3, 3}, {3, 2}, {2, 1}}, {4, 1}},
    {{{6, 4}, {5, 4}, {6, 6}, {3, 2}, {2, 1}}, {4, 1}},
    {{{4, 3}, {5, 3}, {6, 3}, {2, 1}, {2, 2}}, {3, 1}},
    {{{4, 3}, {5, 3}, {6, 3}, {2, 1}, {6, 6}}, {3, 1}},
    {{{2, 1}, {4, 3}, {6, 4}, {5, 4}, {6, 6}}, {3, 1}},
    {{{2, 1}, {2, 2}, {4, 3}, {5, 4}, {6, 4}}, {3, 1}},
    {{{2, 1}, {3, 1}, {5, 1}, {4, 3}, {6, 5}, {6, 6}}, {1}},
    {{{2, 2}, {2, 1}, {3, 1}, {4, 3}, {5, 1}, {6, 5}}, {1}},
    {{{2, 1}, {3, 1}, {4, 1}, {3, 3}, {5, 4}, {6, 5}}, {1}},
    {{{2, 1}, {3, 2}, {6, 4}, {6, 6}, {6, 5}, {4, 1}, {5, 1}}, {1, 4, 5}},
    {{{3, 1}, {3, 2}, {3, 3}, {5, 4}, {6, 4}}, {1, 2, 4}},
    {{{3, 1}, {3, 2}, {3, 3}, {6, 4}, {6, 5}}, {1, 2, 4, 5}},
    {{{2, 1}, {6, 3}, {6, 4}, {6, 5}, {6, 6}}, {1, 3, 4, 5}},
    {{{3, 2}, {6, 4}, {6, 5}, {6, 6}}, {1, 2, 4, 5}},
    {{{6, 3}, {6, 4}, {6, 5}, {6, 6}}, {1, 2, 3, 4, 5}},
    {{{6, 4}, {6, 5}, {6, 6}}, {1, 2, 3, 4, 5}},
    {{{3, 2}, {5, 4}, {6, 4}, {6, 6}}, {1, 2, 4}},
    {{{3, 2}, {3, 3}, {5, 4}, {6, 4}}, {1, 2, 4}},
    {{{2, 1}, {4, 3}, {5, 4}, {5, 5}}, {1, 3, 6}},
    {{{4, 3}, {6, 5}, {6, 6}}, {1, 2, 3, 5}},
    {{{4, 3}, {5, 4}, {5, 5}}, {1, 2, 3, 6}},
    {{{6, 5}, {6, 6}}, {1, 2, 3, 4, 5}},
    {{{6, 6}}, {1, 2, 3, 4, 5, 6}},
};

const char* const kMatrixTip[] = {
    ("Each column represents each carrier oscillator. Each row is each modulator oscillator. Think of all the rows in "
     "a column as being what is going into or modulating that columns oscillator index."),
    "Example: Col1->Row2 is how much Osc2 modulates Osc1.",
    "Example: Col1->Row3 is how much Osc3 modulates Osc1.",
    "Example: Col2->Row3 is how much Osc3 modulates Osc2.",
};

// The PAM peak groups: oscillator 1's first index of each.
enum : int32_t { kPamWave = 643, kPamFrq = 651, kPamAmp = 659, kPamPhase = 667, kPamDc = 675, kPamMod = 683,
                 kPamLen = 707 };
constexpr int32_t kPamWaveCount = 93;

// A randomising command: its group, and its centre (negative: one random
// centre per run) and width, as the 32-bit floats the commands use.
struct TPamRandom {
  int8_t Command;
  const char* Caption;
  int32_t Group;
  float Centre, Width;
};
constexpr float kRandomCentre = -1.0f;
// Command numbers are the key by which menus, composites and buttons find an entry, so they must
// stay unique; the order of the rows has no effect.
constexpr TPamRandom kPamRandoms[] = {
    {1, "Phase Fine", kPamPhase, kRandomCentre, 0.125f},
    {2, "Phase Medium", kPamPhase, kRandomCentre, 0.25f},
    {3, "Phase Coarse", kPamPhase, 0.5f, 0.5f},
    {4, "Amp Fine", kPamAmp, 0.766311586f, 0.05f},
    {5, "Amp Medium", kPamAmp, 0.766311586f, 0.1f},
    {6, "Amp Coarse", kPamAmp, 0.5f, 0.332889467f},
    {7, "Frq Fine", kPamFrq, kRandomCentre, 0.125f},
    {8, "Frq Medium", kPamFrq, kRandomCentre, 0.25f},
    {9, "Frq Coarse", kPamFrq, 0.5f, 0.5f},
    {10, "Wave", kPamWave, 0.180392161f, 0.180392161f},
    {12, "Len Fine", kPamLen, kRandomCentre, 0.1f},
    {13, "Len Medium", kPamLen, kRandomCentre, 0.2f},
    {14, "Len Coarse", kPamLen, kRandomCentre, 0.3f},
    {18, "DC Fine", kPamDc, kRandomCentre, 0.125f},
    {19, "DC Medium", kPamDc, kRandomCentre, 0.25f},
    {20, "DC Coarse", kPamDc, 0.5f, 0.5f},
};
struct TPamComposite {
  int8_t Command;
  const char* Caption;
  std::array<int8_t, 5> Members;
};
// Members are commands of kPamRandoms, one each for phase, amplitude, frequency, length and DC.
// Wave, command 10, belongs to no composite.
constexpr TPamComposite kPamComposites[] = {
    {17, "Fine", {1, 4, 7, 12, 18}},
    {16, "Medium", {2, 5, 8, 13, 19}},
    {15, "Coarse", {3, 6, 9, 14, 20}},
};
// The "Compose" menu after the composites and a separator, by command.
constexpr int8_t kComposeOrder[] = {10, 7, 8, 9, 4, 5, 6, 1, 2, 3, 18, 19, 20, 12, 13, 14};

// The "Reset" menu: caption, command, group and count (command 21 runs 22..28).
struct TPamReset {
  int8_t Command;
  const char* Caption;
  int32_t Group, Count;
};
// Entry 21 has a count of 0, so PAMReset skips the entry itself while command 21 lets the others
// through.
constexpr TPamReset kPamResets[] = {
    {21, "All", 0, 0},          {22, "Wave", kPamWave, 7}, {23, "Frq", kPamFrq, 7}, {24, "Amp", kPamAmp, 7},
    {25, "Phase", kPamPhase, 7}, {26, "DC", kPamDc, 7},     {27, "Len", kPamLen, 7}, {28, "Mod", kPamMod, 23},
};

// osc0 counts from 0 and `first` is oscillator 1's index, so osc0 = 1 lands one block further on,
// at oscillator 2.
int32_t OscIndex(int32_t osc0, int32_t first) { return first + kOscBlockSize * osc0; }

}  // namespace

void TPAMSynth2::RedrawEditor() {
  if (EditorView) EditorView->RefreshAll();
}

// ---- the matrices ----

int32_t TPAMSynth2::MatrixCell(int32_t matrix, int32_t modulator, int32_t carrier) {
  // Modulators are neighbours and carriers lie 8 apart, both counted from 1: matrix 0, modulator
  // 3, carrier 2 gives 6285 + 8 + 2 = 6295. Only the matrix is clamped; callers must keep the
  // other two within 1..8.
  return kMatrixFirst[static_cast<size_t>(std::clamp(matrix, 0, 2))] + 8 * (carrier - 1) + (modulator - 1);
}

TMenuModel TPAMSynth2::BuildMatrixMenu(int32_t matrix) {
  MenuMatrix = std::clamp(matrix, 0, 2);
  TMenuModel m;
  const char* const kCommands[] = {"Reset Levels", "Randomize Levels", "Alter Levels"};
  // The position in kCommands is the command number MatrixCommand switches on, so the two must
  // keep the same order.
  for (int32_t c = 0; c < 3; ++c) m.Add(kCommands[c], [this, matrix, c] { MatrixCommand(matrix, c); });
  TMenuModel algorithms;
  for (int32_t n = 1; n <= 32; ++n)
    algorithms.Add(std::to_string(n), [this, matrix, n] { SetMatrixAlgorithm(matrix, n); });
  m.AddSub("6x6 Algorithm", std::move(algorithms));
  m.Add("Tip?", [this, matrix] { MatrixCommand(matrix, 3); });
  return m;
}

void TPAMSynth2::MatrixCommand(int32_t matrix, int32_t command) {
  if (matrix < 0 || matrix > 2) return;
  // RandomUnit gets no generator as an argument; this object selects the card's one and has to
  // live through the loop.
  TCardRandom::TUse use(MenuRandom);
  for (int32_t c = 1; c <= 8; ++c)
    for (int32_t m = 1; m <= 8; ++m) {
      const int32_t cell = MatrixCell(matrix, m, c);
      switch (command) {
        case 0: SetParamValue(cell, 0.0); break;
        // 2u - 1 stretches a draw from 0..1 to -1..1, so 0.75 becomes a level of 500.
        case 1: SetParamValue(cell, (2.0 * RandomUnit() - 1.0) * 1000.0); break;
        case 2:
          // Moves by up to 100 either way and stops at the level range: 1480 with a draw of 0.9
          // would be 1560 and becomes 1502.
          SetParamValue(cell, std::clamp(GetParamInt(cell) + (2.0 * RandomUnit() - 1.0) * 100.0, -1502.0, 1502.0));
          break;
        default: break;
      }
    }
  // The loop above writes nothing for command 3, so the tip returns without a redraw.
  if (command == 3) {
    std::string tip = kMatrixTip[0];
    for (size_t i = 1; i < std::size(kMatrixTip); ++i) tip += std::string("\n\n") + kMatrixTip[i];
    ShowInfoMessage(tip);
    return;
  }
  RedrawEditor();
}

void TPAMSynth2::SetMatrixAlgorithm(int32_t matrix, int32_t n) {
  if (matrix < 0 || matrix > 2) return;
  // Clears the whole matrix first; otherwise cells of the previous routing would stay and mix with
  // the new one.
  MatrixCommand(matrix, 0);
  // Modulators need to run even when they are not heard, so the six oscillators are enabled with
  // their output at 0 and only the carriers are raised afterwards.
  for (int32_t o = 0; o < 6; ++o) {
    SetParamValue(OscIndex(o, kOscOut), 0.0);
    SetParamValue(OscIndex(o, kOscEnabled), 1.0);
  }
  if (n >= 1 && n <= 32) {
    const TRouting& r = kRoutings[n - 1];
    // Self-modulation gets a tenth of the normal level: in algorithm 1 the pair 6, 6 is set to 100
    // and the pair 2, 1 to 1000.
    for (const auto& [m, c] : r.Mods) SetParamValue(MatrixCell(matrix, m, c), m == c ? 100.0 : 1000.0);
    for (int8_t o : r.Carriers) SetParamValue(OscIndex(o - 1, kOscOut), 1000.0);
  }
  RedrawEditor();
}

// ---- the PAM peaks ----

void TPAMSynth2::PAMRandomize(int32_t osc, int32_t command) {
  if (osc < 0 || osc >= kOscCount) return;
  MenuOsc = osc;
  TCardRandom::TUse use(MenuRandom);
  auto run = [this, osc](int32_t c) {
    const auto* r = std::find_if(std::begin(kPamRandoms), std::end(kPamRandoms),
                                 [c](const TPamRandom& x) { return x.Command == c; });
    if (r == std::end(kPamRandoms)) return;
    // Drawn once for the run, so the seven peaks scatter around a common centre; a composite draws
    // a new one for each member that asks for it.
    const double centre = r->Centre < 0.0f ? RandomUnit() : r->Centre;
    // Peaks 1..7; peak 8 keeps its value.
    for (int32_t k = 0; k < 7; ++k) RandomizeParam(OscIndex(osc, r->Group) + k, static_cast<float>(centre), r->Width);
  };
  const auto* composite = std::find_if(std::begin(kPamComposites), std::end(kPamComposites),
                                       [command](const TPamComposite& x) { return x.Command == command; });
  if (composite != std::end(kPamComposites)) {
    for (int8_t c : composite->Members) run(c);
  } else {
    run(command);
  }
  RedrawEditor();
}

void TPAMSynth2::PAMReset(int32_t osc, int32_t command) {
  if (osc < 0 || osc >= kOscCount) return;
  MenuOsc = osc;
  for (const TPamReset& r : kPamResets)
    if (r.Count > 0 && (command == 21 || command == r.Command)) ResetParamRange(OscIndex(osc, r.Group), r.Count);
  RedrawEditor();
}

void TPAMSynth2::PAMSetAllWaves(int32_t osc, int32_t wave) {
  if (osc < 0 || osc >= kOscCount) return;
  MenuOsc = osc;
  // Unlike the randomising commands this also sets peak 8.
  for (int32_t k = 0; k < 8; ++k) SetParamValue(OscIndex(osc, kPamWave) + k, wave);
  RedrawEditor();
}

TMenuModel TPAMSynth2::BuildPAMComposeMenu(int32_t osc) {
  MenuOsc = osc;
  TMenuModel m;
  for (const TPamComposite& c : kPamComposites)
    m.Add(c.Caption, [this, osc, n = c.Command] { PAMRandomize(osc, n); });
  m.AddSeparator();
  for (int8_t n : kComposeOrder) {
    // The result is used without a test for end, so each number in kComposeOrder must exist in
    // kPamRandoms.
    const auto* r = std::find_if(std::begin(kPamRandoms), std::end(kPamRandoms),
                                 [n](const TPamRandom& x) { return x.Command == n; });
    m.Add(r->Caption, [this, osc, n] { PAMRandomize(osc, n); });
  }
  return m;
}

TMenuModel TPAMSynth2::BuildPAMResetMenu(int32_t osc) {
  MenuOsc = osc;
  TMenuModel m;
  for (const TPamReset& r : kPamResets) m.Add(r.Caption, [this, osc, n = r.Command] { PAMReset(osc, n); });
  return m;
}

TMenuModel TPAMSynth2::BuildPAMWaveMenu(int32_t osc) {
  MenuOsc = osc;
  TMenuModel m;
  // Captions come from oscillator 1's first wave parameter for whichever oscillator is edited;
  // where no display text exists the number itself is shown.
  for (int32_t w = 0; w < kPamWaveCount; ++w) {
    std::string caption;
    if (!GetParamDisplay(2, kPamWave, w, caption)) caption = std::to_string(w);
    m.Add(caption, [this, osc, w] { PAMSetAllWaves(osc, w); });
  }
  return m;
}

// The buttons beside the menus: one command each.
std::vector<std::pair<std::string, int32_t>> TPAMSynth2::PAMButtons() {
  // The numbers are PAMRandomize commands: Frq Fine, Amp Medium, Phase Coarse, DC Coarse and Len
  // Medium.
  return {{"Frq", 7}, {"Amp", 5}, {"Phase", 3}, {"DC", 20}, {"Len", 13}};
}
