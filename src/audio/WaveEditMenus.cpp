/*
 * Fills menu models for one wave: editing, volume, sample loop and options. Each builder reads the
 * wave and the options as they are at that moment to set captions, check marks and enabled states,
 * and hangs lambdas on the items that act later, when clicked. Wave operations leave through
 * RunWaveCommand or PostWaveCommand, while option items copy the shared options, change a field
 * and store the whole set again. The lambdas hold the wave by reference, so a filled menu must not
 * be used after its wave is gone, and it has to be built again to show a changed state.
 */
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <tuple>

#include "audio/WaveCommands.h"
#include "audio/WaveEditModes.h"
#include "audio/WaveDialogs.h"
#include "audio/WaveEditorOptions.h"
#include "audio/WaveFile.h"
#include "audio/WaveMenus.h"
#include "audio/WavePlaybackState.h"
#include "base/UiServices.h"
#include "engine/AudioLock.h"

namespace {

// Adds an item that calls RunWaveCommand straight from the click. The enabled state is the idle
// flag passed in, fixed when the menu is built and not tested again in the lambda.
void Command(TMenuModel& m, TWaveFileObject& w, const std::string& caption, TWaveCommand c, const std::string& hint,
             bool idle, const std::string& key = {}) {
  m.Add(caption, [&w, c] { RunWaveCommand(w, c); }, key, hint).Enabled = idle;
}

// Same shape as Command, but the click hands a numeric code to PostWaveCommand. The caller works
// out the full enabled condition, since undo and redo need more than an idle wave.
void Posted(TMenuModel& m, TWaveFileObject& w, const std::string& caption, int32_t code, const std::string& hint,
            bool enabled, const std::string& key = {}) {
  m.Add(caption, [&w, code] { PostWaveCommand(w, code); }, key, hint).Enabled = enabled;
}

// The options object's values, changed by f and stored (nothing without the object).
template <class F>
void ChangeOptions(F f) {
  // Looked up at click time, because the options object may have been created or freed since the
  // menu was built.
  TWaveEditorOptions* o = WaveEditorOptions();
  if (!o) return;
  // The change is made on a copy and goes back through SetValues, which holds the undo limit to
  // its range and refreshes the mirrored edit options. Writing a field in place would skip both.
  TWaveEditorValues v = o->Values();
  f(v);
  o->SetValues(v);
}

// Without an options object the default-constructed values stand in, so a menu can still be built
// and show plausible marks. The static keeps the returned reference valid after the call.
const TWaveEditorValues& OptionValues() {
  static const TWaveEditorValues defaults;
  const TWaveEditorOptions* o = WaveEditorOptions();
  return o ? o->Values() : defaults;
}

// A radio item of a submenu (group 1 in each submenu).
void Radio(TMenuModel& m, const std::string& caption, bool checked, std::function<void()> click,
           const std::string& hint = {}, bool enabled = true) {
  TMenuModelItem& it = m.AddCheck(caption, checked, std::move(click), 1);
  it.Hint = hint;
  it.Enabled = enabled;
}

// Changes the wave's play mode under the audio lock, then refreshes the views once the lock is
// released.
void SetPlayMode(TWaveFileObject& w, int32_t mode) {
  // The lock is taken only when the locks exist and this thread does not hold it yet. The same
  // flag decides the release, so a caller that came in holding the lock still holds it afterwards.
  const bool lock = AudioLocksExist() && !AudioLockHeldByThisThread();
  if (lock) EnterAudioLock();
  w.PlayMode = mode;
  if (lock) LeaveAudioLock();
  w.UpdateViews();
}

}  // namespace

