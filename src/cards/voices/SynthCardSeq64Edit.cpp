// The step edits of TSynthCardSeq64Synth: undo steps per target, compose,
// shift, transpose, lanes, grooves, copy and paste, reset, the menu command
// dispatchers and the random preset pick.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "base/NumberHelpers.h"
#include "base/UiServices.h"
#include "base/UndoManager.h"
#include "cards/voices/SynthCardSeq64Compose.h"
#include "cards/voices/SynthCardSeq64Synth.h"
#include "synthesis/StepComposer.h"
#include "synthesis/VoiceSequencer.h"

namespace ss = stepseq;

namespace {

// The program-wide step clipboards, normalised values.
struct TStepClipboard {
  bool Filled = false;
  std::vector<double> Values;
};
// The boards are function statics, so all cards share them and steps can be copied from one card
// to another. Each kind of target has its own board because the two lay out their lanes
// differently.
TStepClipboard& Clipboard(bool marp) {
  static TStepClipboard marpBoard, seq64Board;
  return marp ? marpBoard : seq64Board;
}

// Indexed by lane and written to every step by the lane reset commands of Seq64Command.
constexpr int32_t kLaneDefaults[ss::kSeq64Lanes] = {0, 4, 500, 500, 1000};

}  // namespace

TSynthCardSeq64Synth::TComposeRecords::TComposeRecords()
    : Marp(std::make_unique<TMarpComposeSettings>(DefaultMarpComposePreset())),
      Seq64(std::make_unique<TSeq64ComposeSettings>(DefaultSeq64ComposePreset())) {}
TSynthCardSeq64Synth::TComposeRecords::~TComposeRecords() = default;

// Keeps the top 53 bits of a 64-bit draw and scales them by 2 to the power -53. The result is at
// least 0 and always below 1, which the chance tests and the file pick rely on.
double TSynthCardSeq64Synth::NextRandom() {
  return static_cast<double>(EditRandom() >> 11) * (1.0 / 9007199254740992.0);
}

// Any target other than kMarpTarget gets the seq64 lane count, whether or not the card carries it;
// TargetValueCount adds that check.
int32_t TSynthCardSeq64Synth::TargetLanes(int32_t target) const {
  return target == kMarpTarget ? ss::kMarpLanes : ss::kSeq64Lanes;
}

int32_t TSynthCardSeq64Synth::TargetValueCount(int32_t target) const {
  return FirstStepParam(target) < 0 ? 0 : TargetLanes(target) * ss::kSteps64;
}

std::vector<int32_t> TSynthCardSeq64Synth::StepValues(int32_t target) {
  // The vector is allocated before the lock is taken, so the lock is held only for the reads.
  std::vector<int32_t> values(static_cast<size_t>(TargetValueCount(target)));
  TAudioLockGuard lock;
  ReadStepValues(target, values);
  return values;
}

// Takes no lock itself, so the caller must hold one around it. The count is cut to the size of
// values, and an empty vector reads nothing, which ApplyComposed uses when it needs no undo.
void TSynthCardSeq64Synth::ReadStepValues(int32_t target, std::vector<int32_t>& values) {
  const int32_t first = FirstStepParam(target);
  const int32_t n = std::min<int32_t>(TargetValueCount(target), static_cast<int32_t>(values.size()));
  for (int32_t i = 0; i < n; ++i) values[static_cast<size_t>(i)] = GetParamInt(first + i);
}

void TSynthCardSeq64Synth::WriteStepValues(int32_t target, const std::vector<double>& values, bool normalised) {
  const int32_t first = FirstStepParam(target);
  // A list shorter than the target changes only the leading values and leaves the rest as they
  // are.
  const int32_t n = std::min<int32_t>(TargetValueCount(target), static_cast<int32_t>(values.size()));
  TAudioLockGuard lock;
  for (int32_t i = 0; i < n; ++i) {
    if (normalised) SetParamNormalized(first + i, values[static_cast<size_t>(i)]);
    else SetParamValue(first + i, values[static_cast<size_t>(i)]);
  }
}

// ---- undo -------------------------------------------------------------------------------------------

TUndoManager* TSynthCardSeq64Synth::UndoManagerOf(int32_t target) const {
  if (target == kMarpTarget) return MarpUndo.get();
  if (target < 0 || target >= ss::kMaxSeq64) return nullptr;
  // Still null for a valid target until its first undo step, since NewUndoStep creates the
  // managers on demand.
  return Seq64Undo[static_cast<size_t>(target)].get();
}

