/*
 * Turns menu and button commands into edits of one wave object. RunWaveCommand acts at once on the
 * current selection, while PostWaveCommand queues a code that PostedRoutine later hands to
 * HandlePostedWaveCommand. Edits run through Undoable, which adds the update bracket and lets the
 * object record the step, or through WithStep, which passes the step to the edit so that it can
 * write its own values. Prompts come before the bracket and the step, so a Cancel leaves the audio
 * untouched. Speed and Repeat build their new audio in temporary WAVE files, and their redo
 * depends on the hook set by InstallWaveCommandRedo, which reads values back in the order they
 * were written.
 */
#include "audio/WaveCommands.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <random>

#include "audio/SampleConvert.h"
#include "audio/WaveDialogs.h"
#include "audio/WaveEditorOptions.h"
#include "audio/WaveFile.h"
#include "audio/WavePlaybackState.h"
#include "audio/WaveSaveTypes.h"
#include "base/GlobalSettings.h"
#include "base/Streams.h"
#include "base/UiServices.h"
#include "engine/AudioLock.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSection = "OndrikOptions";
constexpr const char* kSelectFirst = "Select at least a part of the wave before editing";
// The largest WAVE data a 32-bit size field can describe, header included.
constexpr uint64_t kMaxWaveDataBytes = 0xFFFFFFFFull - 44;

