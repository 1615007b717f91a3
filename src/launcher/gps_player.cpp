// The scripted run's GPS receiver on the platform layer's log player.
#include "launcher/gps_player.h"

#include <cctype>

#include "platform/config.h"
#include "platform/serial.h"

namespace launcher {

GpsPlayer::~GpsPlayer() { plat::serial_replay_stop(replay_); }

bool GpsPlayer::Open(std::string* error) {
  if (replay_) return true;
  replay_ = plat::serial_replay_open();
  if (!replay_) {
    *error = "no pseudo-terminal can be opened for the GPS port";
    return false;
  }
  path_ = plat::serial_replay_path(replay_);
  // A port name ("COM2:") is mapped through its serial setting, which both the
  // location module and the head-unit plug-in read; a host path is replaced.
  const std::string port = plat::config_value("gps.port", "COM2:");
  std::string key;
  for (char c : port) {
    if (c == ':') break;
    key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (!port.empty() && port[0] != '/' && key.size() >= 4 && key.compare(0, 3, "com") == 0)
    plat::set_config_value(("serial." + key).c_str(), path_.c_str());
  else
    plat::set_config_value("gps.port", path_.c_str());
  return true;
}

bool GpsPlayer::Play(const std::string& path, double speed, std::string* error) {
  if (!replay_ && !Open(error)) return false;
  if (!plat::serial_replay_play(replay_, path.c_str(), speed)) {
    *error = "the NMEA log " + path + " cannot be read";
    return false;
  }
  return true;
}

}  // namespace launcher