// Takes the snapshot before an edit; the caller then makes the edit and passes the step to
// StoreUndoAfter, which adds the second snapshot and files it. The values are stored as
// consecutive int32_t in parameter order, the layout that the callback in NewUndoStep reads back.
// Null means the target has no steps, and StoreUndoAfter accepts that.
TUndoRedo* TSynthCardSeq64Synth::BeginUndo(int32_t target, const std::string& name) {
  TUndoRedo* step = NewUndoStep(target, name);
  if (step)
    for (int32_t x : StepValues(target)) step->UndoStream->Write(&x, sizeof x);
  return step;
}

TUndoRedo* TSynthCardSeq64Synth::NewUndoStep(int32_t target, const std::string& name) {
  if (TargetValueCount(target) == 0) return nullptr;
  std::unique_ptr<TUndoManager>& m = target == kMarpTarget ? MarpUndo : Seq64Undo[static_cast<size_t>(target)];
  if (!m) m = std::make_unique<TUndoManager>();
  // The same callback serves undo and redo; isUndo only picks the snapshot to restore. It captures
  // the card and the target number, so the target's parameters are looked up when it runs.
  return NewMemUndoStep(m.get(), name, 0, [this, target](TUndoRedo& s, bool isUndo) {
    TUndoStream* stream = isUndo ? s.UndoStream.get() : s.RedoStream.get();
    if (!stream) return;
    // Writing or an earlier restore leaves the position away from the start, so it is rewound each
    // time.
    stream->SetPosition(0);
    std::vector<double> values(static_cast<size_t>(TargetValueCount(target)));
    for (double& v : values) {
      int32_t x = 0;
      // All values are read before the first is written, so a short snapshot leaves the steps
      // untouched instead of half restored.
      if (stream->Read(&x, sizeof x) != sizeof x) return;
      v = x;
    }
    WriteStepValues(target, values, false);
  }, nullptr);
}

void TSynthCardSeq64Synth::StoreUndoAfter(int32_t target, TUndoRedo* step) {
  TUndoManager* m = UndoManagerOf(target);
  if (!step || !m) return;
  // Must run after the edit, because this reads the current steps as the redo state.
  for (int32_t x : StepValues(target)) step->RedoStream->Write(&x, sizeof x);
  m->AddStep(step);
}

bool TSynthCardSeq64Synth::UndoStepAvailable(int32_t target, bool undo) const {
  const TUndoManager* m = UndoManagerOf(target);
  return m && (undo ? m->CanUndo() : m->CanRedo());
}

bool TSynthCardSeq64Synth::UndoStep(int32_t target) {
  TUndoManager* m = UndoManagerOf(target);
  return m && m->Undo();
}

bool TSynthCardSeq64Synth::RedoStep(int32_t target) {
  TUndoManager* m = UndoManagerOf(target);
  return m && m->Redo();
}

// ---- edits ------------------------------------------------------------------------------------------

void TSynthCardSeq64Synth::ShiftSteps(int32_t target, int32_t n, int32_t stepCount) {
  const int32_t first = FirstStepParam(target), lanes = TargetLanes(target);
  stepCount = std::min(stepCount, ss::kSteps64);
  if (first < 0 || stepCount < 2 || n == 0) return;
  std::vector<double> values(static_cast<size_t>(TargetValueCount(target)));
  {
    TAudioLockGuard lock;
    // Normalised values are moved and written back in the same form, so no lane's own range
    // matters here.
    for (size_t i = 0; i < values.size(); ++i) values[i] = GetParamNormalized(first + static_cast<int32_t>(i));
  }
  // Starting from a full copy keeps the steps beyond stepCount in place; only the first stepCount
  // steps rotate.
  std::vector<double> shifted = values;
  // The second remainder keeps the shift non-negative: with n -1 and 16 steps, -1 plus 16 gives
  // 15, so step 0 moves to step 15 and step 1 to step 0. All lanes of a step move together.
  const int32_t by = ((n % stepCount) + stepCount) % stepCount;
  for (int32_t k = 0; k < stepCount; ++k)
    for (int32_t l = 0; l < lanes; ++l)
      shifted[static_cast<size_t>(((k + by) % stepCount) * lanes + l)] = values[static_cast<size_t>(k * lanes + l)];
  WithUndo(target, "Shift", [&] { WriteStepValues(target, shifted, true); });
}

