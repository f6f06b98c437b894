// Card ports and wires: every connection exists twice, as a wire on the
// source's output port and as a wire on the destination's input port; the
// input side also registers the source's output sum with its input sum.
#include <algorithm>
#include <cmath>

#include "base/NumberHelpers.h"
#include "plugin/DSPPluginX.h"

// Returns the address of a member array, never null, so callers dereference it directly.
TInputOutPutArray* TDSPPLuginX::PortArray(bool isMidi, bool inputs) {
  if (isMidi) return inputs ? &MidiInputs : &MidiOutputs;
  return inputs ? &AudioInputs : &AudioOutputs;
}

// Discards the existing ports with their wires, so the caller must hold the audio lock. A negative
// count gives an empty array. An input port gets only an input sum and an output port only an
// output sum.
void TDSPPLuginX::BuildPortArray(TInputOutPutArray& ports, int32_t count, bool inputs, const char* fixedName) {
  ports.clear();
  for (int32_t i = 0; i < std::max(count, 0); ++i) {
    auto port = std::make_unique<TInputOutputs>();
    if (inputs) {
      port->InputSum = new TInputChannelSum();
      port->InputSum->SetRateContext(Context);
    } else {
      port->OutputSum = new TOutputChannelSum();
      port->OutputSum->SetRateContext(Context);
    }
    port->Valid = true;
    if (fixedName) port->Name = fixedName;
    ports.push_back(std::move(port));
  }
}

void TDSPPLuginX::BuildPorts() {
  TAudioLockGuard lock;
  BuildPortArray(AudioInputs, AudioInputCount, true, nullptr);
  BuildPortArray(AudioOutputs, AudioOutputCount, false, nullptr);
  // Names stereo pairs when there are several outputs: port 0 becomes "1+2" and port 1 "3+4". A
  // lone output gets no name.
  if (AudioOutputs.size() > 1)
    for (size_t i = 0; i < AudioOutputs.size(); ++i)
      AudioOutputs[i]->Name = std::to_string(2 * i + 1) + "+" + std::to_string(2 * i + 2);
}

void TDSPPLuginX::SetRateContext(TDSPRateContext* given) {
  // The base class goes first because the sums below are given Context as it leaves it, not the
  // argument.
  TDSPBasePlugin::SetRateContext(given);
  for (auto* ports : {&AudioInputs, &AudioOutputs, &MidiInputs, &MidiOutputs})
    for (auto& p : *ports) {
      if (p->InputSum) p->InputSum->SetRateContext(Context);
      if (p->OutputSum) p->OutputSum->SetRateContext(Context);
    }
}

void TDSPPLuginX::ConnectionsChanged() {
  TDSPBasePlugin::ConnectionsChanged();
  // During destruction only the base class is told; the wiring hook and the notifications are
  // skipped.
  if (Destroying) return;
  WiringChanged();
  Notify(kNotifyWiring, 0);
  NotifyHost();
}

// Makes only this card's half of the connection; ConnectInput must be called on the other card. It
// returns true even when nothing was added, as for a bad port, an empty handle or a wire that
// exists already, whose gain is then kept.
bool TDSPPLuginX::ConnectOutput(int32_t outPort, int32_t inPort, bool isMidi, double gain, TDSPPLuginX** remote) {
  TAudioLockGuard lock;
  TInputOutPutArray& ports = *PortArray(isMidi, false);
  if (outPort < 0 || outPort >= static_cast<int32_t>(ports.size()) || !remote || !*remote) return true;
  TInputOutputs& port = *ports[static_cast<size_t>(outPort)];
  for (const auto& w : port.Wires)
    if (w->RemoteHandle == remote && w->RemotePort == inPort) return true;
  auto wire = std::make_unique<TCardWire>();
  wire->RemoteHandle = remote;
  wire->Gain = gain;
  wire->RemotePort = static_cast<int16_t>(inPort);
  port.Wires.push_back(std::move(wire));
  // WireCount has to match Wires.size(), because GatherInputs loops by it and ApplyTarget checks
  // indices against it.
  ++port.WireCount;
  ConnectionsChanged();
  return true;
}

