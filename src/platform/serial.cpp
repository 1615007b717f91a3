// Serial ports on termios, and the NMEA log player on a pseudo-terminal.
#include "platform/serial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/config.h"
#include "platform/handle.h"

namespace plat {

// Reads and writes serial ports, and plays NMEA logs into a pseudo-terminal that a reader can open
// like a port. A port is either a real terminal, set to raw mode and waited on with poll, or a
// plain file whose bytes are released at the pace of the baud rate. The log player runs in a
// thread of its own, which writes sentences to the master side and waits between them as their
// time fields demand. Stopping it sets a flag under a mutex, wakes the thread and joins it before
// anything it uses is released.
struct SerialPort {
  int fd = -1;
  bool tty = false;
  uint32_t timeout_ms = 1000;
  // A replayed file gives its bytes at the line rate of the baud rate asked
  // for (8N1: ten bits a byte), as a receiver's would come, after a first
  // second's worth at once.
  uint64_t bytes_per_second = 0;
  uint64_t delivered = 0;
  std::chrono::steady_clock::time_point opened;
};

namespace {

// Rates outside this table are refused, and *out is then left unset.
bool baud_constant(uint32_t baud, speed_t* out) {
  switch (baud) {
    case 4800: *out = B4800; return true;
    case 9600: *out = B9600; return true;
    case 19200: *out = B19200; return true;
    case 38400: *out = B38400; return true;
    case 57600: *out = B57600; return true;
    case 115200: *out = B115200; return true;
    case 230400: *out = B230400; return true;
    case 460800: *out = B460800; return true;
    case 921600: *out = B921600; return true;
    default: return false;
  }
}

// "COM2:" -> "com2"; empty for anything that is not a port name.
std::string port_key(const char* name) {
  std::string key;
  for (const char* p = name; *p != '\0' && *p != ':'; ++p) key += static_cast<char>(std::tolower(*p));
  // At least one character must follow "com", so "COM:" alone is no port name.
  if (key.size() < 4 || key.compare(0, 3, "com") != 0) return "";
  return key;
}

bool make_raw(int fd, speed_t speed) {
  termios t = {};
  if (tcgetattr(fd, &t) != 0) return false;
  cfmakeraw(&t);
  // CLOCAL ignores the modem control lines, so a device without carrier detect still works; CREAD
  // enables the receiver.
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
  // With both at zero a read returns at once with what is there; the waiting is done by poll in
  // serial_read.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

}  // namespace

std::string serial_host_path(const char* name) {
  if (name == nullptr || name[0] == '\0') return "";
  // An absolute host path is used as it is, which also lets a log file or a replay's terminal be
  // opened. Other names go through the configuration: "COM2:" looks up "serial.com2".
  if (name[0] == '/') return name;
  const std::string key = port_key(name);
  if (key.empty()) return "";
  return config_value(("serial." + key).c_str());
}

SerialPort* serial_open(const char* name, uint32_t baud) {
  speed_t speed;
  if (!baud_constant(baud, &speed)) {
    set_last_error(kErrorInvalidParameter);
    return nullptr;
  }
  const std::string path = serial_host_path(name);
  if (path.empty()) {
    set_last_error(kErrorFileNotFound);
    return nullptr;
  }
  // O_NONBLOCK keeps the open from waiting for a carrier, and O_NOCTTY keeps the port from
  // becoming the controlling terminal.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  // Falls back to reading alone, for example for a log file without write permission. Either way
  // ro is the descriptor to use.
  const int ro = fd >= 0 ? fd : ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (ro < 0) {
    set_last_error(errno == ENOENT ? kErrorFileNotFound : kErrorAccessDenied);
    return nullptr;
  }
  auto* port = new SerialPort;
  port->fd = ro;
  port->tty = isatty(ro) != 0;
  port->bytes_per_second = baud / 10 > 0 ? baud / 10 : 1;
  port->opened = std::chrono::steady_clock::now();
  if (port->tty && !make_raw(ro, speed)) {
    ::close(ro);
    delete port;
    set_last_error(kErrorAccessDenied);
    return nullptr;
  }
  return port;
}

bool serial_set_baud(SerialPort* port, uint32_t baud) {
  speed_t speed;
  if (port == nullptr || !baud_constant(baud, &speed)) {
    set_last_error(kErrorInvalidParameter);
    return false;
  }
  return !port->tty || make_raw(port->fd, speed);
}

void serial_set_read_timeout(SerialPort* port, uint32_t timeout_ms) {
  if (port != nullptr) port->timeout_ms = timeout_ms;
}

int32_t serial_read(SerialPort* port, uint8_t* buffer, size_t size) {
  if (port == nullptr || buffer == nullptr) return -1;
  if (size == 0) return 0;
  // The count is returned as int32_t, so a request is capped at what fits.
  if (size > 0x7FFFFFFF) size = 0x7FFFFFFF;
  if (!port->tty) {
    const auto elapsed_ms = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - port->opened).count());
    // At 4800 baud, 480 bytes are free at once and 480 more follow per second: after 500 ms the
    // budget is 480 + 240 = 720 bytes.
    const uint64_t budget = port->bytes_per_second + elapsed_ms * port->bytes_per_second / 1000;
    if (port->delivered >= budget) {
      // Roughly the time until another byte is due, 1000 / 480 + 1 = 3 ms at 4800 baud, so the
      // caller can ask again soon instead of sitting out the whole timeout.
      const uint64_t next_ms = 1000 / port->bytes_per_second + 1;
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min<uint64_t>(port->timeout_ms, next_ms)));
      return 0;
    }
    if (size > budget - port->delivered) size = static_cast<size_t>(budget - port->delivered);
    const ssize_t n = ::read(port->fd, buffer, size);
    // Counts the bytes really read, so a short read does not use up the budget.
    if (n > 0) port->delivered += static_cast<uint64_t>(n);
    if (n > 0) return static_cast<int32_t>(n);
    if (n < 0 && errno != EAGAIN && errno != EINTR) return -1;
    // The end of a replayed file behaves like a silent port.
    std::this_thread::sleep_for(std::chrono::milliseconds(port->timeout_ms));
    return 0;
  }
  pollfd p = {port->fd, POLLIN, 0};
  // poll takes an int; a larger timeout, such as 0xFFFFFFFF, becomes -1 and waits without limit.
  const int timeout = port->timeout_ms > 0x7FFFFFFF ? -1 : static_cast<int>(port->timeout_ms);
  for (;;) {
    const int r = ::poll(&p, 1, timeout);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) return 0;
    break;
  }
  const ssize_t n = ::read(port->fd, buffer, size);
  // May be less than was asked for: one read takes what has arrived.
  if (n >= 0) return static_cast<int32_t>(n);
  return errno == EAGAIN || errno == EINTR ? 0 : -1;
}

