#pragma once
// TDSPPAMOsc: one oscillator channel of the universal synth card. Each slice
// (one millisecond) it makes a mono signal from one of eleven sources, applies
// frequency modulation and sync from the other oscillators of the voice and
// runs the result through an ordered chain of up to twelve stages.
//
// The card fills a TPAMOscSettings record per slot and sets change flags; the
// oscillator reads the record while it renders.
//
// Threads: built, given its rate context and its objects (SetupSources) off the
// audio thread. Render, the requests and the note operations run on the audio
// thread under the audio lock and allocate nothing: a source or switch change
// seen there is built on the GUI thread (posted) and swapped in at the start of
// a later slice; until then the stage whose object is missing is left out.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "dsp/OverlapFft.h"
#include "dsp/effects/EffectSupport.h"
#include "dsp/envelopes/MultiPointEnvelope.h"
#include "engine/DSPBase.h"

class TDSPOscillator;
class TDSPMultiFilter;
class TDSPPitchBend1;
class TValueMap;
struct TPostBackRecord;

// The voice's note record: MIDI key first, then velocity.
struct TPAMNoteRecord {
  int16_t Key = 0;
  int16_t Velocity = 0;
};

// What a note start tells the oscillator.
struct TPAMNoteStart {
  int32_t PreviousState = 2;  // 0 sounding, 1 releasing, 2 free
  uint8_t EnvelopeMode = 0;   // envelope retrigger mode
  bool PhaseKeep = false, WaveguideKeep = false, PipeKeep = false, SamplerKeep = false;
  // The continue levels the envelope players restart from.
  TMultiPointEnvNote Env;
};

// Sampler behind the "Samplerbank" and "SamplerZIV" sources. The sampler lives
// in a higher layer, so the voice hands over a factory that makes one.
class TPAMSampler {
 public:
  virtual ~TPAMSampler() = default;
  virtual void SetRateContext(TDSPRateContext* context) = 0;
  virtual void SetNote(double note) = 0;
  // One block; answers interleaved stereo frames (SamplesPerMs of them).
  virtual const double* RenderBlock() = 0;
  // The block RenderBlock answered last (null before the first).
  virtual const double* LastBlock() const { return nullptr; }
  virtual void ResetNoteState() {}
  virtual void ResetContinuation() {}
  virtual void ApplyPendingProgram() {}
  virtual void SetVelocity(int32_t) {}
  virtual void SetKey(int32_t) {}
  virtual void StartNote() {}
  virtual void Release() {}
  virtual void SetIgnoreEnvelopes(bool) {}
  virtual void SetMonoOutput(bool) {}
  virtual void SetPendingProgram(int32_t /*bank*/, int32_t /*patch*/, bool /*percussion*/, int32_t /*bankId*/) {}
};
using TPAMSamplerFactory = std::function<std::unique_ptr<TPAMSampler>()>;

// Clip coefficients (InitSmoother); field order as the card keeps them.
struct TPAMClipRecord {
  double Center = 0, Threshold = 0, Smooth = 0, C1 = 0, C2 = 0, Bu = 0, Bl = 0;
  double TwoMinusBl = 0, LowKneeStart = 0, LowKneeStartSq = 0, LowLinear = 0, LowRecip = 0, LowKneeEnd = 0;
  double TwoMinusBu = 0, UpKneeStart = 0, UpKneeStartSq = 0, UpLinear = 0, UpRecip = 0, UpKneeEnd = 0;
};

// One filter group: switch, type, cutoff, resonance, bandwidth, two tracking
// sources with their amounts; Local is the local index of its on switch (the
// cutoff, Q and bandwidth follow at +2, +3, +4).
struct TPAMFilterSettings {
  uint8_t On = 0;
  double Type = 0;
  double Cutoff = 0, Q = 0, Bandwidth = 0;
  int16_t Track1Src = 0, Track2Src = 0;
  double Track1Amt = 0, Track2Amt = 0;
};