bool TDSPPLuginX::ConnectInput(int32_t outPort, int32_t inPort, bool isMidi, double gain, TDSPPLuginX** remote) {
  TAudioLockGuard lock;
  TInputOutPutArray& ports = *PortArray(isMidi, true);
  if (inPort < 0 || inPort >= static_cast<int32_t>(ports.size()) || !remote || !*remote) return true;
  TDSPPLuginX* source = *remote;
  TInputOutPutArray& sourcePorts = *source->PortArray(isMidi, false);
  // Unlike ConnectOutput, this half also checks the remote port, since it takes the address of
  // that port's output sum.
  if (outPort < 0 || outPort >= static_cast<int32_t>(sourcePorts.size())) return true;
  TInputOutputs& port = *ports[static_cast<size_t>(inPort)];
  for (const auto& w : port.Wires)
    if (w->Remote() == source && w->RemotePort == outPort) return true;
  auto wire = std::make_unique<TCardWire>();
  wire->RemoteHandle = remote;
  wire->Gain = gain;
  wire->RemotePort = static_cast<int16_t>(outPort);
  // This points at the OutputSum field inside the source's port object. Ports are held by
  // unique_ptr, so the address survives growth of the array but not a rebuild by BuildPortArray.
  wire->SourceRef = &sourcePorts[static_cast<size_t>(outPort)]->OutputSum;
  // The wire is a heap object, so &wire->Gain stays valid when the pointer moves into Wires.
  // Adding the source and the wire together keeps source j and wire j the same connection, which
  // GatherInputs relies on.
  port.InputSum->AddSource(wire->SourceRef, &wire->Gain);
  port.Wires.push_back(std::move(wire));
  ++port.WireCount;
  ConnectionsChanged();
  return true;
}

// The source entry goes first, because it refers to the Gain inside the wire that is destroyed
// next. The caller must hold the audio lock and make any ConnectionsChanged call itself.
void TDSPPLuginX::RemoveWire(TInputOutputs& port, size_t index, bool isInput) {
  if (isInput && port.InputSum) port.InputSum->RemoveSource(port.Wires[index]->SourceRef, &port.Wires[index]->Gain);
  port.Wires.erase(port.Wires.begin() + static_cast<std::ptrdiff_t>(index));
  --port.WireCount;
}

// Drops this card's half only and returns whether it was found. The remote is recognised by its
// RackId, so a wire whose remote is gone never matches; RemoveDanglingWires removes those.
bool TDSPPLuginX::DisconnectOutput(int32_t outPort, int32_t inPort, bool isMidi, int16_t remoteId) {
  TAudioLockGuard lock;
  TInputOutPutArray& ports = *PortArray(isMidi, false);
  if (outPort < 0 || outPort >= static_cast<int32_t>(ports.size())) return false;
  TInputOutputs& port = *ports[static_cast<size_t>(outPort)];
  for (size_t i = 0; i < port.Wires.size(); ++i) {
    const TDSPPLuginX* r = port.Wires[i]->Remote();
    if (port.Wires[i]->RemotePort == inPort && r && r->RackId == remoteId) {
      RemoveWire(port, i, false);
      return true;
    }
  }
  return false;
}

// The own port comes first here, whereas ConnectInput takes the output port first. Both are
// int32_t, so the compiler will not notice a swap.
bool TDSPPLuginX::DisconnectInput(int32_t inPort, int32_t outPort, bool isMidi, int16_t remoteId) {
  TAudioLockGuard lock;
  TInputOutPutArray& ports = *PortArray(isMidi, true);
  if (inPort < 0 || inPort >= static_cast<int32_t>(ports.size())) return false;
  TInputOutputs& port = *ports[static_cast<size_t>(inPort)];
  for (size_t i = 0; i < port.Wires.size(); ++i) {
    const TDSPPLuginX* r = port.Wires[i]->Remote();
    if (port.Wires[i]->RemotePort == outPort && r && r->RackId == remoteId) {
      RemoveWire(port, i, true);
      return true;
    }
  }
  return false;
}

void TDSPPLuginX::AdoptInputPort(TInputChannelSum* sum) {
  if (!sum) return;
  TAudioLockGuard lock;
  auto port = std::make_unique<TInputOutputs>();
  port->InputSum = sum;
  // The sum belongs to the caller, unlike those BuildPortArray creates for its ports.
  port->OwnsSums = false;
  port->Valid = true;
  AudioInputs.push_back(std::move(port));
  AudioInputCount = static_cast<int32_t>(AudioInputs.size());
  if (!Destroying) ConnectionsChanged();
}

