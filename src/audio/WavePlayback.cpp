// Playback and recording of a wave file object.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "audio/SampleConvert.h"
#include "audio/WaveCommands.h"
#include "audio/WaveFile.h"
#include "audio/WavePlaybackState.h"
#include "base/RealTime.h"
#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "engine/InputPortBuffers.h"
#include "engine/SPDriver.h"

namespace {

// Held for changes the audio thread must not see half-made; none before the engine exists.
struct TPlayLock {
  // True only when this object took the lock. On a thread that already holds it, or before the
  // locks exist, both constructor and destructor leave it alone, so an inner TPlayLock cannot
  // release an outer one early.
  bool Held;
  TPlayLock() : Held(AudioLocksExist() && !AudioLockHeldByThisThread()) {
    if (Held) EnterAudioLock();
  }
  ~TPlayLock() {
    if (Held) LeaveAudioLock();
  }
};

// The table never grows, so the audio thread can walk it while the GUI thread adds or frees an
// entry. A released slot is used again; with 256 states alive the next request throws.
constexpr size_t kMaxStates = 256;
// Wave is the key and State the value. A slot is free while Wave is null, and creation stores
// State before Wave, so whoever matches the key also finds the pointer.
struct TStateSlot {
  std::atomic<const TWaveFileObject*> Wave{nullptr};
  std::atomic<TWavePlaybackState*> State{nullptr};
};
std::array<TStateSlot, kMaxStates>& States() {
  static std::array<TStateSlot, kMaxStates> states;
  return states;
}
std::mutex& StatesMutex() {
  static std::mutex m;
  return m;
}

// Frames rendered per pass through the own buffer.
constexpr int32_t kRenderFrames = 4096;

}  // namespace

size_t ReadWaveDataAt(TWaveFileObject& w, uint64_t offset, void* buffer, size_t bytes) {
  size_t got = 0;
  w.BeginFileAccess();
  if (w.Stream && w.Stream->Valid()) {
    // Samples that lie in place start at DataOffset of the stream; otherwise they start at byte 0.
    // Callers pass offsets relative to the first sample byte in both cases.
    const int64_t base = w.Info.InPlace ? w.Info.DataOffset : 0;
    // The stream is shared with other users of the object, so its position is put back after the
    // read.
    const int64_t keep = w.Stream->GetPosition();
    w.Stream->SetPosition(base + static_cast<int64_t>(offset));
    got = w.Stream->Read(buffer, bytes);
    w.Stream->SetPosition(keep);
  }
  w.EndFileAccess();
  return got;
}

std::atomic<double>& WaveOutputRate() {
  static std::atomic<double> rate{0.0};
  return rate;
}

std::atomic<double>& WaveMasterSpeed() {
  static std::atomic<double> speed{1.0};
  return speed;
}

double PlayStepFor(double masterSpeed, double speed, double fileRate, double outputRate, bool rewind,
                   bool fastForward, double direction) {
  // A 44100 Hz file on a 48000 Hz output at speeds 1 and 1 steps 44100 / 48000 = 0.91875 frames;
  // rewinding makes that -7.35. An output rate of 0 counts as a ratio of 1. Rewind wins over fast
  // forward, and both ignore direction.
  double step = masterSpeed * speed * (outputRate > 0 ? fileRate / outputRate : 1.0);
  if (rewind) return step * -8.0;
  if (fastForward) return step * 8.0;
  return step * direction;
}