std::string Trim(const std::string& s) {
  const auto a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  const auto b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

// The whole entry as an integer; 0 when it is not one.
int64_t EntryToInt(const std::string& text) {
  const std::string t = Trim(text);
  if (t.empty()) return 0;
  // strtoll sets errno only on failure, so a stale value would turn a good entry into 0. The test
  // on end refuses trailing text: "12" gives 12, while "12ms" and a number too large for 64 bits
  // both give 0.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(t.c_str(), &end, 10);
  if (errno != 0 || !end || *end != '\0') return 0;
  return v;
}

// Asks for an integer whose default is kept under key; the entry (limited to
// lo..hi) is written back before the work starts. False on Cancel.
bool AskStoredInt(const std::string& caption, const std::string& prompt, const char* key, const char* def,
                  int64_t lo, int64_t hi, int64_t& value) {
  std::string text = ReadGlobalString(kSection, key, def);
  if (!Ui().InputQuery(caption, prompt, text)) return false;
  // An entry that is not an integer arrives here as 0 and is then limited like any other: with
  // 1..400, "abc" gives 1 and "900" gives 400. Storing the value under key is left to the caller.
  value = std::clamp(EntryToInt(text), lo, hi);
  return true;
}

// Runs an edit in the object's update bracket inside one undo step.
bool Undoable(TWaveFileObject& w, const std::string& caption, int16_t kind, const std::function<bool()>& edit,
              const std::function<void(TUndoRedo*)>& values = {}, bool keepPeaks = false) {
  w.BeginUpdate();
  // The result is held rather than returned directly, so that EndUpdate balances BeginUpdate when
  // the edit fails as well.
  const bool ok = w.RunUndoable(caption, kind, values, edit);
  w.EndUpdate(keepPeaks);
  return ok;
}

// An undo step the edit itself fills in; committed on success, freed otherwise.
template <class Edit>
bool WithStep(TWaveFileObject& w, const std::string& caption, int16_t kind, Edit edit) {
  // With audio undo off the step stays null and the edit still runs, so every edit passed here has
  // to accept a null step. With undo on, a null from BeginUndoStep stops the command before the
  // edit, so the wave is never changed without its step.
  TUndoRedo* step = nullptr;
  if (WaveEditOptions().AudioUndoEnabled) {
    step = w.BeginUndoStep(caption, kind);
    if (!step) return false;
  }
  const bool ok = edit(step);
  if (ok)
    w.CommitUndoStep(step);
  else
    w.FreeUndoStep(step);
  return ok;
}

// The amplitude dialog: left and right values, 1.0 unchanged.
bool AskAmplitude(TWaveFileObject& w, int mode, float& left, float& right) {
  TWaveScaleFields f;
  f.Mode = mode;
  f.ChannelCount = w.Channels();
  if (!Ui().Ask(f)) return false;
  // The dialog works in thousandths: 1500 becomes 1.5 and 1000 leaves the channel as it is.
  left = static_cast<float>(f.LeftFactor) * 0.001f;
  right = static_cast<float>(f.RightFactor) * 0.001f;
  return true;
}

// Shared by scale, quantize and add noise: mode picks the form of the dialog and kind picks the
// pass. The two have to be passed as a matching pair, as RunWaveCommand does.
bool AmplitudeCommand(TWaveFileObject& w, int mode, const std::string& caption, int16_t kind) {
  float l = 1, r = 1;
  if (!AskAmplitude(w, mode, l, r)) return false;
  // The seed is drawn before the edit instead of inside the pass, so that the same number can be
  // written to the step and a redo can produce the same noise again.
  uint32_t seed = 0;
  if (kind == wukAddNoise) {
    std::random_device rd;
    seed = rd() | 1u;  // never 0: 0 asks the pass for a fresh seed
  }
  const uint32_t s = w.SelStart, e = w.SelEnd;
  const bool ok = Undoable(
      w, caption, kind,
      [&] {
        switch (kind) {
          case wukScale: return w.ScaleAmplitude(s, e, l, r);
          case wukQuantize: return w.Quantize(s, e, l, r);
          default: return w.AddNoise(s, e, l, r, seed);
        }
      },
      [&](TUndoRedo* step) {
        // Left, right and then, for noise alone, the seed. Whatever reads the step back has to
        // follow this order, because the stream carries bare values without names.
        WriteStepFloat(step, true, l);
        WriteStepFloat(step, true, r);
        if (kind == wukAddNoise) WriteStepValue(step, true, static_cast<int32_t>(seed));
      });
  if (kind == wukScale)
    w.DataChanged(ok);
  else if (ok)
    w.NotifyWaveData();
  return ok;
}

// The four gains travel as left start, left end, right start, right end, both to the pass and into
// the step. The dialog's defaults of 1000, 0, 1000, 0 become a fade from 1.0 to 0.0 on both
// channels.
bool FadeCommand(TWaveFileObject& w) {
  TWaveFadeFields f;
  if (!Ui().Ask(f)) return false;
  const float a = static_cast<float>(f.LeftStart) * 0.001f;
  const float b = static_cast<float>(f.LeftEnd) * 0.001f;
  const float c = static_cast<float>(f.RightStart) * 0.001f;
  const float d = static_cast<float>(f.RightEnd) * 0.001f;
  const uint32_t s = w.SelStart, e = w.SelEnd;
  const bool ok = Undoable(
      w, "Fade", wukFade, [&] { return w.Fade(s, e, a, b, c, d); },
      [&](TUndoRedo* step) {
        for (float v : {a, b, c, d}) WriteStepFloat(step, true, v);
      });
  w.DataChanged(ok);
  if (ok) w.NotifyWaveData();
  return ok;
}

bool SpeedCommand(TWaveFileObject& w) {
  std::string text = "1";
  if (!Ui().InputQuery("Speed", "Enter speed ( 0.25 - 4 )", text)) return false;
  const std::string t = Trim(text);
  double speed = 0;
  if (!t.empty()) {
    errno = 0;
    char* end = nullptr;
    speed = std::strtod(t.c_str(), &end);
    // strtod also accepts "inf" and "nan", which is why the result has to be finite as well as
    // fully parsed; a NaN would pass through the clamp below unchanged.
    if (errno != 0 || !end || *end != '\0' || !std::isfinite(speed)) {
      ShowErrorMessage("'" + t + "' is not a valid floating point value");
      return false;
    }
  }
  // The clamp also keeps the reciprocal below finite, since a blank entry leaves speed at 0. The
  // user enters a speed but ChangeWaveSpeed takes a length factor: speed 2 becomes 0.5, half as
  // many frames, and speed 0.25 becomes 4.
  speed = std::clamp(speed, 0.25, 4.0);
  const bool ok = ChangeWaveSpeed(w, w.SelStart, w.SelEnd, true, static_cast<float>(1.0 / speed));
  if (ok) w.NotifyWaveData();
  return ok;
}

bool RepeatCommand(TWaveFileObject& w) {
  int64_t count = 1;
  std::string text = ReadGlobalString(kSection, "REPEATCMDCOUNT", "1");
  if (!Ui().InputQuery("Repeat Count", "Enter repeat count", text)) return false;
  count = std::max<int64_t>(1, EntryToInt(text));
  const uint32_t s = w.SelStart, e = w.SelEnd;
  // A refused count leaves the stored one as it was.
  if (!RepeatCountFits(w, s, e, count)) return false;
  WriteGlobalInt(kSection, "REPEATCMDCOUNT", static_cast<int>(count));
  w.BeginUpdate();
  const bool ok = WithStep(w, "Repeat", wukRepeat, [&](TUndoRedo* step) {
    // The count goes in first because the redo hook takes the first four bytes of the redo stream
    // as the count. RepeatWaveSelection then adds the range of the copies to the same step.
    WriteStepValue(step, true, static_cast<int32_t>(count));
    return RepeatWaveSelection(w, s, e, step, static_cast<int32_t>(count));
  });
  w.EndUpdate(false);
  if (ok) w.NotifyWaveData();
  return ok;
}

bool NormalizePartialCommand(TWaveFileObject& w) {
  int64_t window = 5;
  if (!AskStoredInt("Normalize Partial / Average Amp", "Average Window Size (milliseconds)", "AVERAGEAMPX", "5", 1,
                    400, window))
    return false;
  // Stored before the pass runs, so the chosen window becomes the next default even if the edit
  // fails.
  WriteGlobalInt(kSection, "AVERAGEAMPX", static_cast<int>(window));
  const uint32_t s = w.SelStart, e = w.SelEnd;
  const bool ok = Undoable(
      w, "Normalize Partial", wukNormalizePartial,
      [&] { return w.NormalizePartial(s, e, static_cast<int32_t>(window)); },
      [&](TUndoRedo* step) { WriteStepValue(step, true, static_cast<int32_t>(window)); });
  if (ok) w.NotifyWaveData();
  return ok;
}

bool XFadeLoopCommand(TWaveFileObject& w) {
  int64_t smooth = 1;
  if (!AskStoredInt("XFade Loop", "Enter smoothness: 0..9", "XFADELOOPX", "1", 0, 9, smooth)) return false;
  WriteGlobalInt(kSection, "XFADELOOPX", static_cast<int>(smooth));
  const uint32_t s = w.SelStart, e = w.SelEnd;
  const uint64_t frames = w.FrameCount();
  // The order and the widths matter. e > s is tested first because e - s is unsigned and would
  // wrap, and e is widened so that adding 16 cannot overflow. The shortest case that passes is s =
  // 17, e = 34 in a wave of 51 frames: 17 frames selected, and 34 + 16 = 50 is below 51.
  if (!(e > s && e - s > 16 && uint64_t{e} + 16 < frames && s > 16)) {
    ShowInfoMessage(
        "Make sure the selection is longer than 16 samples, and that there is 16 samples after the selection end in "
        "the wave, and that the selection starts a little way into the wave");
    return false;
  }
  const bool ok = Undoable(
      w, "XFade Loop", wukXFadeLoop, [&] { return w.CrossFadeLoop(s, e, static_cast<int32_t>(smooth)); },
      [&](TUndoRedo* step) { WriteStepValue(step, true, static_cast<int32_t>(smooth)); });
  if (ok) w.NotifyWaveData();
  return ok;
}

// Save and Clear sample loop: the sampler information before and after in the step.
bool SamplerInfoCommand(TWaveFileObject& w, bool save) {
  if (w.SelEnd <= w.SelStart) return false;
  w.BeginUpdate();
  const bool ok = WithStep(w, save ? "Set Sample Loop" : "Clear Sampler Info", save ? wukSetLoop : wukClearSamplerInfo,
                           [&](TUndoRedo* step) {
                             // The step holds sampler information instead of audio. The old state
                             // has to be written before Info is changed and the new one after it;
                             // swapping either write would make undo or redo restore the wrong
                             // state.
                             if (step) w.WriteSamplerInfo(*step->UndoStream);
                             if (save)
                               w.Info.SetLoop(w.SelStart, w.SelEnd);
                             else
                               w.Info.ClearSamplerInfo();
                             if (step) w.WriteSamplerInfo(*step->RedoStream);
                             return true;
                           });
  w.RefreshDirectFile(false);
  w.DataChanged(true);
  // No sample frames were changed, so the peaks still match the audio and are kept; true is the
  // same argument that Undoable passes on as keepPeaks.
  w.EndUpdate(true);
  return ok;
}

bool SelectLoopCommand(TWaveFileObject& w) {
  // The empty test is what makes Loops[0] valid below. When several loops are stored, just the
  // first is selected.
  if (!w.Info.HasSamplerInfo || w.Info.Loops.empty()) {
    ShowInfoMessage(
        "No loop is defined for the sample. Use the mark loop button to create the loop for the audio file.");
    return false;
  }
  w.BeginUpdate();
  w.SetSelection(w.Info.Loops[0].Start, w.Info.Loops[0].End);
  w.SelectionChanged();
  w.DataChanged(true);
  w.EndUpdate(true);
  return true;
}

bool ConvertFormatCommand(TWaveFileObject& w) {
  // The dialog starts from Info.NativeFormat, and target is a copy, so cancelling leaves the
  // wave's format alone. The question about losing undo is asked just while audio undo is on.
  TWaveFormatEx target = w.Info.NativeFormat;
  if (!AskWaveFormat(TWaveFormatChoice::Convert, target)) return false;
  if (WaveEditOptions().AudioUndoEnabled && !ConfirmYesNo("No Undo for that function. Continue?")) return false;
  w.BeginUpdate();
  // The steps hold audio of the old format: none of them can be applied after this.
  w.Undo.Clear();
  const bool ok = w.ConvertFormat(target);
  w.DataChanged(ok);
  w.EndUpdate();
  w.UpdateViews();
  return ok;
}

// The object travels as a bare pointer. A pending post is called with whatever that pointer names,
// so CancelWaveCommandPosts has to run before the wave is destroyed.
void PostedRoutine(void* object, const TPostBackRecord* record) {
  auto* wave = static_cast<TWaveFileObject*>(object);
  if (record) HandlePostedWaveCommand(*wave, record->MessageId);
}

}  // namespace

