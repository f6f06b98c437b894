#pragma once
// Roots of every signal-processing object: the rate context, the shared
// contexts, TDSPBaseControl, TDSPControl and the synth-rack interface that DSP
// code sees (TCustomSynthMaster). All signal values are 64-bit floats.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Sample rate and block geometry, computed once per rate change and read
// everywhere instead of recomputing rate-derived numbers.
// B = block, R = rate, S = samples per millisecond = R div 1000.
// Units: rates in Hz, counts in samples (per channel), *Bytes in bytes, Ms in milliseconds.
struct TDSPRateContext {
  int32_t SamplesPerMsLast = 0;         // S - 1
  int32_t SamplesPerMs = 0;             // S
  int32_t BlockSize = 0;                // B
  int32_t BlockLast = 0;                // B - 1
  int32_t PaddedBlockBytes = 0;         // (B + 48) * 8
  int32_t BlockBytes = 0;               // B * 8
  int32_t PaddedStereoBytes = 0;        // (B + 48) * 16
  int32_t StereoBlockBytes = 0;         // B * 16
  double InvRate = 0.0;                 // 1 / R
  double InvControlRate = 0.0;          // 1 / 10000
  double MsPerBlock = 0.0;              // B / S
  double RateRatio = 0.0;               // R / 44100
  int32_t QuarterMs = 0;                // S div 4
  int32_t QuarterMsRest = 0;            // S mod 4
  int32_t ControlRate = 0;              // 10000
  int32_t HalfRate = 0;                 // R div 2
  int32_t QuarterRate = 0;              // R div 4
  int32_t RateDiv1000 = 0;              // S
  int32_t WholeMsPerBlock = 0;          // B div S
  int32_t SampleRate = 0;               // R
  int32_t PaddedBlock = 0;              // B + 48
  int32_t PaddedBufferBytes = 0;        // (B + 48) * 8
  int32_t DoubleBlock = 0;              // 2B
  int32_t DoublePaddedBlock = 0;        // 2(B + 48)
  int32_t DoubleBlockLast = 0;          // 2B - 1
  int32_t PaddedStereoBufferBytes = 0;  // (B + 48) * 16
  int32_t DoubleMs = 0;                 // 2S
  int32_t QuadMs = 0;                   // 4S
  int32_t QuadMsLast = 0;               // 4S - 1
  int32_t DoubleMsLast = 0;             // 2S - 1
  int32_t MsSamples = 0;                // S
  int32_t MsSamplesLast = 0;            // S - 1
};

constexpr int32_t kBlockPadding = 48;    // spare samples after every block
constexpr int32_t kControlRate = 10000;

// Fills every field from the rate in Hz (below 1 taken as 44100) and the block in samples
// (below 1 taken as 1). Any thread; the caller keeps renders off the record.
// Rates 1..999 give zero samples per millisecond; WholeMsPerBlock is then 0.
void UpdateRateContext(TDSPRateContext& context, int32_t rate, int32_t block);

// The three shared contexts; nullptr until InitRateContexts has run.
extern TDSPRateContext* AudioRateContext;    // 44100, 44: default of every new object
extern TDSPRateContext* CardRateContext;     // 44100, 44: every card
extern TDSPRateContext* ControlRateContext;  // 10000, 44: envelopes, LFOs
// Unit start-up (GUI thread): creates the shared contexts once and marks the
// calling thread as the GUI thread (see EngineMessages.h).
void InitRateContexts();
// Recomputes the audio and card contexts (not the control context) under the
// audio lock, so no render sees a half-written record. blocksMs = -1: one ms per block.
// GUI thread; blocks until a running render leaves the lock. rate in Hz, blocksMs in ms.
void SetGlobalSampleRate(int32_t rate, int32_t blocksMs);

// The program-wide current-voice index that polyphonic loops set before
// calling an object's voice routine.
inline uint16_t CurrentVoiceIndex = 0;
inline uint16_t& gCurrentVoice = CurrentVoiceIndex;

// Read-only zeros that unconnected inputs point at; long enough for any block
// and any 16-bit voice index (length in samples). Any thread.
constexpr int32_t kSilentBufferLength = 65536 + 64;
double* SilentBuffer();

// Threads: built, sized and configured on the GUI thread (these allocate); the
// Process* routines run on the audio thread and neither allocate nor block.
class TDSPBaseControl {
 public:
  TDSPBaseControl();
  virtual ~TDSPBaseControl();
  TDSPBaseControl(const TDSPBaseControl&) = delete;
  TDSPBaseControl& operator=(const TDSPBaseControl&) = delete;

  // GUI thread (these allocate): the block buffers, at least PaddedBlock samples each.
  virtual void SetUseBuffers(bool on);
  virtual void AllocateIOBuffers();
  virtual void FreeIOBuffers();
  // GUI thread; reallocates the buffers, so under the audio lock while the object renders.
  virtual void SetRateContext(TDSPRateContext* given);
  virtual void AllocateBuffers() {}
  virtual void FreeBuffers() {}
  virtual void InitBufferRefs();
  // Rewrites the record Context points at (a shared one included), so it runs
  // under the audio lock: never half-way through a block. block -1: one ms.
  // GUI thread; takes the audio lock (blocks while a render holds it). rate Hz, block samples.
  virtual void SetSampleRate(int32_t rate, int32_t block);
  // No allocation: safe inside a render too.
  virtual void ClearBuffers();

