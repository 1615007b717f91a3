// Message queues, block-device notifications over the mounts file's volumes,
// and volume probes.
#include "platform/block_device.h"

#include <sys/stat.h>

#include <algorithm>
#include <deque>
#include <fstream>
#include <map>
#include <sstream>

#include "plat_internal.h"
#include "platform/config.h"
#include "platform/device.h"
#include "platform/file.h"

namespace plat {
namespace {

// A bounded first-in, first-out queue whose two limits are fixed at creation. A successful wait
// takes nothing out, so two threads can wake for one message and the slower one finds the queue
// empty; msg_queue_read loops for that reason.
struct QueueObject : Object {
  QueueObject(uint32_t count, uint32_t bytes) : Object(ObjectKind::kMsgQueue), maxMessages(count), maxBytes(bytes) {}
  bool waitable() const override { return true; }
  // Signalled while a message waits; reading takes it, not the wait.
  bool try_acquire(uint64_t) override { return !messages.empty(); }
  const uint32_t maxMessages;
  const uint32_t maxBytes;
  std::deque<std::vector<uint8_t>> messages;  // under wait_mutex()
};

struct RequestObject : Object {
  RequestObject() : Object(ObjectKind::kDeviceRequest) {}
  // Taken with acquire_object when the request is made, so the queue outlives its handle while
  // PostLocked can still write to it. stop_device_notifications moves it out and leaves null.
  Object* queue = nullptr;  // a reference of its own
};

// Folds ASCII letters only; the bytes of a multi-byte UTF-8 character pass through unchanged.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

// "a=b;c=d" into pairs, keys lower-cased.
std::vector<std::pair<std::string, std::string>> SettingPairs(const char* key) {
  std::vector<std::pair<std::string, std::string>> out;
  std::stringstream in(config_value(key));
  std::string item;
  while (std::getline(in, item, ';')) {
    const size_t eq = item.find('=');
    // An item without '=' is skipped, and the split is at the first '=', so a value may contain
    // more of them. " \Card = /mnt/A ; x" gives the single pair ("card", "/mnt/A"): the value
    // keeps its case.
    if (eq == std::string::npos) continue;
    std::string name = Trim(item.substr(0, eq));
    while (!name.empty() && (name.front() == '\\' || name.front() == '/')) name.erase(name.begin());
    if (!name.empty()) out.emplace_back(Lower(name), Trim(item.substr(eq + 1)));
  }
  return out;
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::pair<std::string, std::string>> MountLines() {
  // The file is read afresh on each call, so edits take effect without a restart. A file that
  // can't be opened counts as one with no volumes.
  std::ifstream in(device_mounts_file(), std::ios::binary);
  if (!in) return {};
  std::stringstream text;
  text << in.rdbuf();
  const std::string s = text.str();
  return device_parse_mounts(s.data(), s.size());
}

// The device name of a volume of the mounts file, or empty.
std::string DeviceOfVolume(const std::string& volume) {
  const std::string wanted = Lower(volume);
  const auto named = SettingPairs("block.devices");
  // Once the setting holds a usable pair it replaces the numbering below completely: a volume it
  // doesn't list has no device, even if the mounts file names it.
  if (!named.empty()) {
    for (const auto& [device, vol] : named)
      if (Lower(vol) == wanted) return device;
    return "";
  }
  // Without the setting, the device number is the volume's position, counted from 1: the third
  // entry is "dsk3:". Reordering the mounts file therefore renames devices.
  const auto lines = MountLines();
  for (size_t i = 0; i < lines.size(); ++i)
    if (Lower(lines[i].first) == wanted) return "dsk" + std::to_string(i + 1) + ":";
  return "";
}

// State shared by the requests, the watcher callback and the injection calls, all of it under mu.
// Where both locks are needed, mu is taken before wait_mutex() (see WriteTo), so code that holds
// wait_mutex() must not go on to take mu.
struct Registry {
  std::mutex mu;
  std::vector<RequestObject*> requests;
  std::map<std::string, bool> watched;   // device (lower case) -> attached, from the volumes
  std::map<std::string, bool> injected;  // device (lower case) -> attached, from tests
  DeviceWatch* watch = nullptr;
};

Registry& R() {
  // Allocated once and not destroyed, so a callback that arrives during program exit still finds a
  // live mutex and maps.
  static auto* r = new Registry;
  return *r;
}

// The caller holds R().mu. An injected entry overrides the watched one in both directions, so
// injecting false hides a mounted volume. A device in neither map counts as detached.
bool AttachedLocked(const std::string& device) {
  Registry& r = R();
  auto i = r.injected.find(device);
  if (i != r.injected.end()) return i->second;
  auto w = r.watched.find(device);
  return w != r.watched.end() && w->second;
}

std::vector<std::string> AttachedNamesLocked() {
  Registry& r = R();
  std::vector<std::string> names;
  // A device marked attached in both maps is listed once, by this loop; one that is watched as
  // attached but injected as detached is left out.
  for (const auto& [name, on] : r.watched)
    if (on && AttachedLocked(name)) names.push_back(name);
  for (const auto& [name, on] : r.injected)
    if (on && r.watched.count(name) == 0) names.push_back(name);
  return names;
}

void WriteTo(Object* queue, const std::vector<uint8_t>& record) {
  std::lock_guard<std::mutex> lock(wait_mutex());
  auto* q = static_cast<QueueObject*>(queue);
  // A notification that finds the queue full, or is larger than the queue's message limit, is
  // dropped without an error, so a slow reader can't block the thread that reports the change.
  if (q->messages.size() >= q->maxMessages || record.size() > q->maxBytes) return;
  q->messages.push_back(record);
  notify_waiters_locked();
}

// Under R().mu.
void PostLocked(const std::string& device, bool attached) {
  // The record is built once and copied to each request's queue. Two requests that share a queue
  // make it receive the record twice.
  const std::vector<uint8_t> record = device_detail_record(device, attached);
  for (RequestObject* req : R().requests) WriteTo(req->queue, record);
}

// A device whose effective state changes is announced.
void SetWatched(const std::string& device, bool attached) {
  std::lock_guard<std::mutex> lock(R().mu);
  // The state is compared before and after through AttachedLocked, not through the watched map.
  // While an injected entry hides the device, a volume event updates watched but posts nothing.
  const bool before = AttachedLocked(device);
  R().watched[device] = attached;
  if (AttachedLocked(device) != before) PostLocked(device, attached);
}

void OnVolume(DeviceEvent event, const std::string& volume, void*) {
  // The lookup may read the mounts file, so it is done before SetWatched takes the registry lock.
  // Any event other than an arrival is treated as a detach.
  const std::string device = DeviceOfVolume(volume);
  if (!device.empty()) SetWatched(device, event == DeviceEvent::kVolumeArrived);
}

}  // namespace

Handle msg_queue_create(uint32_t max_messages, uint32_t max_message_bytes) {
  if (max_messages == 0 || max_message_bytes == 0) {
    set_last_error(kErrorInvalidParameter);
    return nullptr;
  }
  return register_object(new QueueObject(max_messages, max_message_bytes));
}

// Never waits for room. A full queue, a message over the limit and null data (even with size 0)
// all fail with the same error code; a size equal to the limit is accepted.
bool msg_queue_write(Handle queue, const void* data, uint32_t size) {
  Object* o = acquire_object(queue, ObjectKind::kMsgQueue);
  if (o == nullptr) return false;
  bool ok = false;
  {
    std::lock_guard<std::mutex> lock(wait_mutex());
    auto* q = static_cast<QueueObject*>(o);
    if (data != nullptr && q->messages.size() < q->maxMessages && size <= q->maxBytes) {
      const auto* bytes = static_cast<const uint8_t*>(data);
      q->messages.emplace_back(bytes, bytes + size);
      notify_waiters_locked();
      ok = true;
    }
  }
  release_object(o);
  if (!ok) set_last_error(kErrorInsufficientBuffer);
  return ok;
}

bool msg_queue_read(Handle queue, void* buffer, uint32_t size, uint32_t* read, uint32_t timeout_ms) {
  Object* o = acquire_object(queue, ObjectKind::kMsgQueue);
  if (o == nullptr) return false;
  auto* q = static_cast<QueueObject*>(o);
  // The time-out is measured from this one start, on the fake clock if installed. With 500 ms
  // allowed, a reader woken after 200 ms that loses the message to another reader waits 300 ms
  // more, not 500.
  uint64_t start = 0;
  if (!fake_clock_now(&start)) start = monotonic_ms();
  bool ok = false;
  uint32_t error = kErrorTimeout;
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(wait_mutex());
      if (!q->messages.empty()) {
        const std::vector<uint8_t>& m = q->messages.front();
        // A message too big for the buffer stays at the front and *read is left untouched, so the
        // caller can try again with a larger buffer.
        if (buffer == nullptr || m.size() > size) {
          error = kErrorInsufficientBuffer;
        } else {
          std::copy(m.begin(), m.end(), static_cast<uint8_t*>(buffer));
          if (read != nullptr) *read = static_cast<uint32_t>(m.size());
          // The pop comes after the copy and the size because m refers to the element that it
          // destroys.
          q->messages.pop_front();
          ok = true;
        }
        break;
      }
    }
    uint64_t now = 0;
    if (!fake_clock_now(&now)) now = monotonic_ms();
    const uint64_t spent = now - start;
    // Tested after the look at the queue, so a time-out of 0 still takes a message that is already
    // there.
    if (timeout_ms != kInfinite && spent >= timeout_ms) break;
    const uint32_t left = timeout_ms == kInfinite ? kInfinite : static_cast<uint32_t>(timeout_ms - spent);
    if (wait(queue, left) != kWaitObject0 && timeout_ms != kInfinite) {
      // One more look: a message may have come with the time-out.
      std::lock_guard<std::mutex> lock(wait_mutex());
      // If a message is there, the loop starts again and the read at its top takes it. Should
      // another reader get it first, the elapsed-time test ends the call.
      if (q->messages.empty()) break;
    }
  }
  release_object(o);
  if (!ok) set_last_error(error);
  return ok;
}