void TSynthCardSeq64Synth::TransposeSteps(int32_t target, int32_t n, bool withUndo) {
  const int32_t first = FirstStepParam(target), lanes = TargetLanes(target);
  if (first < 0 || n == 0) return;
  const int32_t lane = target == kMarpTarget ? 1 : 0;
  std::vector<int32_t> ints = StepValues(target);
  std::vector<double> values(ints.begin(), ints.end());
  const TParamDescriptor& d = Descriptor(first + lane);
  // Covers every step of the grid, not just the steps in use as ShiftSteps does.
  for (int32_t k = 0; k < ss::kSteps64; ++k) {
    double& v = values[static_cast<size_t>(k * lanes + lane)];
    // Moves one unit at a time and clamps after each. Steps that reach a limit lose their
    // distance: with a maximum of 128, 120 up 12 stops at 128, and 12 down then gives 116, not
    // 120.
    for (int32_t r = 0; r < std::abs(n); ++r)
      v = std::clamp(std::clamp(v + (n > 0 ? 1 : -1), -128.0, 128.0), static_cast<double>(d.MinValue),
                     static_cast<double>(d.MaxValue));
  }
  if (withUndo) WithUndo(target, "Transpose", [&] { WriteStepValues(target, values, false); });
  else WriteStepValues(target, values, false);
}

void TSynthCardSeq64Synth::AlterSeq64Steps(int32_t target, bool withUndo) {
  if (target == kMarpTarget || FirstStepParam(target) < 0) return;
  std::vector<int32_t> ints = StepValues(target);
  std::vector<double> values(ints.begin(), ints.end());
  const TSeq64ComposeSettings& c = *Compose.Seq64;
  for (int32_t k = 0; k < ss::kSteps64; ++k) {
    // The draw is below 1, so a StepChance of 100 alters every step and 0 alters none.
    if (NextRandom() >= c.Common.StepChance * 0.01) continue;
    double& v = values[static_cast<size_t>(k * ss::kSeq64Lanes)];
    // The change is uniform within plus or minus Alter / 100 before rounding. With Alter 400 and a
    // draw of 0.75, it is 0.5 * 4, so the step rises by 2.
    v = std::clamp<double>(RoundToInt(v + (2 * NextRandom() - 1) * c.Common.Alter * 0.01), -128, 128);
  }
  if (withUndo) WithUndo(target, "Alter", [&] { WriteStepValues(target, values, false); });
  else WriteStepValues(target, values, false);
}

// The value is in the parameter's own units, not normalised. The whole grid is read and written
// back in one call, with the other lanes carrying their current values.
void TSynthCardSeq64Synth::SetLane(int32_t target, int32_t lane, double value, bool withUndo) {
  const int32_t lanes = TargetLanes(target);
  if (FirstStepParam(target) < 0 || lane < 0 || lane >= lanes) return;
  std::vector<int32_t> ints = StepValues(target);
  std::vector<double> values(ints.begin(), ints.end());
  for (int32_t k = 0; k < ss::kSteps64; ++k) values[static_cast<size_t>(k * lanes + lane)] = value;
  if (withUndo) WithUndo(target, "Command", [&] { WriteStepValues(target, values, false); });
  else WriteStepValues(target, values, false);
}

void TSynthCardSeq64Synth::Seq64LaneFromList(int32_t target, int32_t lane, const std::vector<int32_t>& list) {
  if (target == kMarpTarget || FirstStepParam(target) < 0 || list.empty()) return;
  std::vector<int32_t> ints = StepValues(target);
  std::vector<double> values(ints.begin(), ints.end());
  // The list repeats along the steps: with three entries, step 3 takes the first one again. The
  // lane is not checked here, so callers must pass a valid one, as RandomSeq64Groove does.
  for (int32_t k = 0; k < ss::kSteps64; ++k)
    values[static_cast<size_t>(k * ss::kSeq64Lanes + lane)] = list[static_cast<size_t>(k) % list.size()];
  WithUndo(target, "Command", [&] { WriteStepValues(target, values, false); });
}