void TDSPPLuginX::RemoveInputPort(size_t index) {
  TAudioLockGuard lock;
  if (index >= AudioInputs.size()) return;
  const auto at = [](size_t i) { return static_cast<int32_t>(i); };
  // The far ends of this port's wires must go before the later ports are renumbered. When port 1
  // is removed, wires into port 2 are renamed to 1 and could then be mistaken for wires into the
  // old port 1. Renumbering in ascending order avoids the same clash between later ports.
  if (!Destroying) {
    for (auto& w : AudioInputs[index]->Wires)
      if (TDSPPLuginX* r = w->Remote()) r->DisconnectOutput(w->RemotePort, at(index), false, RackId);
    // The remote ends of the wires into later ports name those ports by index.
    for (size_t j = index + 1; j < AudioInputs.size(); ++j)
      for (auto& w : AudioInputs[j]->Wires)
        if (TDSPPLuginX* r = w->Remote())
          if (TCardWire* back = r->FindOutputWire(w->RemotePort, at(j), false, RackId)) back->RemotePort = static_cast<int16_t>(j - 1);
  }
  // An adopted sum can outlive its port, so its pointers into the port's wires are cleared before
  // those wires are destroyed.
  if (AudioInputs[index]->InputSum) AudioInputs[index]->InputSum->ClearSources();
  AudioInputs.erase(AudioInputs.begin() + static_cast<std::ptrdiff_t>(index));
  AudioInputCount = static_cast<int32_t>(AudioInputs.size());
  if (!Destroying) ConnectionsChanged();
}

namespace {
// A port out of range gives null, as does a wire whose remote is gone. The port keeps ownership of
// the result, which is valid only until that wire is removed.
TCardWire* FindWire(TInputOutPutArray& ports, int32_t port, int32_t remotePort, int16_t remoteId) {
  if (port < 0 || port >= static_cast<int32_t>(ports.size())) return nullptr;
  for (auto& w : ports[static_cast<size_t>(port)]->Wires) {
    const TDSPPLuginX* r = w->Remote();
    if (w->RemotePort == remotePort && r && r->RackId == remoteId) return w.get();
  }
  return nullptr;
}
}  // namespace

TCardWire* TDSPPLuginX::FindInputWire(int32_t port, int32_t remotePort, bool isMidi, int16_t remoteId) {
  return FindWire(*PortArray(isMidi, true), port, remotePort, remoteId);
}
TCardWire* TDSPPLuginX::FindOutputWire(int32_t port, int32_t remotePort, bool isMidi, int16_t remoteId) {
  return FindWire(*PortArray(isMidi, false), port, remotePort, remoteId);
}
bool TDSPPLuginX::HasOutputWire(int32_t outPort, int32_t inPort, bool isMidi, int16_t remoteId) {
  return FindOutputWire(outPort, inPort, isMidi, remoteId) != nullptr;
}
bool TDSPPLuginX::HasInputWire(int32_t inPort, int32_t outPort, bool isMidi, int16_t remoteId) {
  return FindInputWire(inPort, outPort, isMidi, remoteId) != nullptr;
}

// The remote cards drop their halves one by one, then this card clears its own lists whole. A wire
// from the card to itself needs no remote call, since the two loops clear both of its halves.
void TDSPPLuginX::DisconnectAll() {
  TAudioLockGuard lock;
  for (bool isMidi : {false, true}) {
    for (size_t p = 0; p < PortArray(isMidi, false)->size(); ++p) {
      TInputOutputs& port = *(*PortArray(isMidi, false))[p];
      for (auto& w : port.Wires)
        if (TDSPPLuginX* r = w->Remote(); r && r != this)
          r->DisconnectInput(w->RemotePort, static_cast<int32_t>(p), isMidi, RackId);
      port.Wires.clear();
      port.WireCount = 0;
    }
    for (size_t p = 0; p < PortArray(isMidi, true)->size(); ++p) {
      TInputOutputs& port = *(*PortArray(isMidi, true))[p];
      for (auto& w : port.Wires)
        if (TDSPPLuginX* r = w->Remote(); r && r != this)
          r->DisconnectOutput(w->RemotePort, static_cast<int32_t>(p), isMidi, RackId);
      // Sources are cleared before the wires because they point at the wires' gains.
      if (port.InputSum) port.InputSum->ClearSources();
      port.Wires.clear();
      port.WireCount = 0;
    }
  }
}

// Keeps a wire only if its port is valid, its remote exists and the remote holds the matching half
// that points back here.
void TDSPPLuginX::RemoveDanglingWires() {
  TAudioLockGuard lock;
  for (bool isMidi : {false, true}) {
    for (bool inputs : {false, true}) {
      TInputOutPutArray& ports = *PortArray(isMidi, inputs);
      for (size_t p = 0; p < ports.size(); ++p) {
        TInputOutputs& port = *ports[p];
        // The index advances only when a wire is kept, since a removal moves the next wire into
        // the same place.
        for (size_t i = 0; i < port.Wires.size();) {
          TDSPPLuginX* r = port.Wires[i]->Remote();
          const int32_t rp = port.Wires[i]->RemotePort;
          const bool keep = port.Valid && r &&
                            (inputs ? r->HasOutputWire(rp, static_cast<int32_t>(p), isMidi, RackId)
                                    : r->HasInputWire(rp, static_cast<int32_t>(p), isMidi, RackId));
          if (keep) ++i;
          else RemoveWire(port, i, inputs);
        }
      }
    }
  }
}

