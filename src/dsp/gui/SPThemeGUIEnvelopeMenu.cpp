// The envelope editor's context menu: the point under the press, then every
// setting the graph does not show.

#include <utility>

#include "base/UiServices.h"
#include "dsp/gui/SPThemeGUIEnvelope.h"
#include "ui/xsMusic.h"

namespace {
using TEnvEdit = std::function<void(TMultiPointEnvelopeData&)>;
// Makes a menu command of an edit and what follows it.
using TEnvCommand = std::function<std::function<void()>(TEnvEdit, unsigned)>;

// What a command does after its edit, as bits that can be combined: kRefresh | kChange is 12. The
// command built in BuildMenu tests them in a fixed order, refresh, redraw, full redraw and then
// change, however they were combined.
enum TFollow : unsigned { kRedraw = 1, kFullRedraw = 2, kRefresh = 4, kChange = 8 };

// Walks the preset tree depth first. A node with children becomes a submenu, even if it also has a
// path; a node with only a path becomes an item; one with neither is left out.
TMenuModel PresetMenu(const TMultiPointEnvPresetNode& node, const std::function<std::function<void()>(std::string)>& load) {
  TMenuModel m;
  for (const TMultiPointEnvPresetNode& child : node.Children) {
    if (!child.Children.empty()) {
      TMenuModel sub = PresetMenu(child, load);
      // The submenu is built before it is attached, so a branch that holds no preset at any depth
      // leaves no empty entry.
      if (!sub.Empty()) m.AddSub(child.Caption, std::move(sub));
    } else if (!child.Path.empty()) {
      // load is called while the menu is being built, but it only returns the command; the file is
      // read when the item is chosen.
      m.Add(child.Caption, load(child.Path), {}, child.Path);
    }
  }
  return m;
}

// The point under the press.
void AddPointItems(TMenuModel& menu, TMultiPointEnvelopeData* e, TMultiPointBreakPoint* p, const TEnvCommand& cmd) {
  const unsigned rc = kRedraw | kChange;
  // The commands keep this index and not the pointer p, because they run later on an envelope that
  // is fetched again and may hold other points by then.
  const int32_t i = e->IndexOf(p);
  // The check mark and Enabled show the envelope as it is while the menu is built; the command
  // acts on the one it finds when it runs.
  menu.AddCheck("Decay Point", p->DecayPoint != 0, cmd([i](TMultiPointEnvelopeData& v) { v.ToggleDecayPoint(i); }, rc))
      .Enabled = e->CanBeDecayPoint(i);
  menu.Items.back().Hint = "Make this point the decay point.";
  menu.AddCheck("Loop Start Point", p->LoopStart != 0, cmd([i](TMultiPointEnvelopeData& v) { v.ToggleLoopStart(i); }, rc))
      .Enabled = e->CanBeLoopStart(i);
  menu.AddCheck("Sustain/Loop End Point", p->SustainPoint != 0,
                cmd([i](TMultiPointEnvelopeData& v) { v.ToggleSustainPoint(i); }, rc))
      .Enabled = e->CanBeSustainPoint(i);
  TMenuModel curve;
  const char* kinds[] = {"Default", "Curve1", "Curve2"};
  for (uint8_t k = 0; k < 3; ++k)
    curve.AddCheck(kinds[k], p->CurveKind == k, cmd(
                                                     [i, k](TMultiPointEnvelopeData& v) {
                                                       // This edit writes through GetPoint itself, so it
                                                       // has to check the index first: the envelope may
                                                       // have fewer points now than when the menu was
                                                       // built.
                                                       if (i < 0 || i >= v.Count()) return;
                                                       v.GetPoint(i)->CurveKind = k;
                                                       // CurveKind is written as a plain field here, so the
                                                       // markers have to be brought up to date by hand,
                                                       // still under the lock.
                                                       v.UpdateMarkers();
                                                     },
                                                     rc),
                   1);
  menu.AddSub("Curve", std::move(curve));
  menu.Add("Delete Point", cmd([i](TMultiPointEnvelopeData& v) { v.DeletePoint(i); }, rc)).Enabled = e->CanDeletePoint(i);
  menu.AddSeparator();
}

// Signed and Range decide the labels of the grid and are fields of its key, so the repaint after
// the refresh draws the grid anew.
void AddShapeItems(TMenuModel& menu, const TMultiPointEnvelopeData* e, const TEnvCommand& cmd) {
  const unsigned rc = kRedraw | kChange, fc = kRefresh | kChange;
  // Flips the value found when the command runs, not the one the check mark showed; the other on
  // and off items here do the same.
  menu.AddCheck("Signed", e->Signed != 0, cmd([](TMultiPointEnvelopeData& v) { v.Signed = v.Signed ? 0 : 1; }, fc));
  TMenuModel range;
  // n is captured by value, so each of the 32 commands keeps its own number after the loop has
  // ended.
  for (int n = 1; n <= 32; ++n)
    range.AddCheck(std::to_string(n), e->Range == n, cmd([n](TMultiPointEnvelopeData& v) { v.Range = n; }, fc), 1);
  menu.AddSub("Range", std::move(range));
  menu.AddCheck("Synch To Tempo", e->SyncToTempo != 0,
                cmd([](TMultiPointEnvelopeData& v) { v.SyncToTempo = v.SyncToTempo ? 0 : 1; }, rc))
      .Hint = "Makes the envelope kepp in time with the temp, otherwise sync to milliseconds.";
  menu.AddCheck("Slide Points", e->SlidePoints != 0,
                cmd([](TMultiPointEnvelopeData& v) { v.SlidePoints = v.SlidePoints ? 0 : 1; }, rc));
}

// The numbers are the values of EnvMode and are listed in menu order, which is why 3 comes second.
// ComputePicture draws an LFO curve for 1, 2, 4 and 5, so a new mode with an LFO has to be added
// there too.
void AddEnvModeMenu(TMenuModel& menu, const TMultiPointEnvelopeData* e, const TEnvCommand& cmd) {
  const unsigned rc = kRedraw | kChange;
  TMenuModel mode;
  const std::pair<const char*, int> modes[] = {{"Envelope", 0},
                                               {"Sequencer - Continues the loop for new note", 3},
                                               {"Enveloped LFO", 1},
                                               {"Enveloped Absolute LFO", 2},
                                               {"Enveloped LFO - Continuous", 4},
                                               {"Enveloped Absolute LFO - Continuous", 5}};
  for (const auto& [caption, tag] : modes) {
    const auto t = static_cast<uint8_t>(tag);
    TMenuModelItem& it = mode.AddCheck(caption, e->EnvMode == t, cmd([t](TMultiPointEnvelopeData& v) { v.SetEnvMode(t); }, rc), 1);
    if (tag == 3) it.Hint = "Adjusts the continue mode of the envelope for legato and envelope loops.";
    if (tag == 4) it.Hint = "Continuous LFO is continued in some modes during note release, like for leagto.";
  }
  menu.AddSub("Env Mode", std::move(mode));
}

// ContinueSource holds both kinds of choice in one number: 0 to 3 name a source and 4 to 27 a
// fixed level.
void AddContinueMenu(TMenuModel& menu, const TMultiPointEnvelopeData* e, const TEnvCommand& cmd) {
  const unsigned rc = kRedraw | kChange;
  TMenuModel cont;
  const std::pair<const char*, const char*> first[] = {
      {"No Continue", "When a note is re-keyed, the envelope level will start from zero again."},
      {"Use Master EC", "Upon restart and the envelope was still playing or releasing, the envelope will scale to the level, not zero."},
      {"Use MP-EC 1", "Use the level from the MPEC1 parameter."},
      {"Use MP-EC 2", "Use the level from the MPEC2 parameter."}};
  const char* levels[] = {"0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "0.95", "0.99", "1",
                          "1.01", "1.03", "1.15", "1.3", "1.5", "1.75", "2", "2.5", "3", "4", "5", "10"};
  // This helper captures by reference and is used only while the menu is built. The edit inside it
  // runs later and so captures the tag by value.
  auto source = [&](const char* caption, uint16_t tag) -> TMenuModelItem& {
    return cont.AddCheck(caption, e->ContinueSource == tag,
                         cmd([tag](TMultiPointEnvelopeData& v) { v.SetContinueSource(tag); }, rc), 1);
  };
  for (uint16_t t = 0; t < 4; ++t) source(first[t].first, t).Hint = first[t].second;
  // The tag is the position in levels plus 4: "0.1" is 4, "1" at position 11 is 15, and "10" at
  // position 23 is 27. A level inserted in the middle would shift the tags of those after it, so
  // envelopes set before would mean another level. The bound of 24 has to match the array.
  for (uint16_t t = 0; t < 24; ++t) source(levels[t], static_cast<uint16_t>(t + 4));
  const char* mods[] = {"No continue mods", "Use master mods(EV,EK,EM)", "Use MPEC mods(MPEcVel etc...)"};
  for (uint8_t t = 0; t < 3; ++t) {
    // A setting of its own beside the source: one of these three is in force together with one of
    // the 28 choices above.
    TMenuModelItem& it = cont.AddCheck(mods[t], e->ContinueMods == t,
                                       cmd([t](TMultiPointEnvelopeData& v) { v.SetContinueMods(t); }, rc), 2);
    if (t == 0) it.Hint = "Do not use things like velocity and MIDI key to adjust the envelope continue level.";
  }
  menu.AddSub("Continue", std::move(cont));
}

// Forward, value 0, is the only loop style offered. The release settings carry kChange alone, so
// they are reported to the owner without a repaint of the editor.
void AddLoopReleaseMenu(TMenuModel& menu, const TMultiPointEnvelopeData* e, const TEnvCommand& cmd) {
  const unsigned rc = kRedraw | kChange;
  TMenuModel loop;
  loop.AddCheck("Forward", e->LoopStyle == 0, cmd([](TMultiPointEnvelopeData& v) { v.SetLoopStyle(0); }, rc), 1);
  loop.AddSeparator();
  loop.AddCheck("Allow Release At Note Off", e->AllowRelease != 0,
                cmd([](TMultiPointEnvelopeData& v) { v.AllowRelease = v.AllowRelease ? 0 : 1; }, kChange))
      .Hint = "If not set the envelope will not release when a note is released.";
  loop.AddSeparator();
  const char* rel[] = {"Release - Continue", "Release - Jump to sustain point", "Release - Jump to sustain, scale 1st",
                       "Release - Jump to sustain, scale all"};
  // ReleaseMode is the position in rel, so the order of the captions must be kept.
  for (int t = 0; t < 4; ++t)
    loop.AddCheck(rel[t], e->ReleaseMode == t, cmd([t](TMultiPointEnvelopeData& v) { v.ReleaseMode = t; }, kChange), 2);
  menu.AddSub("Loop+Release", std::move(loop));
}

// Mixes settings of the whole envelope with edits of the points. The numbers of the two differ:
// "All Curve1" is CurveMode 2, while Curve1 as the kind of a single point is 1.
void AddCurvesMenu(TMenuModel& menu, const TMultiPointEnvelopeData* e, const TEnvCommand& cmd) {
  const unsigned rc = kRedraw | kChange;
  TMenuModel curves;
  curves.AddCheck("Override All Non Default Curve Modes", e->CurveOverride != 0,
                  cmd([](TMultiPointEnvelopeData& v) { v.SetCurveOverride(v.CurveOverride ? 0 : 1); }, rc));
  curves.AddSeparator();
  const char* modes[] = {"Default", "All Linear", "All Curve1", "All Curve2"};
  for (uint8_t t = 0; t < 4; ++t)
    curves.AddCheck(modes[t], e->CurveMode == t, cmd([t](TMultiPointEnvelopeData& v) { v.SetCurveMode(t); }, rc), 1);
  curves.AddSeparator();
  const std::pair<const char*, int> levels[] = {
      {"Set All Curves Level Max", 100}, {"Set All Curves Level Medium", 50}, {"Set All Curves Level Min", 0}};
  for (const auto& [caption, tag] : levels) {
    // The tags are percentages: 50 becomes 0.5, the same amount a handle drag gives at no distance
    // from the press.
    const float a = static_cast<float>(tag) * 0.01f;
    curves.Add(caption, cmd([a](TMultiPointEnvelopeData& v) { v.SetAllCurveAmounts(a); }, kFullRedraw | kChange));
  }
  curves.AddSeparator();
  // The argument is a point's curve kind, as in the Curve submenu of a point, and not one of the
  // CurveMode numbers above.
  curves.Add("Set All Curves Mode Curve1",
             cmd([](TMultiPointEnvelopeData& v) { v.SetAllCurveKinds(1); }, kFullRedraw | kChange));
  curves.Add("Set All Curves Mode Curve2",
             cmd([](TMultiPointEnvelopeData& v) { v.SetAllCurveKinds(2); }, kFullRedraw | kChange));
  menu.AddSub("Curves", std::move(curves));
}

void AddZoomMenu(TMenuModel& menu, const TMultiPointEnvelopeData* e, const TEnvCommand& cmd) {
  TMenuModel zoom;
  const char* zooms[] = {"3840", "2000",          "1920", "1000",          "960",  "500", "480 - Whole",
                         "250",  "240 - Half",    "120 - Quarter",         "100",  "60 - Eighth",
                         "40 - Eighth Triplet",   "30 - Sixteenth",        "25",   "20 - Sixteenth Triplet",
                         "15 - Thirty Second",    "10 - Thirty Second Triplet", "5"};
  for (const char* caption : zooms) {
    // stoi stops at the first character that is no digit, so "480 - Whole" yields 480. Each
    // caption therefore has to begin with its number; one without it would make stoi throw while
    // the menu is being built.
    const int32_t tag = std::stoi(caption);
    // A resolution set with the knob, such as 700, matches no entry and leaves all of them
    // unchecked. The refresh is needed besides the redraw because the zoom knob shows the same
    // value.
    zoom.AddCheck(caption, e->ZoomResolution == tag,
                  cmd([tag](TMultiPointEnvelopeData& v) { v.ZoomResolution = tag; }, kRefresh | kRedraw | kChange), 1);
  }
  menu.AddSub("Zoom Resolution", std::move(zoom));
}

// Snap is stored in the same units as the zoom resolution, with 0 for no snapping. A triplet is
// two thirds of its straight value: an eighth of 60 gives 40, a sixteenth of 30 gives 20.
void AddSnapMenu(TMenuModel& menu, const TMultiPointEnvelopeData* e, const TEnvCommand& cmd) {
  const unsigned rc = kRedraw | kChange;
  TMenuModel snap;
  // Used for the entry that disables snapping and for the table below, so all of them compare and
  // store the tag in the same way.
  auto add = [&](const char* caption, int32_t tag) {
    snap.AddCheck(caption, e->Snap == tag, cmd([tag](TMultiPointEnvelopeData& v) { v.Snap = tag; }, rc), 1);
  };
  add("Disable Snap To", 0);
  snap.AddSeparator();
  const std::pair<const char*, int> snaps[] = {{"Whole", 480},     {"Half", 240},
                                               {"Quarter", 120},   {"Eighth", 60},
                                               {"Eighth Triplet", 40}, {"Sixteenth", 30},
                                               {"Sixteenth Triplet", 20}, {"Thirty Second", 15},
                                               {"Thirty Second Triplet", 10}};
  for (const auto& [caption, tag] : snaps) add(caption, tag);
  menu.AddSub("Snap", std::move(snap));
}

// These are single edits and not states the envelope keeps, so the items have no check marks and
// the envelope is not needed to build them.
void AddScaleMenu(TMenuModel& menu, const TEnvCommand& cmd) {
  const unsigned fc = kRefresh | kChange;
  TMenuModel scale, level, time, all;
  const std::pair<const char*, int> factors[] = {{"x0.5", 50}, {"x0.75", 75}, {"x2", 200}, {"x3", 300}, {"x4", 400}};
  for (const auto& [caption, tag] : factors) {
    // Whole percentages turned into factors: 75 becomes 0.75 and 200 becomes 2. Each choice works
    // on the current levels or times, so choosing x2 twice asks for a doubling of what the first
    // one left.
    const float f = static_cast<float>(tag) * 0.01f;
    level.Add(caption, cmd([f](TMultiPointEnvelopeData& v) { v.ScaleLevels(f); }, fc));
    time.Add(caption, cmd([f](TMultiPointEnvelopeData& v) { v.ScaleTimes(f); }, fc));
  }
  const std::pair<const char*, int> alls[] = {{"0", 0}, {"0.25", 25}, {"0.5", 50}, {"0.75", 75}, {"1", 100}};
  for (const auto& [caption, tag] : alls) {
    const float f = static_cast<float>(tag) * 0.01f;
    // Here the number is the level itself, from 0 to 1, and not a factor.
    all.Add(caption, cmd([f](TMultiPointEnvelopeData& v) { v.SetAllLevels(f); }, fc));
  }
  scale.AddSub("Level", std::move(level));
  scale.AddSub("Time", std::move(time));
  scale.AddSub("All", std::move(all));
  menu.AddSub("Scale", std::move(scale));
}

// The refresh matters for the LFO resets: it posts the knobs for repainting, and they read their
// values back from the envelope through GetKnobValue.
void AddResetItems(TMenuModel& menu, const TEnvCommand& cmd) {
  const unsigned fc = kRefresh | kChange;
  menu.Add("Reset Points", cmd([](TMultiPointEnvelopeData& v) { v.ResetPoints(); }, fc));
  menu.Add("Reset LFO", cmd([](TMultiPointEnvelopeData& v) { v.ResetLfo(); }, fc));
  menu.Add("Reset All", cmd([](TMultiPointEnvelopeData& v) { v.ResetAll(); }, fc));
}

// The four limits are byte fields of the same type, so one helper builds each submenu and gets the
// field as a pointer to member. The limits carry kChange alone, as the editor's drawing does not
// use them.
void AddSplitMenu(TMenuModel& menu, const TMultiPointEnvelopeData* e, const TEnvCommand& cmd) {
  const unsigned rc = kRedraw | kChange;
  TMenuModel split;
  auto bytes = [&](bool notes, uint8_t current, uint8_t TMultiPointEnvelopeData::*field) {
    TMenuModel sub;
    // Covers the MIDI range of 0 to 127 for notes and velocities alike.
    for (int n = 0; n < 128; ++n) {
      const auto b = static_cast<uint8_t>(n);
      // A key entry shows the note's name and its number, so note 60 ends in " - 60"; a velocity
      // entry is the bare number.
      sub.AddCheck(notes ? NoteNumberToName(n) + " - " + std::to_string(n) : std::to_string(n), current == b,
                   cmd([b, field](TMultiPointEnvelopeData& v) { v.*field = b; }, kChange), 1);
    }
    return sub;
  };
  split.AddSub("Key Min", bytes(true, e->KeyMin, &TMultiPointEnvelopeData::KeyMin));
  split.AddSub("Key Max", bytes(true, e->KeyMax, &TMultiPointEnvelopeData::KeyMax));
  split.AddSub("VelMin", bytes(false, e->VelMin, &TMultiPointEnvelopeData::VelMin));
  split.AddSub("VelMax", bytes(false, e->VelMax, &TMultiPointEnvelopeData::VelMax));
  split.AddSeparator();
  split.AddCheck("Maintain State", e->MaintainState != 0,
                 cmd([](TMultiPointEnvelopeData& v) { v.MaintainState = v.MaintainState ? 0 : 1; }, rc));
  menu.AddSub("Split", std::move(split));
}

// The captions are sorted by speed, but the stored values are not: Medium is 1, Fast 2, Slow 3 and
// Very Slow 4. The tag must therefore stay with its caption and cannot be taken from the position.
void AddSmoothMenu(TMenuModel& menu, const TMultiPointEnvelopeData* e, const TEnvCommand& cmd) {
  const unsigned fc = kRefresh | kChange;
  TMenuModel smooth;
  const std::pair<const char*, int> speeds[] = {{"Off", 0}, {"Very Slow", 4}, {"Slow", 3}, {"Medium", 1}, {"Fast", 2}};
  for (const auto& [caption, tag] : speeds) {
    const auto t = static_cast<uint8_t>(tag);
    smooth.AddCheck(caption, e->Smoothing == t, cmd([t](TMultiPointEnvelopeData& v) { v.SetSmoothing(t); }, fc), 1);
  }
  menu.AddSub("Smooth", std::move(smooth));
}

}  // namespace

