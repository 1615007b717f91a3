// Configuration of the platform layer. Every value comes from, in this order of
// precedence: init() / set_config_value(), then the environment, then defaults.
//
// Environment variables:
//   NAVI_DEVICE_ROOT   folder that plays the unit's file system root (unit paths
//                      "\\X\\…" map below it); default: the program folder
//   NAVI_PROGRAM_DIR   folder of the program and its libraries (load_module looks
//                      only here); default: the folder of the running executable
//   NAVI_RUNTIME_DIR   per-user folder for lock files and sockets; default:
//                      $XDG_RUNTIME_DIR/navi, else /tmp/navi-<uid>
//   NAVI_MOUNTS        extra unit roots: "Storage Card=/media/card;SDMEM=/x"
//   NAVI_TZ_BIAS_MIN   fixed local-time bias in minutes (default: host zone)
//   NAVI_AUDIO         audio back-end: "none" (default), "wav" or "sdl"
//   NAVI_AUDIO_WAV_DIR folder of the WAV sink (default <runtime dir>/audio)
// config_value("x.y") also reads NAVI_X_Y, so other parts of the layer use the
// same mechanism for their settings.
#pragma once

#include <string>

#include "platform/export.h"

namespace plat {

struct InitOptions {
  const char* device_root = nullptr;  // null: keep environment/default
  const char* program_dir = nullptr;
  const char* runtime_dir = nullptr;
};

// Sets the folders (the services also initialise themselves on first use with
// environment and defaults). May be called again; later services use new values.
PLAT_API void init(const InitOptions* options = nullptr);

PLAT_API std::string device_root();   // absolute, no trailing slash
PLAT_API std::string program_dir();   // absolute, no trailing slash
PLAT_API std::string runtime_dir();   // absolute, created with mode 0700

// Generic settings of the layer ("audio", "audio.wav_dir", "display" …): the
// value set here, else the environment variable NAVI_<KEY> (key upper-cased, '.'
// → '_'), else fallback.
PLAT_API void set_config_value(const char* key, const char* value);
PLAT_API std::string config_value(const char* key, const char* fallback = "");

// Text conversions used by the layer's UTF-16 entry points (invalid sequences
// become U+FFFD).
PLAT_API std::string utf16_to_utf8(const char16_t* text);
PLAT_API std::string utf16_to_utf8(const std::u16string& text);
PLAT_API std::u16string utf8_to_utf16(const std::string& text);

}  // namespace plat