bool WaveIsIdle(const TWaveFileObject& w) { return !w.PlayingOn && !w.RecordingOn; }

bool RequireWaveSelection(TWaveFileObject& w, bool needRange) {
  // An empty selection and a wave that is playing or recording share one message. Without
  // needRange the wave merely has to be idle.
  if (WaveIsIdle(w) && (!needRange || w.SelEnd > w.SelStart)) return true;
  ShowInfoMessage(kSelectFirst);
  return false;
}

// The setting has two values. Anything but 1 is taken as 0, both here and when it is stored, so an
// odd number in the settings means the play position.
int32_t WaveEditPosSetting() { return ReadGlobalInt(kSection, "EDITPOS", 0) == 1 ? 1 : 0; }

void SetWaveEditPosSetting(int32_t value) { WriteGlobalInt(kSection, "EDITPOS", value == 1 ? 1 : 0); }

uint32_t WaveEditPosition(const TWaveFileObject& w) {
  if (WaveEditPosSetting() == 1) return w.SelStart;
  // The play position is rounded to the nearest frame and kept from going negative before the
  // unsigned cast: 1234.6 gives 1235 and -3 gives 0.
  return static_cast<uint32_t>(std::max(0L, std::lround(w.PlayPosition)));
}

std::function<void(const std::string&)>& BeforeSpeedPasteHook() {
  // Returned by reference so that a caller can assign a hook. It starts empty, and calling an
  // empty std::function throws, hence the test before the call in ChangeWaveSpeed.
  static std::function<void(const std::string&)> hook;
  return hook;
}