void TSynthCardSeq64Synth::Seq64ScaleLaneByList(int32_t target, int32_t lane, const std::vector<double>& factors) {
  if (target == kMarpTarget || FirstStepParam(target) < 0 || factors.empty()) return;
  std::vector<int32_t> ints = StepValues(target);
  std::vector<double> values(ints.begin(), ints.end());
  for (int32_t k = 0; k < ss::kSteps64; ++k) {
    double& v = values[static_cast<size_t>(k * ss::kSeq64Lanes + lane)];
    const double f = factors[static_cast<size_t>(k) % factors.size()];
    // Lane 0 is scaled from -128 upwards, so -128 stays fixed and 0 with a factor of 1.1 becomes
    // 141 - 128 = 13. The other lanes scale from zero, 500 becoming 550.
    v = lane == 0 ? RoundToInt((v + 128) * f) - 128 : RoundToInt(v * f);
  }
  WithUndo(target, "Command", [&] { WriteStepValues(target, values, false); });
}

namespace {
// Each test makes its own draw. About 10% of grooves are 1 to 64 steps long, about 27% are 2 to 8,
// and the remaining 63% or so are 2 to 4.
int32_t GrooveLength(TSynthCardSeq64Synth& c) {
  if (c.NextRandom() <= 0.1) return RoundToInt(c.NextRandom() * 63) + 1;
  if (c.NextRandom() <= 0.3) return RoundToInt(c.NextRandom() * 6) + 2;
  return RoundToInt(c.NextRandom() * 2) + 2;
}
}  // namespace

void TSynthCardSeq64Synth::RandomSeq64Groove(int32_t target, int32_t lane) {
  // The lane indexes the tables below and Seq64LaneFromList does not check it, so it has to be
  // checked here.
  if (lane < 0 || lane >= ss::kSeq64Lanes) return;
  const int32_t n = GrooveLength(*this);
  static const double kBase[ss::kSeq64Lanes] = {0, 500, 500, 500, 0};
  static const double kSpread[ss::kSeq64Lanes] = {24, 400, 450, 450, 1000};
  // The added 1 keeps the spread from being zero. For lane 1 a draw of 0.5 gives 0.5 * 400 + 1 =
  // 201, so the list values fall between 299 and 701.
  const int32_t spread = RoundToInt(NextRandom() * kSpread[lane] + 1);
  std::vector<int32_t> list(static_cast<size_t>(n));
  for (int32_t& v : list) v = RoundToInt((2 * NextRandom() - 1) * spread + kBase[lane]);
  Seq64LaneFromList(target, lane, list);
}

void TSynthCardSeq64Synth::RandomSeq64GrooveFactors(int32_t target, int32_t lane) {
  if (lane < 0 || lane >= ss::kSeq64Lanes) return;
  const int32_t n = GrooveLength(*this);
  // Factors stay within 12.5% of 1 for lane 0 and 25% for the others. As lane 0 is scaled from
  // -128, even a step at 0 can move by up to 16.
  const double spread = NextRandom() * (lane == 0 ? 0.125 : 0.25);
  std::vector<double> factors(static_cast<size_t>(n));
  for (double& f : factors) f = (2 * NextRandom() - 1) * spread + 1.0;
  Seq64ScaleLaneByList(target, lane, factors);
}

void TSynthCardSeq64Synth::ResetTargetKinds(int32_t target, int32_t firstKind, int32_t count) {
  if (FirstStepParam(target) < 0) return;
  WithUndo(target, "Reset", [&] {
    TAudioLockGuard lock;
    // The range counts kinds, not parameters, and may span settings and steps. Kinds without a
    // valid parameter are skipped.
    for (int32_t j = firstKind; j < firstKind + count; ++j) {
      const int32_t p = SettingParam(target, j);
      if (IsParamIndex(p)) SetParamNormalized(p, Descriptor(p).DefaultNorm);
    }
  });
}

void TSynthCardSeq64Synth::CopySteps(int32_t target) {
  const int32_t first = FirstStepParam(target), n = TargetValueCount(target);
  // Leaving before the clipboard is touched keeps an earlier copy available for pasting.
  if (first < 0) return;
  TStepClipboard& c = Clipboard(target == kMarpTarget);
  c.Values.resize(static_cast<size_t>(n));
  TAudioLockGuard lock;
  for (int32_t i = 0; i < n; ++i) c.Values[static_cast<size_t>(i)] = GetParamNormalized(first + i);
  c.Filled = true;
}

