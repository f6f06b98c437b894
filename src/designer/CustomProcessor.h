#pragma once
// A processor holding a design of its own. Inside, custom inputs and outputs
// stand for its ports; every compile query on a port is forwarded through
// them, so call lists run the nested modules directly and the container and
// its port processors are never listed.

#include <memory>
#include <string>
#include <vector>

#include "designer/CuSignalProcessor.h"
#include "designer/ModuleCodes.h"
#include "designer/ProcessorList.h"
#include "song/xsStreamUtils.h"

class TSignalProcessorContainer;

class TSPCustomIO : public TCuSignalProcessor {
 public:
  void CreateVoiceKernel(int voice) override { Kernels[voice] = std::make_unique<TDSPControl>(); }
  bool UnwiredInputsPlayDefaults() const override { return false; }
  TSignalProcessorContainer* Container = nullptr;
  int32_t PortIndex = 0;

 protected:
  // The first wire of a port when it can carry a signal, else null.
  static const TSPConnection* UsableFeed(const TSPIOPort& port, bool exactlyOne);
};

class TSPCustomInput : public TSPCustomIO {
 public:
  static constexpr TModuleIdentity kModule = ModuleIdentity(mcCustomInput);
  TSPCustomInput();
  bool GetResolvedSource(TSPBase*& source, int& output, int voice) override;
  bool DependsOn(TSPBase* target, int output, int& depth) override;
  void MarkUpstream(TSPBase* target, int output) override;
  TSPDataGetter GetDataProc(int output) override;
  TSPChunkGetter GetChunkProc(int output) override;
  void SetInputValue(TSPStreamData& d) override;
  void ForwardRefresh() override;

 private:
  const TSPConnection* Feed() const;
  TSPIOPort* ContainerPort() const;
  bool Asking_ = false;
};

class TSPCustomOutput : public TSPCustomIO {
 public:
  static constexpr TModuleIdentity kModule = ModuleIdentity(mcCustomOutput);
  TSPCustomOutput();
  bool GetResolvedSource(TSPBase*& source, int& output, int voice) override;
  bool DependsOn(TSPBase* target, int output, int& depth) override;
  TSPDataGetter GetDataProc(int output) override;
  TSPChunkGetter GetChunkProc(int output) override;
  void SetInputValue(TSPStreamData& d) override;
  void ForwardRefresh() override;

 private:
  const TSPConnection* Feed() const;
};

class TSignalProcessorContainer : public TCuSignalProcessor {
 public:
  static constexpr TModuleIdentity kModule = ModuleIdentity(mcCustomProcessor);
  TSignalProcessorContainer();
  ~TSignalProcessorContainer() override;
  bool UnwiredInputsPlayDefaults() const override { return false; }

  void OwnerChanged() override;
  TSPCustomInput* FindCustomInput(int index) const;
  TSPCustomOutput* FindCustomOutput(int index) const;
  void CollectCustomInputs();
  void CollectCustomOutputs();
  void SyncPorts();
  bool PullInputTexts(int index);
  bool PullOutputTexts(int index);

  bool Command(TSPList* sender, int32_t code, double value, void* data, int32_t reserved, int32_t arg) override;
  bool GetResolvedSource(TSPBase*& source, int& output, int voice) override;
  bool ResolveUpstream(int, bool) override { return false; }
  bool DependsOn(TSPBase* target, int output, int& depth) override;
  void MarkUpstream(TSPBase* target, int output) override;
  TSPDataGetter GetDataProc(int output) override;
  TSPChunkGetter GetChunkProc(int output) override;
  void SetInputValue(TSPStreamData& d) override;
  void GetValue(TSPStreamData& d) override { d.Value = 0.0; }
  void BuildConsumerList() override { TSPBase::BuildConsumerList(); }
  void LinkInputBuffers() override {}
  void LoadFromStream(TStream& s, const std::string& designVersion) override;
  void SaveToStream(TStream& s) const override;
  bool HasPicture() const;
  // The block-menu picture commands (load, save, clear); true when the design changed.
  bool PictureCommand(int32_t tag);

  bool IconTransparent = true;
  bool InParentPanel = true;
  std::vector<TSPCustomInput*> CustomInputs;
  std::vector<TSPCustomOutput*> CustomOutputs;
  std::unique_ptr<TSPList> InnerList;
  std::string PictureFileName;
  TPictureData Picture;
};
