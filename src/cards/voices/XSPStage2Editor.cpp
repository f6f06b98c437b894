// The synthesizer layer's second stage in the drawn editor: the owner side
// of its envelope editors and pads, and its pages as data (voice and
// modulation envelopes with their drawn shapes, the maps with their drawn
// tables, the pads, and the
// "VMod2" halves beside the first matrix).
#include "cards/voices/XSPStage2Editor.h"

#include <string>
#include <vector>

#include "cards/voices/SynthCardXSPSynth.h"

namespace xsp {

namespace {
// Page groups of the second stage's sub-page rows (the modulation page's is
// kVModPageGroup).
constexpr int32_t kVoiceEnvGroup = 20064, kModEnvGroup = 20065, kMapsGroup = 20066, kPadsGroup = 20067;
// Rows of "VMod2" on each of its two pages.
constexpr int32_t kMatrix2HalfRows = kMatrix2Rows / 2;
}  // namespace

TMultiPointEnvelopeData* EnvelopeEditorData(TSynthCardXSPSynth& card, int32_t id, bool create) {
  if (id < 0 || id >= TSynthCardXSPSynth::kDrawnEnvelopes) return nullptr;
  bool multi = card.Stage2Envs[static_cast<size_t>(id)].Multi;
  // MEnv16-30 play the shapes of MEnv1-15.
  if (id >= kVoiceEnvs) multi = multi || card.Stage2Envs[static_cast<size_t>(id + 15)].Multi;
  return multi ? card.XspEnvelope(id, create) : nullptr;
}

namespace {
// The kinds of pad p's X and Y, and of an ABCD pad's mode (-1 for the XY pads).
void PadKinds(int32_t p, int32_t& x, int32_t& y, int32_t& mode) {
  const bool xy = p < 3;
  const int32_t first = xy ? kXY + 7 * p : kAbcd + 8 * (p - 3);
  x = first + (xy ? 1 : 2);
  y = first + (xy ? 4 : 5);
  mode = xy ? -1 : first + 1;
}
}  // namespace

bool PadEditorValues(TSynthCardXSPSynth& card, int32_t pad, double (&values)[4]) {
  if (pad < 0 || pad >= kPads) return false;
  int32_t x = 0, y = 0, mode = 0;
  PadKinds(pad, x, y, mode);
  const int32_t xi = card.XspParam(x), yi = card.XspParam(y);
  if (!card.IsParamIndex(xi) || !card.IsParamIndex(yi)) return false;
  values[0] = card.GetParamNormalized(xi);
  values[1] = card.GetParamNormalized(yi);
  if (mode >= 0 && card.IsParamIndex(card.XspParam(mode))) values[2] = card.GetParamInt(card.XspParam(mode));
  return true;
}

void PadEditorChanged(TSynthCardXSPSynth& card, int32_t pad, double x, double y) {
  if (pad < 0 || pad >= kPads) return;
  int32_t xk = 0, yk = 0, mode = 0;
  PadKinds(pad, xk, yk, mode);
  const int32_t xi = card.XspParam(xk), yi = card.XspParam(yk);
  if (!card.IsParamIndex(xi) || !card.IsParamIndex(yi)) return;
  card.ControlValueChanged(xi, 0, x);
  card.ControlValueChanged(yi, 0, y);
}

std::vector<TStage2Page> Stage2EditorPages(const TSynthCardXSPSynth& card, const std::vector<int32_t>& vmodParams) {
  std::vector<TStage2Page> pages;
  if (!card.Stage2Present()) return pages;
  // The placed parameters of kinds [first, first + count).
  auto params = [&card](int32_t first, int32_t count) {
    std::vector<int32_t> out;
    for (int32_t k = first; k < first + count; ++k)
      if (const int32_t i = card.XspParam(k); card.IsParamIndex(i) && card.XspKind(i) == k) out.push_back(i);
    return out;
  };
  // The modulation matrices: the first, then "VMod2" in two halves of source, amount and target rows.
  TStage2Page vmod{"VMod", kVModPageGroup, {{"VMod", vmodParams}}};
  if (card.GroupPresent(TGroup::Matrix2))
    for (int32_t half = 0; half < 2; ++half) {
      std::vector<int32_t> rows = half == 0 ? params(kMatrix2, 1) : std::vector<int32_t>{};
      for (int32_t r = half * kMatrix2HalfRows; r < (half + 1) * kMatrix2HalfRows; ++r)
        for (int32_t column = 0; column < 3; ++column)
          for (int32_t i : params(kMatrix2 + 1 + column * kMatrix2Rows + r, 1)) rows.push_back(i);
      vmod.Subs.push_back({half == 0 ? "VMod2" : "VMod2+", std::move(rows)});
    }
  pages.push_back(std::move(vmod));

  // One sub-page per envelope: its entries and, for the first fifteen of
  // each kind, the editor of its drawn shape.
  auto envelopes = [&](const char* caption, int32_t group, int32_t firstKind, int32_t count, int32_t firstId) {
    TStage2Page page{caption, group, {}};
    for (int32_t n = 0; n < count; ++n) {
      std::vector<int32_t> entries = params(firstKind + kEnvEntries * n, kEnvEntries);
      if (entries.empty()) continue;
      page.Subs.push_back({std::to_string(n + 1), std::move(entries), n < kVoiceEnvs ? firstId + n : -1});
    }
    if (!page.Subs.empty()) pages.push_back(std::move(page));
  };
  envelopes("VEnv", kVoiceEnvGroup, kVoiceEnv, kVoiceEnvs, 0);
  envelopes("MEnv", kModEnvGroup, kModEnv, kModEnvs, kVoiceEnvs);

  // One sub-page per map: its source and amount under its drawn table.
  TStage2Page maps{"Maps", kMapsGroup, {}};
  for (int32_t n = 0; n < kMaps; ++n)
    if (std::vector<int32_t> knobs = params(kMap + 2 * n, 2); !knobs.empty())
      maps.Subs.push_back({std::to_string(n + 1), std::move(knobs), -1, false, n});
  if (!maps.Subs.empty()) pages.push_back(std::move(maps));
  if (std::vector<int32_t> pads = params(kXY, kVoiceEnv - kXY); !pads.empty())
    pages.push_back({"Pads", kPadsGroup, {{"Pads", std::move(pads), -1, true}}});
  return pages;
}

}  // namespace xsp