bool AdvancePlayPosition(double& position, double& direction, double step, int32_t mode, double selStart,
                         double selEnd, double length) {
  position += step;
  // Rewinding past the beginning rests at frame 0 and is not an end. There is no upper clamp, so
  // the position may pass length by part of a step.
  if (position < 0) position = 0;
  switch (mode) {
    case pmNormal: return position >= length;
    case pmLoopOnce: return position >= selEnd;
    case pmLooped:
      // The jump lands exactly on selStart: with a selection of 1000 to 5000, 4999.5 plus a step
      // of 1 gives 5000.5 and becomes 1000, not 1000.5.
      if (position >= selEnd) position = selStart;
      return false;
    case pmPingPong:
      // Only the direction turns here; the position stays where it is. From 5000.5 with selEnd
      // 5000 the next step of 1 goes back to 4999.5.
      if (position >= selEnd) direction = -1.0;
      else if (position <= selStart) direction = 1.0;
      return false;
    case pmLoopReverse:
      // Playback runs forward to selEnd first and backward from then on. The two tests are
      // independent: starting at 0 with selStart 1000, the first step jumps to selEnd while
      // direction is still 1, and the following step turns it to -1.
      if (position >= selEnd) direction = -1.0;
      if (position <= selStart) position = selEnd;
      return false;
    default: return false;
  }
}

// ---- the reader's source -------------------------------------------------------------------

uint64_t TWaveObjectSource::SourceFrames() const { return static_cast<uint64_t>(std::max(Wave_.Info.FrameCount, 0)); }
uint32_t TWaveObjectSource::SourceRate() const { return Wave_.Info.Format.SamplesPerSec; }

void TWaveObjectSource::ReadStereo(float* destination, uint32_t count, uint64_t start) {
  // The audio thread never touches the file; checking builds stop at once if it tries.
  if (RealTimeChecksEnabled() && IsRealTimeThread()) {
    std::fprintf(stderr, "real-time violation: wave file read inside %s\n", RealTimeRoutine());
    std::abort();
  }
  // Zeroing first means that the early return, a missing stream and a short read all leave silence
  // in the frames they did not fill.
  std::fill(destination, destination + 2 * size_t{count}, 0.0f);
  // Edits change the format, the length and the file on the GUI thread under the
  // wave mutex: all three are read under it.
  Wave_.BeginFileAccess();
  // A copy, because the decoding below runs after the file access has ended, when an edit may
  // already be changing the object's format.
  const TWaveFormatEx f = Wave_.Info.Format;
  const size_t sampleBytes = static_cast<size_t>(BytesPerSample(f.BitsPerSample));
  const uint64_t frames = SourceFrames();
  if (start >= frames || sampleBytes == 0 || f.Channels < 1 || f.Channels > 2) {
    Wave_.EndFileAccess();
    return;
  }
  // Frames past the end stay zero: 4128 frames asked for at 8000 of a 10000-frame wave read 2000
  // and leave 2128 silent.
  const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(count, frames - start));
  const size_t frameBytes = sampleBytes * f.Channels;
  std::vector<uint8_t> raw(size_t{n} * frameBytes);  // reader thread: may allocate
  size_t got = 0;
  // The file is read only while this bracket is the sole open one; with another open the frames
  // stay zero.
  if (Wave_.Stream && Wave_.Stream->Valid() && Wave_.FileAccessCount == 1) {
    const int64_t base = Wave_.Info.InPlace ? Wave_.Info.DataOffset : 0;
    const int64_t keep = Wave_.Stream->GetPosition();
    Wave_.Stream->SetPosition(base + static_cast<int64_t>(start * frameBytes));
    got = Wave_.Stream->Read(raw.data(), raw.size());
    Wave_.Stream->SetPosition(keep);
  }
  Wave_.EndFileAccess();
  // A trailing partial frame is dropped: 10 bytes of 4-byte frames decode as 2 frames.
  const size_t whole = got / frameBytes;
  // Decoding works on the private raw bytes, so the file access is held only for the read itself.
  for (size_t i = 0; i < whole; ++i) {
    const uint8_t* p = raw.data() + i * frameBytes;
    const float l = DecodeSample(p, f.BitsPerSample, f.FormatTag, TSampleScale::PowerOfTwo);
    destination[2 * i] = l;
    destination[2 * i + 1] = f.Channels == 2 ? DecodeSample(p + sampleBytes, f.BitsPerSample, f.FormatTag, TSampleScale::PowerOfTwo) : l;
  }
}

// ---- registry ---------------------------------------------------------------------------------