// For loaders that read a file, wait for a dialog or take the clipboard. Run inside Locked they
// would hold the owner's lock all that time; instead the envelope gets BeginEdit and EndEdit as
// hooks and calls them itself.
void TSPThemeGUIEnvelopeEditor::LentLoad(const std::function<void(TMultiPointEnvelopeData&)>& load) {
  TMultiPointEnvelopeData* e = GetEnvelope(true);
  if (!e) return;
  std::weak_ptr<int> alive = Life_;
  // Only the take-over runs under the owner's lock; the loader reads first.
  e->OnBeginChange = [this, alive](TMultiPointEnvelopeData*) {
    if (!alive.expired()) BeginEdit();
  };
  e->OnEndChange = [this, alive](TMultiPointEnvelopeData*) {
    if (!alive.expired()) EndEdit();
  };
  // Clears both hooks on every way out, also when load throws, so the envelope keeps no callback
  // into this editor. It reaches them through E and not through the editor, so the envelope has to
  // outlive the call.
  struct TTakeBack {
    TMultiPointEnvelopeData* E;
    ~TTakeBack() {
      E->OnBeginChange = nullptr;
      E->OnEndChange = nullptr;
    }
  } takeBack{e};
  load(*e);
  if (alive.expired()) return;
  // Also reached when a dialog was cancelled or a load error was shown, since a loader returns no
  // result. The hooks are still lent at this point; takeBack removes them when the function
  // returns.
  RefreshData();
  DoChange();
}

