// The scheme identifier "Colvex": gives the engine the unit's machine scheme
// from "NaviResFile\\SYSINFO.qvd" beside the program, or starts the selector
// "Hwpicker" and waits until the user has chosen.
#pragma once

#include <cstdint>
#include <string>

#include "scheme/sysinfo_record.h"

inline constexpr const char* COLVEX_CLOSE_EVENT = "CLOSE_EVENT";
inline constexpr uint32_t COLVEX_POLL_MS = 100;
// Units written into the caller's buffer at most (name and terminating zero).
inline constexpr int COLVEX_NAME_UNITS = 16;

// What the wait depends on; the defaults are the unit's, tests replace them.
struct ColvexOptions {
  std::string programFolder;                   // ends in a backslash
  const char* eventName = COLVEX_CLOSE_EVENT;  // named, auto-reset
  uint32_t pollMs = COLVEX_POLL_MS;
  // Starts the selector program; true when it runs. Null: start it as a process.
  bool (*startSelector)(const std::string& path, void* user) = nullptr;
  // Called after every poll step that did not end the wait (tests).
  void (*onPoll)(void* user) = nullptr;
  void* user = nullptr;
};

// The folder of the running program's file, cut after its last separator,
// narrowed to 8-bit text (at most 127 characters).
std::string Colvex_ProgramFolder();

// 1 and the zero-terminated scheme name in name (16 bytes) when the file at
// path is a valid record; otherwise 0 and name untouched.
int Colvex_ReadSysInfo(const char* path, char* name);

// The body of GetSchemID: 1 with the name (widened, at most 16 units with its
// zero) in out, or 0 when no valid record exists and the selector could not be
// started (out untouched).
int Colvex_ReadOrSelectScheme(char16_t* out);
int Colvex_ReadOrSelectSchemeWith(const ColvexOptions& options, char16_t* out);