Handle request_device_notifications(const uint8_t device_class[16], Handle queue, bool all) {
  if (device_class == nullptr) {
    set_last_error(kErrorInvalidParameter);
    return nullptr;
  }
  Object* q = acquire_object(queue, ObjectKind::kMsgQueue);
  if (q == nullptr) return nullptr;
  auto* req = new RequestObject;
  req->queue = q;
  // All 16 bytes must match. A request for another class still gets a handle but isn't added to
  // the registry, so no records are written for it.
  const bool block = std::equal(device_class, device_class + 16, kBlockDriverClass);
  Registry& r = R();
  bool startWatch = false;
  {
    std::lock_guard<std::mutex> lock(r.mu);
    if (block) {
      // Decided under the lock together with the push_back below, so of two simultaneous first
      // requests just one starts the watcher.
      startWatch = r.watch == nullptr && r.requests.empty();
      // The first request learns the volumes at once; the watcher then
      // reports only changes.
      if (startWatch) {
        // Entries left from an earlier watcher may be stale, as volumes can have come and gone
        // since it stopped.
        r.watched.clear();
        for (const std::string& volume : device_present_volumes()) {
          const std::string device = DeviceOfVolume(volume);
          if (!device.empty()) r.watched[device] = true;
        }
      }
      r.requests.push_back(req);
      // The initial list is written under the same lock that added the request, so a change can't
      // fall between the two: it is either in this list or posted afterwards.
      if (all)
        for (const std::string& name : AttachedNamesLocked()) WriteTo(q, device_detail_record(name, true));
    }
  }
  if (startWatch) {
    // OnVolume takes r.mu, so the watcher is started with the mutex released; a callback made
    // during the start would otherwise block on it.
    DeviceWatch* w = device_watch_start(&OnVolume, nullptr);
    {
      std::lock_guard<std::mutex> lock(r.mu);
      if (r.watch == nullptr && !r.requests.empty()) {
        r.watch = w;
        w = nullptr;
      }
    }
    // Every request stopped meanwhile, or another watcher won.
    if (w != nullptr) device_watch_stop(w);
  }
  // The handle comes into being only here, so no caller can stop the request while it is still
  // being set up.
  return register_object(req);
}