// The preset tree is requested each time the menu is built. Every item gets its own copy of the
// path, because its command runs after this function has returned.
void TSPThemeGUIEnvelopeEditor::AddPresetsMenu(TMenuModel& menu) {
  std::weak_ptr<int> alive = Life_;
  auto load = [this, alive](std::string path) -> std::function<void()> {
    return [this, alive, path]() {
      if (alive.expired()) return;
      // Capturing path by reference is enough here: LentLoad runs the loader before it returns.
      LentLoad([&path](TMultiPointEnvelopeData& v) {
        // A stream error is caught inside the loader and shown, so LentLoad goes on normally
        // afterwards. Other exceptions pass through it, and takeBack still clears the hooks.
        try {
          v.LoadFromFile(path);
        } catch (const EStreamError& err) {
          ShowErrorMessage(err.what());
        }
      });
    };
  };
  menu.AddSub("Presets", PresetMenu(TMultiPointEnvelopeData::BuildPresetMenu(MultiPointEnvFolder()), load));
}

// The three grains, numbered 0 to 2, are plain edits and run under the lock through cmd. Riff goes
// through LentLoad, so it gets the hooks in place of a lock around the whole call, and LentLoad
// does its refresh and change report.
void TSPThemeGUIEnvelopeEditor::AddComposeMenu(TMenuModel& menu, const TEnvCommand& cmd) {
  const unsigned fc = kRefresh | kChange;
  std::weak_ptr<int> alive = Life_;
  TMenuModel compose;
  const char* grains[] = {"Fine", "Medium", "Coarse"};
  for (int t = 0; t < 3; ++t) compose.Add(grains[t], cmd([t](TMultiPointEnvelopeData& v) { v.Randomize(t); }, fc));
  compose.AddSeparator();
  compose.Add("Riff", [this, alive]() {
    if (alive.expired()) return;
    LentLoad([](TMultiPointEnvelopeData& v) { v.ComposeRiff(); });
  });
  menu.AddSub("Compose", std::move(compose));
}