struct TPAMHarmonicModifier {
  int16_t First = -1;
  int16_t Count = 0;
  int32_t Source = 0;
  double Amount = 0;
  double Factor = 1;
};

struct TPAMPeak {
  double PitchOffset = 128;
  int32_t Length = 32;
  double DC = 0;
  double Depth[3] = {0, 0, 0};
};

// Source numbers of "Source.".
enum TPAMSource : int16_t {
  kPAMXStatic = 0,
  kPAMXFree = 1,
  kPAMShape = 2,
  kPAMPeaks = 3,
  kPAMDynamic = 4,
  kPAMNoise = 5,
  kPAMWhite = 6,
  kPAMImage = 7,
  kPAMSamplerBank = 8,
  kPAMSamplerZIV = 9,
  kPAMAudioIn = 10,
};

// Oscillator-local parameter indices whose modulation offsets the oscillator reads.
enum TPAMLocal : int32_t {
  kLocPhase = 195,
  kLocPitchShiftCoarse = 216,
  kLocPitchShiftFreq = 218,
  kLocAudioInCoarse = 222,
  kLocAudioInFrqTrack = 224,
  kLocAudioInShiftFrq = 225,
  kLocFlt1On = 263,  // filters 2..4 at +9 each; cutoff +2, Q +3, bandwidth +4
  kLocFFTCutoff = 303,
  kLocFFTBandwidth = 305,
  kLocFFTBase1 = 307,
  kLocFFTBase2 = 308,
  kLocFFTBand1 = 309,
  kLocFFTSmooth = 318,
  kLocDistGain = 321,
  kLocDistDryWet = 328,
  kLocDynPW = 335,
  kLocDynCurve = 336,
  kLocDynSkew = 337,
  kLocDynPhase = 338,
  kLocDynSpeed = 339,
  kLocDynLen = 341,
  kLocZIVSpeed = 370,
  kLocZIVReadSpeed = 372,
  kLocZIVWaveLen = 374,
  kLocZIVPitch = 375,
  kLocSourceFltOn = 402,
  kLocPAMFrqCoarse = 640,
  kLocImgWaveLen = 602,
  kLocImgSpeed = 603,
  kLocImgReadSpeed = 605,
  kLocStringLength = 508,
  kLocDamp = 509,
  kLocWGFlt1On = 528,
  kLocWGFlt2On = 537,
  kLocPipeACoarse = 549,
  kLocPipeBCoarse = 553,
  kLocPipeF2 = 558,
  kLocPipeFbkDcy = 559,
  kLocPipeFbkDamp = 560,
  kLocPipeFlt1On = 567,
  kLocPipeFlt2On = 576,
  kLocPipeInFlt1On = 585,
  kLocFormantBase = 718,
  kLocFormantRange = 719,
  kLocFormantPitch = 720,
  kLocFormant1Tune = 722,
  kLocFormant2Tune = 726,
};

struct TPAMOscSettings {
  int32_t Slot = 0;
  int32_t Base = 0;  // 759 x slot
  // Per-parameter modulation offsets of the voice being rendered, indexed like
  // the card's parameters (empty: no modulation).
  std::span<const double> Offsets;
  // Modulation source 1..2048 for the voice's note record.
  std::function<double(int32_t, const TPAMNoteRecord&)> ModSource;

  uint8_t Enabled = 0;
  uint8_t NNMode = 0;  // Default, RstPlay, RstRls, RstOff, RstNone
  int16_t Source = 0;
  int16_t XWave = 0;
  double Phase = 0;
  uint8_t KeyMin = 0, KeyMax = 127, VelMin = 0, VelMax = 127;
  uint8_t ResetNewNote = 0;
  double LevelFactor = 1.0;

  // sampler
  int16_t Bank = 0, Patch = 0, Quality = 0, SamplerChannel = 0;  // Mono, Left, Right, Stereo
  uint8_t UsePatchEnv = 0;
  int32_t BankId = 0;
  int32_t StereoMode = 0;  // derived (UpdateModeFlags)