// Copies the range to file a, converts it into b at the rate times factor, then rewraps those
// frames in c under the old rate and pastes c over the range. At 44100 Hz with factor 0.5, one
// second becomes about 22050 frames; played at 44100 they last half a second and sound an octave
// higher.
bool ChangeWaveSpeed(TWaveFileObject& w, uint32_t start, uint32_t end, bool makeStep, float factor) {
  // Written as a negated comparison so that a NaN factor is refused too.
  if (end <= start || !(factor > 0) || w.Info.Format.SamplesPerSec == 0) return false;
  std::error_code ec;
  w.BeginUpdate();
  const std::string a = w.UniqueTempName("temp", ".wav");
  // From BeginUpdate on, each exit goes through one of three helpers, which remove the temporary
  // files and close the update bracket. Use the one that fits the files existing at that point:
  // finish for a, finishBoth for a and b, finishAll for a and c once b is gone.
  auto finish = [&](bool ok) {
    fs::remove(a, ec);
    w.EndUpdate(false);
    return ok;
  };
  if (!w.CopyRangeToFile(a, start, end)) return finish(false);
  const std::string b = w.UniqueTempName("temp", ".wav");
  auto finishBoth = [&](bool ok) {
    fs::remove(b, ec);
    return finish(ok);
  };
  const TWaveFormatEx source = w.Info.Format;
  TWaveFormatEx target = source;
  target.SamplesPerSec = static_cast<uint32_t>(std::lround(source.SamplesPerSec * static_cast<double>(factor)));
  if (target.SamplesPerSec == 0) return finishBoth(false);
  target.AvgBytesPerSec = target.SamplesPerSec * target.BlockAlign;
  const int64_t sizeA = static_cast<int64_t>(fs::file_size(a, ec));
  if (ec || !ConvertWaveFile(a, b, 44, sizeA, source, target, false)) return finishBoth(false);
  // The converted frames declared at the wave's own rate: duration and pitch change together.
  const std::string c = w.UniqueTempName("temp", ".wav");
  try {
    TAudioFileInfo converted;
    converted.SetFileName(b);
    if (!converted.Valid) return finishBoth(false);
    const int64_t from = converted.DataOffset;
    const int64_t bytes = converted.DataBytes;
    // The information object lets go of its stream on b before b is opened again below, so its
    // offset and byte count have to be taken first.
    converted.Stream.reset();
    TFileStream in(b, TFileMode::OpenRead);
    TFileStream out(c, TFileMode::Create);  // a temporary file of the editor
    WriteWaveHeader(out, source, static_cast<uint32_t>(bytes));
    in.SetPosition(from);
    std::vector<uint8_t> buf(65536);
    // Copies exactly the data bytes, in blocks of up to 64 KiB, so anything that follows the data
    // in b stays out of c and the size in the new header is right.
    for (int64_t left = bytes; left > 0;) {
      const size_t n = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(buf.size())));
      in.ReadBuffer(buf.data(), n);
      out.WriteBuffer(buf.data(), n);
      left -= static_cast<int64_t>(n);
    }
  } catch (const EStreamError& e) {
    fs::remove(c, ec);
    ShowErrorMessage(std::string("The speed change was not made: ") + e.what());
    return finishBoth(false);
  }
  fs::remove(b, ec);
  auto finishAll = [&](bool ok) {
    fs::remove(c, ec);
    return finish(ok);
  };
  // The step is opened after all the file work has succeeded, so a failed conversion leaves no
  // step to free. A redo passes makeStep false, because the step being redone already exists.
  TUndoRedo* step = nullptr;
  if (makeStep && WaveEditOptions().AudioUndoEnabled) {
    step = w.BeginUndoStep("Speed", wukSpeed);
    if (!step) return finishAll(false);
  }
  if (!w.DeleteRange(start, end, false)) {
    w.FreeUndoStep(step);
    return finishAll(false);
  }
  if (BeforeSpeedPasteHook()) BeforeSpeedPasteHook()(c);
  std::pair<uint32_t, uint32_t> range{start, start};
  if (!w.PasteFile(start, 0, false, &range, nullptr, c)) {
    // The selection is already gone: put the original frames back before telling.
    const bool restored = w.PasteFile(start, 0, false, nullptr, nullptr, a);
    w.FreeUndoStep(step);
    w.DataChanged(true);
    ShowErrorMessage(restored ? "The speed change failed; the selection was put back."
                              : "The speed change failed and the selection could not be put back.");
    return finishAll(false);
  }
  if (step) {
    // Redo needs the factor alone, since it converts the range again. Undo gets the range reported
    // by the paste, because the new length comes out of the resampling and its rounding.
    WriteStepFloat(step, true, factor);
    WriteStepValue(step, false, static_cast<int32_t>(range.first));
    WriteStepValue(step, false, static_cast<int32_t>(range.second));
    w.CommitUndoStep(step);
  }
  w.DataChanged(true);
  w.NotifyWaveData();
  return finishAll(true);
}