// Four items built by one helper from a prompt, a length limit, a getter and a setter. The three
// fixed values show their current text in the item itself, as it was when the menu was built.
void TSPThemeGUIEnvelopeEditor::AddTextQueries(TMenuModel& menu, const TMultiPointEnvelopeData* e) {
  std::weak_ptr<int> alive = Life_;
  // Text queries: the change is reported whether or not the query was confirmed.
  auto query = [this, alive](const char* title, const char* prompt, size_t cut,
                             std::function<std::string(const TMultiPointEnvelopeData&)> get,
                             std::function<void(TMultiPointEnvelopeData&, const std::string&)> set) {
    // Copies its captures because the command runs after AddTextQueries has returned. title and
    // prompt are copied as pointers, so they have to be string literals, as they are below.
    return [=, this]() {
      if (alive.expired()) return;
      TMultiPointEnvelopeData* env = GetEnvelope(true);
      if (!env) return;
      std::string text = get(*env);
      const bool ok = Ui().InputQuery(title, prompt, text);
      if (alive.expired()) return;
      // Fetched a second time because the owner may have replaced the envelope while the query was
      // open; the pointer from before must not be used after it.
      env = GetEnvelope(true);
      if (ok && env) {
        // A cut of 0 means no limit, as for the caption. The fixed values are cut to 36 characters
        // of the string, so an entry of 40 loses its last four.
        if (cut && text.size() > cut) text.resize(cut);
        Locked([&] { set(*env, text); });
      }
      DoChange();
      ForcePostRedraw(false);
    };
  };
  menu.Add("Fixed Offset - " + e->OffsetText,
           query("Enter Fixed Offset...", "Fixed Offset", 36, [](const TMultiPointEnvelopeData& v) { return v.OffsetText; },
                 [](TMultiPointEnvelopeData& v, const std::string& t) { v.SetOffsetText(t); }));
  menu.Add("Fixed Speed - " + e->SpeedText,
           query("Enter Fixed Speed...", "Fixed Speed", 36, [](const TMultiPointEnvelopeData& v) { return v.SpeedText; },
                 [](TMultiPointEnvelopeData& v, const std::string& t) { v.SetSpeedText(t); }));
  menu.Add("Fixed Amp - " + e->AmpText,
           query("Enter Fixed Amp...", "Fixed Amp", 36, [](const TMultiPointEnvelopeData& v) { return v.AmpText; },
                 [](TMultiPointEnvelopeData& v, const std::string& t) { v.SetAmpText(t); }));
  menu.Add("Caption", query("Enter caption...", "New caption", 0, [](const TMultiPointEnvelopeData& v) { return v.Caption; },
                            [](TMultiPointEnvelopeData& v, const std::string& t) { v.SetCaption(t); }));
}

