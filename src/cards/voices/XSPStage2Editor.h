#pragma once
// The synthesizer layer's second stage in a drawn editor: the owner side of
// its envelope editors and pads, and its pages as data. GUI thread.

#include <cstdint>
#include <string>
#include <vector>

class TMultiPointEnvelopeData;
class TSynthCardXSPSynth;

namespace xsp {

// Envelope editor id 0..29 (VEnv1-15, MEnv1-15): the current program's
// drawn shape while the envelope's "Multi" is on (for MEnv1-15 also that of
// MEnv16-30, which play the same shapes), made on request; null otherwise.
TMultiPointEnvelopeData* EnvelopeEditorData(TSynthCardXSPSynth& card, int32_t id, bool create);
// Pad 0..5 (XY1-3, ABCD1-3): X and Y as the pad's parameters stand (0..1),
// then for the ABCD pads their mode (0..16) as a third value; false for a
// pad the card does not place.
bool PadEditorValues(TSynthCardXSPSynth& card, int32_t pad, double (&values)[4]);
// Sets the pad's X and Y parameters as an editor control does, so the host hears them.
void PadEditorChanged(TSynthCardXSPSynth& card, int32_t pad, double x, double y);

// The second stage's editor pages: each page a row of sub-page buttons (its
// own page group) over sub-pages that hold parameters, one envelope editor
// (Envelope: its id), one map's drawn table (Map: 0..19, see XspMap) or the
// six pads. The modulation page ("VMod", page
// group kVModPageGroup) holds the first matrix (vmodParams) and, with
// "VMod2", its two halves. Empty for a card without the second stage.
struct TStage2SubPage {
  std::string Caption;
  std::vector<int32_t> Params;
  int32_t Envelope = -1;
  bool Pads = false;
  int32_t Map = -1;
};
struct TStage2Page {
  std::string Caption;
  int32_t Group = 0;
  std::vector<TStage2SubPage> Subs;
};
constexpr int32_t kVModPageGroup = 20063;
constexpr int32_t kPads = 6;
std::vector<TStage2Page> Stage2EditorPages(const TSynthCardXSPSynth& card, const std::vector<int32_t>& vmodParams);

}  // namespace xsp
