#pragma once
// What a design master needs of the card that hosts it. The design-host card
// implements it; tests use a recording double.

#include <cstdint>
#include <string>

#include "engine/DSPBase.h"

class TOutputChannelSum;
class TInputChannelSum;
class TSPBase;

// Messages a master sends its host.
constexpr int32_t kHostStructureChanged = 2041;
constexpr int32_t kHostPortsChanged = 2044;
// Messages the rack sends the card that runs a design.
constexpr int32_t kHostPitchBend = 2051;   // the card's pitch bend goes on to the design
constexpr int32_t kHostDesignSaved = 2056; // 1 when the design holds no unsaved change

class TDesignHost {
 public:
  virtual ~TDesignHost() = default;
  // The program-wide audio lock, entered and left through the host card.
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
  virtual void HostMessage(int32_t code) = 0;
  // The card's port tables: a design's output and input sums become card ports.
  virtual void AddDesignOutputPort(TOutputChannelSum* sum) = 0;
  virtual void AddDesignInputPort(TInputChannelSum* sum) = 0;
  virtual void RemoveDesignPort(TSPBase* sum) = 0;
  virtual void ClearDesignPorts() = 0;
  virtual int16_t CurrentProgram() const = 0;
  virtual TDSPRateContext* RateContext() = 0;
  // A panel gesture on the design's parameter `index` (normalised value); the
  // card sets it back into the control. False when the host has no such
  // parameter (the control then takes the value itself). GUI thread.
  virtual bool SetParamFromPanel(int32_t /*index*/, bool /*flag*/, double /*value*/) { return false; }
  // The card's text of a parameter value of a display kind.
  virtual std::string FormatParamText(int32_t kind, double value, double min, double max);
  // The card keeps its rack wiring while its design is replaced.
  virtual void SaveConnections() {}
  virtual void LoadConnections() {}
};