TWavePlaybackState& PlaybackStateOf(TWaveFileObject& wave) {
  if (TWavePlaybackState* s = FindPlaybackState(&wave)) return *s;
  // Serialises creation against release. The audio thread does not take this mutex; it relies on
  // the atomics of the slots.
  std::lock_guard<std::mutex> lock(StatesMutex());
  for (auto& slot : States()) {
    if (slot.Wave.load() != nullptr) continue;
    auto* state = new TWavePlaybackState(wave);
    // State must be stored before Wave. In the other order the audio thread could match the wave
    // and still get a null state.
    slot.State.store(state);
    slot.Wave.store(&wave);
    return *state;
  }
  throw std::runtime_error("Too many wave files play at once.");
}

// Walks the fixed table with atomic loads only, which is what lets the audio thread call it. The
// acquire on Wave pairs with the store in PlaybackStateOf, so the state behind a matching key is
// fully constructed.
TWavePlaybackState* FindPlaybackState(const TWaveFileObject* wave) {
  for (auto& slot : States())
    if (slot.Wave.load(std::memory_order_acquire) == wave) return slot.State.load(std::memory_order_acquire);
  return nullptr;
}

void ReleasePlaybackState(const TWaveFileObject* wave) {
  std::lock_guard<std::mutex> lock(StatesMutex());
  for (auto& slot : States()) {
    if (slot.Wave.load() != wave) continue;
    TWavePlaybackState* state;
    {
      TPlayLock audio;  // the audio thread finds it no more once this is done
      slot.Wave.store(nullptr);
      state = slot.State.exchange(nullptr);
    }
    // Deleted after the audio lock is left: the destructor stops the reader thread and possibly a
    // take writer, and waiting for them under the lock would hold up the audio thread.
    delete state;
  }
}

// ---- state ---------------------------------------------------------------------------------------

TWavePlaybackState::TWavePlaybackState(TWaveFileObject& wave)
    : Wave_(wave), Source_(wave), Cache_(Source_, kEditorWindowLength), Render_(2 * size_t{kRenderFrames}) {
  // Started in the body, once every member exists, because the thread reads through Source_ and
  // Cache_.
  Cache_.StartThread();
}

TWavePlaybackState::~TWavePlaybackState() {
  // The reader thread has to end before the members go, since it uses the source and the windows
  // until then.
  Cache_.StopThread();
  if (Take_) Take_->Stop();
}

bool TWavePlaybackState::IsIdle() const { return !Wave_.RecordingOn && !Wave_.PlayingOn; }

uint32_t TWavePlaybackState::EditPosition() const {
  // Edits go to the selection start if either the state's flag or the program setting asks for it,
  // otherwise to the play position rounded to the nearest frame.
  return EditPosAtSelection || WaveEditPosSetting() == 1 ? Wave_.SelStart
                                                         : static_cast<uint32_t>(std::lround(Wave_.PlayPosition));
}

void TWavePlaybackState::SetPlaying(bool on) {
  // Asking for the present state does nothing, so a repeated start does not restart the playback.
  if (Wave_.PlayingOn == on) return;
  if (on && Wave_.RecordingOn) {
    ShowInfoMessage("Cannot start playback during recording .");
    return;
  }
  Wave_.PlayingOn = on;
  if (on)
    StartPlayback();
  else
    StopPlayback();
}

void TWavePlaybackState::TogglePause() { Wave_.Paused = !Wave_.Paused; }

