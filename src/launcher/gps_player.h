// The GPS receiver of a scripted run: a pseudo-terminal that the engine's GPS
// port is mapped to before the engine starts, and that NMEA logs are played
// into when the script reaches them, as a receiver would send them.
#pragma once

#include <string>

namespace plat {
struct SerialReplay;
}

namespace launcher {

class GpsPlayer {
 public:
  GpsPlayer() = default;
  GpsPlayer(const GpsPlayer&) = delete;
  GpsPlayer& operator=(const GpsPlayer&) = delete;
  ~GpsPlayer();

  // Opens the terminal and maps the port the setting gps.port names (default
  // "COM2:") to it. False, with *error, when no terminal can be opened.
  bool Open(std::string* error);
  // Plays a log (speed 1 the recorded pace, 0 as fast as the port takes it),
  // replacing one still playing.
  bool Play(const std::string& path, double speed, std::string* error);
  const std::string& path() const { return path_; }

 private:
  plat::SerialReplay* replay_ = nullptr;
  std::string path_;
};

}  // namespace launcher
