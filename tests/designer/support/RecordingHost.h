/*
 * Takes the host's place for a master under test: calls are counted or stored for the test to
 * read, and nothing is locked, shown or saved. Depth is 0 again when every Lock has had its
 * Unlock.
 */
#pragma once
// A design host that records what a master asks of it.

#include <vector>

#include "designer/CardSums.h"
#include "designer/DesignHost.h"

namespace designer_test {

class TRecordingHost : public TDesignHost {
 public:
  void Lock() override {
    ++Locks;
    ++Depth;
  }
  void Unlock() override {
    ++Unlocks;
    --Depth;
  }
  void HostMessage(int32_t code) override { Messages.push_back(code); }
  void AddDesignOutputPort(TOutputChannelSum* sum) override { OutputPorts.push_back(sum); }
  void AddDesignInputPort(TInputChannelSum* sum) override { InputPorts.push_back(sum); }
  // The caller does not say which kind of port it is, so the pointer is erased from both lists;
  // where it is absent, nothing happens.
  void RemoveDesignPort(TSPBase* sum) override {
    std::erase(OutputPorts, sum);
    std::erase(InputPorts, sum);
  }
  void ClearDesignPorts() override {
    OutputPorts.clear();
    InputPorts.clear();
  }
  int16_t CurrentProgram() const override { return Program; }
  TDSPRateContext* RateContext() override { return Context; }
  void SaveConnections() override { ++ConnectionSaves; }
  void LoadConnections() override { ++ConnectionLoads; }

  int Locks = 0, Unlocks = 0, Depth = 0;
  int ConnectionSaves = 0, ConnectionLoads = 0;
  int16_t Program = 0;
  // Not owned, and null until a test sets it, which has to happen before a master asks for the
  // rate.
  TDSPRateContext* Context = nullptr;
  std::vector<int32_t> Messages;
  std::vector<TSPBase*> OutputPorts;
  std::vector<TSPBase*> InputPorts;
};

}  // namespace designer_test
