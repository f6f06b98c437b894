#pragma once
// The node of a design graph: ports, wires, compile marks, the call list an
// output runs once per block, and the numeric commands a compile broadcasts.
// Graph edits and compiles run on the GUI thread while the master holds
// processing; getters, pushes and call lists run on the audio thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/DSPBase.h"

class TSPBase;
class TSPList;
class TSPMaster;
class TSPVoices;
class TStream;

constexpr int kMaxDesignVoices = 10;

// One per-sample request and its answer.
struct TSPStreamData {
  int16_t Voice = 0;
  double Value = 0.0;
  int16_t Port = 0;
  int32_t Spare = 0;
};

// One block request: the answer is copied into Buffer (block length).
struct TSPStreamChunk {
  double* Buffer = nullptr;
  int16_t Port = 0;
  int16_t Voice = 0;
};

using TSPDataRoutine = void (TSPBase::*)(TSPStreamData&);
using TSPChunkRoutine = void (TSPBase::*)(TSPStreamChunk&);

// A getter bound to its object.
struct TSPDataGetter {
  TSPBase* Object = nullptr;
  TSPDataRoutine Routine = nullptr;
  void operator()(TSPStreamData& d) const { (Object->*Routine)(d); }
};
struct TSPChunkGetter {
  TSPBase* Object = nullptr;
  TSPChunkRoutine Routine = nullptr;
  void operator()(TSPStreamChunk& c) const { (Object->*Routine)(c); }
};

// One wire as seen from one port.
struct TSPConnection {
  TSPBase* Processor = nullptr;  // the source (input side) or the consumer (output side)
  int16_t Port = 0;              // the port index at the other end
  int16_t ResolvedPort = 0;
  TSPBase* ResolvedSource = nullptr;  // after compile: who really produces the signal
  int16_t ResolvedSourcePort = 0;
};

struct TSPIOPort {
  TSPDataGetter GetData;
  TSPChunkGetter GetDataChunk;
  std::string Name;
  std::string Label;
  std::vector<TSPConnection> Connections;
  double Value = 0.0;
  bool Disabled = false;
  std::string Description;
  bool IsInput = false;
  int16_t Marker[3] = {0, 0, 0};  // Marker[0] is 1 on a one-sample delay's output
  bool Visible = true;
  double Min = -32.0, Max = 32.0, Default = 0.0;
  int16_t Kind = 8;
  double Step = 0.1;
  // Compile marks.
  bool Critical = false, FeedbackBound = false, OnLoopPath = false, Resolved = false, Reachable = false,
       Upstream = false;
  int16_t CriticalConsumers = 0;
  uint8_t Reserved[12] = {};

  int ConnectionCount() const { return static_cast<int>(Connections.size()); }
  void ClearMarks() {
    Critical = FeedbackBound = OnLoopPath = Resolved = Reachable = Upstream = false;
    CriticalConsumers = 0;
  }
};

// One call-list entry: a kernel's routine, called once per block (or per
// sample inside a one-sample-delay loop).
struct TRTProcData {
  TDSPControl* Kernel = nullptr;
  TDSPBlockRoutine Routine = nullptr;
  TSPBase* Processor = nullptr;
  bool Visited = false;
  bool Fused = false;
  void Run() const { (Kernel->*Routine)(); }
};
using TRTProcsList = std::vector<TRTProcData>;

// One consumer of one output that takes pushed values.
struct TNonCriticalOutput {
  TSPBase* Consumer = nullptr;
  int16_t Output = 0;
  int16_t Input = 0;
};

// A memo record of one graph walk for one (output, voice).
struct TSPWalkMark {
  bool InProgress = false;
  int32_t Visits = 0;
  bool Result = false;
};

