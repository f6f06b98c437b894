/*
 * Keeps one timer and one member list per interval in a function-local map. Joining first leaves
 * the old clock, then adds the member and starts the timer if it stands still. Each timeout runs
 * Tick, which calls the members in the order they joined, and leaving stops a timer whose list has
 * become empty.
 */
#include "ui/gui/FrameClock.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace {
struct TMember {
  const void* Key;
  std::function<void()> Tick;
};
// The timers live with the application.
struct TClock {
  // Turns null when the application object deletes its child timer, so InFrameClock and
  // LeaveFrameClock never touch a dead one.
  QPointer<QTimer> Timer;
  std::vector<TMember> Members;
};
std::map<uint32_t, TClock>& Clocks() {
  static std::map<uint32_t, TClock> clocks;
  return clocks;
}

std::vector<TMember>::iterator Find(std::vector<TMember>& list, const void* member) {
  return std::find_if(list.begin(), list.end(), [member](const TMember& m) { return m.Key == member; });
}

void Tick(uint32_t ms) {
  auto& clocks = Clocks();
  const auto it = clocks.find(ms);
  if (it == clocks.end()) return;
  // Only keys are copied, so a member that first joins during this tick waits for the next one.
  std::vector<const void*> keys;
  keys.reserve(it->second.Members.size());
  for (const TMember& m : it->second.Members) keys.push_back(m.Key);
  for (const void* key : keys) {
    // An earlier tick may have taken this member out, or freed it.
    auto& list = it->second.Members;
    const auto at = Find(list, key);
    if (at == list.end()) continue;
    // Copied because the callback may leave or rejoin, which destroys the stored function while it
    // runs.
    const std::function<void()> tick = at->Tick;
    tick();
  }
}
}  // namespace

void LeaveFrameClock(const void* member) {
  for (auto& [ms, clock] : Clocks()) {
    const auto at = Find(clock.Members, member);
    if (at == clock.Members.end()) continue;
    clock.Members.erase(at);
    if (clock.Members.empty() && clock.Timer) clock.Timer->stop();
    return;
  }
}

void JoinFrameClock(const void* member, uint32_t ms, std::function<void()> tick) {
  LeaveFrameClock(member);
  TClock& clock = Clocks()[ms];
  clock.Members.push_back({member, std::move(tick)});
  if (!clock.Timer) {
    clock.Timer = new QTimer(QCoreApplication::instance());
    clock.Timer->setInterval(static_cast<int>(ms));
    QObject::connect(clock.Timer.data(), &QTimer::timeout, [ms] { Tick(ms); });
  }
  if (!clock.Timer->isActive()) clock.Timer->start();
}

bool InFrameClock(const void* member, uint32_t ms) {
  auto& clocks = Clocks();
  const auto it = clocks.find(ms);
  return it != clocks.end() && it->second.Timer && it->second.Timer->isActive() &&
         Find(it->second.Members, member) != it->second.Members.end();
}