// PlayingOn is the wish to play, PlayEngineOn the permission to render; MixPlayback needs both.
// PlayEngineOn is therefore raised last, after the position is settled and the first windows are
// read.
void TWavePlaybackState::StartPlayback() {
  if (Wave_.PlayEngineOn) StopPlayback();
  // Set again because the StopPlayback above clears it on a restart.
  Wave_.PlayingOn = true;
  Wave_.EndPosted = false;
  // Effects loaded from now on run at the engine's rate.
  if (const double rate = WaveOutputRate().load(std::memory_order_relaxed); rate > 0) OutputRate = rate;
  const double length = static_cast<double>(Source_.SourceFrames());
  {
    TPlayLock lock;
    // Starting on or after the last frame begins again at 0: in a wave of 1000 frames that is any
    // position from 999 on. Loop-once then replaces whatever position was chosen with the
    // selection start.
    if (Wave_.PlayPosition >= length - 1) Wave_.PlayPosition = 0;
    Wave_.Direction = 1.0;
    if (Wave_.PlayMode == pmLoopOnce) Wave_.PlayPosition = Wave_.SelStart;
  }
  // The windows around the start are read here, not by the first render.
  Cache_.Invalidate();
  KeepJumpTargetReady();
  Cache_.Prime(Wave_.PlayPosition, Wave_.Rewind ? -1 : 1);
  {
    TPlayLock lock;
    Wave_.PlayEngineOn = true;
  }
  if (WaveFilesManager) WaveFilesManager->FileChanged(&Wave_);
  Wave_.UpdateViews();
}

void TWavePlaybackState::StopPlayback() {
  // Makes a second stop harmless, for example when the user stops just before the posted end
  // message arrives.
  if (!Wave_.PlayEngineOn) return;
  {
    TPlayLock lock;
    Wave_.PlayingOn = false;
    Wave_.PlayEngineOn = false;
    // A playback that ran to its end goes back to 0 for the next start; one stopped midway keeps
    // its position.
    if (Wave_.PlayPosition >= static_cast<double>(Source_.SourceFrames()) - 1) Wave_.PlayPosition = 0;
  }
  if (WaveFilesManager) WaveFilesManager->FileChanged(&Wave_);
  Wave_.UpdateViews();
}

void TWavePlaybackState::PlaybackEnded() {
  // Either call returns at once when its engine flag is down, so calling both needs no check of
  // what was running.
  StopPlayback();
  StopRecording();
}

void TWavePlaybackState::KeepJumpTargetReady() {
  switch (Wave_.PlayMode) {
    case pmLooped: Cache_.SetJumpTarget(Wave_.SelStart, 1); break;
    case pmPingPong:
      // While moving backward the next turn is at the selection start and playback leaves it
      // forward, hence direction 1; while moving forward it is the mirror image.
      if (Wave_.Direction < 0) Cache_.SetJumpTarget(Wave_.SelStart, 1);
      else Cache_.SetJumpTarget(Wave_.SelEnd, -1);
      break;
    case pmLoopReverse: Cache_.SetJumpTarget(Wave_.SelEnd, -1); break;
    default: Cache_.ClearJumpTarget(); break;
  }
}