bool RepeatCountFits(const TWaveFileObject& w, uint32_t start, uint32_t end, int64_t count) {
  const uint64_t len = end > start ? end - start : 0;
  const uint64_t frames = w.FrameCount();
  const uint64_t frameBytes = std::max<uint64_t>(1, static_cast<uint64_t>(w.Info.Format.BlockAlign));
  // count <= 2^31 and len < 2^32: the product fits in 64 bits.
  const uint64_t total = frames + static_cast<uint64_t>(std::max<int64_t>(count, 0)) * len;
  if (count <= std::numeric_limits<int32_t>::max() && total <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) &&
      total * frameBytes <= kMaxWaveDataBytes)
    return true;
  ShowErrorMessage("Repeating the selection " + std::to_string(count) +
                   " times would make the wave longer than a WAVE file can hold. Enter a smaller count.");
  return false;
}

bool RepeatWaveSelection(TWaveFileObject& w, uint32_t start, uint32_t end, TUndoRedo* step, int32_t count) {
  if (count < 1 || end < start || !RepeatCountFits(w, start, end, count)) return false;
  ShowProgress(0, "Repeat", "Repeat", "Working...", 1000);
  // Hides the progress display on every way out of the function, the early return in the catch
  // block included.
  struct THide {
    ~THide() { HideProgress(); }
  } hide;
  // The copies go in after the original, so a count of 1 leaves the audio there twice. For a
  // selection of 100..200 and a count of 3, frames 200..500 are new, and that is the range stored
  // for undo.
  const uint64_t copies = static_cast<uint64_t>(count) * (end - start);
  if (step) {
    WriteStepValue(step, false, static_cast<int32_t>(end));
    WriteStepValue(step, false, static_cast<int32_t>(end + copies));
  }
  const std::string name = w.UniqueTempName("repeater", ".wav");
  std::error_code ec;
  try {
    {
      TFileStream out(name, TFileMode::Create);  // a temporary file of the editor
      if (!w.CopyRangeToStream(out, start, end)) throw EStreamError("cannot copy the selection");
    }
    // The inner block above has closed the writing stream by now, so the file is complete when it
    // is opened again. It already holds one copy, which is why the loop starts at 1.
    if (count > 1) {
      TFileStream f(name, TFileMode::OpenReadWrite);  // the same temporary file
      // Taken once, before anything is appended. Each pass therefore copies just the first copy to
      // the end of the file; reading the size anew would make the inner loop chase its own output
      // without end.
      const int64_t dataEnd = f.GetSize();
      std::vector<uint8_t> buf(1024);
      for (int32_t i = 1; i < count; ++i) {
        for (int64_t p = 44; p < dataEnd;) {
          const size_t n = static_cast<size_t>(std::min<int64_t>(dataEnd - p, static_cast<int64_t>(buf.size())));
          f.SetPosition(p);
          f.ReadBuffer(buf.data(), n);
          f.SetPosition(f.GetSize());
          f.WriteBuffer(buf.data(), n);
          p += static_cast<int64_t>(n);
        }
      }
      // The header still describes a single copy, so both sizes are patched once the file is full.
      // With 1000 data bytes and a count of 3 the file has 3044 bytes: 3000 goes to offset 40 and
      // 3036 to offset 4. RepeatCountFits has made sure that both fit in 32 bits.
      const uint32_t data = static_cast<uint32_t>(f.GetSize() - 44);
      const uint32_t riff = static_cast<uint32_t>(f.GetSize() - 8);
      f.SetPosition(40);
      f.WriteBuffer(&data, 4);
      f.SetPosition(4);
      f.WriteBuffer(&riff, 4);
    }
  } catch (const EStreamError& e) {
    fs::remove(name, ec);
    ShowErrorMessage(std::string("Cannot repeat the selection: ") + e.what());
    return false;
  }
  const bool ok = w.PasteFile(end, 0, false, nullptr, nullptr, name);
  if (ok) {
    w.DataChanged(true);
    w.AfterEdit();
  }
  fs::remove(name, ec);
  return ok;
}

