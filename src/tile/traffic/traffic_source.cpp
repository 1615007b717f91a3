// The traffic provider's link levels, kept per cell.
#include "tile/traffic/traffic_source.h"

#include <chrono>
#include <map>
#include <mutex>

#include "platform/traffic_link.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Kept {
  TmqTrafficLinkLevels levels;
  Clock::time_point at;
};

// One instance serves the whole process, and lock guards every other field. failedAt means
// something only while failure is not 0.
struct Source {
  std::mutex lock;
  std::string address;  // empty: the link's default
  uint32_t timeoutMs = 150;
  uint32_t keepMs = 4000;
  uint32_t holdOffMs = 3000;
  std::map<int32_t, Kept> cells;
  Clock::time_point failedAt{};
  int32_t failure = 0;  // the last failure, while holding off
  bool reached = false;
};

Source& TheSource() {
  static Source s;
  return s;
}

}  // namespace

// A keepMs or holdOffMs of 0 turns that wait off, since the elapsed time is never below zero.
void tmq_traffic_ConfigureSource(const std::string& address, uint32_t timeoutMs, uint32_t keepMs, uint32_t holdOffMs) {
  Source& s = TheSource();
  std::lock_guard<std::mutex> hold(s.lock);
  s.address = address;
  s.timeoutMs = timeoutMs;
  s.keepMs = keepMs;
  s.holdOffMs = holdOffMs;
  s.cells.clear();
  s.failure = 0;
  s.reached = false;
}

bool tmq_traffic_SourceReached() {
  Source& s = TheSource();
  std::lock_guard<std::mutex> hold(s.lock);
  return s.reached;
}

// Tries the kept answer first, then the hold-off, then the provider, so fresh cells are still
// served while the provider is failing. out is emptied up front, so a failure leaves no old levels
// in it.
int32_t tmq_traffic_CellLevels(int32_t cellId, TmqTrafficLinkLevels* out) {
  if (out == nullptr) return kTrafficLinkBadArgument;
  out->clear();
  Source& s = TheSource();
  std::unique_lock<std::mutex> hold(s.lock);
  const Clock::time_point now = Clock::now();
  // With keepMs at 4000, an answer 3999 ms old is served and one 4000 ms old is fetched again.
  if (auto it = s.cells.find(cellId); it != s.cells.end() && now - it->second.at < std::chrono::milliseconds(s.keepMs)) {
    *out = it->second.levels;
    return 0;
  }
  if (s.failure != 0 && now - s.failedAt < std::chrono::milliseconds(s.holdOffMs)) return s.failure;
  // Address and time-out are copied under the lock, because tmq_traffic_ConfigureSource may change
  // them once it is released.
  const std::string address = s.address.empty() ? plat::traffic_link_address() : s.address;
  const uint32_t timeout = s.timeoutMs;
  hold.unlock();  // the call waits outside the lock
  plat::TrafficLinkReply reply;
  int32_t r = plat::traffic_link_call(address, kTrafficOpCellLevels, 0, cellId, 0, timeout, &reply);
  if (r == 0 && reply.status != 0) r = kTrafficLinkBadReply;
  TmqTrafficLinkLevels levels;
  if (r == 0) plat::traffic_link_parse_levels(reply.payload.data(), reply.payload.size(), &levels);
  hold.lock();
  if (r != 0) {
    s.failure = r;
    s.failedAt = Clock::now();
    s.reached = false;
    return r;
  }
  s.failure = 0;
  s.reached = true;
  // The cache takes its copy before the levels are moved to the caller; the other order would keep
  // a moved-from vector.
  s.cells[cellId] = Kept{levels, Clock::now()};
  *out = std::move(levels);
  return 0;
}

int32_t tmq_traffic_LevelCondition(int32_t level) {
  switch (level) {
    case kTrafficLevelFree: return 0;
    case kTrafficLevelSlow: return 2;
    case kTrafficLevelJam: return 4;
    case kTrafficLevelClosed: return 5;
    default: return -1;
  }
}

// Example: slow, class 3, class speed 60 gives speed 20 and state 1, so 20 | 128 | 3 << 29. An
// unknown level gives 0, which no known level can, as their states are not 0.
uint32_t tmq_traffic_LevelWord(int32_t level, int32_t roadClass, int32_t classSpeed) {
  // The speed measured on the link, as a share of its class's speed.
  int32_t speed = classSpeed;
  uint32_t state = 0;
  switch (level) {
    case kTrafficLevelFree: state = 4, speed = classSpeed; break;
    case kTrafficLevelSlow: state = 1, speed = classSpeed / 3; break;
    case kTrafficLevelJam: state = 5, speed = classSpeed / 12; break;
    case kTrafficLevelClosed: state = 3, speed = 0; break;
    default: return 0;
  }
  // A jam at class speed 10 divides down to 0; it is raised to 1 so that only a closed link has
  // speed 0.
  if (speed < 1 && level != kTrafficLevelClosed) speed = 1;
  // Seven bits hold at most 127; a larger speed would spill into the state bits.
  if (speed > 127) speed = 127;
  return static_cast<uint32_t>(speed) | (state << 7) | (static_cast<uint32_t>(roadClass & 7) << 29);
}