  // filters 1..4 and the source filter
  TPAMFilterSettings Filters[4];
  TPAMFilterSettings SourceFilter;

  // detune (count and offsets cooked by the card)
  int32_t DetuneCount = 0;
  double DetuneOffset[2] = {0, 0};
  uint8_t Detune1Reverse = 0, Detune2Reverse = 0;

  // FM / RM / sync (card-global values copied per slot)
  int32_t OscCount = 8;
  std::array<const double*, 8> PrevOutputs{};
  std::array<int16_t, 8> LastSample{};
  std::array<double, 8> FMAmount{}, RMAmount{}, SyncAmount{};
  uint8_t FMActive = 0, RMActive = 0, SyncActive = 0;
  double FMAmpGain = 1, FMAmpValue = 1;
  int32_t FMMixMode = 0;
  int32_t FMMixClipMode = 0;
  double FMMixClip = 1;
  int32_t FMFunction = 0;
  double SyncAmpGain = 1, SyncAmpValue = 1;
  int32_t SyncMixMode = 0;
  int32_t SyncFunction = 0;
  double SyncThreshold = 0;
  double RMAmpGain = 1, RMAmpValue = 1;
  int32_t RMMixMode = 0;
  int32_t RMCardMode = 0;  // x*y, x*abs(y), x*(x*y)
  double RMDCOffset = 0;
  int32_t RMClipMode = 0;
  double RMClip = 1, RMClipTo = 1;

  // own RM, vocoder and convolution
  int32_t RMMode = 0;  // RM/AM, Vocode, Convolve
  int32_t RMFunc = 0;
  int32_t VocodeMode = 0;
  int32_t VocodeBands = 4;
  double VocodeModSmooth = 0.5, VocodeModBoost = 0, VocodeCarrBoost = 0, VocodeAmp = 1;
  float ConvInLen = 1, ConvIRLen = 1;
  double BandWeight[12] = {}, BandCoef[12] = {};