  // Gives the object a private copy of the context, filled for 44100/44. GUI thread (allocates).
  void MakeOwnContext();
  // Keep a reference to contexts given later instead of copying.
  void ShareRateContext() { ShareContext = true; }
  bool HasOwnContext() const { return OwnContext != nullptr; }

  // One smoothing step (one ms of samples) from Current toward Target; answers the step per sample.
  double SmoothParameter(double& current, double& previous, double target) const;

  TDSPRateContext* OwnContext = nullptr;
  void* RawInput = nullptr;
  void* RawOutput = nullptr;
  bool UseBuffers = false;
  bool ShareContext = false;
  double* InputBuffer = nullptr;
  double* OutputBuffer = nullptr;
  TDSPRateContext* Context = nullptr;  // never null after construction
  int32_t RateStamp = -1;              // -1 at construction and on every context change
};

class TDSPControl;
using TDSPBlockRoutine = void (TDSPControl::*)();

class TDSPControl : public TDSPBaseControl {
 public:
  static constexpr int kInputCount = 16;

  TDSPControl();
  ~TDSPControl() override;

  void SetRateContext(TDSPRateContext* given) override;
  void AllocateBuffers() override;
  void FreeBuffers() override;
  void InitBufferRefs() override;
  void ClearBuffers() override;

  // Audio thread (render): the Process*, Store*, Load* and counter routines; no allocation.
  virtual void ReservedHook() {}
  virtual void SetOutput(double x) { Output = x; }
  virtual void ProcessBlock();
  virtual void ProcessBufferedSample(int32_t i);
  virtual void ProcessSample() { Output = 0.0; }
  virtual void ProcessValue(double& x);
  virtual void Recalculate() {}
  virtual void AdvanceCounterA();
  virtual void AdvanceCounterB();
  virtual void TickDivider(int k);
  virtual void SetInput(double x) { Input = x; }
  virtual void LoadInput(const double* source);
  virtual void ProcessInputValue(double x);
  virtual void StoreInput(double x, int32_t i);
  virtual void Slot36Hook() {}
  virtual void FillBuffer(double* buffer, double x);
  virtual void ProcessBlockFrom();
  virtual void ProcessVoiceSample();
  virtual void ProcessBuffer(double* values);
  virtual void ProcessStereo(double* /*left*/, double* /*right*/) {}
  // The base offers no fused routine: kind -1, routine null.
  virtual void QueryFusion(int32_t& kind, TDSPBlockRoutine& routine);

  // Any thread: note number (69 = A 440, fractions allowed) to Hz and back (0 Hz gives 0).
  double NoteToFrequency(double note) const;
  double FrequencyToNote(double hz) const;
  double ToGainCurve(double x) const { return NoteToFrequency(x); }
  double FromGainCurve(double x) const { return FrequencyToNote(x); }
  double SamplesToSeconds(double x) const { return x * Context->InvRate; }  // samples to seconds

  // Sizes the divider counters used by TickDivider (counted in calls). GUI thread (allocates).
  void SetCounterCount(int n) { Counters.assign(static_cast<size_t>(n), {0, 0}); }
  // Calls the block routine in force (a subclass may substitute a faster one).
  void RunBlock() { (this->*BlockRoutine)(); }
  void RunVoice() { (this->*VoiceRoutine)(); }

  double Input = 0.0;
  double Output = 0.0;
  double* Inputs[kInputCount];
  std::vector<std::pair<int32_t, int32_t>> Counters;  // (count, limit)
  int16_t CounterA = 0, LimitA = 0;
  int16_t CounterB = 0, LimitB = 0;
  TDSPBlockRoutine BlockRoutine = &TDSPControl::ProcessBlockFrom;
  TDSPBlockRoutine VoiceRoutine = &TDSPControl::ProcessVoiceSample;
  // Set by the plug-in designer when it compiles a call list.
  bool InputAConstant = false;
  bool InputBConstant = false;
  bool SingleConsumer = false;
  void* DSPOwner = nullptr;  // e.g. a voice's card, set by the voice pool
};

class TDSPPLuginX;
struct TSynthCardSlot;

// The synth rack as DSP code sees it; TSynth overrides these.
class TCustomSynthMaster : public TDSPControl {
 public:
  virtual TDSPPLuginX* CardById(int32_t /*id*/) { return nullptr; }
  virtual TSynthCardSlot* CardEntryById(int32_t /*id*/) { return nullptr; }
  virtual void SpareOperation1(int32_t /*a*/, int32_t /*b*/) {}
  virtual bool HasCard(int32_t /*id*/) { return false; }
  virtual void CardName(std::vector<std::string>& list) { list.clear(); }
  virtual void CardNames(int32_t /*id*/, std::string& /*text*/, bool& done) { done = false; }
  virtual bool CanStop() { return true; }
  virtual void SpareOperation2() {}
};
