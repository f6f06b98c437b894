// The wave file object's pastes: a WAVE file inserted, written over or mixed
// into the wave, and the overwrite that puts a range back from an undo step.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "audio/SampleConvert.h"
#include "audio/WaveCommands.h"
#include "audio/WaveFile.h"
#include "audio/WavePlaybackState.h"
#include "audio/WaveSaveTypes.h"
#include "base/SafeFileWrite.h"
#include "base/SafeFileWriteCheck.h"
#include "base/UiServices.h"

namespace fs = std::filesystem;

// Puts the audio of another file into the wave at a frame position: mode 0 opens a gap for it,
// other modes write over what is there, and mode 2 mixes with it. The clip is first brought to the
// wave's working format through temporary files, then the audio about to be replaced is kept, and
// after that the samples are copied piece by piece. A failed copy is rolled back from the kept
// audio by RestoreOverwrite, or by deleting the gap. RestoreOverwrite leaves AfterEdit and the
// modified state to its caller.
bool TWaveFileObject::PasteFile(uint32_t position, int32_t mode, bool normalise,
                                std::pair<uint32_t, uint32_t>* rangeOut, TUndoRedo* step,
                                const std::string& fileName) {
  std::error_code ec;
  if (!fs::exists(fileName, ec)) return false;
  BeginUpdate();
  TAudioFileInfo clip;
  clip.SetFileName(fileName);
  std::string clipName = fileName;
  std::vector<std::string> temps;
  auto cleanUp = [&] {
    for (const auto& t : temps) fs::remove(t, ec);
  };
  if (!clip.Valid) {
    // Nothing to paste: the data stay as they are.
    cleanUp();
    EndUpdate();
    return true;
  }
  const bool plain = clip.IsPlainWave();
  // Gives up the clip's open stream, since the steps below open the file again by name.
  clip.Stream.reset();
  if (!plain || !SameWaveFormat(clip.NativeFormat, Info.Format)) {
    // Decode (other file kinds) and convert to the working format through temporary files.
    TWaveFormatEx srcFormat = clip.NativeFormat;
    std::string src = fileName;
    int64_t from = clip.DataOffset, to = clip.DataEnd;
    if (!plain) {
      clip.SetFileName(fileName);
      const std::string decoded = UniqueTempName("tempDecoded", ".raw");
      temps.push_back(decoded);
      if (!clip.OpenStream(decoded, 32)) {
        ShowErrorMessage("Error converting to destination format during paste!");
        cleanUp();
        EndUpdate();
        return false;
      }
      clip.Stream.reset();
      srcFormat = clip.Format;
      src = decoded;
      // The decoded file is bare samples without a header, so the conversion takes it from byte 0
      // to its end.
      from = 0;
      to = static_cast<int64_t>(fs::file_size(decoded, ec));
    }
    const std::string conv = UniqueTempName("tempPaster", ".wav");
    temps.push_back(conv);
    if (!ConvertWaveFile(src, conv, from, to, srcFormat, Info.Format, false)) {
      ShowErrorMessage("Error converting to destination format during paste!");
      cleanUp();
      EndUpdate();
      return false;
    }
    clipName = conv;
    clip.SetFileName(conv);
    clip.Stream.reset();
    if (!clip.Valid) {
      ShowErrorMessage("Error converting to destination format during paste!");
      cleanUp();
      EndUpdate();
      return false;
    }
  }
  if (normalise) {
    // Normalising rewrites the file it is given, so the user's own file is copied first. A
    // converted clip is already a temporary file and can be changed directly.
    if (clipName == fileName) {
      const std::string copy = UniqueTempName("tempPaster", ".wav");
      fs::copy_file(fileName, copy, ec);  // a temporary file of the editor
      temps.push_back(copy);
      clipName = copy;
    }
    NormalizeXWaveFile(clipName);
    // Read again, because the copy loop takes the data offset and length from clip and they must
    // belong to the file it opens.
    clip.SetFileName(clipName);
    clip.Stream.reset();
  }
  const int64_t p = FramePos(position);
  const uint32_t n = FrameBytes() ? clip.DataBytes / FrameBytes() : 0;
  const uint32_t end = position + n;
  const uint32_t oldFrames = FrameCount();
  bool ok = true;
  // The replaced audio is kept before anything changes: in the step, or in a backup of our own.
  std::string backup;
  TStream* undoAudio = step ? step->ExtraUndoStreams[0].get() : nullptr;
  // The undo record is mode, start and end frame, 12 bytes in this order; the redo record further
  // down has the same layout. A clip of 500 frames at position 1000 gives end 1500.
  if (step) {
    step->UndoStream->WriteBuffer(&mode, 4);
    step->UndoStream->WriteBuffer(&position, 4);
    step->UndoStream->WriteBuffer(&end, 4);
  }
  if (mode != 0) {
    if (undoAudio) {
      undoAudio->SetPosition(0);
      ok = CopyRangeToStream(*undoAudio, position, end);
    } else {
      backup = UniqueTempName("tempBackup", ".wav");
      temps.push_back(backup);
      ok = CopyRangeToFile(backup, position, end);
    }
    if (!ok) {
      ShowErrorMessage("Cannot keep the audio the paste replaces; nothing was pasted.");
      cleanUp();
      EndUpdate();
      return false;
    }
  }
  if (mode != 0) {
    // An overwrite may run past the end of the wave, which is then lengthened before the copy.
    // With the data ending at file position 1044, p at 844 and a clip of 400 bytes, 844 + 400 -
    // 1044 = 200 bytes are added.
    const int64_t missing = static_cast<int64_t>(clip.DataBytes) + p - Info.ByteToFilePos(Info.DataBytes);
    if (missing > 0) ok = WriteZeroes(Info.ByteToFilePos(Info.DataBytes), missing);
  } else if (n > 0) {
    ok = InsertSpace(position, end, true);
  }
  if (ok && n > 0) {
    try {
      TWaveFileStream in(clipName, wfmOpenRead | wfmShareDenyWrite);
      if (!in.Valid()) throw EStreamError("cannot open " + clipName);
      in.SetPosition(clip.DataOffset);
      // A piece must hold whole samples or MixBlock would split one. 9000 divides by the 3 bytes
      // of a 24-bit sample, which 8192 does not; both fit the 14000-byte buffers.
      const size_t piece = BitsPerSample() == 24 ? 9000 : 8192;
      std::vector<uint8_t> a(14000), b(14000);
      int64_t left = clip.DataBytes;
      int64_t at = p;
      BeginFileAccess();
      while (ok && left > 0) {
        const size_t want = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(piece)));
        if (in.Read(a.data(), want) != want) {
          ShowErrorMessage("ERROR :- Pasting Data . (READ)");
          ok = false;
          break;
        }
        if (mode == 2) {
          Stream->SetPosition(at);
          const size_t got = Stream->Read(b.data(), want);
          // A short read is filled up with silence, so the clip mixes with nothing there. Unsigned
          // 8-bit samples have their zero level at 128.
          std::fill(b.begin() + static_cast<std::ptrdiff_t>(got), b.begin() + static_cast<std::ptrdiff_t>(want),
                    BitsPerSample() == 8 ? 128 : 0);
          MixBlock(a.data(), b.data(), Info.Format, want);
        }
        // Reading for the mix has moved the stream on, so the position is set again before the
        // write.
        Stream->SetPosition(at);
        if (Stream->Write(a.data(), want) != want) {
          ShowErrorMessage("ERROR :- Pasting Data . (WRITE)");
          ok = false;
          break;
        }
        at += static_cast<int64_t>(want);
        left -= static_cast<int64_t>(want);
      }
      EndFileAccess();
    } catch (const EStreamError& e) {
      ShowErrorMessage(std::string("ERROR :- Pasting Data . ") + e.what());
      ok = false;
    }
    if (!ok) {
      // Put the range back as it was.
      if (mode == 0) {
        DeleteRange(position, end, false);
      } else {
        const std::string source = step ? step->ExtraUndoFiles[0] : backup;
        // The step's own stream on the undo file is released before that file is opened by name.
        if (step) step->ExtraUndoStreams[0].reset();
        RestoreOverwrite(source, position);
        // Takes off what the overwrite added at the end. A wave of 1000 frames with 300 pasted at
        // 900 had grown to 1200, so frames 1000 to 1200 go.
        if (FrameCount() > oldFrames) DeleteRange(oldFrames, FrameCount(), false);
      }
    }
  }
  if (ok) {
    if (rangeOut) *rangeOut = {position, end};
    if (step) {
      step->RedoStream->WriteBuffer(&mode, 4);
      step->RedoStream->WriteBuffer(&position, 4);
      step->RedoStream->WriteBuffer(&end, 4);
      if (step->ExtraRedoStreams[0]) {
        step->ExtraRedoStreams[0]->SetPosition(0);
        // Taken from the wave and not from the clip, so after a mix the redo audio is the mixed
        // result.
        ok = CopyRangeToStream(*step->ExtraRedoStreams[0], position, end);
      }
    }
  }
  // Comes after the rollback, which may still need the backup among these files.
  cleanUp();
  AfterEdit();
  if (ok) SetModified(true);
  EndUpdate();
  return ok;
}