bool TSynthCardSeq64Synth::PasteSteps(int32_t target) {
  const TStepClipboard& c = Clipboard(target == kMarpTarget);
  if (!c.Filled || FirstStepParam(target) < 0) return false;
  // Pastes from a private copy, so the write does not read the shared board.
  const std::vector<double> values = c.Values;
  WithUndo(target, "Compose", [&] { WriteStepValues(target, values, true); });
  return true;
}

bool TSynthCardSeq64Synth::ClipboardFilled(bool marp) { return Clipboard(marp).Filled; }

// ---- compose ----------------------------------------------------------------------------------------

void TSynthCardSeq64Synth::ApplyComposed(int32_t target, const TComposeSteps& steps, const std::string& undoName) {
  const int32_t first = FirstStepParam(target), lanes = TargetLanes(target);
  // Steps composed for another lane layout are refused, since their values would land on the wrong
  // parameters.
  if (first < 0 || steps.Lanes != lanes) return;
  // The undo snapshots and the writes share one locked pass, so a compose
  // while the song plays costs at most one block of silence.
  TUndoRedo* step = undoName.empty() ? nullptr : NewUndoStep(target, undoName);
  // Without an undo step both vectors are empty and the two ReadStepValues calls do nothing. They
  // are sized here so that nothing is allocated for them under the lock.
  std::vector<int32_t> before(step ? static_cast<size_t>(TargetValueCount(target)) : 0), after(before.size());
  {
    TAudioLockGuard lock;
    ReadStepValues(target, before);
    // Only cells marked as written are set, so lanes or steps the composer left out keep their
    // present values.
    for (int32_t k = 0; k < ss::kSteps64; ++k)
      for (int32_t l = 0; l < lanes; ++l)
        if (steps.Written[static_cast<size_t>(k)][static_cast<size_t>(l)])
          SetParamValue(first + k * lanes + l, steps.Value[static_cast<size_t>(k)][static_cast<size_t>(l)]);
    ReadStepValues(target, after);
  }
  if (!step) return;
  // The snapshots go into the streams after the lock is released, which keeps this work out of the
  // audio pause.
  for (int32_t x : before) step->UndoStream->Write(&x, sizeof x);
  for (int32_t x : after) step->RedoStream->Write(&x, sizeof x);
  // The manager cannot be null here, because NewUndoStep created it before returning the step.
  UndoManagerOf(target)->AddStep(step);
}

// A non-zero FixedComposeSeed makes composing repeatable for the same settings; 0 means a fresh
// seed from the clock.
uint64_t TSynthCardSeq64Synth::ComposeSeed() { return FixedComposeSeed ? FixedComposeSeed : TSeqRandom::ClockSeed(); }

void TSynthCardSeq64Synth::ComposeMarp(bool withUndo, bool legacy) {
  const TComposeSteps s = legacy ? ::MarpLegacyCompose(*Compose.Marp, ComposeSeed())
                                 : ::MarpCompose(*Compose.Marp, ComposeSeed());
  // An empty name tells ApplyComposed to take no snapshots and store no undo step.
  ApplyComposed(kMarpTarget, s, withUndo ? "Compose" : "");
}

void TSynthCardSeq64Synth::ComposeSeq64(int32_t target, bool withUndo) {
  ApplyComposed(target, ::Seq64Compose(*Compose.Seq64, ComposeSeed()), withUndo ? "Compose" : "");
}

void TSynthCardSeq64Synth::ComposeSeq64WithLanes(int32_t target, uint32_t mask, bool withUndo) {
  // Bit l of the mask selects lane l. The narrowed settings go into a local, which is composed in
  // place of the card's own.
  const TSeq64ComposeSettings s = Seq64SettingsWithLanes(*Compose.Seq64, mask, 0, 100);
  ApplyComposed(target, ::Seq64Compose(s, ComposeSeed()), withUndo ? "Compose" : "");
}