void InstallWaveCommandRedo(TWaveFileObject& wave) {
  // The hook lives in the wave and refers to that same wave, so the object has to stay at its
  // address. Both calls repeat the work without recording a new step: makeStep is false for Speed
  // and the step is null for Repeat. Other kinds return false.
  wave.RedoHook = [&wave](TUndoRedo& step, int16_t kind, uint32_t start, uint32_t end) {
    if (kind == wukSpeed) {
      float factor = 0;
      step.RedoStream->ReadBuffer(&factor, 4);
      return ChangeWaveSpeed(wave, start, end, false, factor);
    }
    if (kind == wukRepeat) {
      int32_t count = 0;
      step.RedoStream->ReadBuffer(&count, 4);
      return RepeatWaveSelection(wave, start, end, nullptr, count);
    }
    return false;
  };
}

bool RunWaveCommand(TWaveFileObject& w, TWaveCommand command) {
  const uint32_t s = w.SelStart, e = w.SelEnd;
  switch (command) {
    case TWaveCommand::SelectAll:
      w.SelStart = 0;
      w.SelEnd = w.FrameCount();
      w.SelectionChanged();
      return true;
    case TWaveCommand::AddNoise: return AmplitudeCommand(w, 2, "Add Noise", wukAddNoise);
    case TWaveCommand::Crop: {
      if (!RequireWaveSelection(w, true)) return false;
      const bool ok = WithStep(w, "Crop Selection", wukCrop, [&](TUndoRedo*) { return w.CropSelection(s, e); });
      if (ok) {
        // The selection is set anew from the frame count after the crop, since s and e were taken
        // from the longer wave.
        RunWaveCommand(w, TWaveCommand::SelectAll);
        w.NotifyWaveData();
      }
      return ok;
    }
    case TWaveCommand::DCAdjust: {
      const bool ok = Undoable(w, "DC Adjust", wukDCAdjust, [&] { return w.AdjustDC(s, e); });
      if (ok) w.NotifyWaveData();
      return ok;
    }
    case TWaveCommand::InsertSilenceBefore:
    case TWaveCommand::InsertSilenceAfter: {
      const bool before = command == TWaveCommand::InsertSilenceBefore;
      w.BeginUpdate();
      const bool ok = WithStep(w, "Insert Silence", before ? wukInsertSilenceBefore : wukInsertSilenceAfter,
                               [&](TUndoRedo*) { return w.InsertSpace(s, e, before); });
      w.EndUpdate(false);
      if (ok) w.NotifyWaveData();
      return ok;
    }
    case TWaveCommand::Reverse: {
      const bool ok = Undoable(w, "Reverse", wukReverse, [&] { return w.Reverse(s, e); });
      if (ok) w.NotifyWaveData();
      return ok;
    }
    case TWaveCommand::Repeat: return RepeatCommand(w);
    case TWaveCommand::Speed: return SpeedCommand(w);
    case TWaveCommand::Trim: {
      if (!RequireWaveSelection(w, true)) return false;
      const bool ok = WithStep(w, "Trim Silence", wukTrim, [&](TUndoRedo* step) { return w.TrimSilence(step); });
      if (ok) w.NotifyWaveData();
      return ok;
    }
    case TWaveCommand::Fade: return FadeCommand(w);
    case TWaveCommand::Invert: {
      const bool ok = Undoable(w, "Invert", wukInvert, [&] { return w.Invert(s, e); });
      if (ok) w.NotifyWaveData();
      return ok;
    }
    case TWaveCommand::Normalize: {
      const bool ok = Undoable(w, "Normalize", wukNormalize, [&] { return w.Normalize(s, e); });
      if (ok) w.NotifyWaveData();
      return ok;
    }
    case TWaveCommand::NormalizePartial: return NormalizePartialCommand(w);
    case TWaveCommand::Quantize: return AmplitudeCommand(w, 0, "Quantize", wukQuantize);
    case TWaveCommand::ScaleAmplitude:
      if (!RequireWaveSelection(w, true)) return false;
      return AmplitudeCommand(w, 1, "Scale Amplitude", wukScale);
    case TWaveCommand::Silence: return Undoable(w, "Silence", wukSilence, [&] { return w.SilenceRange(s, e); });
    case TWaveCommand::FadeIn: {
      const bool ok = Undoable(w, "Fade In", wukFadeIn, [&] { return w.FadeIn(s, e); });
      if (ok) w.NotifyWaveData();
      return ok;
    }
    case TWaveCommand::FadeOut: {
      const bool ok = Undoable(w, "Fade Out", wukFadeOut, [&] { return w.FadeOut(s, e); });
      if (ok) w.NotifyWaveData();
      return ok;
    }
    case TWaveCommand::SaveLoop: return SamplerInfoCommand(w, true);
    case TWaveCommand::SelectLoop: return SelectLoopCommand(w);
    case TWaveCommand::ClearLoop: return SamplerInfoCommand(w, false);
    case TWaveCommand::XFadeLoop: return XFadeLoopCommand(w);
    case TWaveCommand::ConvertFormat: return ConvertFormatCommand(w);
  }
  // Every enumerator returns in the switch, so this is reached just by a value outside the
  // enumeration.
  return false;
}