// One recorded feedback read: an input whose source path comes back to a
// processor being walked. The getters are the source's pulls for the read
// output; a bound read pulls the source's last value and no block.
struct TCriticalInput {
  TSPBase* Source = nullptr;
  TSPDataGetter Getter;
  TSPChunkGetter ChunkGetter;
  int16_t Input = 0, SourcePort = 0, ResolvedPort = 0;
  bool Bound = false, Marked = false;
};
// A feedback read evaluated sample by sample inside a block.
struct TFeedbackInput {
  int16_t ResolvedPort = 0, Input = 0, SourcePort = 0;
  TSPDataGetter Getter;
};
// A feedback read evaluated once per block before the kernel runs.
struct TSignalInput {
  int16_t ResolvedPort = 0, Input = 0, SourcePort = 0;
  TSPChunkGetter ChunkGetter;
  TSPDataGetter Getter;
};

// Compile command codes the list broadcasts.
enum TSPCommand : int32_t {
  spcDisconnectAll = 4,
  spcRefreshPanel = 10,
  spcRateContext = 11,
  spcTakeVoices = 13,
  spcForwardRefresh = 14,
  spcSetVoiceCount = 15,
  spcClearVisiting = 18,
  spcBuildConsumers = 19,
  spcFindFeedbackInputs = 20,  // sent on demand; the compile sends neither 20 nor 31
  spcPrecompute = 24,
  spcClearUnconnected = 26,
  spcReset = 27,
  spcResetVoiceRecords = 30,
  spcBuildFeedbackReads = 31,
  spcReadsPerBlock = 32,
  spcOption33 = 33,
  spcLinkBuffers = 34,
  spcUnwiredDefaults = 36,  // after the consumer lists: unwired inputs take their port defaults
};

// Sets a flag for a scope unless it was set already (a wire loop came back).
class TSPReentryGuard {
 public:
  explicit TSPReentryGuard(bool& flag) : Flag_(flag), Entered_(!flag) { Flag_ = true; }
  ~TSPReentryGuard() {
    if (Entered_) Flag_ = false;
  }
  TSPReentryGuard(const TSPReentryGuard&) = delete;
  TSPReentryGuard& operator=(const TSPReentryGuard&) = delete;
  bool Entered() const { return Entered_; }

 private:
  bool& Flag_;
  bool Entered_;
};

class TSPBase : public TDSPBaseControl {
 public:
  TSPBase();
  ~TSPBase() override;

  // ---- ports ----
  virtual void SetPortCounts(int inputs, int outputs);
  virtual void CreatePorts();
  virtual void FreePorts();
  int InputCount() const { return static_cast<int>(Inputs.size()); }
  int OutputCount() const { return static_cast<int>(Outputs.size()); }
  TSPIOPort& Input(int i) { return *Inputs[static_cast<size_t>(i)]; }
  TSPIOPort& Output(int i) { return *Outputs[static_cast<size_t>(i)]; }
  const TSPIOPort& Input(int i) const { return *Inputs[static_cast<size_t>(i)]; }
  const TSPIOPort& Output(int i) const { return *Outputs[static_cast<size_t>(i)]; }
  // A fresh port with the core defaults, getters bound to this processor's zero getters.
  std::unique_ptr<TSPIOPort> NewPort(bool input);
  void AppendInput(std::unique_ptr<TSPIOPort> port);
  void AppendOutput(std::unique_ptr<TSPIOPort> port);
  int VisibleInputCount() const;
  int VisibleOutputCount() const;
  bool HasVisibleInput() const { return VisibleInputCount() > 0; }
  // Removes one port with every wire on it; later ports move down and the
  // processors at the other end renumber. False for an index out of range.
  bool RemoveInput(int index);
  bool RemoveOutput(int index);
  virtual void RenumberInputsFrom(int input);
  virtual void RenumberOutputsFrom(int output);

