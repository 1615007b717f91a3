/*
 * Workers, the calling thread among them, draw indices from one shared atomic counter until it
 * reaches n.
 */
#include "mapc/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace mapc {

void parallel_for(std::size_t n, const std::function<void(std::size_t)>& job, unsigned max_threads) {
  // hardware_concurrency() may return 0 when unknown; the clamp makes that 1.
  if (max_threads == 0) max_threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  const std::size_t threads = std::min<std::size_t>(max_threads, n);
  if (threads <= 1) {
    for (std::size_t i = 0; i < n; ++i) job(i);
    return;
  }
  std::atomic<std::size_t> next{0};
  auto run = [&]() {
    for (std::size_t i = next++; i < n; i = next++) job(i);
  };
  std::vector<std::thread> pool;
  pool.reserve(threads - 1);
  // Starts at 1 because the caller is a worker too: 4 threads means 3 spawned.
  for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(run);
  run();
  for (std::thread& t : pool) t.join();
}

}  // namespace mapc