int32_t serial_write(SerialPort* port, const uint8_t* data, size_t size) {
  if (port == nullptr || (data == nullptr && size != 0)) return -1;
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(port->fd, data + done, size - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    // The descriptor is non-blocking, so a full output queue shows as EAGAIN. The loop then waits
    // for room and goes on from done; other errors give -1, even if part of the data has gone out.
    if (n < 0 && errno != EAGAIN && errno != EINTR) return -1;
    pollfd p = {port->fd, POLLOUT, 0};
    ::poll(&p, 1, static_cast<int>(port->timeout_ms));
  }
  return static_cast<int32_t>(done);
}

void serial_close(SerialPort* port) {
  if (port == nullptr) return;
  if (port->fd >= 0) ::close(port->fd);
  delete port;
}

struct SerialReplay {
  int master = -1;
  std::string slave_path;
  // Uses this object and the master descriptor, so it has to be joined before either goes away.
  std::thread player;
  std::atomic<bool> done{false};
  std::mutex mutex;
  std::condition_variable wake;
  // Guarded by mutex; the player looks at it while waiting and before each write.
  bool stop = false;
};

namespace {

// Seconds of the day of a sentence's time field (field 1 as hhmmss), or -1.
int sentence_seconds(const std::string& line) {
  if (line.size() < 8 || line[0] != '$') return -1;
  const size_t comma = line.find(',');
  // Six characters must follow the comma. The sentence type is not looked at: a line whose first
  // field does not begin with six digits gives -1.
  if (comma == std::string::npos || comma + 7 > line.size()) return -1;
  for (size_t i = comma + 1; i < comma + 7; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(line[i]))) return -1;
  }
  const int t = std::atoi(line.substr(comma + 1, 6).c_str());
  // 123519 gives 12 * 3600 + 35 * 60 + 19 = 45319.
  return (t / 10000) * 3600 + (t / 100 % 100) * 60 + t % 100;
}