  // ---- wires ----
  // Both ends are checked before anything changes: a missing input here or a
  // missing output on the source answers false and leaves both untouched.
  virtual bool ConnectInput(int input, int sourceOutput, TSPBase* source);
  virtual bool ConnectOutput(int input, int output, TSPBase* consumer);
  virtual bool DisconnectInput(int input, int sourceOutput, TSPBase* source);
  virtual bool DisconnectOutput(int input, int output, TSPBase* consumer);
  virtual void DisconnectInputAll(int input);
  virtual void DisconnectAllInputs();
  virtual void DisconnectAllOutputs();
  virtual void DisconnectAll();
  virtual bool IsInputConnected(int input) const;
  virtual bool IsOutputUsed(int output) const;
  bool IsInputCritical(int input) const { return Input(input).Critical; }
  virtual void ClearInputValue(int input);
  virtual void ClearUnconnectedInputs();

  // ---- values (audio thread) ----
  virtual void GetValue(TSPStreamData& d) { d.Value = 0.0; }
  virtual void GetData(TSPStreamData& d);
  virtual void GetDataChunk(TSPStreamChunk& c) { ZeroChunk(c); }
  virtual void GetDataChunkLoop(TSPStreamChunk& c) { ZeroChunk(c); }
  void ZeroChunk(TSPStreamChunk& c);
  void ZeroValue(TSPStreamData& d) { d.Value = 0.0; }
  virtual TSPDataGetter GetDataProc(int output);
  virtual TSPChunkGetter GetChunkProc(int output);
  virtual TSPDataGetter GetValueProc(int output);
  virtual void SetInputValue(TSPStreamData& d);
  virtual void PushToConsumers(TSPStreamData& d, int output);
  virtual void PushToConsumersAllVoices(TSPStreamData& d, int output);
  virtual void BuildConsumerList();
  virtual void PrecomputeNonCritical() {}

  // ---- compile ----
  virtual bool Command(TSPList* sender, int32_t code, double value, void* data, int32_t reserved, int32_t arg);
  virtual void CompileReset() {}
  virtual void ClearPortFlags();
  virtual bool GetResolvedSource(TSPBase*& source, int& output, int voice);
  virtual bool ResolveUpstream(int output, bool polyphonic);
  virtual void MarkUpstream(TSPBase* target, int output);
  virtual bool DependsOn(TSPBase* target, int output, int& depth);
  virtual bool AddToCallList(TSPBase* root, int output, int& counter, TRTProcsList& list, int voice);
  virtual bool CompileSubList(TSPBase* target, int output, TRTProcsList& list, int voice);
  virtual void Compile();
  virtual bool RunCallList();
  virtual void LinkInputBuffers() {}
  virtual void UpdateKernelInputFlags() {}
  virtual bool GetOutputBuffer(double*& buffer, int output, int voice);
  virtual void SetInputBuffer(double* /*buffer*/, int /*input*/, int /*voice*/) {}
  // Points input `input` of voice `voice` at the block buffer of its first
  // connection's resolved source, when that source has one.
  void LinkInputToSource(int input, int voice);
  virtual bool GetRoutine(TRTProcData& /*entry*/, int /*voice*/) { return false; }
  virtual bool GetRoutine2(TRTProcData& /*entry*/, int /*voice*/) { return false; }
  virtual void OptimizeCallList(TRTProcsList& /*list*/, int /*voice*/, bool /*final*/) {}
  virtual void SetVoiceCount(int count);
  virtual void ResetKernelCounters() {}
  virtual void ForwardRefresh() {}
  virtual void OwnerChanged() {}
  // Whether this processor stands for the one-sample delay the compiler turns into loop runners.
  virtual bool IsOneSampleDelay() const { return false; }
  // Finishes a call list for one voice: duplicates out, loops closed by
  // one-sample delays moved into their kernels, runs fused.
  void FinishCallList(TRTProcsList& list, int voice);
  static void RemoveDuplicates(TRTProcsList& list);
  // Forgets the memo of the call-list walks (each output's walk starts afresh).
  void ClearWalkMarks();
  // After a compile: marks FeedbackBound on each input whose resolved source
  // lies on the walk that reached this processor (the wire that closes a
  // loop). Each processor is walked once per pass (FeedbackWalked).
  void PropagateFeedbackMarks();