void TWavePlaybackState::MixPlayback(float* block, int32_t valueCount, double outputRate) {
  ZARVO_REALTIME_SCOPE();
  if (!Wave_.PlayingOn || !Wave_.PlayEngineOn || Wave_.Paused || !block) return;
  const double length = static_cast<double>(Source_.SourceFrames());
  const double fileRate = Source_.SourceRate();
  // Only the size of the step is fixed for the block. Rewind, fast forward and direction are
  // passed as neutral here and applied per frame below, since AdvancePlayPosition may turn
  // Direction in the middle of a block.
  const double magnitude = PlayStepFor(WaveMasterSpeed().load(std::memory_order_relaxed), Wave_.Speed, fileRate,
                                       outputRate, false, false, 1.0);
  const float volume = static_cast<float>(Wave_.Volume);
  // Repeated for each block because the play mode, the selection and the ping-pong direction can
  // change while playing.
  KeepJumpTargetReady();
  bool ended = false;
  bool underrun = false;
  int32_t frames = valueCount / 2;
  float* out = block;
  while (frames > 0) {
    // Render_ holds 4096 stereo frames and must not grow on the audio thread, so a larger block
    // takes several passes: 5000 frames render as 4096 and then 904.
    const int32_t n = std::min(frames, kRenderFrames);
    for (int32_t i = 0; i < n; ++i) {
      // Direction changes of ping-pong take effect at the next frame.
      const double step = Wave_.Rewind ? -8.0 * magnitude
                          : Wave_.FastForward ? 8.0 * magnitude
                                              : magnitude * Wave_.Direction;
      double l, r;
      // A missing window yields zeros for l and r, but the position below still advances, so
      // playback keeps its timing through the gap.
      if (!InterpolateFrame(Cache_, Wave_.PlayPosition, step < 0 ? -1 : 1, cqSpline, l, r)) underrun = true;
      Render_[2 * size_t(i)] = static_cast<float>(l) * volume;
      Render_[2 * size_t(i) + 1] = static_cast<float>(r) * volume;
      // Accumulated with |= because the loop does not break at the end: the rest of the block is
      // rendered, and a later frame must not reset the flag.
      ended |= AdvancePlayPosition(Wave_.PlayPosition, Wave_.Direction, step, Wave_.PlayMode, Wave_.SelStart,
                                   Wave_.SelEnd, length);
    }
    // The effect works in place on this file's sound alone, after its volume and before it joins
    // the other files in the block.
    if (Effect) Effect(Render_.data(), n);
    // Add: the manager cleared the block once for every file.
    for (int32_t i = 0; i < 2 * n; ++i) out[i] += Render_[static_cast<size_t>(i)];
    out += 2 * n;
    frames -= n;
  }
  // Counted once per call, however many of its frames were missed.
  if (underrun) Cache_.CountUnderrun();
  // Blocks keep coming until the GUI thread handles the message. EndPosted limits them to one
  // post; StartPlayback clears it for the next run.
  if (ended && !Wave_.EndPosted) {
    Wave_.EndPosted = true;
    PostToGui(TPostHandler{[](void* o, const TPostBackRecord*) {
                             // The pointer serves as a lookup key here: if the state was released
                             // while the message was waiting, nothing is found and nothing
                             // happens.
                             if (auto* s = FindPlaybackState(static_cast<TWaveFileObject*>(o))) s->PlaybackEnded();
                           },
                           &Wave_},
              kWavePlaybackEnded, nullptr, 0, 0);
  }
}

// ---- recording ----------------------------------------------------------------------------------

void TWavePlaybackState::SetRecording(bool on) {
  if (Wave_.RecordingOn == on) return;
  if (on && Wave_.PlayingOn) {
    ShowErrorMessage("Cannot start recording during playback .");
    return;
  }
  Wave_.RecordingOn = on;
  if (on) {
    StartRecording();
    // StartRecording leaves RecordEngineOn down when the options dialog is cancelled, so the flag
    // set above is taken back.
    if (!Wave_.RecordEngineOn) Wave_.RecordingOn = false;
  } else {
    StopRecording();
  }
}

void TWavePlaybackState::StartRecording() {
  if (Wave_.RecordEngineOn) StopRecording();
  Take_.reset();
  if (!AskRecordOptions || !AskRecordOptions()) return;
  auto take = std::make_unique<TWaveTakeWriter>();
  take->SetOptions(ChannelsOption, MonoSource, SampleTypeOption);
  take->SetTakeFolder(WaveFileFolders().TempFolder);
  take->OnFailure = [this](const std::string&) {
    // Writer thread: the user hears of it on the GUI thread.
    PostToGui(TPostHandler{[](void* o, const TPostBackRecord*) {
                             auto* wave = static_cast<TWaveFileObject*>(o);
                             auto* s = FindPlaybackState(wave);
                             // Recording may have been stopped between the failure and this
                             // message; StopRecording has then already moved the take out.
                             if (!s || !s->Take()) return;
                             // The text is copied before StopRecording below, which takes the
                             // writer away and destroys it.
                             const std::string message = s->Take()->FailureMessage();
                             if (s->OnTakeFailure) s->OnTakeFailure(message);
                             else ShowErrorMessage(message);
                             s->StopRecording();
                           },
                           &Wave_},
              kWavePlaybackEnded, nullptr, 0, 0);
  };
  // The writer is configured and running before it is published under the lock, so the audio
  // thread cannot push into a half-prepared take.
  take->Start();
  {
    TPlayLock lock;
    Take_ = std::move(take);
    Wave_.RecordEngineOn = true;
  }
  if (Wave_.Recorder) {
    // Both callbacks are in place before SetActive, so the first delivered block already has a
    // receiver.
    Wave_.Recorder->OnData = [this](const TSPInputBlock& b) { RecorderData(b); };
    Wave_.Recorder->OnTapData = [this](const TSynthTapBlock& b) { RecorderTapData(b); };
    Wave_.Recorder->SetActive(true);
  }
  if (WaveFilesManager) WaveFilesManager->FileChanged(&Wave_);
  Wave_.UpdateViews();
}

