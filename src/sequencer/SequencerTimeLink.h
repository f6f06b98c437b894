#pragma once
// The song side of the position edits and loop displays: their link onto one
// sequencer's meter list, loop range and play position. One view of the
// sequencer, which must outlive it; it hands the sequencer's messages on to
// its receivers. GUI thread.

#include <vector>

#include "sequencer/Sequencer.h"
#include "ui/SongTimeLink.h"

class TSequencerTimeLink : public TSongTimeLink, public TSequencerView {
 public:
  explicit TSequencerTimeLink(TSequencer& sequencer);
  ~TSequencerTimeLink() override;
  TSequencerTimeLink(const TSequencerTimeLink&) = delete;
  TSequencerTimeLink& operator=(const TSequencerTimeLink&) = delete;

  void TicksToBarBeatTick(int32_t ticks, TTimePosition& rec) override;
  void GetBarByNumber(int32_t bar, TTimeBarRecord& out) override;
  int32_t BarCount() override;
  int32_t LoopStart() override { return Sequencer_.LoopStart; }
  int32_t LoopEnd() override { return Sequencer_.LoopEnd; }
  int32_t PlayPosition() override;
  void SetLoopStart(int32_t ticks) override { Sequencer_.SetLoopStart(ticks); }
  void SetLoopEnd(int32_t ticks) override { Sequencer_.SetLoopEnd(ticks); }
  void AddReceiver(TSongTimeReceiver* receiver) override;
  void RemoveReceiver(TSongTimeReceiver* receiver) override;

  void SequencerMessage(int32_t message, int32_t lParam) override;

 private:
  TSequencer& Sequencer_;
  std::vector<TSongTimeReceiver*> Receivers_;
};