bool TSynthCardSeq64Synth::ComposeFromPreset(int32_t target, const std::string& path, bool compose) {
  // Read and compose aside; the card sees one locked pass.
  if (target == kMarpTarget) {
    TMarpComposeSettings s = *Compose.Marp;
    // A failed read returns with the card's settings unchanged, even if s was partly filled. As s
    // starts from the current settings, a field that the reader leaves alone keeps its present
    // value.
    if (!ReadMarpComposePreset(s, path)) return false;
    *Compose.Marp = s;
    if (compose) ComposeMarp(true, false);
  } else {
    TSeq64ComposeSettings s = *Compose.Seq64;
    if (!ReadSeq64ComposePreset(s, path)) return false;
    *Compose.Seq64 = s;
    if (compose) ComposeSeq64(target, true);
  }
  return true;
}

bool TSynthCardSeq64Synth::EditComposeSettings(int32_t target) {
  // The window edits a copy: Cancel leaves the card's settings as they were.
  if (target == kMarpTarget) {
    if (!Compose.Marp) return false;
    TMarpComposeFields f{GetSubPresetFolder("ComposeMarp"), *Compose.Marp};
    if (!Ui().Ask(f)) return false;
    *Compose.Marp = f.Settings;
    // Accepting the dialog only stores the settings; the steps stay as they are until something
    // composes.
    return true;
  }
  if (!Compose.Seq64) return false;
  TSeq64ComposeFields f{GetSubPresetFolder("ComposeSeq64"), *Compose.Seq64};
  if (!Ui().Ask(f)) return false;
  *Compose.Seq64 = f.Settings;
  return true;
}

bool TSynthCardSeq64Synth::RandomCompose(int32_t target) {
  const bool marp = target == kMarpTarget;
  const std::string file =
      PickRandomFile(GetSubPresetFolder(marp ? "ComposeMarp" : "ComposeSeq64"), marp ? "marp" : "seq64");
  // With no preset found the result is false and neither settings nor steps change. Otherwise the
  // picked preset also replaces the card's compose settings.
  return !file.empty() && ComposeFromPreset(target, file, true);
}

// The chord and the chances set to 100 stay in the card's compose settings, so later composes use
// them too, and undo brings back only the steps.
void TSynthCardSeq64Synth::ChooseComposeChord(int32_t target, int32_t chord) {
  if (target == kMarpTarget) {
    Compose.Marp->Common.Chord = static_cast<int16_t>(chord);
    Compose.Marp->Common.ChordChance = 100;
    Compose.Marp->Lanes[kMarpLevel].Chance = 100;
    ComposeMarp(true, false);
  } else {
    Compose.Seq64->Common.Chord = static_cast<int16_t>(chord);
    Compose.Seq64->Common.ChordChance = 100;
    Compose.Seq64->Lanes[kSeq64LenX].Chance = 100;
    ComposeSeq64(target, true);
  }
}

// ---- commands ---------------------------------------------------------------------------------------

void TSynthCardSeq64Synth::MarpCommand(int32_t command) {
  if (FirstStepParam(kMarpTarget) < 0) return;
  // Only the shift commands use this count; transposing, copying and lane resets work on the full
  // grid.
  const int32_t steps = GetParamInt(KindParam(ss::kMarpSteps));
  switch (command) {
    case kMarpCmdCompose: ComposeMarp(true, false); break;
    case kMarpCmdShiftBack: ShiftSteps(kMarpTarget, -1, steps); break;
    case kMarpCmdShiftOn: ShiftSteps(kMarpTarget, 1, steps); break;
    case kMarpCmdShiftBack4: ShiftSteps(kMarpTarget, -4, steps); break;
    case kMarpCmdShiftOn4: ShiftSteps(kMarpTarget, 4, steps); break;
    case kMarpCmdTransposeUp: TransposeSteps(kMarpTarget, 1, true); break;
    case kMarpCmdTransposeDown: TransposeSteps(kMarpTarget, -1, true); break;
    case kMarpCmdTransposeUp12: TransposeSteps(kMarpTarget, 12, true); break;
    case kMarpCmdTransposeDown12: TransposeSteps(kMarpTarget, -12, true); break;
    case kMarpCmdCopySteps: CopySteps(kMarpTarget); break;
    case kMarpCmdPasteSteps: PasteSteps(kMarpTarget); break;
    case kMarpCmdSettings: EditComposeSettings(kMarpTarget); break;
    // Kinds below kMarpSettings are settings and the rest are steps, so the three reset commands
    // differ only in the range they pass.
    case kMarpCmdResetSequencer: ResetTargetKinds(kMarpTarget, 0, ss::kMarpKinds); break;
    case kMarpCmdResetSteps:
      ResetTargetKinds(kMarpTarget, ss::kMarpSettings, ss::kMarpKinds - ss::kMarpSettings);
      break;
    case kMarpCmdResetSettings: ResetTargetKinds(kMarpTarget, 0, ss::kMarpSettings); break;
    case kMarpCmdUndo: UndoStep(kMarpTarget); break;
    case kMarpCmdRedo: RedoStep(kMarpTarget); break;
    case kMarpCmdLegacyCompose: ComposeMarp(true, true); break;
    case kMarpCmdRandom: RandomCompose(kMarpTarget); break;
    default:
      // The nine commands map to units 0 to 8, the range that SetStepUnit accepts.
      if (command >= kMarpCmdBeatFirst && command < kMarpCmdBeatFirst + 9)
        SetStepUnit(command - kMarpCmdBeatFirst, KindParam(ss::kMarpLen), KindParam(ss::kMarpUnit));
      else if (command >= kMarpCmdResetLaneFirst && command < kMarpCmdResetLaneFirst + 7)
        SetLane(kMarpTarget, command - kMarpCmdResetLaneFirst, 0, true);
      break;
  }
}