  // effect order: entry k is the chain position of stage kind k
  std::array<int32_t, 12> Order{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

  // wave regeneration
  int32_t HarmonicsMode = 0;  // Off, Static, Running
  int32_t HarmonicsUseLen = 64;
  int32_t HarmonicsWaveLen = 256;
  int32_t HarmonicsAmpLog = 0;
  int32_t HarmonicsTrackMode = 0;
  uint8_t HarmonicsNormalize = 0;
  TPAMHarmonicModifier Modifiers[16];
  int32_t PeakCount = 4;
  int32_t PAMUpdMode = 0;  // PhsRst, Periodic
  int32_t PAMUpdateFreq = 0;
  int32_t PAMFunc = 0;
  int32_t PAMEnvFunc = 0;
  int32_t PAMModMode[3] = {0, 0, 0};
  double PAMModFrq[3] = {0, 0, 0};
  double PAMModAmp[3] = {0, 0, 0};
  double PAMModPhase[3] = {0, 0, 0};
  int16_t PAMModWave[3] = {0, 0, 0};
  double PAMFrqCoarse = 0, PAMFrqFine = 0;
  double PAMDCAdjust = 0;
  int32_t ForceLen256 = 0;  // 0 Fast256, else Variable
  TPAMPeak Peaks[8];
  double Mirror = 0;
  int32_t SmoothFactor = 0;
  uint8_t Normalize = 0, UseShape = 0;
  // Dynamic
  double DynPW = 0.5, DynCurve = 0.5, DynSkew = 0.5, DynPhase = 0, DynSpeed = 0, DynFine = 0, DynLen = 256;
  int16_t DynPWSrc = 0, DynCurveSrc = 0, DynSkewSrc = 0, DynSpeedSrc = 0, DynLenSrc = 0, DynPhaseSrc = 0;
  double DynPWAmt = 0, DynCurveAmt = 0, DynSkewAmt = 0, DynSpeedAmt = 0, DynLenAmt = 0, DynPhaseAmt = 0;
  // SamplerZIV
  double ZIVSpeed = 0, ZIVSpeedFine = 0, ZIVReadSpeed = 0, ZIVReadSpeedFine = 0, ZIVWaveLen = 256;
  double ZIVPitch = 60, ZIVPitchFine = 0;
  int32_t ZIVInterp = 0;  // Linear, Round
  int16_t ZIVSpeedSrc = 0, ZIVReadSrc = 0, ZIVLenSrc = 0, ZIVPitchSrc = 0;
  double ZIVSpeedAmt = 0, ZIVReadAmt = 0, ZIVLenAmt = 0, ZIVPitchAmt = 0;
  // Image
  int32_t ImgIndex = 0;
  int32_t ImgCount = 0;
  double ImgWaveLen = 256;
  int16_t ImgLenSrc = 0;
  double ImgLenAmt = 0;
  double ImgPos = 0;
  int16_t ImgSpeedSrc = 0, ImgReadSrc = 0;
  double ImgSpeedAmt = 0, ImgReadAmt = 0;
  // The card's image code: fills count samples (may stay empty). scan is the
  // voice's place in the picture (advanced by the call; fromStart: a new note,
  // so it starts at "ImgPos"); speedMod and readMod add to the row and column steps.
  std::function<void(double* wave, int32_t count, double& scan, bool fromStart, double speedMod, double readMod)>
      ImageWave;
  // AudioIn: interleaved stereo inputs of at least N frames
  std::span<const double* const> AudioInputs;
  int32_t AudioInIndex = 0, AudioInMode = 0, AudioInChannel = 0;
  double AudioInCoarse = 0, AudioInFine = 0, AudioInFrqTrack = 0, AudioInShiftFrq = 0;
  // pitch shift
  int32_t PitchShiftMode = 0;
  double PitchShiftCoarse = 0, PitchShiftFine = 0, PitchShiftFreq = 0;
  // FFT filter
  uint8_t FFTEnabled = 0;
  TFFTFilterSettings FFT;
  int16_t FFTCutoffSrc = 0, FFTBandwidthSrc = 0;
  double FFTCutoffAmt = 0, FFTBandwidthAmt = 0;
  // functions and distortion
  int32_t Func1 = 0, Func2 = 0;
  uint8_t DistMode = 0;
  int32_t DistType = 0;
  double DistGain = 0, DistGainFine = 0, DistInpVol = 0, DistDryWet = 0;
  int16_t DistTrackSrc[3] = {0, 0, 0};
  double DistTrackAmt[3] = {0, 0, 0};
  int32_t DistClipMode = 0;
  TPAMClipRecord DistClip, StringClip, PipeClip;
  // formants
  uint8_t FormantsOn = 0, FormantCombine = 0, FormantFunc = 0, FormantPitchOption = 0;
  double FormantBase = 0.5, FormantPitch = 0.5;
  float FormantRange = 800;
  float Formant1Tune = 1, Formant1Fine = 0, Formant2Tune = 1, Formant2Fine = 0;
  float Formant1Phase = 0, Formant2Phase = 0;
  int16_t Formant1Src[2] = {0, 0}, Formant2Src[2] = {0, 0};
  double Formant1Amt[2] = {0, 0}, Formant2Amt[2] = {0, 0};
  // waveguide string
  uint8_t WGEnabled = 0, UsePos = 0, WGSustain = 0;
  int16_t WGFbkType = 0, WGClipMode = 0;
  double StringLength = 100, Damp = 0, WGPosition = 0, PreAmp = 1, Feedback = 0, WGFrq = 0, WGPhase = 0;
  double WGSpeedCrs = 1, WGSpeedFine = 0;
  int16_t StringDampSrc = 0, StringLenSrc = 0;
  double StringDampAmt = 0, StringLenAmt = 0;
  TPAMFilterSettings WGFilters[2];
  // pipe
  uint8_t PipeEnabled = 0;
  int16_t PipeInputMode = 0;
  double PipeInputAmt = 0;
  int16_t PipeACoarse = 0, PipeBCoarse = 0;
  double PipeAFine = 0, PipeBFine = 0, PipeAFrqAdjust = 0, PipeBFrqAdjust = 0;
  int16_t PipeBMode = 0;
  double PipeBFbk = 0, PipeF1 = 0, PipeF2 = 0, PipeFbkDcy = 0.5, PipeFbkDamp = 0, PipeFbkVol = 1;
  int16_t PipeFbkSrc = 0, PipeF2Src = 0, PipeASrc = 0, PipeBSrc = 0;
  double PipeFbkAmt = 0, PipeF2Amt = 0, PipeAAmt = 0, PipeBAmt = 0;
  TPAMFilterSettings PipeFilters[3];  // PipeFlt1, PipeFlt2, PipeInFlt1

  // 256-point tables
  std::array<double, 256> Formant1Table{}, Formant2Table{}, ShapeTable{}, PositionTable{};
};

class TDSPPAMOsc;
using TPAMReader = void (*)(TDSPPAMOsc& osc, double* out, double& position, double increment);
using TPAMStage = void (TDSPPAMOsc::*)(double* slice);

class TDSPPAMOsc : public TDSPControl {
 public:
  static constexpr int32_t kWaveCapacity = 10340;
  static constexpr int32_t kHarmonicsSize = 2064;
  static constexpr int32_t kStringSize = 5000;
  static constexpr int32_t kPlayerCount = 23;
  static constexpr int32_t kNoiseLength = 16384;

