// Power cuts side by side: the address book and an SQLite database, each
// rewritten in a loop by a child process that is killed with SIGKILL at
// random moments. The content of generation n is 1 + n % 3 records whose x
// is n * 16 + their index, replaced whole by one save (one transaction in
// SQLite, synchronous=FULL). After each kill the parent opens the store and
// tells what it holds: the last finished save ("old"), the one under way
// ("new"), a mix, or nothing. Prints one line per store and the mean save.
//
//   store_kill_bench [KILLS] [FOLDER]
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/core_block.h"
#include "core/engine_creation.h"
#include "userdata/addressbook/address_book.h"

namespace {

constexpr int kEmpty = -1, kMixed = -2, kBroken = -3;

int records_of(int n) { return 1 + n % 3; }

int generation_of(const std::vector<int>& xs) {
  if (xs.empty()) return kEmpty;
  const int n = xs[0] / 16;
  if (static_cast<int>(xs.size()) != records_of(n)) return kMixed;
  for (size_t i = 0; i < xs.size(); ++i)
    if (xs[i] != n * 16 + static_cast<int>(i)) return kMixed;
  return n;
}

struct Store {
  const char* name;
  std::function<void()> open;        // in a fresh process state
  std::function<bool(int)> write;    // generation n saved
  std::function<int()> read;         // what a fresh open finds
};

// ---- the address book over a core of its own ----
std::vector<uint8_t> g_book;
void* host_alloc(size_t n) { return std::malloc(n ? n : 1); }
void host_free(void* p) { std::free(p); }

void book_core(const std::string& folder) {
  tmq_hc_ResetContextForTests();
  TmqContext* ctx = tmq_hc_GetContext();
  TmqHostServices hs{};
  hs.alloc = host_alloc;
  hs.free = host_free;
  if (tmq_hc_InitCore(ctx, 0, &hs) != 0) std::abort();
  auto* state = new TmqHcState{};
  std::snprintf(state->userDataFolder, sizeof state->userDataFolder, "%s", folder.c_str());
  ctx->core->state = state;
}
void book_open() {
  tmq_ud_addr_Release();
  TmqAddressBookParams p{};
  p.entryCapacity = 16;
  g_book.assign(static_cast<size_t>(tmq_ud_addr_SetupList(nullptr, nullptr, &p)), 0);
  tmq_ud_addr_SetupList(tmq_ud_addr_GetState(), g_book.data(), &p);
  tmq_ud_addr_Load();
}
bool book_write(int n) {
  while (tmq_ud_addr_GetCount(1) > 0) tmq_ud_addr_DeleteEntry(0);
  for (int i = 0; i < records_of(n); ++i) {
    TmqAddressEntry e{};
    tmq_ud_addr_CopyName(e.name, u"Place");
    e.x = n * 16 + i;
    e.y = 1000;
    if (tmq_ud_addr_AddEntry(&e) != 0) return false;
  }
  return tmq_ud_addr_Save() == 0;
}
int book_read() {
  book_open();
  std::vector<int> xs;
  for (int i = 0; i < tmq_ud_addr_GetCount(1); ++i) {
    TmqAddressEntry e{};
    tmq_ud_addr_GetEntry(i, &e);
    xs.push_back(e.x);
  }
  return generation_of(xs);
}

// ---- SQLite, synchronous=FULL, its default rollback journal ----
std::string g_db_path;
sqlite3* g_db = nullptr;
void db_open() {
  if (g_db) sqlite3_close(g_db);
  g_db = nullptr;
  if (sqlite3_open(g_db_path.c_str(), &g_db) != SQLITE_OK) std::abort();
  sqlite3_exec(g_db, "PRAGMA synchronous=FULL; CREATE TABLE IF NOT EXISTS place(i INTEGER, x INTEGER);", nullptr,
               nullptr, nullptr);
}
bool db_write(int n) {
  std::string sql = "BEGIN; DELETE FROM place;";
  for (int i = 0; i < records_of(n); ++i)
    sql += " INSERT INTO place VALUES(" + std::to_string(i) + "," + std::to_string(n * 16 + i) + ");";
  sql += " COMMIT;";
  return sqlite3_exec(g_db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}
int db_read() {
  db_open();
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(g_db, "SELECT x FROM place ORDER BY i", -1, &st, nullptr) != SQLITE_OK) return kBroken;
  std::vector<int> xs;
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) xs.push_back(sqlite3_column_int(st, 0));
  sqlite3_finalize(st);
  return rc == SQLITE_DONE ? generation_of(xs) : kBroken;
}

struct Tally {
  int old_kept = 0, new_found = 0, mixed = 0, lost = 0, other = 0;
  double save_us = 0;
};

Tally run(const Store& s, int kills, unsigned seed) {
  Tally t;
  s.open();
  const auto t0 = std::chrono::steady_clock::now();
  for (int n = 0; n < 20; ++n)
    if (!s.write(n)) std::abort();
  t.save_us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / 20;
  int last = s.read();
  std::mt19937 random(seed);
  std::uniform_int_distribution<long> delay(0, static_cast<long>(3 * t.save_us) + 1);
  for (int k = 0; k < kills; ++k) {
    int fds[2];
    if (::pipe(fds) != 0) std::abort();
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(fds[0]);
      s.open();
      for (int n = last + 1;; ++n) {
        if (!s.write(n)) _exit(3);
        if (::write(fds[1], &n, sizeof n) != sizeof n) _exit(4);
      }
    }
    ::close(fds[1]);
    ::usleep(static_cast<useconds_t>(delay(random)));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    int done = last, n = 0;
    while (::read(fds[0], &n, sizeof n) == sizeof n) done = n;
    ::close(fds[0]);
    const int found = s.read();
    if (found == done)
      ++t.old_kept;
    else if (found == done + 1)
      ++t.new_found;
    else if (found == kMixed)
      ++t.mixed;
    else if (found == kEmpty || found == kBroken)
      ++t.lost;
    else
      ++t.other;
    if (found >= 0) last = found;
  }
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  const int kills = argc > 1 ? std::atoi(argv[1]) : 500;
  const std::string root = argc > 2 ? argv[2] : std::filesystem::temp_directory_path() / "store-kill-bench";
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root + "/book");
  std::filesystem::create_directories(root + "/sqlite");
  book_core(root + "/book");
  g_db_path = root + "/sqlite/places.db";
  const Store stores[] = {{"address book", book_open, book_write, book_read},
                          {"SQLite (synchronous=FULL)", db_open, db_write, db_read}};
  std::printf("%-26s %6s %6s %6s %6s %6s %6s %10s\n", "store", "kills", "old", "new", "mixed", "lost", "other",
              "save (us)");
  for (const Store& s : stores) {
    const Tally t = run(s, kills, 20261228);
    std::printf("%-26s %6d %6d %6d %6d %6d %6d %10.0f\n", s.name, kills, t.old_kept, t.new_found, t.mixed, t.lost,
                t.other, t.save_us);
  }
  std::filesystem::remove_all(root);
  return 0;
}