void PostWaveCommand(TWaveFileObject& wave, int32_t code) {
  PostToGui(TPostHandler{&PostedRoutine, &wave}, code, nullptr, 0, 0);
}

// The routine and object pair has to be the same one that PostWaveCommand used, as it identifies
// the posts to drop.
void CancelWaveCommandPosts(TWaveFileObject& wave) { CancelPostsOf(TPostHandler{&PostedRoutine, &wave}); }

bool HandlePostedWaveCommand(TWaveFileObject& w, int32_t code) {
  // The selection is read when the code runs and not when it was posted, so a change made in
  // between is the one that counts.
  const uint32_t s = w.SelStart, e = w.SelEnd;
  switch (code) {
    case kWavePostPaste: {
      TWavePasteOptionsFields f;
      if (!Ui().Ask(f)) return false;
      const int32_t mode = f.Mode;
      const bool ok = w.PasteWithOptions(WaveEditPosition(w), mode >= 0 && mode <= 2 ? static_cast<int32_t>(mode) : 0);
      w.DataChanged(ok);
      return ok;
    }
    case kWavePostRevert:
      if (!ConfirmYesNo("Undo all/revert?")) return false;
      return w.UndoAllRevert();
    case kWavePostCut: {
      const bool ok = WithStep(w, "Cut", wukCut, [&](TUndoRedo*) { return w.Cut(s, e); });
      w.DataChanged(ok);
      return ok;
    }
    case kWavePostCopy: return w.CopyToClipboardFile(s, e);
    case kWavePostDelete: {
      const bool ok = WithStep(w, "Delete", wukDelete, [&](TUndoRedo*) { return w.Delete(s, e, true); });
      if (ok) w.NotifyWaveData();
      return ok;
    }
    case kWavePostPlaybackEnded:
      if (TWavePlaybackState* state = FindPlaybackState(&w)) state->PlaybackEnded();
      w.UpdateViews();
      return true;
    case kWavePostNotifyData: w.NotifyWaveData(); return true;
    case kWavePostUndo: {
      // UndoEdit is called just when there is something to undo. The views are refreshed in either
      // case, as they are for redo below.
      const bool ok = w.Undo.CanUndo() && w.UndoEdit();
      w.UpdateViews();
      return ok;
    }
    case kWavePostRedo: {
      const bool ok = w.Undo.CanRedo() && w.RedoEdit();
      w.UpdateViews();
      return ok;
    }
    case kWavePostCopyToFile: {
      std::string name;
      if (!Ui().SaveFileDialog("Copy To File", "Wave Files (*.wav)", name) || name.empty()) return false;
      // The range is written as WAVE: a name of another type would hold the wrong bytes.
      if (!IsWaveName(name)) {
        ShowErrorMessage("Cannot write " + name + ": Copy To File writes .wav files.");
        return false;
      }
      // Written whole beside the name and renamed over it; a failure has told the user.
      return w.CopyRangeToFile(name, s, e);
    }
    default: return false;
  }
}

