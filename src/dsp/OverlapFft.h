#pragma once
// Overlapped FFT analysis and resynthesis of a sample stream: input collects in
// a ring, every full frame is transformed, a virtual spectrum operation edits
// the bins, the inverse transform is overlap-added into an output ring, and the
// caller gets its samples back N samples later. TSpectralFilter is the spectral
// filter (low-pass, high-pass, band-pass, band-stop, octave bands).
//
// Threads: configured on the GUI thread (Invalidate(true) there allocates);
// AddSamples and Clear run on the audio thread and never allocate. Settings
// outside what the block can run (N not a power of two in 2..4096, no buffers
// yet) pass the audio through undelayed.

#include <cstdint>
#include <memory>

struct TFFTFilterSettings {
  double Angle = 0.0;
  double Position = 0.0;
  double PositionOffset = 0.0;
  double Width = 0.0;
  uint8_t Enabled = 0;
  int32_t FrameSize = 0;
  double Overlap = 0.0;
  int32_t Mode = 0;
  double LowEdge = 0.0;
  double HighEdge = 0.0;
  double BandLevels[11] = {};
  double BandLevelMod[11] = {};
  double ParamMod[5] = {};  // position, depth, (unused), low edge, high edge
  int16_t BandCount = 0;
  double Depth = 0.0;
};

void InitFFTSettings(TFFTFilterSettings& settings);

class TOverlapFft {
 public:
  static constexpr int32_t kRingSize = 6000;
  static constexpr int32_t kMaxFrame = 4096;
  static constexpr int32_t kMaxCall = 1000;

  TOverlapFft();
  virtual ~TOverlapFft();
  TOverlapFft(const TOverlapFft&) = delete;
  TOverlapFft& operator=(const TOverlapFft&) = delete;

  virtual void ProcessSpectrum() {}

  // After changing N, the overlap or the enabled flag. With reallocate on a
  // thread that may allocate, the buffers are (re)made here and cleared.
  void Invalidate(bool reallocate);
  // Replaces count samples in place by the block's output (any count: long
  // calls run in pieces).
  void AddSamples(double* samples, int32_t count);
  void Clear();
  // Points the block at settings kept elsewhere (null: its own record).
  void UseSettings(TFFTFilterSettings* settings) { Settings = settings ? settings : &Own; }
  TFFTFilterSettings& ActiveSettings() { return *Settings; }
  bool HasBuffers() const { return Buffers != nullptr; }

  static int32_t LowestSetBit(int32_t x);
  static int32_t ReverseBits(int32_t i, int32_t bits);

 protected:
  void Configure();
  void AllocateBuffers();
  void FreeBuffers();
  void ResetPositions();
  void Transform(const double* inRe, const double* inIm, double* outRe, double* outIm);
  void AddPiece(double* samples, int32_t count);
  bool Runnable() const;

  int32_t InputWrite = 0;
  int32_t OutputRead = 0;
  TFFTFilterSettings Own;
  int32_t Log2N = 0;
  int32_t AnalysisRead = 0;
  int32_t SynthesisWrite = 0;
  int32_t* BitReverse = nullptr;
  double InvN = 0.0;
  int32_t Pending = 0;
  int32_t Hop = 0;
  int32_t OverlapLength = 0;
  int32_t N = 0;  // the frame size the buffers and tables were set up for
  double* Frame = nullptr;
  double* SpecRe = nullptr;
  double* ImagIn = nullptr;
  double* SpecIm = nullptr;
  double* Window = nullptr;
  double* InRing = nullptr;
  double* OutRing = nullptr;
  bool SettingsChanged = true;
  bool Reallocate = true;
  TFFTFilterSettings* Settings = &Own;

 private:
  std::unique_ptr<uint8_t[]> Buffers;
};

class TSpectralFilter : public TOverlapFft {
 public:
  void ProcessSpectrum() override;

 private:
  void Fade(int32_t u, int32_t v, double depth);
  void SoftEdge(int32_t u, int32_t v, double depth);
  void ClearBins(int32_t u, int32_t v);
  void Scale(int32_t u, int32_t v, double g);
  int32_t Bin(int32_t k) const;
};