// Builds the edit menu. The undo block appears only while audio undo is enabled, and the items for
// offline editing depend on whether the wave is edited in place.
void BuildWaveEditMenu(TWaveFileObject& w, TMenuModel& m) {
  const bool idle = WaveIsIdle(w);
  const bool undoOn = WaveEditOptions().AudioUndoEnabled;
  if (undoOn) {
    // CurrentIndex is the step that Undo would take back, and the one after it is what Redo would
    // apply. With three steps and CurrentIndex 1, Undo shows the caption of step 1 and Redo that
    // of step 2. A null pointer means there is no such step, and it also switches the item off.
    const TUndoRedo* cur = w.Undo.CanUndo() ? w.Undo.GetStep(w.Undo.CurrentIndex) : nullptr;
    const TUndoRedo* next = w.Undo.CanRedo() ? w.Undo.GetStep(w.Undo.CurrentIndex + 1) : nullptr;
    // An item that is off says why.
    const std::string busy = "Stop playing or recording first.";
    // A busy wave is the first reason given in the hint, even when there is also nothing to undo.
    // The hint stays empty when the item can be used.
    Posted(m, w, cur ? "Undo " + cur->Caption : "Nothing to undo", kWavePostUndo,
           !idle ? busy : cur ? "" : "No edit to undo yet.", idle && cur, "Ctrl+Z");
    Posted(m, w, next ? "Redo " + next->Caption : "Redo", kWavePostRedo,
           !idle ? busy : next ? "" : "No undone edit to redo.", idle && next, "Ctrl+Y; Ctrl+Shift+Z");
    const int32_t steps = w.Undo.Count();
    // Clearing counts all kept steps, undone ones included, so it can be on while Undo itself is
    // off.
    TMenuModelItem& clear = m.Add("Clear Undos ( " + std::to_string(steps) + " )", [&w] { w.ClearUndos(); }, {},
                                  !idle ? busy : steps > 0 ? "" : "No undo steps are kept.");
    clear.Enabled = idle && steps > 0;
    m.AddSeparator();
  }
  // A wave edited in place is offered the move to a work copy, with -1 leaving the sample size to
  // the options. A wave that already has a work copy is offered the revert instead.
  if (w.IsDirect()) {
    m.Add("Force Offline Edit Mode", [&w] { ForceWaveOfflineEditMode(w, -1); }).Enabled = idle;
  } else {
    // Ctrl+Z falls to the revert only while audio undo is off. With undo on, the Undo item above
    // already owns that key, and two items would claim it.
    Posted(m, w, "Undo All/Revert", kWavePostRevert,
           "Reverts the wave back to the state when it was opened or saved.", idle, undoOn ? "" : "Ctrl+Z");
  }
  // Tag 3 is the IEEE float format, so the item is left out when the work copy is 32-bit float
  // already. A 16-bit PCM work copy, with tag 1, still gets it. A busy wave has no such item at
  // all, rather than a greyed one.
  if (idle && (w.IsDirect() || w.Info.Format.FormatTag != 3 || w.Info.Format.BitsPerSample != 32))
    m.Add("Force Offline 32 Bit Edit Mode", [&w] { ForceWaveOfflineEditMode(w, 32); });
  m.AddSeparator();
  Posted(m, w, "Cut", kWavePostCut, "Cut selected region to clipboard", idle, "Ctrl+X");
  Posted(m, w, "Copy", kWavePostCopy, "Copy selected region to clipboard", idle, "Ctrl+C");
  Posted(m, w, "Copy To File", kWavePostCopyToFile, "Copy selected region to file", idle);
  Posted(m, w, "Paste", kWavePostPaste, "Paste the audio in the clipboard", idle, "Ctrl+V");
  Posted(m, w, "Delete", kWavePostDelete, "Delete selected region", idle, "Del");
  Command(m, w, "Select All", TWaveCommand::SelectAll, {}, idle, "Ctrl+A");
  m.AddSeparator();
  Command(m, w, "Convert Format", TWaveCommand::ConvertFormat, "Convert File Format", idle);
  m.AddSeparator();
  Command(m, w, "Add noise", TWaveCommand::AddNoise, "Add noise to selected region", idle);
  Command(m, w, "Crop To Selection", TWaveCommand::Crop, "Delete everything except the selection", idle);
  Command(m, w, "DC Adjust", TWaveCommand::DCAdjust, "DC Adjust", idle);
  // The submenu is filled completely before it is moved into the parent, as the local model must
  // not be used after the move. Both the submenu entry and its items follow the idle flag.
  TMenuModel silence;
  Command(silence, w, "Before", TWaveCommand::InsertSilenceBefore,
          "Move selection up and fill empty space with zeroes", idle);
  Command(silence, w, "After", TWaveCommand::InsertSilenceAfter,
          "Insert silence equal to current selection length after selection", idle);
  m.AddSub("Insert Silence", std::move(silence), idle);
  Command(m, w, "Reverse", TWaveCommand::Reverse, "Reverse selected region", idle);
  Command(m, w, "Repeat", TWaveCommand::Repeat, "Repeat selected region", idle);
  Command(m, w, "Speed", TWaveCommand::Speed, "Adjust speed", idle);
  Command(m, w, "Trim", TWaveCommand::Trim, "Trims Leading And Trailing silence from file", idle);
}