namespace {
// The two dialogs have the same fields and differ by type alone, so TFields selects which one Ask
// shows. The values go in and come back through the shared base, and f changes on OK only.
template <class TFields>
bool AskFormatFields(TWaveFormatFields& f) {
  TFields asked;
  static_cast<TWaveFormatFields&>(asked) = f;
  if (!Ui().Ask(asked)) return false;
  f = asked;
  return true;
}
}  // namespace

bool AskWaveFormat(TWaveFormatChoice which, TWaveFormatEx& format) {
  TWaveFormatFields f{format.FormatTag, format.Channels, static_cast<int32_t>(format.SamplesPerSec),
                      format.BitsPerSample};
  if (!(which == TWaveFormatChoice::Convert ? AskFormatFields<TWaveConvertFormatFields>(f)
                                            : AskFormatFields<TWaveNewFileFormatFields>(f)))
    return false;
  const int64_t channels = f.Channels, rate = f.Rate, bits = f.Bits;
  // Tag 3 means float; any other tag is built as PCM. Nothing is written to format until all
  // checks have passed, so the caller's format survives a refusal: 24-bit float is turned down,
  // while 24-bit PCM passes.
  const bool isFloat = f.FormatTag == 3;
  if ((channels != 1 && channels != 2) || rate < 1000 || rate > 768000 ||
      (isFloat ? bits != 32 : bits != 8 && bits != 16 && bits != 24 && bits != 32)) {
    ShowErrorMessage("The chosen format is not one the editor can work in.");
    return false;
  }
  if (isFloat)
    MakeFloatWaveFormat(static_cast<uint16_t>(channels), static_cast<uint32_t>(rate), format);
  else
    MakePCMWaveFormat(static_cast<uint16_t>(channels), static_cast<uint32_t>(rate), static_cast<uint16_t>(bits), format);
  return true;
}

bool ChooseNewFileFormat() {
  TWaveEditorOptions* o = WaveEditorOptions();
  if (!o) return false;
  // Works on a copy of all option values and sets them back together, so the other options keep
  // their values and a Cancel changes nothing.
  TWaveEditorValues v = o->Values();
  if (!AskWaveFormat(TWaveFormatChoice::NewFiles, v.NewFormat)) return false;
  o->SetValues(v);
  return true;
}

TWaveMenuDialogs& WaveMenuDialogs() {
  static TWaveMenuDialogs dialogs;
  return dialogs;
}
