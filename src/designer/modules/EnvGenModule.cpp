/*
 * Turns two section counts into a module whose number of inputs varies: three fixed inputs, then
 * three per section. RebuildPorts derives the inputs from the counts, ConfigureVoiceKernel hands
 * the same counts to a voice's kernel, and SetInputBuffer maps a flat input index back to a
 * section in that kernel. Changed counts take effect through ForwardRefresh, which rebuilds the
 * inputs before it recompiles.
 */
#include "designer/modules/EnvGenModule.h"

#include <algorithm>
#include <memory>

#include "designer/DesignMaster.h"
#include "designer/VersionText.h"
#include "dsp/envelopes/DSPEnvGen.h"
#include "song/xsStreamUtils.h"

namespace {

void Fixed(TSPIOPort& p, const char* label, const char* description, double min, double max, double def,
           double step) {
  p.Label = label;
  p.Name.clear();
  p.Description = description;
  p.Min = min;
  p.Max = max;
  p.Default = def;
  p.Step = step;
  p.Kind = 8;
}

// A stored count of 0 or less becomes 1, so at least one section of each kind remains.
int32_t HeldCount(int32_t n) { return std::clamp<int32_t>(n, 1, kMaxEnvGenSections); }

}  // namespace

TSPEnvGen::TSPEnvGen() {
  SetPortCounts(3, 1);
  TypeLabel = Caption = "Envelope";
  Description = "Multiple section envelope generator";
  HelpNumber = 1314;
  StateIcon = true;
  MultiVoiceCapable = true;
  VoiceIndexed = true;
  Fixed(Input(0), "G", "Gate signal . Positive sign turns envelope on .", -1, 1, 0, 0.001);
  Fixed(Input(1), "Spd", "Speed factor of envelope . default 1 .", 0.001, 8, 1, 0.01);
  Fixed(Input(2), "AClk", "Anti-click length", 0, 10, 2, 0.01);
  Output(0).Label = "O";
  RebuildPorts();
}

TDSPEnvGen* TSPEnvGen::EnvKernel(int voice) const { return static_cast<TDSPEnvGen*>(Kernel(voice)); }

void TSPEnvGen::RebuildPorts() {
  OnSectionCount = HeldCount(OnSectionCount);
  ReleaseSectionCount = HeldCount(ReleaseSectionCount);
  // The initial counts of 2 and 1 give (2 + 1) * 3 + 3 = 12 inputs. A changed on count shifts
  // where the release triples begin, so the loop below relabels all section inputs, not just new
  // ones.
  const int target = (OnSectionCount + ReleaseSectionCount) * 3 + 3;
  while (InputCount() > target) RemoveInput(InputCount() - 1);
  while (InputCount() < target) AppendInput(NewPort(true));
  for (int i = 3; i < InputCount(); ++i) {
    // With two on sections, input 10 gives s = 2, so release section n = 0, and which = 1: its
    // label becomes BR0.
    const int s = (i - 3) / 3;
    const bool release = s >= OnSectionCount;
    const int n = release ? s - OnSectionCount : s;
    const int which = (i - 3) % 3;
    const std::string tag = std::string(release ? "R" : "") + std::to_string(n);
    auto& p = Input(i);
    switch (which) {
      case 0: Fixed(p, "", "", 0, 1, 0, 0.001); break;
      case 1: Fixed(p, "", "", 0, 1, 1, 0.001); break;
      default: Fixed(p, "", "", 2, 8192, 0, 2); break;
    }
    p.Label = std::string(which == 0 ? "A" : which == 1 ? "B" : "T") + tag;
    if (release && n == 0 && which == 0) p.Description = "Leave disconnected for natural release start";
  }
}

void TSPEnvGen::CreateVoiceKernel(int voice) { Kernels[voice] = std::make_unique<TDSPEnvGen>(); }

void TSPEnvGen::ConfigureVoiceKernel(int voice) {
  TDSPEnvGen* k = EnvKernel(voice);
  if (!k) return;
  k->SetOnSectionCount(OnSectionCount);
  k->SetReleaseSectionCount(ReleaseSectionCount);
  // Only a starting value: UpdateKernelInputFlags turns it off once the first release start input
  // has a resolved wire.
  k->SetNaturalRelease(true);
  k->RebuildSections();
}

// Every input, not only the first sixteen: the sections go past them.
void TSPEnvGen::LinkInputBuffers() {
  for (int v = 0; v < VoiceCount; ++v) {
    if (!Kernels[v]) continue;
    for (int i = 0; i < InputCount(); ++i) {
      LinkInputToSource(i, v);
    }
  }
}

void TSPEnvGen::SetInputBuffer(double* buffer, int input, int voice) {
  TDSPEnvGen* k = EnvKernel(voice);
  if (!k || input < 0) return;
  if (input < 3) {
    k->Inputs[input] = buffer;
    return;
  }
  // The kernel's own counts decide, so ports and kernel out of step (a paste
  // read without a refresh) still land inside the section lists or nowhere.
  const int a = input - 3;
  // With two on sections, a = 7 lies past 2 * 3 = 6 and goes to release section (7 - 6) / 3 = 0,
  // value 7 % 3 = 1. The remainder needs no offset because on * 3 is a multiple of three.
  const int on = static_cast<int>(k->OnSections.size());
  if (a < on * 3) k->SetSectionInput(false, a / 3, a % 3, buffer);
  else k->SetSectionInput(true, (a - on * 3) / 3, a % 3, buffer);
}

void TSPEnvGen::UpdateKernelInputFlags() {
  TSPAlwaysCritical::UpdateKernelInputFlags();
  // Index of the start input of release section 0, for example 2 * 3 + 3 = 9. The range check
  // covers counts changed by a setter while the inputs are not yet rebuilt.
  const int ar0 = OnSectionCount * 3 + 3;
  if (ar0 < 0 || ar0 >= InputCount()) return;
  const auto& p = Input(ar0);
  const bool live = p.Resolved && !p.Connections.empty();
  for (int v = 0; v < kMaxDesignVoices; ++v)
    if (TDSPEnvGen* k = EnvKernel(v)) k->SetNaturalRelease(!live);
}

void TSPEnvGen::ForwardRefresh() {
  if (!Master) {
    RebuildPorts();
    return;
  }
  // EndUpdate runs on both ways out, so an exception from the refresh or the recompile does not
  // leave the update open.
  Master->BeginUpdate();
  try {
    TSPAlwaysCritical::ForwardRefresh();
    RebuildPorts();
    Master->Recompile();
    Master->Modified = true;
  } catch (...) {
    Master->EndUpdate();
    throw;
  }
  Master->EndUpdate();
}

// Ports follow the counts at once, so the wires stored after the own data
// find their inputs.
void TSPEnvGen::LoadFromStream(TStream& s, const std::string& version) {
  // For an older design nothing is read from the stream, and both counts stay as they are.
  if (VersionBefore(version, "1.63")) return;
  OnSectionCount = ReadInt32(s);
  ReleaseSectionCount = ReadInt32(s);
  RebuildPorts();
}

// The order must match LoadFromStream: on count first, then release count.
void TSPEnvGen::SaveToStream(TStream& s) const {
  WriteInt32(s, OnSectionCount);
  WriteInt32(s, ReleaseSectionCount);
}
