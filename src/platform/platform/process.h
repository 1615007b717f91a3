// Processes: start a program, wait for it, read its exit code, end it.
//
// A process handle is a kernel-style handle (handle.h): wait()/wait_any() end
// when the process has ended, close_handle() lets it run on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/export.h"
#include "platform/handle.h"
#include "platform/thread.h"

namespace plat {

// Starts program (a unit path, a host path, or a bare name looked up in the
// program folder; a ".exe" ending the host file lacks is dropped) with the
// arguments. Null on failure (last_error kErrorFileNotFound when there is no
// such program). process_id receives the child's process id.
PLAT_API Handle process_start(const char* program, const std::vector<std::string>& arguments,
                              uint32_t* process_id = nullptr);
// The exit code: kStillActive while the process runs; the code it exited with;
// the code given to process_terminate; 128 + signal when a signal ended it.
// False for a handle that is not a process.
PLAT_API bool process_exit_code(Handle process, uint32_t* code);
// Ends the process at once; its exit code becomes exit_code. True when it has
// ended (also when it had ended already).
PLAT_API bool process_terminate(Handle process, uint32_t exit_code);
PLAT_API uint32_t process_id(Handle process);

}  // namespace plat
