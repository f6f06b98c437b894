/*
 * Holds the engine link through which MIDI goes out, with a silent object standing in while none
 * is set.
 */
#include "song/RackLinks.h"

#include <atomic>

namespace {
class TSilentEngineLink final : public TSequencerEngineLink {
 public:
  void SendMidi(int32_t, uint32_t) override {}
};
TSilentEngineLink g_silent;
std::atomic<TSequencerEngineLink*> g_engine{nullptr};
}  // namespace

uint32_t VstLastAutomationTime = 0;

TSequencerEngineLink& SequencerEngine() {
  // Pairs with the release store, so a thread that sees a new engine also sees it fully built.
  TSequencerEngineLink* e = g_engine.load(std::memory_order_acquire);
  return e ? *e : g_silent;
}

void SetSequencerEngine(TSequencerEngineLink* engine) { g_engine.store(engine, std::memory_order_release); }

void SequencerSendMidi(int32_t port, uint32_t message) { SequencerEngine().SendMidi(port, message); }