void TWavePlaybackState::RecorderData(const TSPInputBlock& block) {
  ZARVO_REALTIME_SCOPE();
  // Blocks that arrive during a pause are dropped, so the take continues without a gap where the
  // pause was.
  if (Wave_.Destroying || !Wave_.RecordingOn || Wave_.Paused || !Take_ || !block.Data || !block.Format) return;
  TWaveFormatEx f;
  f.FormatTag = block.Format->FormatTag;
  f.Channels = block.Format->Channels;
  f.SamplesPerSec = block.Format->SamplesPerSec;
  f.BitsPerSample = block.Format->BitsPerSample;
  // Derived from the channels and sample size rather than taken from the block: 2 channels of 16
  // bits give 4 bytes per frame, and at 44100 Hz 176400 bytes per second.
  f.BlockAlign = static_cast<uint16_t>(f.Channels * BytesPerSample(f.BitsPerSample));
  f.AvgBytesPerSec = f.BlockAlign * f.SamplesPerSec;
  Take_->Push(block.Data, static_cast<size_t>(block.ByteCount), f);
}

void TWavePlaybackState::RecorderTapData(const TSynthTapBlock& block) {
  ZARVO_REALTIME_SCOPE();
  if (Wave_.Destroying || !Wave_.RecordingOn || Wave_.Paused || !Take_ || !block.Data || block.ValueCount <= 0 ||
      block.SampleRate <= 0)
    return;
  // Interleaved stereo floats at the rack's rate.
  const auto rate = static_cast<uint32_t>(block.SampleRate);
  // Two 4-byte floats make 8 bytes per frame, so a rate of 48000 gives 384000 bytes per second.
  const TWaveFormatEx f{3, 2, rate, rate * 8, 8, 32, 0};
  // ValueCount counts single floats, not frames: 512 values are 256 stereo frames and 2048 bytes.
  Take_->Push(block.Data, static_cast<size_t>(block.ValueCount) * sizeof(float), f);
}

// Shuts the sources off before touching the take: the recorder goes inactive, the flags fall under
// the audio lock, and only then is the writer moved out and stopped. From there the take is
// discarded, left on disk or inserted.
void TWavePlaybackState::StopRecording() {
  if (!Wave_.RecordEngineOn) return;
  if (Wave_.Recorder) Wave_.Recorder->SetActive(false);
  {
    TPlayLock lock;
    Wave_.RecordingOn = false;
    Wave_.RecordEngineOn = false;
  }
  // Moved out after the lock, when RecordingOn is already false and the audio callbacks return
  // before using Take_. A failure message still waiting then finds no take.
  std::unique_ptr<TWaveTakeWriter> take = std::move(Take_);
  if (WaveFilesManager) WaveFilesManager->FileChanged(&Wave_);
  if (!take) return;
  take->Stop();
  if (!take->HasFile()) {
    take->Discard();
    return;
  }
  if (Wave_.Destroying) {
    // No file to insert into any more: the take stays where the next start recovers it.
    take->Finish(take->FileName());
    return;
  }
  bool replace = false, normalise = false;
  // A new, untouched file has no content to protect, so the take becomes the file and no question
  // is asked. Otherwise the dialog decides, and refusing discards the take.
  if (Wave_.IsNewFile && !Wave_.Modified) {
    replace = true;
  } else if (!AskStopRecord || !AskStopRecord(normalise)) {
    take->Discard();
    return;
  }
  const std::string name = take->FileName();
  if (!take->Finish(name)) return;
  ShowProgress(0, "Recording", "Done Recording", "", 0);
  const bool inserted = InsertRecording(name, normalise, replace);
  HideProgress();
  Wave_.UpdateViews();
  Wave_.DataChanged(true);
  std::error_code ec;
  // A take that went in is in the file (or is the file); one that did not stays for the user.
  if (inserted && !replace) std::filesystem::remove(name, ec);
}

