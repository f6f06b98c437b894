// The wave file object's disk undo steps: their records, and undo and redo of each kind.

#include <filesystem>

#include "audio/WaveCommands.h"
#include "audio/WaveFile.h"
#include "audio/WavePlaybackState.h"
#include "base/UiServices.h"

namespace {

// Frames of the sample data of a WAVE file made by a range copy (-1 when unreadable).
int64_t ClipFrames(const std::string& fileName, const TWaveFormatEx& format) {
  TAudioFileInfo info;
  info.SetFileName(fileName);
  // The frame size comes from the wave being edited, not from the clip. With a BlockAlign of 4,
  // 4000 data bytes are 1000 frames; a partial last frame is dropped.
  if (!info.Valid || !format.BlockAlign) return -1;
  return info.DataBytes / format.BlockAlign;
}

}  // namespace

// ---- undo ----------------------------------------------------------------------------

namespace {

// Values go out as four raw bytes without a tag, so a record can only be read back in the exact
// order it was written.
void Put(TStream& s, int32_t v) { s.WriteBuffer(&v, 4); }
void PutF(TStream& s, float v) { s.WriteBuffer(&v, 4); }
int32_t GetI(TStream& s) {
  int32_t v = 0;
  s.ReadBuffer(&v, 4);
  return v;
}
float GetF(TStream& s) {
  float v = 0;
  s.ReadBuffer(&v, 4);
  return v;
}

// The kinds whose step keeps the selection as it was before the edit.
bool KeepsSelection(int16_t kind) {
  // For these kinds BeginUndoStep copies the selected frames to the first undo file. Crop and the
  // loop crossfade have branches of their own there; the remaining kinds get no audio from it.
  switch (kind) {
    case wukScale: case wukQuantize: case wukSilence: case wukReverse: case wukSpeed: case wukAddNoise:
    case wukDelete: case wukFade: case wukInvert: case wukCut: case wukFadeIn: case wukFadeOut:
    case wukNormalize: case wukEffects: case wukDCAdjust: case wukNormalizePartial:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Appends to a record after what BeginUndoStep wrote. The order must match the reads in
// UndoRecordedEdit or RedoRecordedEdit, for example mode, start, end for a paste. A null step is
// ignored, so a refused step needs no check here.
void WriteStepValue(TUndoRedo* step, bool redo, int32_t value) {
  if (step) Put(redo ? *step->RedoStream : *step->UndoStream, value);
}

void WriteStepFloat(TUndoRedo* step, bool redo, float value) {
  if (step) PutF(redo ? *step->RedoStream : *step->UndoStream, value);
}

// Call it before the wave changes, since it copies the audio and selection as they are now. The
// step is not in the history yet: pass it to CommitUndoStep after the edit, or to FreeUndoStep if
// the edit fails. Null means the user has been told and the edit must not go ahead.
TUndoRedo* TWaveFileObject::BeginUndoStep(const std::string& caption, int16_t kind) {
  TUndoRedo* step = NewUndoStep(
      &Undo, caption, kind, [this](TUndoRedo& s, bool isUndo) { ApplyUndoStep(s, isUndo); }, this);
  try {
    // Both records open with the same ten bytes, the kind in two and the selection in four each,
    // which lets ApplyUndoStep parse either one the same way.
    for (TStream* s : {static_cast<TStream*>(step->UndoStream.get()), static_cast<TStream*>(step->RedoStream.get())}) {
      const uint16_t k = static_cast<uint16_t>(kind);
      s->WriteBuffer(&k, 2);
      Put(*s, static_cast<int32_t>(SelStart));
      Put(*s, static_cast<int32_t>(SelEnd));
    }
    bool ok = true;
    TStream* audio1 = step->ExtraUndoStreams[0].get();
    TStream* audio2 = step->ExtraUndoStreams[1].get();
    const uint32_t frames = FrameCount();
    if (KeepsSelection(kind)) {
      ok = CopyRangeToStream(*audio1, SelStart, SelEnd);
    } else if (kind == wukXFadeLoop) {
      // Undo lays this audio back from SelStart, so it has to reach as far as the edit does. The
      // end stops at the wave's last frame: SelEnd 995 in a wave of 1000 frames gives 1000, not
      // 1009.
      ok = CopyRangeToStream(*audio1, SelStart, std::min(frames, SelEnd + 14));
    } else if (kind == wukCrop) {
      // Crop loses both ends, so each goes to its own file. Cropping 1000 frames to 200..700
      // records 0, 200, 700, 1000 and keeps 200 frames in the first file and 300 in the second.
      const uint32_t e = std::min(SelEnd, frames);
      Put(*step->UndoStream, 0);
      Put(*step->UndoStream, static_cast<int32_t>(SelStart));
      Put(*step->UndoStream, static_cast<int32_t>(e));
      Put(*step->UndoStream, static_cast<int32_t>(frames));
      if (SelStart > 0) ok = CopyRangeToStream(*audio1, 0, SelStart);
      if (ok && e < frames) ok = CopyRangeToStream(*audio2, e, frames);
    }
    // Has to come directly after the range, where the undo of a delete expects it.
    if (kind == wukDelete) WriteSamplerInfo(*step->UndoStream);
    // The undo audio must be on the disk before the edit starts.
    if (ok)
      for (auto& f : step->ExtraUndoStreams)
        if (f) f->Close();
    // Caught just below, so a failed copy and a failed stream write end the same way: message,
    // files removed, null returned.
    if (!ok) throw EStreamError("cannot keep the audio for undo");
    for (int i = 0; i < 2; ++i)
      if (!step->ExtraUndoFiles[i].empty())
        // An undo file of the editor's temporary folder.
        step->ExtraUndoStreams[i] = std::make_unique<TFileStream>(step->ExtraUndoFiles[i], TFileMode::OpenReadWrite);
  } catch (const EStreamError& e) {
    ShowErrorMessage(std::string("The edit was not made: its undo data cannot be written (") + e.what() + ").");
    FreeUndoStep(step);
    return nullptr;
  }
  return step;
}

void TWaveFileObject::CommitUndoStep(TUndoRedo* step) {
  if (!step) return;
  Undo.AddStep(step);
  UpdateViews();
}

// Removes the step's files as well as its memory; BeginUndoStep uses it for a step that never
// reached the history.
void TWaveFileObject::FreeUndoStep(TUndoRedo* step) {
  if (!step) return;
  step->DeleteFiles();
  delete step;
}

void TWaveFileObject::WriteSamplerInfo(TStream& s) {
  const uint8_t has = Info.HasSamplerInfo ? 1 : 0;
  s.WriteBuffer(&has, 1);
  if (has) Info.WriteSamplerChunk(s);
}

void TWaveFileObject::ReadSamplerInfo(TStream& s) {
  uint8_t has = 0;
  s.ReadBuffer(&has, 1);
  // A zero flag clears the current info, so undoing the first loop set on a wave takes it back to
  // having none.
  if (has)
    Info.ReadSamplerChunk(s);
  else
    Info.ClearSamplerInfo();
}

int64_t TWaveFileObject::StepAudioFrames(const std::string& fileName) const {
  return ClipFrames(fileName, Info.Format);
}

namespace {

// The step's audio files closed, so the pastes below may read them.
void CloseStepAudio(TUndoRedo& step) {
  // The streams stay closed from here on; later undos and redos reach the audio by file name.
  for (auto& s : step.ExtraUndoStreams) s.reset();
  for (auto& s : step.ExtraRedoStreams) s.reset();
}

bool InsertFileAt(TWaveFileObject& w, const std::string& file, uint32_t at) {
  return w.PasteFile(at, 0, false, nullptr, nullptr, file);
}

bool OverwriteFileAt(TWaveFileObject& w, const std::string& file, uint32_t at) {
  return w.PasteFile(at, 1, false, nullptr, nullptr, file);
}

}  // namespace

// Replaces [start, end) by the audio of file: inserted first, so a failure leaves the wave as it was.
bool TWaveFileObject::ReplaceRangeFromFile(const std::string& file, uint32_t start, uint32_t end) {
  // Replacing 100..150 with an 80-frame file inserts at 100, which pushes the old frames to
  // 180..230, and then deletes those. If that delete fails, the inserted 100..180 is taken out
  // again. An empty file makes this a plain delete, and an unreadable one stops it before any
  // change.
  const int64_t frames = StepAudioFrames(file);
  if (frames < 0) return false;
  const uint32_t n = static_cast<uint32_t>(frames);
  if (n > 0 && !InsertFileAt(*this, file, start)) return false;
  if (DeleteRange(start + n, end + n, false)) return true;
  if (n > 0) DeleteRange(start, start + n, false);
  return false;
}

// Undoes the step of kind from its undo record (read past the kind and the range); true when the wave changed.
bool TWaveFileObject::UndoRecordedEdit(TUndoRedo& step, TStream& rec, uint16_t kind, uint32_t start, uint32_t end) {
  const std::string& audio1 = step.ExtraUndoFiles[0];
  const std::string& audio2 = step.ExtraUndoFiles[1];
  bool changed = false;
  switch (kind) {
    case wukSpeed: {
      CloseStepAudio(step);
      // Declarators in one declaration are evaluated left to right, so s is read before e. Two
      // GetI calls as arguments of one call would have no fixed order. The range is the one to
      // replace in the wave as it is now, which may differ in length from the kept audio.
      const uint32_t s = static_cast<uint32_t>(GetI(rec)), e = static_cast<uint32_t>(GetI(rec));
      changed = ReplaceRangeFromFile(audio1, s, e);
      break;
    }
    case wukPaste: {
      CloseStepAudio(step);
      const int32_t mode = GetI(rec);
      const uint32_t s = static_cast<uint32_t>(GetI(rec)), e = static_cast<uint32_t>(GetI(rec));
      // An inserting paste overwrote nothing, so removing its frames is enough. Other modes need
      // the replaced audio, which BeginUndoStep does not save for this kind; the maker of the step
      // must supply it.
      if (mode == 0)
        changed = DeleteRange(s, e, false);
      else
        changed = ReplaceRangeFromFile(audio1, s, e);
      break;
    }
    case wukDelete:
      CloseStepAudio(step);
      changed = InsertFileAt(*this, audio1, start);
      // The sampler info is restored only once the audio is back, so a failed insert leaves both
      // as they were.
      if (changed) {
        ReadSamplerInfo(rec);
        RefreshDirectFile(false);
      }
      break;
    case wukCrop:
    case wukTrim: {
      CloseStepAudio(step);
      // Skips the first value, the head's start, to reach the next.
      GetI(rec);
      const uint32_t headEnd = static_cast<uint32_t>(GetI(rec));
      bool a = false, b = false;
      if (headEnd > 0) a = InsertFileAt(*this, audio1, 0);
      const uint32_t tailStart = static_cast<uint32_t>(GetI(rec));
      const uint32_t tailEnd = static_cast<uint32_t>(GetI(rec));
      // The head is already back, so FrameCount() is where the tail belongs: after a crop to
      // 200..700 the wave has 700 frames again, and the tail's 300 go in at 700.
      if (tailStart < tailEnd) b = InsertFileAt(*this, audio2, FrameCount());
      changed = a || b;
      break;
    }
    case wukCut:
      CloseStepAudio(step);
      changed = InsertFileAt(*this, audio1, start);
      break;
    case wukInsertSilenceBefore:
      CloseStepAudio(step);
      changed = DeleteRange(start, end, false);
      break;
    case wukInsertSilenceAfter:
      // The silence is as long as the range and follows it: for 100..150 it lies at 150..200,
      // whereas the case above removes 100..150 itself.
      CloseStepAudio(step);
      changed = DeleteRange(end, end + (end - start), false);
      break;
    case wukSetLoop:
    case wukClearSamplerInfo:
      ReadSamplerInfo(rec);
      RefreshDirectFile(false);
      changed = true;
      break;
    case wukRepeat: {
      CloseStepAudio(step);
      const uint32_t s = static_cast<uint32_t>(GetI(rec)), e = static_cast<uint32_t>(GetI(rec));
      changed = DeleteRange(s, e, false);
      break;
    }
    // Nothing in the wave changes for these two kinds; ApplyUndoStep still counts them as applied.
    case 3:
    case 5:
      break;
    default:
      // The remaining kinds write the kept audio over the same place, which suits only edits that
      // leave the length alone. A new kind that changes the length needs its own case.
      if (kind > wukNormalizePartial) break;
      CloseStepAudio(step);
      changed = OverwriteFileAt(*this, audio1, start);
      break;
  }
  return changed;
}

// Redoes the step of kind from its redo record (read past the kind and the range); true when the wave changed.
bool TWaveFileObject::RedoRecordedEdit(TUndoRedo& step, TStream& rec, uint16_t kind, uint32_t start, uint32_t end) {
  // Most kinds run the edit again with the recorded range and parameters; only paste and effects
  // read audio from the redo file.
  const std::string& redo1 = step.ExtraRedoFiles[0];
  switch (kind) {
    case wukScale: {
      const float l = GetF(rec), r = GetF(rec);
      return ScaleAmplitude(start, end, l, r);
    }
    case wukQuantize: {
      const float l = GetF(rec), r = GetF(rec);
      return Quantize(start, end, l, r);
    }
    case wukAddNoise: {
      const float l = GetF(rec), r = GetF(rec);
      // The recorded seed goes back in, so the redo does not depend on a newly chosen one.
      const uint32_t seed = static_cast<uint32_t>(GetI(rec));
      return AddNoise(start, end, l, r, seed);
    }
    case wukSilence: return SilenceRange(start, end);
    case wukFadeIn: return FadeIn(start, end);
    case wukFadeOut: return FadeOut(start, end);
    case wukNormalize: return Normalize(start, end);
    case wukDCAdjust: return AdjustDC(start, end);
    case wukReverse: return Reverse(start, end);
    case wukInvert: return Invert(start, end);
    case wukPaste: {
      CloseStepAudio(step);
      const int32_t mode = GetI(rec);
      const uint32_t s = static_cast<uint32_t>(GetI(rec)), e = static_cast<uint32_t>(GetI(rec));
      // The range refers to the wave before the paste, unlike the one in the undo record. For 30
      // frames pasted over 100..150, redo needs 100 and 150, undo 100 and 130.
      return mode == 0 ? InsertFileAt(*this, redo1, s) : ReplaceRangeFromFile(redo1, s, e);
    }
    case wukDelete: return DeleteRange(start, end, true);
    case wukCrop: return Crop(start, end);
    case wukTrim: return TrimSilence(nullptr);
    case wukFade: {
      const float a = GetF(rec), b = GetF(rec), c = GetF(rec), d = GetF(rec);
      return Fade(start, end, a, b, c, d);
    }
    case wukCut: return DeleteRange(start, end, false);
    case wukInsertSilenceBefore: return InsertSpace(start, end, true);
    case wukInsertSilenceAfter: return InsertSpace(start, end, false);
    case wukSetLoop:
    case wukClearSamplerInfo:
      // BeginUndoStep stores sampler info for wukDelete alone, so the maker of these steps has to
      // write it to both records.
      ReadSamplerInfo(rec);
      RefreshDirectFile(false);
      return true;
    case wukEffects:
      CloseStepAudio(step);
      return OverwriteFileAt(*this, redo1, start);
    case wukXFadeLoop: return CrossFadeLoop(start, end, GetI(rec));
    case wukNormalizePartial: return NormalizePartial(start, end, GetI(rec));
    default:
      // Speed and Repeat are redone by the editor's commands that made them.
      return RedoHook ? RedoHook(step, kind, start, end) : false;
  }
}

void TWaveFileObject::ApplyUndoStep(TUndoRedo& step, bool isUndo) {
  BeginUpdate();
  // Cleared first, so an exception while reading leaves it false. This flag is how UndoEdit and
  // RedoEdit learn the outcome.
  LastApplyOk = false;
  try {
    TStream& rec = isUndo ? static_cast<TStream&>(*step.UndoStream) : static_cast<TStream&>(*step.RedoStream);
    // The record stands wherever the last write or read left it.
    rec.SetPosition(0);
    uint16_t kind = 0;
    rec.ReadBuffer(&kind, 2);
    const uint32_t start = static_cast<uint32_t>(GetI(rec));
    const uint32_t end = static_cast<uint32_t>(GetI(rec));
    const bool changed = isUndo ? UndoRecordedEdit(step, rec, kind, start, end) : RedoRecordedEdit(step, rec, kind, start, end);
    DataChanged(changed);
    // Kinds that change nothing must still count as applied, or UndoEdit would put the index back
    // each time and the history could never move past them.
    LastApplyOk = changed || kind == 3 || kind == 5 || kind > wukNormalizePartial;
  } catch (const EStreamError& e) {
    ShowErrorMessage(std::string("Cannot read the undo step: ") + e.what());
  }
  EndUpdate(false);
}

// A step that could not be applied left the wave as it was; the history
// stays where it was too, so the same step can be tried again.
bool TWaveFileObject::UndoEdit() {
  if (!Undo.CanUndo()) return false;
  bool ok = Undo.Undo();
  if (ok && !LastApplyOk) {
    // Reverses the move that Undo.Undo() made in the history; RedoEdit does the opposite.
    ++Undo.CurrentIndex;
    ok = false;
  }
  UpdateViews();
  return ok;
}

bool TWaveFileObject::RedoEdit() {
  if (!Undo.CanRedo()) return false;
  bool ok = Undo.Redo();
  if (ok && !LastApplyOk) {
    --Undo.CurrentIndex;
    ok = false;
  }
  UpdateViews();
  return ok;
}

void TWaveFileObject::ClearUndos() {
  // The question comes up only for a file edited in place; otherwise the history is cleared
  // without asking.
  if (Info.InPlace && !ConfirmYesNo("This file is being directly edited. Are you sure you want to clear the undo data?"))
    return;
  Undo.Clear();
  UpdateViews();
}