  // ---- feedback reads (commands 20 and 31) ----
  // Walks upstream; records each input whose source path comes back to a
  // processor being walked (its Critical mark set) and answers whether any did.
  bool FindFeedbackInputs(int output);
  // The records as per-sample reads (bound or marked ones, when reads are not
  // per block) and per-block reads (the rest).
  void BuildFeedbackReadLists();
  // Marks the reads on walks that come back here; the input that closes a
  // loop is bound to its source's last value.
  bool MarkFeedbackConnections(int input, int output, TSPBase* origin);
  // Whether a consumer path leads back here (the design's output ends every path).
  bool IsInFeedbackLoop();
  void BindFeedbackInput(int input, int output, TSPBase* source);
  // Pulls every recorded read for the request's voice and stores the values.
  void ReadInputs(TSPStreamData& d);
  // Where a read value goes: the input's value here; a module may put it into its kernel.
  virtual void StoreFeedbackValue(int input, int voice, double value);
  // Forgets the records and reads; bound inputs pull their sources again.
  void ClearFeedbackReads();
  void IgnoreChunk(TSPStreamChunk&) {}

  // Hooks the master calls through the lists it collects (modules fill them).
  virtual int32_t ListenedNumber() const { return -1; }  // controller / RPN / NRPN number
  virtual bool RegisterVoiceReduction() { return false; }
  virtual void CheckVoices() {}
  virtual void RefreshMeter() {}

  // ---- own data ----
  virtual void LoadFromStream(TStream& /*s*/, const std::string& /*designVersion*/) {}
  virtual void SaveToStream(TStream& /*s*/) const {}
  virtual void Assign(const TSPBase& source);

  void SetOwner(TSPMaster* master, TSPList* list);
  void SetId(int32_t id) { Id = id; }

  // ---- fields ----
  std::vector<std::unique_ptr<TSPIOPort>> Inputs;
  std::vector<std::unique_ptr<TSPIOPort>> Outputs;
  std::vector<TNonCriticalOutput> Consumers;
  std::vector<TCriticalInput> CriticalInputs;
  std::vector<TFeedbackInput> FeedbackReads;
  std::vector<TSignalInput> SignalReads;
  int16_t CriticalInputCount = 0;
  bool FeedbackSearched = false, FeedbackFound = false;  // the walk's memo until the next reset
  bool ReadingFeedback = false;  // a pull is reading this processor's feedback reads
  TRTProcsList CallList;
  TSPStreamData PushData;
  TSPStreamData Scratch;

  bool IsModule = false;
  bool Option33 = false;
  bool ReadsPerBlock = true;
  bool InFeedbackLoop = false;
  bool LoopSeen = false;
  bool Critical = false;
  bool Polyphonic = false;
  bool LoopMark = false;
  bool Visiting = false;
  bool FeedbackWalked = false;  // the feedback-mark pass has been through here
  bool Forwarding = false;  // re-entry guard of queries passed on through pass-through processors
  int32_t ResolvePass = 0;
  bool ResolveResult = false;
  std::vector<std::vector<TSPWalkMark>> SubListMarks;   // [output][voice]
  std::vector<std::vector<TSPWalkMark>> CallListMarks;  // [output][voice]

  std::string TypeLabel;
  std::string Caption;
  std::string Description;
  int32_t Index = -1;
  int32_t HelpNumber = 1090;
  int32_t Id = 0;
  int32_t ExecIndex = -1;
  int32_t SubListIndex = -1;
  int32_t TypeCode = 0;
  uint8_t DrawStyle = 1;
  uint8_t PictureKind = 0;
  bool Selected = false;
  bool ShownOnPanel = false;
  bool Active = true;
  bool Muted = false;
  bool VoiceIndexed = false;
  bool PerVoice = true;
  int32_t StructureX = 0, StructureY = 0, PanelX = 0, PanelY = 0;
  TSPMaster* Master = nullptr;
  TSPList* List = nullptr;
  TSPVoices* Voices = nullptr;
  int16_t VoiceCount = 0;

 protected:
  void ResetMarkTables();
};
