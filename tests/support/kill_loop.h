// A power cut against a store's save: a child process rewrites the store in
// a loop and is killed with SIGKILL at random moments. After each kill the
// store must open with the content of the last save the child reported
// finished or of the one under way, never a mix of two and never nothing.
//
// A store's content is one generation n: 1 + n % 3 records whose x is
// n * 16 + their index, so a mix of two saves shows.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace kill_loop {

inline constexpr int kEmpty = -1;
inline constexpr int kMixed = -2;

inline int records_of(int n) { return 1 + n % 3; }
inline int32_t x_of(int n, int i) { return n * 16 + i; }

// What the records' x values say: the generation, kEmpty or kMixed.
inline int generation_of(const std::vector<int32_t>& xs) {
  if (xs.empty()) return kEmpty;
  const int n = xs[0] / 16;
  if (static_cast<int>(xs.size()) != records_of(n)) return kMixed;
  for (size_t i = 0; i < xs.size(); ++i)
    if (xs[i] != x_of(n, static_cast<int>(i))) return kMixed;
  return n;
}

struct Store {
  std::function<void()> lay_out;       // the store's state laid out afresh, as at start-up
  std::function<int(int n)> write;     // content replaced by generation n and saved: 0 or a failure code
  std::function<int()> read;           // loaded from the file: the generation, kEmpty or kMixed
  std::function<bool()> set_aside;     // whether a file was found damaged and kept aside
};

// Writes generations from `first` on, each finished one reported on `fd`.
[[noreturn]] inline void writer(const Store& store, int first, int fd) {
  store.lay_out();
  for (int n = first;; ++n) {
    if (store.write(n) != 0) _exit(3);
    if (::write(fd, &n, sizeof n) != sizeof n) _exit(4);
  }
}

// Runs `kills` kills against the store (fatal failures on the first fault);
// prints how many found the old content and how many the new.
inline void Run(const char* name, const Store& store, int kills = 200) {
  store.lay_out();
  ASSERT_EQ(store.write(0), 0);
  ASSERT_EQ(store.read(), 0);

  // How long one save takes: the kills are spread over a few of them.
  const auto t0 = std::chrono::steady_clock::now();
  for (int n = 1; n <= 5; ++n) ASSERT_EQ(store.write(n), 0);
  const auto save_us =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count() / 5 + 1;
  int last = store.read();
  ASSERT_EQ(last, 5);

  std::mt19937 random(20261228);
  std::uniform_int_distribution<long> delay(0, 3 * save_us);
  int old_kept = 0, new_found = 0;
  for (int k = 0; k < kills; ++k) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      writer(store, last + 1, fds[1]);
    }
    ::close(fds[1]);
    ::usleep(static_cast<useconds_t>(delay(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself: " << status;
    int done = last, n = 0;
    while (::read(fds[0], &n, sizeof n) == sizeof n) done = n;
    ::close(fds[0]);

    const int found = store.read();
    ASSERT_NE(found, kMixed) << "kill " << k << ": a mix of two saves";
    ASSERT_NE(found, kEmpty) << "kill " << k << ": the content is gone";
    ASSERT_TRUE(found == done || found == done + 1) << "kill " << k << ": found " << found << ", last save " << done;
    ASSERT_FALSE(store.set_aside()) << "kill " << k << ": the file was found damaged";
    (found == done ? old_kept : new_found)++;
    last = found;
  }
  std::printf("%s: %d kills, old content %d, new content %d\n", name, kills, old_kept, new_found);
}

}  // namespace kill_loop