// Paste and Open change the envelope and so go through LentLoad, which also refreshes and reports
// the change. Copy and Save hand the envelope's content out and do not call DoChange.
void TSPThemeGUIEnvelopeEditor::AddFileItems(TMenuModel& menu) {
  std::weak_ptr<int> alive = Life_;
  menu.Add("Copy", [this, alive]() {
    if (alive.expired()) return;
    if (TMultiPointEnvelopeData* env = GetEnvelope(true)) env->CopyToClipboard();
  });
  // Enabled is settled while the menu is built, from what HasClipboard says at that moment.
  menu.Add("Paste", [this, alive]() {
        if (alive.expired()) return;
        LentLoad([](TMultiPointEnvelopeData& v) { v.PasteFromClipboard(); });
      }).Enabled = TMultiPointEnvelopeData::HasClipboard();
  menu.Add("Open", [this, alive]() {
    if (alive.expired()) return;
    LentLoad([](TMultiPointEnvelopeData& v) { v.OpenDialog(nullptr); });
  });
  menu.Add("Save", [this, alive]() {
    if (alive.expired()) return;
    TMultiPointEnvelopeData* env = GetEnvelope(true);
    if (!env) return;
    env->SaveDialog(nullptr);
    // Tested again because the save dialog may stay open for a while, and RefreshData needs the
    // editor to exist.
    if (alive.expired()) return;
    RefreshData();
  });
  menu.Add("Whats this?", []() {
    ShowInfoMessage(
        "Multi-point envelope editor. Can output envelope or LFO level depending on mode.\r\n"
        "Controls to right are for LFO mode. Controls above are power and speed modulators.\r\n"
        "See help file for more details on working with multi point envelopes.\r\n");
  });
}