  TDSPPAMOsc();
  ~TDSPPAMOsc() override;

  void SetRateContext(TDSPRateContext* given) override;
  virtual void ControllerChanged(int32_t controller);
  virtual void KeyPressure(double value);

  // ---- pitch (once per slice) ----
  void SetNote(double note);
  double GetFrequency() const { return Frequency; }
  void SetFrequency(double hz);

  // ---- per note ----
  void ApplyPendingChanges();
  void StartNote(TDSPPAMOsc* source, const TPAMNoteStart& start);
  void InitNoteValues();
  void ResetWavePhase();
  void UpdateModeFlags();
  void SetEnvelopeShared(void* value);
  void SetTempo(float tempo);
  // Releases the sampler and every active envelope player with a definition.
  void NoteOff();

  // ---- requests of the card ----
  void RequestRestart() { RestartPending = true; }
  void RequestRegenerate() { Regenerate = true; }
  void RequestFullRegenerate() { Regenerate = FullRegenerate = true; }
  void RequestSourceSetup() { SourceSetup = true; }
  void RequestChainRebuild() { ChainRebuild = true; }
  void RequestPipeUpdate() { PipeUpdate = true; }
  void RequestPatchReload() { PatchReload = true; }
  void ClearOutput();
  void InvalidateFFT(bool flag);
  void ParamChanged(int32_t local);
  static void InitSmoother(TPAMClipRecord& record, double threshold, double center, double smooth);
  static void FillBasicWave(int32_t kind, int32_t count, double* table);
  void UpdateFilterCutoff(int n);

  // ---- the slice ----
  void Render(double* output);
  // Creates and frees the objects and buffers the settings ask for. Off the
  // audio thread: builds aside, then swaps under the audio lock.
  void SetupSources();
  // True while the objects match what the settings ask for.
  bool SourcesMatchSettings() const;

  // ---- regeneration ----
  void RegenerateWave();
  // The steps of a regeneration: the source's wave (false: the wave stays as it was), its finish,
  // the harmonics, the reader.
  bool GenerateSourceWave();
  bool SilentWave();
  bool PeaksWave();
  bool DynamicSourceWave();
  bool ImageSourceWave();
  bool SamplerSourceWave();
  void RecordSamplerAhead(double target);
  bool CapturedWave();
  void FinishWave(bool generated);
  void HarmonicWeights(double* weights, int32_t count);
  void BuildHarmonics();
  void PlaceReader(int32_t rememberedLength);
  void SelectWaveBuffer();
  double PAMModulatorValue(int16_t wave, double phase) const;
  void DynamicWave(double* table, int32_t count);
  static void SmoothWave(double* table, int32_t count, int32_t passes);