// The fields of a sentence's body (between '$' and '*').
std::vector<std::string> sentence_fields(const std::string& body) {
  std::vector<std::string> f;
  size_t from = 0;
  for (;;) {
    const size_t c = body.find(',', from);
    // Empty fields are kept, so that the positions still match the sentence's field numbers, with
    // the address at index 0.
    f.push_back(body.substr(from, c == std::string::npos ? std::string::npos : c - from));
    if (c == std::string::npos) return f;
    from = c + 1;
  }
}

// A speed field times the factor, with the field's own number of decimals.
void scale_speed(std::string* field, double factor) {
  if (field->empty()) return;
  char* end = nullptr;
  const double v = std::strtod(field->c_str(), &end);
  // A field that is not entirely a number, or is negative, stays as it is.
  if (end == field->c_str() || *end != 0 || v < 0) return;
  const size_t dot = field->find('.');
  const int decimals = dot == std::string::npos ? 0 : static_cast<int>(field->size() - dot - 1);
  char text[32];
  // "022.4" times 2 becomes "44.8": the decimals are kept, up to three, but leading zeros are not.
  std::snprintf(text, sizeof text, "%.*f", std::min(decimals, 3), v * factor);
  *field = text;
}

// Body of the player thread. Sentences with the same time form one group and go out together; the
// wait comes before the first sentence of the next group. Speed 0 sends the log without waits and
// with its times unchanged. The log is passed by value, so the thread owns its text.
void play(SerialReplay* r, std::string log, double speed) {
  std::istringstream in(log);
  std::string line;
  int epoch = -1;
  int first = -1;       // the log's first time, seconds of the day
  double elapsed = 0;   // log seconds since then, as paced
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const int t = sentence_seconds(line);
    if (t >= 0 && epoch >= 0 && t != epoch) {
      int gap = t - epoch;
      // Over midnight the time falls: from 86399 to 0 the gap is -86399 + 86400 = 1 second. A
      // small step back becomes a huge gap and is cut to 1 below.
      if (gap < 0) gap += 86400;
      if (gap > 10) gap = 1;  // a jump in the log is not waited out
      elapsed += gap;
      if (speed > 0) {
        std::unique_lock<std::mutex> lock(r->mutex);
        // Waits on the condition instead of sleeping, so a stop ends it at once. A gap of 1 second
        // at speed 4 takes 0.25 s.
        if (r->wake.wait_for(lock, std::chrono::duration<double>(gap / speed), [r] { return r->stop; })) break;
      }
    }
    if (t >= 0) {
      epoch = t;
      if (first < 0) first = t;
      if (speed > 0 && speed != 1) {
        // Time stamps must advance at the rate the sentences are sent. With first 45319, 10 log
        // seconds elapsed and speed 4, the stamp is 45321.5, passed on as 4532150 centiseconds.
        const double stamp = first + elapsed / speed;
        line = serial_replay_retime(line, static_cast<int64_t>(std::llround(stamp * 100)), speed);
      }
    }
    line += "\r\n";
    size_t done = 0;
    while (done < line.size()) {
      {
        std::lock_guard<std::mutex> lock(r->mutex);
        // Tested before each write, so a terminal that nobody reads cannot hold up a stop for
        // longer than about one 50 ms poll.
        if (r->stop) return;
      }
      const ssize_t n = ::write(r->master, line.data() + done, line.size() - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
      } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        r->done = true;
        return;
      } else {
        pollfd p = {r->master, POLLOUT, 0};
        ::poll(&p, 1, 50);
      }
    }
  }
  r->done = true;
}

}  // namespace