void TSynthCardSeq64Synth::Seq64Command(int32_t tag) {
  // The tag packs the target above the low 16 bits and the command within them: 131077 is 2 *
  // 65536 + 5, so target 2 and command 5.
  const int32_t s = tag / 65536, command = tag % 65536;
  if (FirstStepParam(s) < 0) return;
  const int32_t steps = GetParamInt(SettingParam(s, ss::kS64Steps));
  auto route = [&](int32_t toPitch, int32_t gate, int32_t level) {
    // One lock spans the three writes, so rendering cannot pick up a half-changed routing.
    TAudioLockGuard lock;
    SetParamValue(SettingParam(s, ss::kS64ToPitch), toPitch);
    SetParamValue(SettingParam(s, ss::kS64GateAmt), gate);
    SetParamValue(SettingParam(s, ss::kS64LvlAmt), level);
  };
  switch (command) {
    case kSeqCmdCompose: ComposeSeq64(s, true); break;
    case kSeqCmdSettings: EditComposeSettings(s); break;
    case kSeqCmdShiftBack: ShiftSteps(s, -1, steps); break;
    case kSeqCmdShiftBack4: ShiftSteps(s, -4, steps); break;
    case kSeqCmdShiftOn: ShiftSteps(s, 1, steps); break;
    case kSeqCmdShiftOn4: ShiftSteps(s, 4, steps); break;
    case kSeqCmdTransposeUp: TransposeSteps(s, 1, true); break;
    case kSeqCmdTransposeDown: TransposeSteps(s, -1, true); break;
    case kSeqCmdTransposeUp12: TransposeSteps(s, 12, true); break;
    case kSeqCmdTransposeDown12: TransposeSteps(s, -12, true); break;
    case kSeqCmdAlter: AlterSeq64Steps(s, true); break;
    case kSeqCmdAllZero: SetLane(s, 0, 0, true); break;
    case kSeqCmdAllOff: SetLane(s, 1, 0, true); break;
    case kSeqCmdSpeedPresetInfo: ShowInfoMessage(kSeq64SpeedPresetInfo); break;
    case kSeqCmdRoutePitchGate: route(100, 100, 0); break;
    case kSeqCmdRouteLevelGate: route(0, 100, 100); break;
    case kSeqCmdRoutePitch: route(100, 0, 0); break;
    case kSeqCmdRouteLevel: route(0, 0, 100); break;
    case kSeqCmdRouteGate: route(0, 100, 0); break;
    case kSeqCmdRouteNone: route(0, 0, 0); break;
    case kSeqCmdResetSequencer: ResetTargetKinds(s, 0, ss::kSeq64Kinds); break;
    case kSeqCmdResetSteps: ResetTargetKinds(s, ss::kSeq64Settings, ss::kSeq64Kinds - ss::kSeq64Settings); break;
    case kSeqCmdResetSettings: ResetTargetKinds(s, 0, ss::kSeq64Settings); break;
    case kSeqCmdUndo: UndoStep(s); break;
    case kSeqCmdRedo: RedoStep(s); break;
    // The masks are sums of lane bits: 3 selects lanes 0 and 1, 12 lanes 2 and 3, and 18 lanes 1
    // and 4.
    case kSeqCmdComposeOffsetLenX: ComposeSeq64WithLanes(s, 3, true); break;
    case kSeqCmdComposeCurveMid: ComposeSeq64WithLanes(s, 12, true); break;
    case kSeqCmdComposeLenXAmp: ComposeSeq64WithLanes(s, 18, true); break;
    case kSeqCmdComposeSeparated:
      WithUndo(s, "Compose", [&] {
        // Composes each lane in a run of its own and asks for a seed each time. The inner calls
        // take no undo because the surrounding WithUndo covers all five as one edit.
        for (uint32_t m : {1u, 2u, 4u, 8u, 16u}) ComposeSeq64WithLanes(s, m, false);
      });
      break;
    case kSeqCmdCopySteps: CopySteps(s); break;
    case kSeqCmdPasteSteps: PasteSteps(s); break;
    case kSeqCmdRandom: RandomCompose(s); break;
    default:
      if (command >= kSeqCmdSpeedPresetFirst && command < kSeqCmdSpeedPresetFirst + 6) {
        // Composes only when Seq64SpeedPreset reports true for the command.
        if (Seq64SpeedPreset(*Compose.Seq64, command)) ComposeSeq64(s, true);
      } else if (command >= kSeqCmdBeatFirst && command < kSeqCmdBeatFirst + 9) {
        SetStepUnit(command - kSeqCmdBeatFirst, SettingParam(s, ss::kS64Len), SettingParam(s, ss::kS64Unit));
      } else if (command >= kSeqCmdResetLaneFirst && command < kSeqCmdResetLaneFirst + 5) {
        SetLane(s, command - kSeqCmdResetLaneFirst, kLaneDefaults[command - kSeqCmdResetLaneFirst], true);
      } else if (command >= kSeqCmdGrooveFirst && command < kSeqCmdGrooveFirst + 5) {
        RandomSeq64Groove(s, command - kSeqCmdGrooveFirst);
      } else if (command >= kSeqCmdXGrooveFirst && command < kSeqCmdXGrooveFirst + 5) {
        RandomSeq64GrooveFactors(s, command - kSeqCmdXGrooveFirst);
      } else if (command >= kSeqCmdComposeLaneFirst && command < kSeqCmdComposeLaneFirst + 5) {
        ComposeSeq64WithLanes(s, 1u << (command - kSeqCmdComposeLaneFirst), true);
      }
      break;
  }
}