bool TWavePlaybackState::InsertRecording(const std::string& take, bool normalise, bool replace) {
  // The reader thread may still be filling windows from the file this changes.
  std::unique_lock<std::mutex> holdReads = Cache_.HoldReads();
  Wave_.BeginUpdate();
  bool ok = false;
  if (replace) {
    // A copy, because the object's own name may not survive CloseFile and is needed for both calls
    // after it.
    const std::string name = Wave_.Filename;
    Wave_.CloseFile();
    ok = Wave_.ReplaceFile(take, name) && Wave_.OpenFile(name);
    Wave_.IsNewFile = true;
    Wave_.SetModified(true);
  } else {
    // Stays null when audio undo is switched off; the paste then runs without a step, and there is
    // none to commit or free.
    TUndoRedo* step = WaveEditOptions().AudioUndoEnabled ? Wave_.BeginUndoStep("Record", wukPaste) : nullptr;
    // Only 1 and 2 pass through; any other setting becomes 0.
    const int32_t mode = WaveEditOptions().RecordMode == 1 || WaveEditOptions().RecordMode == 2
                             ? WaveEditOptions().RecordMode
                             : 0;
    ok = Wave_.PasteFile(EditPosition(), mode, normalise, nullptr, step, take);
    if (step) {
      if (ok)
        Wave_.CommitUndoStep(step);
      else
        Wave_.FreeUndoStep(step);
    }
  }
  Wave_.EndUpdate();
  // The reader gets its mutex back first, then every window is requested anew, since those filled
  // before the hold still contain the old sound.
  holdReads.unlock();
  Cache_.Invalidate();
  return ok;
}

// ---- editor commands -------------------------------------------------------------------------

bool TWavePlaybackState::ExecuteCommandName(const std::string& name) {
  // Lowered so that names match in any letter case.
  std::string n = name;
  for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The last letter tells the direction: "fwd" ends in d and searches forward, "back" does not.
  // These selection moves come before the idle test, so they also work during playback and
  // recording.
  if (n == "lszerocrossback" || n == "lszerocrossfwd") {
    Wave_.SetSelection(Wave_.FindZeroCrossing(Wave_.SelStart, n.back() == 'd'), Wave_.SelEnd);
    return true;
  }
  if (n == "lezerocrossback" || n == "lezerocrossfwd") {
    Wave_.SetSelection(Wave_.SelStart, Wave_.FindZeroCrossing(Wave_.SelEnd, n.back() == 'd'));
    return true;
  }
  // The commands below are refused while playing or recording; the caller gets the same false as
  // for an unknown name.
  if (!IsIdle()) return false;
  // The same commands, steps and captions as the menu items.
  if (n == "cut") return HandlePostedWaveCommand(Wave_, kWavePostCut);
  if (n == "copy") return HandlePostedWaveCommand(Wave_, kWavePostCopy);
  if (n == "paste") return HandlePostedWaveCommand(Wave_, kWavePostPaste);
  if (n == "cropselection") return RunWaveCommand(Wave_, TWaveCommand::Crop);
  if (n == "fadein") return RunWaveCommand(Wave_, TWaveCommand::FadeIn);
  if (n == "fadeout") return RunWaveCommand(Wave_, TWaveCommand::FadeOut);
  if (n == "normalize") return RunWaveCommand(Wave_, TWaveCommand::Normalize);
  if (n == "markloop") return RunWaveCommand(Wave_, TWaveCommand::SaveLoop);
  if (n == "selectall") return RunWaveCommand(Wave_, TWaveCommand::SelectAll);
  return false;
}