// Rebuilds a sentence with a new time, a scaled speed where it is an RMC, and a matching checksum.
// A line without a usable time field comes back unchanged.
std::string serial_replay_retime(const std::string& sentence, int64_t centiseconds, double speed) {
  if (sentence.size() < 8 || sentence[0] != '$' || sentence_seconds(sentence) < 0 || speed <= 0) return sentence;
  const size_t star = sentence.find('*');
  std::vector<std::string> f = sentence_fields(sentence.substr(1, star == std::string::npos ? std::string::npos : star - 1));
  if (f.size() < 2 || f[0].size() < 5) return sentence;
  centiseconds %= 8640000;
  // The remainder of a negative number is negative in C++, so a day is added: -1 becomes 8639999,
  // which is 23:59:59.99.
  if (centiseconds < 0) centiseconds += 8640000;
  const int64_t secs = centiseconds / 100;
  char time[16];
  std::snprintf(time, sizeof time, "%02d%02d%02d", static_cast<int>(secs / 3600), static_cast<int>(secs / 60 % 60),
                static_cast<int>(secs % 60));
  std::string stamped = time;
  const size_t dot = f[1].find('.');
  if (dot != std::string::npos) {
    // The log's number of decimals (at most two are kept exact).
    const int decimals = static_cast<int>(f[1].size() - dot - 1);
    char frac[8];
    std::snprintf(frac, sizeof frac, ".%02d", static_cast<int>(centiseconds % 100));
    // The length includes the point: with one decimal ".50" is cut to ".5". Beyond two decimals,
    // zeros fill up the field's width.
    stamped += std::string(frac).substr(0, static_cast<size_t>(std::min(decimals, 2)) + 1);
    for (int i = 2; i < decimals; ++i) stamped += '0';
  }
  f[1] = stamped;
  // The last three letters name the sentence whatever the talker, so GPRMC and GNRMC are treated
  // alike.
  const std::string kind = f[0].substr(f[0].size() - 3);
  if (kind == "RMC" && f.size() > 7) scale_speed(&f[7], speed);  // knots over ground
  std::string body = f[0];
  for (size_t i = 1; i < f.size(); ++i) body += "," + f[i];
  if (star == std::string::npos) return "$" + body;
  // The NMEA checksum is the XOR of the characters between '$' and '*', so it has to be formed
  // anew after the changes.
  uint8_t sum = 0;
  for (char c : body) sum ^= static_cast<uint8_t>(c);
  char tail[4];
  std::snprintf(tail, sizeof tail, "%02X", sum);
  return "$" + body + "*" + tail;
}

SerialReplay* serial_replay_open() {
  // Non-blocking, so that the player can notice a stop while nobody reads the other side.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master < 0) return nullptr;
  char name[128];
  if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0) {
    ::close(master);
    return nullptr;
  }
  // Raw from the start, so that bytes written before the reader opens its side are
  // not changed by the line discipline (CR to LF, echo).
  termios t = {};
  if (::tcgetattr(master, &t) == 0) {
    cfmakeraw(&t);
    ::tcsetattr(master, TCSANOW, &t);
  }
  auto* r = new SerialReplay;
  r->master = master;
  r->slave_path = name;
  // Nothing is playing yet; serial_replay_play clears this.
  r->done = true;
  return r;
}

namespace {

// Stops the log playing, if one is. The player's lock is not held.
void stop_player(SerialReplay* r) {
  {
    std::lock_guard<std::mutex> lock(r->mutex);
    // Changed under the mutex, so the player cannot miss the wake-up between testing the flag and
    // starting to wait.
    r->stop = true;
  }
  r->wake.notify_all();
  // Joined without the lock, since the player needs it to see the flag.
  if (r->player.joinable()) r->player.join();
  std::lock_guard<std::mutex> lock(r->mutex);
  // Cleared again, or the next player would end before its first sentence.
  r->stop = false;
}

}  // namespace

bool serial_replay_play(SerialReplay* replay, const char* log_path, double speed) {
  if (replay == nullptr || log_path == nullptr) return false;
  std::ifstream f(log_path, std::ios::binary);
  if (!f) {
    set_last_error(kErrorFileNotFound);
    return false;
  }
  std::stringstream ss;
  ss << f.rdbuf();
  // Comes after the log has been read, so a missing file leaves the present log playing. It must
  // precede the new thread: assigning to a std::thread that is still joinable ends the program.
  stop_player(replay);
  // Cleared before the thread starts, as a short log might finish first and its result would be
  // overwritten.
  replay->done = false;
  replay->player = std::thread(play, replay, ss.str(), speed < 0 ? 0 : speed);
  return true;
}

SerialReplay* serial_replay_start(const char* log_path, double speed) {
  if (log_path == nullptr) return nullptr;
  SerialReplay* r = serial_replay_open();
  if (r == nullptr) return nullptr;
  if (!serial_replay_play(r, log_path, speed)) {
    // Also releases the terminal opened above; no player has been started at this point.
    serial_replay_stop(r);
    return nullptr;
  }
  return r;
}

std::string serial_replay_path(const SerialReplay* replay) { return replay != nullptr ? replay->slave_path : ""; }

bool serial_replay_done(const SerialReplay* replay) { return replay != nullptr && replay->done.load(); }

void serial_replay_stop(SerialReplay* replay) {
  if (replay == nullptr) return;
  // The thread is joined first because it writes to the master and uses the object.
  stop_player(replay);
  ::close(replay->master);
  delete replay;
}

}  // namespace plat
