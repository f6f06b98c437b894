#pragma once
// TSynthCardMaster: the card at the end of every rack. Each block it processes
// every card upstream of it (each after all of its sources), sums its two
// stereo inputs, runs its basic effects (EQ, quantize, noise, mono) and the
// effect chain, and hands the block to the rack one 1-ms slice at a time.
//
// Threads: made, rate-set and wired on the GUI thread under the audio lock;
// RebuildProcessList, RenderSlice, PullCards and GetBuffers run on the audio
// thread inside the rack's render call and allocate nothing.

#include <cstdint>
#include <memory>
#include <vector>

#include "cards/base/InstrumentCardBase.h"
#include "dsp/effects/ThreeBandEQ.h"
#include "plugin/CardEditorLayout.h"

constexpr int32_t kCategoryMaster = 0;

class TSynthCardMaster : public TInstrumentCardBase, public TEffectEditorSource {
 public:
  static constexpr int32_t kParamCount = 360;
  // Editor panels: "Master FX" with "Basic-EQ" and "Groove" inside, the
  // chain's output page, then the chain's pages.
  static constexpr int32_t kMasterPanel = 2, kEqPanel = 3, kGroovePanel = 4, kOutputPage = 5, kFirstChainPage = 6;
  static constexpr int32_t kEqLeft = 2, kEqWidth = 330;  // the equaliser's place in "Master FX"
  static constexpr int32_t kFxOn = 10, kEq = 11, kLow = 12, kMid = 13, kHigh = 14, kFrequency = 15, kPower = 16;
  static constexpr int32_t kQuantize = 17, kNoise = 18, kMono = 19, kReserved = 20;
  static constexpr int32_t kFxPowerIndex = 21;  // chain slot s sits at s + 21
  // The groove rows.
  static constexpr int32_t kGrvMode = 338, kGrvOffs = 339, kGrvBeat = 340, kGrvHalfBar = 341, kGrvBar = 342;
  static constexpr int32_t kGrvRand = 343, kGrvBeat1 = 344 /* to 347 */, kGrvAmp = 348, kGrvQLen = 349;
  static constexpr int32_t kGrvQS1 = 350, kGrvQS2 = 351, kGrvAdjQS1 = 352 /* to 359 */;
  static constexpr int32_t kGrooveFirst = kGrvMode, kGrooveLast = kGrvAdjQS1 + 7;

  TSynthCardMaster();
  ~TSynthCardMaster() override;
  const char* ClassName() const override { return "TSynthCardMaster"; }

  void SetRateContext(TDSPRateContext* given) override;
  void AllocateBuffers() override;
  void FreeBuffers() override;
  void PrepareInitialize() override { PrepareParamMap(); }
  void PrepareParamMap();
  void DeclareParams() override;
  TEffectEditorLayout BuildEditorLayout() override;
  void CtrlChanged(int32_t index) override;
  bool GatherInputs() override;
  void ProcessAudio() override;
  bool Process() override;

  // Audio thread: orders every card that reaches the master so that each comes
  // after all of its sources; a card in a feedback loop hears its loop a block late.
  void RebuildProcessList();
  // Audio thread: the next slice (2S values) into SliceBuffer.
  void RenderSlice();
  // Audio thread: one block of the whole graph; false when the block is silence.
  bool PullCards();
  void MeasureCardLevels(TDSPPLuginX& card);
  // Audio thread: extra stereo input added to the next block; true for a new stamp.
  bool GetBuffers(int32_t stamp, double*& left, double*& right);
  // GUI thread: room for this many cards in the process list (no growth while rendering).
  void ReserveProcessList(size_t cards);

  const double* Slice() const { return SliceBuffer.get(); }
  const TDSPProcessList& ProcessOrder() const { return ProcessList; }

  TDSPPLuginX* SamplerCard = nullptr;  // not owned
  TDSPProcessList ProcessList;
  int32_t ProcessCount = 0;
  int32_t BlockPosition = 0;  // frames into the current block
  int32_t ReadIndex = 0;      // values into BlockBuffer
  int32_t LastStamp = -1;
  double NoiseLevel = 0.0, QuantizeStep = 0.0;
  bool EqOn = false, MonoOn = false, FxOn = false, ExtraPending = false;
  bool PassThrough = false;  // a freeze's render: the input goes out as it came

 private:
  void PlaceControls();
  void Visit(TDSPPLuginX* card);
  bool OnStack(const TDSPPLuginX* card) const;

  std::unique_ptr<TDSP3BandEQ> EqLeft, EqRight;
  std::unique_ptr<double[]> BlockBuffer, SliceBuffer, ExtraLeft, ExtraRight;
  size_t BufferValues_ = 0;
  TDSPProcessList Stack_;
  uint32_t NoiseSeed_ = 22222;
};

// The factory of the built-in table.
std::unique_ptr<TDSPPLuginX> CreateMasterFXpluginCard(TDSPRateContext* context);
