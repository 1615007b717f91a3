#pragma once
// Runs independent jobs on a few threads. The compiler's costly steps
// (deflating cell units and pictures) work on inputs that share nothing, so
// each job writes only its own result slot and the output is the same as a
// run in order.
#include <cstddef>
#include <functional>

namespace mapc {

// Calls `job(i)` once for every i in [0, n), on up to `max_threads` threads
// (0: the machine's core count, at most 8). Returns when all are done.
void parallel_for(std::size_t n, const std::function<void(std::size_t)>& job, unsigned max_threads = 0);

}  // namespace mapc
