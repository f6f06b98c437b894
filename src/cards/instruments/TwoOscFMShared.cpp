#include "cards/instruments/TwoOscFMShared.h"

#include "plugin/ParamRow.h"

namespace twooscfm {

std::string Num(const char* prefix, int32_t n, const char* suffix) { return prefix + std::to_string(n) + suffix; }

void AddTargets(TSynthCardXSPSynth& card, const TTargetPlaces& p, std::span<const TTargetRow> own) {
  constexpr int32_t kOscBlock = 25, kOscs = 2, kFilter1 = 37, kFilter2 = 47, kLfo = 57, kTune = 11;
  const auto add = [&](int32_t index, const std::string& name) { card.AddNamedModTarget(index, name); };
  add(kTune, "Tune");
  for (int32_t n = 1; n <= kOscs; ++n) {
    add(kOscBlock + 3 * kOscs + n - 1, Num("Osc", n, "Pitch"));
    add(kOscBlock + kOscs + n - 1, Num("Osc", n, "Pan"));
    add(kOscBlock + n - 1, Num("Osc", n, "Amt"));
    add(p.Scale1 + 2 * (n - 1), Num("Osc", n, "Scale"));
  }
  static const char* const kFilter[] = {"C", "Q", "B", "Env1", "Env2", "LFO1", "LFO2", "LFO3"};
  const auto filter = [&](const char* prefix, const char* bandPrefix, int32_t first) {
    for (int32_t e = 0; e < 8; ++e) add(first + e, std::string(e == 2 ? bandPrefix : prefix) + kFilter[e]);
  };
  filter("Flt1-", "F1t1-", kFilter1 + 2);
  filter("RFlt1-", "RF1t1-", p.Filter1Page2 + 1);
  filter("Flt2-", "Flt2-", kFilter2 + 2);
  filter("RFlt2-", "RFlt2-", p.Filter2Page2 + 1);
  add(kLfo + 13, "ShapeA");
  add(p.ShaperPage2, "RShapeA");
  static const char* const kLfoTargets[] = {"LFO1-FRQ", "LFO1-Amp", "LFO2-Frq", "LFO2-Amp", "LFO3-Frq", "LFO3-Amp"};
  for (int32_t i = 0; i < 6; ++i) add(kLfo + 2 * i, kLfoTargets[i]);
  // Each sequencer's entries by their place in its block.
  static const char* const kSeqA[] = {"Gate", "Lvl", "Pitch"};
  static constexpr int32_t kSeqAPlaces[] = {5, 6, 8};
  for (int32_t s = 0; s < 2; ++s)
    for (int32_t i = 0; i < 3; ++i) add(p.Seq + 69 * s + kSeqAPlaces[i], Num("Seq", s + 1, kSeqA[i]));
  for (const TTargetRow& t : own) add(t.Index, t.Name);
  static const char* const kSeqB[] = {"Len", "LenF", "Swing", "Glide", "GateOn", "GateOff", "StepLevel"};
  static constexpr int32_t kSeqBPlaces[] = {2, 3, 4, 9, 22, 20, 19};
  for (int32_t s = 0; s < 2; ++s)
    for (int32_t i = 0; i < 7; ++i) add(p.Seq + 69 * s + kSeqBPlaces[i], Num("Seq", s + 1, kSeqB[i]));
  static const char* const kStage[] = {"Attack", "Decay", "Sustain", "Release"};
  add(p.Env1ScaleTo, "Env1ScaleTo");
  add(p.EnvSpeeds, "Env1Speed");
  for (int32_t i = 0; i < 4; ++i) add(17 + i, std::string("Env1") + kStage[i]);
  add(p.Env2ScaleTo, "Env2ScaleTo");
  add(p.EnvSpeeds + 1, "Env2Speed");
  add(p.Env2Delay, "Env2Delay");
  for (int32_t i = 0; i < 4; ++i) add(21 + i, std::string("Env2") + kStage[i]);
  add(p.XFade, "XFade");
  add(p.FMAmt, "FM-Amt");
}

void DeclareOscKeyRows(TSynthCardXSPSynth& card, const TKeyPlaces& p, int32_t k) {
  const int32_t n = k + 1;
  const std::string scale = Num("Osc", n, "ScaleTune"), root = Num("Osc", n, "RootKey");
  const std::string rootText = Num("Osc", n, " Root Key"), base = Num("Osc", n, "VModX");
  const TParamRow rows[] = {
      {.Index = p.Scale1 + 2 * k, .Name = scale.c_str(), .Description = "Scaletune in cents",
       .Kind = TParamKind::Number, .Unit = TParamUnit::Cents, .Min = -1200, .Max = 1200, .Default = 100},
      {.Index = p.Scale1 + 2 * k + 1, .Name = root.c_str(), .Description = rootText.c_str(),
       .Kind = TParamKind::Number, .Unit = TParamUnit::Note, .Min = 0, .Max = 127, .Default = 60},
      {.Index = p.VModX1 + k, .Name = base.c_str(), .Description = "Base of VMod apply for osc amp.",
       .Kind = TParamKind::Hundredths, .Unit = TParamUnit::Hundredths, .Min = -200, .Max = 200, .Default = 100},
  };
  for (const TParamRow& r : rows) DeclareParamRow(card.Descriptor(r.Index), r);
}

void DeclareKeyToFM(TSynthCardXSPSynth& card, const TKeyPlaces& p) {
  DeclareParamRow(card.Descriptor(p.KeyToFM), {.Index = p.KeyToFM, .Name = "KeyToFM", .Kind = TParamKind::Thousandths,
                                               .Unit = TParamUnit::PerMille, .Min = -1000, .Max = 1000, .Default = -250});
}

bool KeyRowChanged(xsp2osc::TXSPTwoOscLevel& card, const TKeyPlaces& p, int32_t i, double& keyToFM) {
  if (i >= p.Scale1 && i < p.Scale1 + 4) {
    xsp::TOscSettings& s = card.Osc[static_cast<size_t>((i - p.Scale1) / 2)];
    const double v = card.GetParamValue(i);
    if ((i - p.Scale1) % 2 == 0) s.Scale = v * 0.01;
    else s.Root = v;
  } else if (i == p.KeyToFM) {
    keyToFM = card.GetParamInt(i) * 0.001;
  } else if (i == p.VModX1 || i == p.VModX1 + 1) {
    card.Osc[static_cast<size_t>(i - p.VModX1)].VModX = card.GetParamInt(i) * 0.01;
  } else {
    return false;
  }
  return true;
}

void DeclareReserved(TSynthCardXSPSynth& card, int32_t first, int32_t end) {
  for (int32_t i = first; i < end; ++i)
    DeclareParamRow(card.Descriptor(i), {.Index = i, .Name = "Reserved", .Description = "Do not use",
                                         .Kind = TParamKind::Reserved, .Min = 0, .Max = 1, .Default = 0});
}

void UpgradeProgram(TSynthCardXSPSynth& card, int32_t program, int32_t version, const TUpgradePlaces& p) {
  if (version < 19) card.ShiftParamValues(program, p.Hold2, p.OscEnv23, card.ParamCount() - p.OscEnv23);
  card.TSynthCardXSPSynth::UpdateDependentParams(program, version);
  if (version < 5) {
    card.AddToProgramParam(program, p.Root1, -4);
    card.AddToProgramParam(program, p.Root2, -4);
  }
  const auto reset = [&](std::initializer_list<int32_t> indices) {
    for (int32_t i : indices) card.ResetParamToDefault(program, i);
  };
  const auto range = [&](int32_t first, int32_t last) {
    for (int32_t i = first; i <= last; ++i) card.ResetParamToDefault(program, i);
  };
  if (version < 12) {
    reset({p.SoftPedal, p.FMAmt, p.XFade});
    for (int32_t i : p.Banks) card.ResetParamToDefault(program, i);
    reset({p.OscEnv23, p.OscEnv23 + 1, p.ChainPair, p.ChainPair + 1});
    range(p.VModBlocks, p.VModBlocks + 15 * p.VModBlockCount - 1);
    card.SetProgramParamValue(program, p.KeyToFM, 0);
  }
  const int32_t h = p.Hold2;
  if (version < 19) {
    reset({h + 4, h + 3, h, h + 1, h + 2, h + 5, h + 6});
    range(p.ReservedFirst, p.OscEnv23 - 1);
  }
  if (version < 26) reset({p.VModX1, p.VModX1 + 1});
  if (version < 27) reset({h + 4});
}

}  // namespace twooscfm