  // ---- chain ----
  void BuildChain();
  void RunChain(double* slice);
  void RunSourceFilter(double* slice);
  void RunSourceFilterPerSample(double* samples, int32_t count);
  static void SoftClip(const TPAMClipRecord& r, double* x, int32_t count);
  static void HardClip(const TPAMClipRecord& r, double* x, int32_t count);
  static double SoftClipValue(const TPAMClipRecord& r, double s);
  static double HardClipValue(const TPAMClipRecord& r, double s);

  // Stages
  void StageRM(double* slice);
  void StageFormant(double* slice);
  void StagePipe(double* slice);
  void StageFilter1(double* slice) { StageFilter(0, slice); }
  void StageFilter2(double* slice) { StageFilter(1, slice); }
  void StageFilter3(double* slice) { StageFilter(2, slice); }
  void StageFilter4(double* slice) { StageFilter(3, slice); }
  void StageFilter(int n, double* slice);
  void StagePitchShift(double* slice);
  void StageFFT(double* slice);
  void StageAbs1(double* slice);
  void StageTan1(double* slice);
  void StageDistortion(double* slice);
  template <int Row, int Col>
  void FormantKernel(double* slice, double inc1, double inc2);

  // ---- waveguide string ----
  void StringUpdate();
  bool StringExcite();

  // ---- modulation helpers ----
  double Offset(int32_t local) const {
    const size_t i = static_cast<size_t>(Settings->Base + local);
    return i < Settings->Offsets.size() ? Settings->Offsets[i] : 0.0;
  }
  double Mod(int32_t source, double amount) const {
    if (source <= 0 || !Settings->ModSource) return 0.0;
    const double v = Settings->ModSource(source, *NoteRecord);
    return v * amount;
  }
  double EnvLevel(int k) const { return static_cast<double>(Players[static_cast<size_t>(k)].Output); }
  int32_t SliceLength() const { return Context->SamplesPerMs; }
  double Rate() const { return static_cast<double>(Context->SampleRate > 0 ? Context->SampleRate : 44100); }

  // ---- links ----
  TPAMOscSettings* Settings;
  TPAMNoteRecord* NoteRecord;
  const double* ParamBlock = nullptr;  // the card's value block: [386] envelope cutoff depth, [387] cutoff scale
  std::array<TMultiPointEnvelopeData*, kPlayerCount> Envelopes{};
  std::array<const TValueMap*, 4> ValueMaps{};
  TPAMSamplerFactory SamplerFactory;

  // ---- state ----
  double Note = 0, Frequency = 0, PhaseIncrement = 0;
  double MainPos = 0;
  double DetunePos[2] = {0, 0};
  double DetuneInc[2] = {0, 0};
  double PAMPhase[3] = {0, 0, 0};
  double NoiseIndex = 0;
  std::unique_ptr<double[]> Wave;  // kWaveCapacity + 2
  int32_t WaveLength = 0;
  int32_t HarmonicsLength = 0;
  const double* ReaderWave = nullptr;
  int32_t ReaderLength = 0;
  int32_t StartOffset = 0;
  double SliceLevel = 0;
  double PrevSync = 0;
  int32_t SliceCounter = 0;
  double TimeSinceStart = 0;
  bool ZoneFlag = false;
  bool RegenActive = false, PeriodicRegen = false;
  float Tempo = 0;
  int32_t CachedWave = -1, CachedSource = -1;

  // change and first-slice flags
  bool RestartPending = true, Regenerate = true, FullRegenerate = false, SourceSetup = false;
  bool ChainRebuild = false, PipeUpdate = false, PatchReload = false;
  bool ControllerRefresh = true, SamplerRetrigger = true;
  bool FirstSlice = true, FormantFirst = true, PipeFirst = true, StringFirst = true;
  double ImageScan = 0;
  bool ImageFromStart = true;

  std::array<TMultiPointEnvPlayer, kPlayerCount> Players{};

