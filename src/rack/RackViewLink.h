#pragma once
// What the rack knows of its window's view: whether one is set, a redraw
// request that reaches it through the GUI hand-off (message 12213), and the
// hook that lets windows bound to a rack go before the rack does. The view
// itself (panels, wires, regions) lives in gui/, since its sizes follow font
// metrics. GUI thread.

#include <cstdint>
#include <functional>

class TSynth;

class TRackViewLink {
 public:
  virtual ~TRackViewLink() = default;
  virtual void RackChanged() = 0;
};
constexpr int32_t kMsgRackRefresh = 12213;

void SetRackView(TSynth& synth, TRackViewLink* view);
TRackViewLink* RackViewOf(const TSynth& synth);
// Runs on the GUI thread after a refresh request, before the view redraws.
void SetRackChangedHandler(TSynth& synth, std::function<void()> handler);
// Runs first when the rack is destroyed: windows bound to it close with it.
void SetRackGoingHandler(TSynth& synth, std::function<void()> handler);
// Posts message 12213; on the GUI thread the changed handler runs and the view
// redraws, unless the rack is being destroyed or has no view by then.
void RequestRackRefresh(TSynth& synth);
// "Ensure all plugins in view": every panel's left and top within 0..800.
void ClampPanelPositions(TSynth& synth);
// The rack's destructor calls it first: runs the going handler, drops pending
// requests and forgets the rack.
void RackGoing(TSynth& synth);