// ---- peaks ------------------------------------------------------------------------------------

TPeakUpdate UpdateWavePeaks(TWaveFileObject& w) {
  if (w.Destroying || w.UpdateCount != 0 || !w.PeakFileEnabled || w.Filename.empty() || !w.Info.Valid)
    return TPeakUpdate::Unchanged;
  // Creates the state if there is none, so asking for peaks is enough to take a slot and start a
  // reader thread, even for a wave that is never played.
  TWavePlaybackState& state = PlaybackStateOf(w);
  TPeakSource source;
  source.AudioFile = w.Filename;
  source.Frames = static_cast<uint64_t>(std::max(w.Info.FrameCount, 0));
  source.Format = w.Info.Format;
  source.MatchesDisk = !w.Modified && !w.IsNewFile;
  source.Read = [&w](uint64_t offset, void* buffer, size_t bytes) { return ReadWaveDataAt(w, offset, buffer, bytes); };
  // A working copy: UpdatePeaks receives it and whatever it holds afterwards is stored back in the
  // object.
  bool dirty = w.PeaksDirty;
  if (source.MatchesDisk && dirty) {
    // Back to what is on disk (opened, saved, undone): the peak file decides.
    state.Peaks.Free();
    dirty = false;
  }
  bool written = false;
  const TPeakUpdate result = UpdatePeaks(state.Peaks, dirty, source, &written);
  w.PeaksDirty = dirty;
  w.PeakFrames = static_cast<uint32_t>(state.Peaks.PeakFrames);
  // Only ever raised here; a later update that writes nothing leaves the earlier mark standing.
  if (written) w.PeakFileWritten = true;
  return result;
}

void InstallWavePeaks(TWaveFileObject& wave) {
  wave.OnUpdatePeaks = [](TWaveFileObject& w) { UpdateWavePeaks(w); };
}

// ---- the object's members ----------------------------------------------------------------------

void TWaveFileObject::MixPlayback(float* block, int32_t valueCount) {
  ZARVO_REALTIME_SCOPE();
  // The manager's player calls this; its blocks carry the engine's rate.
  if (TWavePlaybackState* s = FindPlaybackState(this)) {
    const double rate = WaveOutputRate().load(std::memory_order_relaxed);
    // Until the engine has reported a rate, the state's own OutputRate applies, 44100 unless it
    // was changed.
    s->MixPlayback(block, valueCount, rate > 0 ? rate : s->OutputRate);
  }
}

void TWaveFileObject::StopPlayback() {
  if (TWavePlaybackState* s = FindPlaybackState(this)) s->StopPlayback();
  // Cleared here as well because the state's StopPlayback returns early when its engine flag is
  // down, and there may be no state at all.
  PlayingOn = false;
}

void TWaveFileObject::StopRecording() {
  if (TWavePlaybackState* s = FindPlaybackState(this)) s->StopRecording();
  RecordingOn = false;
}

void TWaveFileObject::SetPlayPosition(double x) {
  if (x == PlayPosition) return;
  {
    TPlayLock lock;
    // Limited to 0 up to the frame count: 2000 in a wave of 1000 frames becomes 1000.
    PlayPosition = std::clamp(x, 0.0, static_cast<double>(std::max(Info.FrameCount, 0)));
  }
  // Done outside the lock, because Prime reads the file and the audio thread should not wait for
  // that.
  if (TWavePlaybackState* s = FindPlaybackState(this)) s->Cache().Prime(PlayPosition, Direction < 0 ? -1 : 1);
  NotifyWaveData();
}

void TWaveFileObject::SetSelection(uint32_t start, uint32_t end) {
  // Accepts the ends in either order, which also covers a zero crossing found beyond the other
  // end. An unchanged pair returns below without notifying anyone.
  if (start > end) std::swap(start, end);
  if (start == SelStart && end == SelEnd) return;
  SelStart = start;
  SelEnd = end;
  SelectionChanged();
}