  // owned objects
  std::unique_ptr<TDSPOscillator> XFree, Capture;
  std::array<std::unique_ptr<TDSPOscillator>, 8> PeakOsc;
  std::unique_ptr<TPAMSampler> Sampler;
  std::array<std::unique_ptr<TDSPMultiFilter>, 4> Filters;
  std::unique_ptr<TDSPMultiFilter> SourceFlt;
  std::array<std::unique_ptr<TDSPMultiFilter>, 2> WGFlt;
  std::array<std::unique_ptr<TDSPMultiFilter>, 3> PipeFlt;  // PipeFlt1, PipeFlt2, PipeInFlt1
  std::unique_ptr<TSpectralFilter> FFTFilter;
  std::unique_ptr<TDSPPitchBend1> AudioInShifter, PitchShifter;

  // buffers
  std::unique_ptr<double[]> PrevOutput, FMIn, SyncIn, RMIn, Scratch;
  std::unique_ptr<double[]> Harmonics;
  std::unique_ptr<double[]> StringBuf;
  std::unique_ptr<double[]> PipeA, PipeB;
  int32_t PipeSize = -1;
  std::unique_ptr<double[]> ConvRing[3];
  int32_t ConvSize = 0, ConvPos = 0;
  std::unique_ptr<double[]> Ring;
  int32_t RingSize = 0, RingWrite = 0;
  double RingRead = 0, RecordedAhead = 0;
  int32_t BlockSizeSeen = -1;

  // chain
  std::array<TPAMStage, 12> Chain{};
  bool ChainActive = false;
  void (*ClipOp)(const TPAMClipRecord&, double*, int32_t) = nullptr;
  TPAMReader MainReader = nullptr;
  TPAMReader DetuneReader[2] = {nullptr, nullptr};
  int32_t ReaderMembers[3] = {0, 0, 0};

  // RM
  double Follower = 0;
  double VocA[12] = {}, VocB[12] = {}, VocEnv[12] = {};
  int32_t ConvInLength = 1, ConvIRLength = 1;
  // formants
  double LastFormantFrequency = 0, LastFormantTune[2] = {0, 0};
  double TrackedFreq = 0, FormantPhase1 = 0, FormantPhase2 = 0, FormantW = 0, FormantCarrier = 0;
  // string
  int32_t StringLen = 3;
  double StringPos = 0, StringDir = 1, StringLast = 0, StringEnvPrev = 0;
  // pipe
  int32_t PipeWriteA = 0, PipeWriteB = 0;
  double PeriodA = 0, PeriodB = 0, SmoothA = 0.001, SmoothB = 0.001;
  double DelayA = 0, DelayB = 0, FracA = 0, FracB = 0;
  int32_t IntA = 1, IntB = 1;
  double PipeGain = 0, PipeOut = 0, PipeZB = 0, PipeYB = 0;
  float PipeNote = -2000;
  double SmoothState[3] = {0, 0, 0};
  double WorkingCutoff[4] = {0, 0, 0, 0};

  fx::TEffectRandom Random;

 private:
  void OnSetupPost(const TPostBackRecord*);
  std::atomic<bool> SetupPosted{false};
  bool StringReady() const { return StringBuf != nullptr; }
};

// The 37 wave readers: member 1..37 with what sets each apart.
struct TPAMReaderInfo {
  int8_t Member;
  bool Main;
  bool Wave256;
  int8_t FMFunction;  // -1 none
  bool Regenerates;
  bool Sync;
  int8_t DetuneVoices;  // inside a sync member; -1 for detune members
  bool Reverse;
};
extern const std::array<TPAMReaderInfo, 37> kPAMReaderInfo;
extern const std::array<TPAMReader, 37> kPAMReaders;

struct TPAMReaderChoice {
  int32_t Main = 1, Detune1 = 0, Detune2 = 0;  // member numbers, 0 none
};
TPAMReaderChoice ChoosePAMReaders(bool fm, bool sync, int32_t fmFunction, int32_t detuneCount, bool reverse1,
                                  bool reverse2, bool wave256, bool periodic);