// Fills the body's new popup menu, which MouseDown then shows at the press. Without a body or an
// envelope it returns early, in the second case with the menu left empty.
void TSPThemeGUIEnvelopeEditor::BuildMenu(int x, int y) {
  TSPThemeGUIBody* body = Body();
  if (!body) return;
  TMenuModel& menu = body->NewPopupMenu();
  // Has to come before the search for a point below, since XToTime and UnitsPerPixel depend on the
  // scale.
  UpdateScale(true);
  TMultiPointEnvelopeData* e = GetEnvelope(true);
  if (!e) return;
  std::weak_ptr<int> alive = Life_;
  // A command: the envelope asked for again, the action under the lock, then the follow-ups.
  const TEnvCommand cmd = [this, alive](TEnvEdit action, unsigned follow) -> std::function<void()> {
    // Holds the action and its follow bits by value and no envelope pointer, because it runs when
    // the user chooses, possibly after the owner has switched envelopes.
    return [this, alive, action, follow]() {
      if (alive.expired()) return;
      TMultiPointEnvelopeData* env = GetEnvelope(true);
      if (!env) return;
      if (action) Locked([&] { action(*env); });
      // The follow-ups start after Locked has returned, so the owner is asked for its envelope and
      // told of the change outside the lock.
      if (follow & kRefresh) RefreshData();
      if (follow & kRedraw) ForcePostRedraw(false);
      if (follow & kFullRedraw) ForcePostRedraw(true);
      if (follow & kChange) DoChange();
    };
  };
  // A press away from all points leaves out the point items, and the menu begins with the shape
  // settings. p is needed only while the items are built, as their commands carry its index.
  if (TMultiPointBreakPoint* p = e->FindPointNear(XToTime(x), YToLevel(y), UnitsPerPixel)) AddPointItems(menu, e, p, cmd);
  AddShapeItems(menu, e, cmd);
  AddPresetsMenu(menu);
  AddEnvModeMenu(menu, e, cmd);
  AddContinueMenu(menu, e, cmd);
  AddLoopReleaseMenu(menu, e, cmd);
  AddCurvesMenu(menu, e, cmd);
  AddZoomMenu(menu, e, cmd);
  AddSnapMenu(menu, e, cmd);
  AddScaleMenu(menu, cmd);
  AddComposeMenu(menu, cmd);
  AddResetItems(menu, cmd);
  AddSplitMenu(menu, e, cmd);
  AddSmoothMenu(menu, e, cmd);
  AddTextQueries(menu, e);
  AddFileItems(menu);
}
