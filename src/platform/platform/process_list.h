// The running processes of the user: a snapshot with each program's file, and
// a handle on a running process (not only a child) that is signalled once it
// has ended. Built on /proc.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/export.h"
#include "platform/handle.h"

namespace plat {

struct ProcessEntry {
  uint32_t pid = 0;
  std::string exe_name;   // file name of the program, e.g. "Varnoth"
  std::string host_path;  // absolute path of the program file
};

// The processes of this user, in ascending process id; processes whose program
// file cannot be read are left out.
PLAT_API std::vector<ProcessEntry> process_snapshot();

// A waitable handle on the running process: wait() ends once it has ended (a
// zombie counts as ended; a reused process id is told apart by its start time).
// Null (kErrorInvalidParameter) when there is no such process.
PLAT_API Handle process_open(uint32_t pid);

// The host file process_start would run for program ("" when there is none).
PLAT_API std::string process_program_path(const char* program);

// True when a program file name stands for the unit's program name: equal
// without regard to case, the unit's ".exe" ending optional on the host.
PLAT_API bool process_name_matches(const std::string& exe_name, const char* unit_name);

}  // namespace plat
