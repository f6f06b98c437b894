#pragma once
// One timer per interval for the controls that redraw on a clock (the bar
// meters, the level texts): the members of a tick repaint in one paint pass,
// where a timer each woke the event loop and a repaint one by one. A clock
// with no members stands still. GUI thread.

#include <cstdint>
#include <functional>

// The interval the bar meters redraw at by default; the texts shown beside
// them follow the same tick.
inline constexpr uint32_t kFrameClockMs = 20;

// Adds or replaces `member`'s tick (one clock per member); a member may join,
// leave or free members from inside a tick.
void JoinFrameClock(const void* member, uint32_t ms, std::function<void()> tick);
void LeaveFrameClock(const void* member);
bool InFrameClock(const void* member, uint32_t ms);