// Writes the samples of source over the wave from position on; the length of source decides how
// far. The bytes go in unconverted, so source must already be in the working format. False means
// that source is not valid or that a read or write failed, possibly with part of the range
// written.
bool TWaveFileObject::RestoreOverwrite(const std::string& source, uint32_t position) {
  TAudioFileInfo info;
  info.SetFileName(source);
  if (!info.Valid) return false;
  info.Stream.reset();
  bool ok = true;
  try {
    TFileStream in(source, TFileMode::OpenRead);
    in.SetPosition(info.DataOffset);
    int64_t left = info.DataBytes;
    int64_t at = FramePos(position);
    BeginFileAccess();
    while (ok && left > 0) {
      const size_t n = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(CopyBuffer.size())));
      in.ReadBuffer(CopyBuffer.data(), n);
      Stream->SetPosition(at);
      ok = Stream && Stream->Write(CopyBuffer.data(), n) == n;
      at += static_cast<int64_t>(n);
      left -= static_cast<int64_t>(n);
    }
    EndFileAccess();
  } catch (const EStreamError&) {
    ok = false;
  }
  return ok;
}

// Hands the object to OnInsertClip once there is a selection and the wave has been saved under a
// name; without a handler the command does nothing.
void TWaveFileObject::InsertSelectionAsClip() {
  if (SelStart == SelEnd)
    ShowInfoMessage(
        "The selection is not defined. Select the part of the file you want as a clip and then repeat the command.");
  else if (IsNewFile)
    ShowInfoMessage("Please save the wave before using sections of it in the sequencer!");
  else if (OnInsertClip)
    OnInsertClip(this);
}