bool stop_device_notifications(Handle request) {
  Object* o = acquire_object(request, ObjectKind::kDeviceRequest);
  if (o == nullptr) return false;
  auto* req = static_cast<RequestObject*>(o);
  Registry& r = R();
  DeviceWatch* stop = nullptr;
  Object* queue = nullptr;
  {
    std::lock_guard<std::mutex> lock(r.mu);
    // Removal happens under r.mu and before the queue reference is released, so PostLocked can't
    // reach a queue that has been given up. A second stop racing with this one finds nothing to
    // erase.
    auto it = std::find(r.requests.begin(), r.requests.end(), req);
    if (it != r.requests.end()) {
      r.requests.erase(it);
      queue = req->queue;
      req->queue = nullptr;
    }
    if (r.requests.empty()) {
      // The last request takes the watcher with it. Clearing r.watch under the lock means one
      // caller alone gets the pointer to stop, which it does after unlocking, since OnVolume needs
      // the mutex.
      stop = r.watch;
      r.watch = nullptr;
    }
  }
  if (stop != nullptr) device_watch_stop(stop);
  release_object(queue);
  release_object(o);
  // The request's own handle goes with the stop.
  close_handle(request);
  return true;
}

// Posts a record on each call, even when the state doesn't change, unlike SetWatched. A null or
// empty name is ignored.
void block_device_inject(const char* name, bool attached) {
  if (name == nullptr || *name == '\0') return;
  const std::string device = Lower(name);
  std::lock_guard<std::mutex> lock(R().mu);
  R().injected[device] = attached;
  PostLocked(device, attached);
}