// Builds the menu of amplitude operations. One idle test covers all of its items, so playing or
// recording switches the whole menu off together.
void BuildWaveVolumeMenu(TWaveFileObject& w, TMenuModel& m) {
  const bool idle = WaveIsIdle(w);
  Command(m, w, "Fade", TWaveCommand::Fade, "Apply Fade to selected region", idle);
  Command(m, w, "Invert", TWaveCommand::Invert, "Invert selected region", idle);
  Command(m, w, "Normalize", TWaveCommand::Normalize,
          "Normalize selected region - Convert amplitude to maximum for bit depth . (Best when whole wave is selected)",
          idle);
  Command(m, w, "Normalize Partial", TWaveCommand::NormalizePartial, {}, idle);
  Command(m, w, "Quantize", TWaveCommand::Quantize, "Quantize amplitudes of selected region", idle);
  Command(m, w, "Scale Amplitude", TWaveCommand::ScaleAmplitude, "Scale amplitudes of selected region", idle);
  Command(m, w, "Silence", TWaveCommand::Silence, "Silence selected region", idle);
}

// Builds the sample loop menu, where the selection and the loop stored with the sample are copied
// in either direction. These items wait for an idle wave too.
void BuildWaveLoopMenu(TWaveFileObject& w, TMenuModel& m) {
  const bool idle = WaveIsIdle(w);
  Command(m, w, "Save sample loop", TWaveCommand::SaveLoop, "Marks selection loop as play loop for sample file.", idle);
  Command(m, w, "Select sample loop", TWaveCommand::SelectLoop, "Sets the selection start and end to the sample loop",
          idle);
  Command(m, w, "Clear sample loop", TWaveCommand::ClearLoop, "Clears sampler chunk info", idle);
  m.AddSeparator();
  Command(m, w, "X-Fade Loop", TWaveCommand::XFadeLoop, "XFade Loop", idle);
}