// ---- random preset pick -------------------------------------------------------------------------------

bool TSynthCardSeq64Synth::ListPresetFolder(const std::string& dir, const std::string& extension,
                                            std::vector<std::string>& subfolders, std::vector<std::string>& files) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return false;
  // The error-code forms report failures without throwing. An error during the scan ends the loop,
  // and the names gathered so far are still returned with true.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    std::error_code e2;
    // symlink_status looks at the link itself, so a linked folder is not entered and a link to a
    // parent cannot make PickRandomFile recurse forever. The extension match is case-sensitive.
    if (fs::is_directory(it->symlink_status(e2))) subfolders.push_back(name);
    else if (it->path().extension().string() == "." + extension) files.push_back(name);
  }
  // Directory order is unspecified, so sorting makes the pick depend only on the random draw and
  // the folder's contents.
  std::sort(subfolders.begin(), subfolders.end());
  std::sort(files.begin(), files.end());
  return true;
}

std::string TSynthCardSeq64Synth::PickRandomFile(const std::string& folder, const std::string& extension) {
  if (folder.empty()) return {};
  std::vector<std::string> found;
  // Depth first, subfolders before the folder's own files.
  auto walk = [&](auto&& self, const std::string& dir) -> void {
    std::vector<std::string> subfolders, files;
    if (!ListPresetFolder(dir, extension, subfolders, files)) return;
    for (const std::string& sub : subfolders) self(self, dir + sub + "/");
    for (const std::string& f : files) found.push_back(dir + f);
  };
  walk(walk, folder.back() == '/' ? folder : folder + "/");
  if (found.empty()) return {};
  const int32_t i = std::clamp<int32_t>(static_cast<int32_t>(NextRandom() * static_cast<double>(found.size())), 0,
                                        static_cast<int32_t>(found.size()) - 1);
  return found[static_cast<size_t>(i)];
}