// Writes this card's halves, with Side -2 for inputs and -1 for outputs. A wire between two saved
// cards therefore appears in both lists.
bool TDSPPLuginX::SaveConnections(TSynthCardConnections& list) const {
  auto save = [&](const TInputOutPutArray& ports, int16_t side, uint8_t midi) {
    for (size_t p = 0; p < ports.size(); ++p)
      for (const auto& w : ports[p]->Wires) {
        TSynthConfigIOS c;
        c.Port = static_cast<int16_t>(p);
        c.Side = side;
        c.RemotePort = w->RemotePort;
        // Gain is stored as an integer where 8191 means 1.0, so a gain of 2.0 becomes 16382.
        c.Gain = RoundToInt(w->Gain * 8191);
        c.Remote = w->RemoteHandle;
        c.IsMidi = midi;
        list.push_back(c);
      }
  };
  save(AudioInputs, -2, 0);
  save(MidiInputs, -2, 1);
  save(AudioOutputs, -1, 0);
  save(MidiOutputs, -1, 1);
  return true;
}

// Makes both halves of each usable entry. A wire listed by both cards is made once, because the
// connect methods ignore duplicates.
bool TDSPPLuginX::LoadConnections(const TSynthCardConnections& list) {
  bool used = false;
  for (const auto& c : list) {
    if ((c.Side != -2 && c.Side != -1) || !c.Remote || !*c.Remote) continue;
    TDSPPLuginX* remote = *c.Remote;
    TDSPPLuginX** self = GetCardHandle();
    TDSPPLuginX* source = c.Side == -2 ? remote : this;
    TDSPPLuginX* dest = c.Side == -2 ? this : remote;
    // Port is this card's end and RemotePort the other. For Side -2 this card is the destination,
    // so Port is the input and RemotePort the output; for Side -1 the roles swap.
    const int32_t outPort = c.Side == -2 ? c.RemotePort : c.Port;
    const int32_t inPort = c.Side == -2 ? c.Port : c.RemotePort;
    const bool midi = c.IsMidi != 0;
    // Both ports are checked before either connect call. ConnectOutput does not check the input
    // port, so a bad one would leave a half connection.
    if (inPort < 0 || inPort >= static_cast<int32_t>(dest->PortArray(midi, true)->size())) continue;
    if (outPort < 0 || outPort >= static_cast<int32_t>(source->PortArray(midi, false)->size())) continue;
    TDSPPLuginX** sourceHandle = c.Side == -2 ? c.Remote : self;
    TDSPPLuginX** destHandle = c.Side == -2 ? self : c.Remote;
    source->ConnectOutput(outPort, inPort, midi, 1.0, destHandle);
    dest->ConnectInput(outPort, inPort, midi, 1.0, sourceHandle);
    used = true;
  }
  return used;
}

// The card lists itself before visiting its sources, so the check above the push ends the
// recursion when cards are wired in a loop, and a card reached by two paths is listed once.
void TDSPPLuginX::CollectUpstreamCards(TDSPProcessList& list) {
  if (std::find(list.begin(), list.end(), this) != list.end()) return;
  list.push_back(this);
  for (auto* ports : {&AudioInputs, &MidiInputs})
    for (auto& port : *ports)
      for (auto& w : port->Wires)
        if (TDSPPLuginX* r = w->Remote()) r->CollectUpstreamCards(list);
}

void TDSPPLuginX::SendMidiToOutput(const TSynthCardEventData& event, int32_t port) {
  if (port < 0 || port >= static_cast<int32_t>(MidiOutputs.size())) return;
  // Delivery goes through the receiver's MidiIn, so an active card gets the event at its next
  // flush.
  for (auto& w : MidiOutputs[static_cast<size_t>(port)]->Wires)
    if (TDSPPLuginX* r = w->Remote()) r->MidiIn(event);
}

// Sets the parameter of the same index on the wired cards directly, without passing through their
// MIDI queues.
void TDSPPLuginX::ForwardParamToOutput(int32_t index, double value, int32_t port) {
  if (port < 0 || port >= static_cast<int32_t>(MidiOutputs.size())) return;
  for (auto& w : MidiOutputs[static_cast<size_t>(port)]->Wires)
    if (TDSPPLuginX* r = w->Remote()) r->SetParamNormalized(index, value);
}