namespace {

// The options menu in its groups: playing and recording, the offline copy and
// undo, the other settings, the graphics.
void AddPlayAndRecordOptions(TWaveFileObject& w, TMenuModel& m, const TWaveEditorValues& v, bool haveOptions) {
  // The play mode belongs to the wave rather than to the options object, so these items stay
  // enabled when there is no such object.
  TMenuModel playback;
  const std::pair<int32_t, const char*> modes[] = {
      {pmNormal, "Normal"}, {pmLooped, "Looped"}, {pmPingPong, "Loop Ping-Pong"},
      {pmLoopReverse, "Loop Reverse"}, {pmLoopOnce, "Loop Once"}};
  // Looked up by the value of the mode, not by the position in the table above, so the two lists
  // are ordered differently. A new mode needs its hint at the index equal to its value.
  const char* modeHints[] = {
      "Playback commences from play position and continues until stopped or end of file is reached .",
      "The selection will be played once .", "Selection is looped continously.",
      "Selection is looped continously backwards and forwards.", "Selection is looped continously in reverse."};
  // The init capture copies the structured binding into the lambda, as a binding itself cannot be
  // captured before C++20. The copy also outlives the loop.
  for (const auto& [mode, caption] : modes)
    Radio(playback, caption, w.PlayMode == mode, [&w, mode = mode] { SetPlayMode(w, mode); }, modeHints[mode]);
  m.AddSub("Playback", std::move(playback));

  TMenuModel interp;
  // The position in this table is the stored PlayInterpolation value, so reordering the rows would
  // change what saved settings mean. Row 2, "Linear", is the value SetDefaults chooses.
  const std::pair<const char*, const char*> interps[] = {
      {"None", "Sample data is not interpolated"},
      {"2 Point", "Data is averaged between neighbouring samples"},
      {"Linear", "Linear interpolation is used. Medium quality sound."},
      {"Cubic", "Cubic interpolation is used. Highest quality sound."}};
  for (int32_t i = 0; i < 4; ++i)
    Radio(interp, interps[i].first, v.PlayInterpolation == i,
          [i] { ChangeOptions([i](TWaveEditorValues& x) { x.PlayInterpolation = i; }); }, interps[i].second,
          haveOptions);
  m.AddSub("Playback Interpolation", std::move(interp));

  TMenuModel editPos;
  // This setting has its own getter and setter outside TWaveEditorValues, which is why its items
  // do not depend on the options object.
  const int32_t pos = WaveEditPosSetting();
  Radio(editPos, "Play Cursor Position", pos == 0, [] { SetWaveEditPosSetting(0); },
        "For functions like paste, the start is the play position");
  Radio(editPos, "Loop Start", pos == 1, [] { SetWaveEditPosSetting(1); },
        "For functions like paste, the start is the loop start");
  m.AddSub("Edit Pos", std::move(editPos));

  TMenuModel record;
  // The middle number is the stored RecordMode. Rows are in display order, so Mix with value 2
  // comes before Replace with value 1.
  const std::tuple<const char*, int32_t, const char*> records[] = {
      {"Insert", 0, "Recorded data is inserted into the file , and existing data is moved up."},
      {"Mix", 2, "Data in file is mixed with recorded audio ."},
      {"Replace", 1, "Data in file is replaced by recorded audio ."}};
  for (const auto& [caption, value, hint] : records)
    Radio(record, caption, v.RecordMode == value,
          [value = value] { ChangeOptions([value](TWaveEditorValues& x) { x.RecordMode = value; }); }, hint,
          haveOptions);
  m.AddSub("Record Mode", std::move(record));
  m.AddSeparator();

}

void AddOfflineAndUndoOptions(TWaveFileObject& w, TMenuModel& m, const TWaveEditorValues& v, bool haveOptions) {
  TMenuModel bits;
  // Zero stands for following the file's own sample size, and the other two values are bit counts.
  // The stored value is used when a wave is next loaded or created, so the click does not convert
  // the open wave.
  const std::pair<const char*, int32_t> sizes[] = {{"Use Closest To File Bitsize", 0},
                                                   {"16 Bits - Lower quality, uses less disk space", 16},
                                                   {"32 Bits - Higher quality, uses more disk space", 32}};
  for (const auto& [caption, value] : sizes)
    Radio(bits, caption, v.OfflineBits == value,
          [value = value] {
            ChangeOptions([value](TWaveEditorValues& x) { x.OfflineBits = value; });
            ShowInfoMessage("The new setting will take effect with any new waves loaded or created.");
          },
          {}, haveOptions);
  // A plain item among the radio items: it shows help and changes no setting.
  bits.Add("Whats this?", [] {
    ShowInfoMessage(
        "Compressed files and optionally PCM WAV files are edited offline, or in a copy of the file. "
        "This preserves the original file until you explicitly save it. These settings specify the quality of the "
        "offline file. If you have enough disk space, choose to edit as 32 bits, because this is higher quality and "
        "you will not get clipping in the editor with 32 bits. 32 Bit offline files will take longer to load, use more "
        "disk space but provide much better quality.");
  });
  m.AddSub("Safe Edit Bitsize", std::move(bits));

  // The check mark comes from the value at build time, but the click inverts the value read at
  // that moment. A change made elsewhere in between is therefore toggled, not overwritten with a
  // stale one.
  TMenuModelItem& direct = m.AddCheck("Edit PCM Directly", v.PCMDirect, [] {
    ChangeOptions([](TWaveEditorValues& x) { x.PCMDirect = !x.PCMDirect; });
    ShowInfoMessage("This change will take effect when the next PCM wave file is opened.");
  });
  direct.Enabled = haveOptions;
  TMenuModelItem& undo = m.AddCheck("Audio Undo Enabled", v.AudioUndoEnabled, [&w] {
    ChangeOptions([](TWaveEditorValues& x) { x.AudioUndoEnabled = !x.AudioUndoEnabled; });
    // Storing the options has already refreshed the mirrored flag read here. Turning undo off
    // drops this wave's steps at once, while turning it on starts with whatever the list holds.
    if (!WaveEditOptions().AudioUndoEnabled) w.Undo.Clear();
    w.UpdateViews();
    w.RefreshEditor();
    w.NotifyWaveData();
  });
  undo.Enabled = haveOptions;
  // Asks for a new limit, stores it and shortens this wave's undo list to fit. The caption shows
  // the limit that held when the menu was built.
  m.Add("Audio Undo Limit ( " + std::to_string(v.AudioUndoLimit) + " )", [&w] {
     TWaveEditorOptions* o = WaveEditorOptions();
     if (!o) return;
     std::string text = std::to_string(o->Values().AudioUndoLimit);
     if (!Ui().InputQuery("Undo Limit", "Enter limit (2..50)", text)) return;
     char* end = nullptr;
     const long n = std::strtol(text.c_str(), &end, 10);
     // The whole text must be a number, otherwise 0 is passed, and SetAudioUndoLimit raises that
     // to 2. "7" gives 7, "7x" gives 2, and "5000" is cut to 1000 here and then to 50. The first
     // clamp also keeps the long within int32_t before the cast.
     o->SetAudioUndoLimit(end && *end == '\0' && !text.empty() ? static_cast<int32_t>(std::clamp(n, 0L, 1000L)) : 0);
     // Read back from the options rather than taken from the typed number, because the stored
     // limit may have been raised or lowered.
     w.Undo.Depth = o->Values().AudioUndoLimit;
     // The oldest steps beyond the new limit go now, as the next step would drop them.
     while (w.Undo.Count() > w.Undo.Depth) {
       // The step is destroyed first, then its slot is set to null and packed away, which is what
       // makes the count fall and the loop end. With five steps, CurrentIndex 4 and a new limit of
       // 3, two steps go, leaving three steps and CurrentIndex 2.
       delete static_cast<TUndoRedo*>(w.Undo.Get(0));
       w.Undo.Put(0, nullptr);
       w.Undo.Pack();
       w.Undo.CurrentIndex = std::max(-1, w.Undo.CurrentIndex - 1);
     }
     w.UpdateViews();
     ShowInfoMessage(
         "The undo limit was changed. It will affect this file and all new files that you open."
         "Be aware that audio undo/redo takes up lots of disk space if you work with large files.");
   }).Enabled = haveOptions;
}

// Adds the dialogs for the new-file format, further settings and the work folder, and the reset to
// defaults.
void AddOtherOptions(TWaveFileObject& w, TMenuModel& m, bool haveOptions) {
  m.AddSeparator();
  m.Add("Default Format For New Files", [] { ChooseNewFileFormat(); }, {}, "Select the default format for new files")
      .Enabled = haveOptions;
  m.AddSeparator();
  m.Add("Other Options", [&w] {
    TWaveEditorOptionsFields fields;
    Ui().Ask(fields);  // the dialog stores its own choices
    w.NotifyWaveData();
  });
  m.Add("Reset Options To Defaults", [&w] {
     // SetDefaults replaces the whole set, colours included, so the views are told to redraw
     // afterwards.
     if (TWaveEditorOptions* o = WaveEditorOptions()) o->SetDefaults();
     w.NotifyWaveData();
   }).Enabled = haveOptions;
  // The item is on only if a handler was installed when the menu was built. The click tests it
  // again before calling, since calling an empty std::function throws.
  m.Add("Change Audio Work Folder", [] {
     if (WaveMenuDialogs().ChangeWorkFolder) WaveMenuDialogs().ChangeWorkFolder();
   }).Enabled = static_cast<bool>(WaveMenuDialogs().ChangeWorkFolder);
  m.AddSeparator();

}

// Builds the graphics submenu. Colours, fading and interpolation are shared options and need the
// options object, while draw style and line width belong to the wave and work without it.
void AddGraphicsOptions(TWaveFileObject& w, TMenuModel& m, const TWaveEditorValues& v, bool haveOptions) {
  TMenuModel graphics;
  TMenuModel schemes;
  const std::pair<const char*, int> schemeItems[] = {
      {"Blue", wcsBlue}, {"Green", wcsGreen}, {"Gray", wcsGray}, {"White", wcsWhite}};
  // The scheme the colours are now is marked; none after a colour of the user's own.
  const int current = haveOptions ? WaveEditorOptions()->CurrentScheme() : -1;
  for (const auto& [caption, tag] : schemeItems)
    Radio(schemes, caption, tag == current,
          [&w, tag = tag] {
            if (TWaveEditorOptions* o = WaveEditorOptions()) o->SetScheme(tag);
            w.NotifyWaveData();
          },
          {}, haveOptions);
  graphics.AddSub("Color Scheme", std::move(schemes));
  TMenuModel colors;
  using TColorField = uint32_t TWaveEditorValues::*;
  // Each row pairs a caption and a dialog title with a pointer to the field it edits, so one
  // lambda serves all the colours. A further colour needs just another row.
  const std::tuple<const char*, const char*, TColorField> colorItems[] = {
      {"Background", "Background Color", &TWaveEditorValues::BackgroundColor},
      {"Background Fade Color", "Background Fade Color", &TWaveEditorValues::FadeColor},
      {"Major Lines", "Major Lines", &TWaveEditorValues::MajorLineColor},
      {"Minor Lines", "Minor Lines", &TWaveEditorValues::MinorLineColor},
      {"Marker Lines", "Marker Lines", &TWaveEditorValues::MarkerLineColor},
      {"TextColor", "Text", &TWaveEditorValues::FontColor},
      {"WaveColor", "Waves", &TWaveEditorValues::WaveColor}};
  for (const auto& [caption, title, field] : colorItems)
    colors.Add(caption, [&w, title = std::string(title), field = field] {
      // The dialog starts with the colour in force at the click, not the one from when the menu
      // was built.
      TWaveColorFields pick{title, OptionValues().*field};
      // Cancel keeps the start colour; the view redraws either way.
      Ui().Ask(pick);
      // The options are copied only after the dialog has closed and just the one field is
      // replaced, so other settings changed while it was open survive.
      ChangeOptions([&](TWaveEditorValues& x) { x.*field = pick.Color; });
      w.NotifyWaveData();
    }).Enabled = haveOptions;
  graphics.AddSub("Colors", std::move(colors));
  graphics.AddCheck("Fade Colors", v.AllowFade, [&w] {
    ChangeOptions([](TWaveEditorValues& x) { x.AllowFade = !x.AllowFade; });
    w.NotifyObservers(WM_WAVE_DATA);
  }).Enabled = haveOptions;
  TMenuModel style;
  // The numbers are the DrawStyle values and run opposite to the display order: Points is 2 and
  // Solid is 0.
  const std::tuple<const char*, int32_t, const char*> styles[] = {
      {"Points", 2, "A point is set for each sample amplitude."},
      {"Lines", 1, "Lines are drawn form one sample to the next."},
      {"Solid", 0, "A line is drawn from zero position , to the sample amplitude ."}};
  for (const auto& [caption, value, hint] : styles)
    Radio(style, caption, w.DrawStyle == value, [&w, value = value] { w.SetDrawStyle(value); }, hint);
  graphics.AddSub("DrawStyle", std::move(style));
  TMenuModel drawInterp;
  // Unlike playback, drawing has two interpolation settings, 0 and 1, the same pair that loading
  // accepts.
  Radio(drawInterp, "None", v.DrawInterpolation == 0,
        [&w] {
          ChangeOptions([](TWaveEditorValues& x) { x.DrawInterpolation = 0; });
          w.NotifyObservers(WM_WAVE_DATA);
        },
        "Sample values are not interpolated .", haveOptions);
  Radio(drawInterp, "Linear ( 2 - point )", v.DrawInterpolation == 1,
        [&w] {
          ChangeOptions([](TWaveEditorValues& x) { x.DrawInterpolation = 1; });
          w.NotifyObservers(WM_WAVE_DATA);
        },
        "Sample values are interpolated when drawing .", haveOptions);
  graphics.AddSub("Interpolate", std::move(drawInterp));
  TMenuModel width;
  // The counter has the byte type that the width comparison uses, and each lambda keeps its own
  // copy of it.
  for (uint8_t n = 1; n <= 3; ++n)
    Radio(width, std::to_string(n), w.WaveWidth == n, [&w, n] { w.SetWaveWidth(n); });
  graphics.AddSub("Wave Width", std::move(width));
  m.AddSub("Graphics", std::move(graphics));
}

}  // namespace

// Puts the option groups together in display order. The values read here serve captions and marks
// only, as the click handlers fetch the options again.
void BuildWaveOptionsMenu(TWaveFileObject& w, TMenuModel& m) {
  const TWaveEditorValues& v = OptionValues();
  const bool haveOptions = WaveEditorOptions() != nullptr;
  AddPlayAndRecordOptions(w, m, v, haveOptions);
  AddOfflineAndUndoOptions(w, m, v, haveOptions);
  AddOtherOptions(w, m, haveOptions);
  AddGraphicsOptions(w, m, v, haveOptions);
  // Throws away the peak file, clears its written flag and marks the peaks dirty before asking for
  // new ones. The views are notified last, after the update callback has run.
  m.Add("Recreate Graphic Data", [&w] {
    w.DiscardPeakFile();
    w.PeakFileWritten = false;
    w.SetPeaksDirty();
    // The callback is optional. Without it the peaks just stay marked dirty.
    if (w.OnUpdatePeaks) w.OnUpdatePeaks(w);
    w.NotifyWaveData();
  });
}