// Devices fall back to their watched state, but no records are posted, so readers of the queues
// aren't told of the difference.
void block_device_clear_injected() {
  std::lock_guard<std::mutex> lock(R().mu);
  R().injected.clear();
}

// Reports what the registry knows and doesn't look at the volumes itself; before the first
// block-device request, only injected devices can appear.
std::vector<std::string> block_devices_attached() {
  std::lock_guard<std::mutex> lock(R().mu);
  return AttachedNamesLocked();
}

std::vector<uint8_t> device_detail_record(const std::string& name, bool attached) {
  namespace D = device_detail;
  std::u16string wide = utf8_to_utf16(name);
  for (char16_t& c : wide)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  // Cut before the byte count is taken, so the count matches the stored name; one place is kept
  // for the terminating zero.
  if (wide.size() > D::kMaxNameChars - 1) wide.resize(D::kMaxNameChars - 1);
  // The count covers two bytes per UTF-16 unit and the terminator: "dsk1:" has 5 units, so 2 * (5
  // + 1) = 12. The terminator itself comes from the zero fill of out.
  const uint32_t nameBytes = static_cast<uint32_t>(2 * (wide.size() + 1));
  std::vector<uint8_t> out(D::kNameAt + nameBytes, 0);
  std::copy(kBlockDriverClass, kBlockDriverClass + D::kClassSize, out.begin() + D::kClassAt);
  // Writes the low byte first whatever the host's byte order: 12 becomes 0C 00 00 00. The name's
  // units below follow the same order.
  auto put32 = [&out](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  put32(D::kAttachedAt, attached ? 1 : 0);
  put32(D::kNameBytesAt, nameBytes);
  for (size_t i = 0; i < wide.size(); ++i) {
    out[D::kNameAt + 2 * i] = static_cast<uint8_t>(wide[i] & 0xFF);
    out[D::kNameAt + 2 * i + 1] = static_cast<uint8_t>(wide[i] >> 8);
  }
  return out;
}

bool volume_probe(const char* path) {
  if (path == nullptr) return false;
  std::string p(path);
  size_t b = 0;
  while (b < p.size() && (p[b] == '\\' || p[b] == '/')) ++b;
  // Expects a volume name, one separator and "vol:" in any case. For "\Card\Vol:" b is 1 and sep
  // is 5, giving "Card" and "Vol:"; anything after the colon makes the probe fail.
  const size_t sep = p.find_first_of("\\/", b);
  if (sep == std::string::npos || sep == b) return false;
  const std::string name = p.substr(b, sep - b);
  if (Lower(p.substr(sep + 1)) != "vol:") return false;
  const std::string wanted = Lower(name);
  // The first source that names the volume decides: if the setting lists it with a folder that
  // doesn't exist, the answer is false and the mounts file isn't tried. These names are already
  // lower-cased, those of MountLines aren't.
  for (const auto& [vol, folder] : SettingPairs("volumes"))
    if (vol == wanted) return IsFolder(folder);
  for (const auto& [vol, folder] : MountLines())
    if (Lower(vol) == wanted) return IsFolder(folder);
  // A name found in neither source is tried as a folder directly under the root, through the
  // normal path mapping.
  return IsFolder(to_host_path(("\\" + name).c_str()));
}

}  // namespace plat
