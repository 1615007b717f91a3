// The file-backed registry: values, keys, damaged stores, and a writer killed
// in the middle of its writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "child_process.h"
#include "platform/platform.h"

namespace {

using plat::RegRoot;

// Every test gets an empty registry, because registry.dir points into its own temporary folder.
// TearDown takes the setting back so that later tests of the process do not use a removed folder.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { plat::set_config_value("registry.dir", (dir_.path() + "/reg").c_str()); }
  void TearDown() override { plat::set_config_value("registry.dir", nullptr); }
  plat_test::TempDir dir_;
};

TEST_F(RegistryTest, ValuesRoundTripAndNamesIgnoreCase) {
  const char* key = "Software\\DRAVOUNE\\NAVI";
  ASSERT_TRUE(plat::reg_set_dword(RegRoot::kLocalMachine, key, "DayNight", 2));
  ASSERT_TRUE(plat::reg_set_string(RegRoot::kLocalMachine, key, "Version", u"5.3 版"));
  uint32_t v = 0;
  // Reading with other letter cases and a trailing backslash must reach the same key and value.
  EXPECT_TRUE(plat::reg_get_dword(RegRoot::kLocalMachine, "software\\dravoune\\navi\\", "DAYNIGHT", &v));
  EXPECT_EQ(v, 2u);
  std::u16string text;
  EXPECT_TRUE(plat::reg_get_string(RegRoot::kLocalMachine, key, "version", &text));
  EXPECT_EQ(text, u"5.3 版");
  // The roots are separate stores.
  EXPECT_FALSE(plat::reg_get_dword(RegRoot::kCurrentUser, key, "DayNight", &v));
  // Replacing keeps one value; a small buffer gets the size needed.
  ASSERT_TRUE(plat::reg_set_dword(RegRoot::kLocalMachine, key, "daynight", 1));
  // "daynight" replaced "DayNight" and did not become a third value beside it and "Version".
  EXPECT_EQ(plat::reg_value_names(RegRoot::kLocalMachine, key).size(), 2u);
  uint8_t small[2];
  size_t size = sizeof(small);
  uint32_t type = 0;
  // Two bytes are too few for a dword. The call fails and sets size to the 4 bytes needed, so that
  // a caller can try again with enough room.
  EXPECT_EQ(plat::reg_query_value(RegRoot::kLocalMachine, key, "DayNight", &type, small, &size), plat::kErrorMoreData);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(plat::reg_query_value(RegRoot::kLocalMachine, key, "Absent", &type, nullptr, &size),
            plat::kErrorFileNotFound);
}

TEST_F(RegistryTest, KeysCreateListAndDeleteWithTheirSubKeys) {
  ASSERT_TRUE(plat::reg_create_key(RegRoot::kLocalMachine, "Drivers\\BuiltIn\\Nandora"));
  // Setting a value creates its key on the way, so "Serial" shows up among the subkeys without a
  // create call.
  ASSERT_TRUE(plat::reg_set_dword(RegRoot::kLocalMachine, "Drivers\\BuiltIn\\Serial", "Index", 1));
  EXPECT_TRUE(plat::reg_key_exists(RegRoot::kLocalMachine, "Drivers\\BuiltIn"));
  auto subs = plat::reg_subkey_names(RegRoot::kLocalMachine, "drivers\\builtin");
  ASSERT_EQ(subs.size(), 2u);
  EXPECT_EQ(subs[0], "Nandora");
  EXPECT_EQ(subs[1], "Serial");
  // Deleting a value keeps its key; deleting a key takes everything below it.
  ASSERT_TRUE(plat::reg_delete_value(RegRoot::kLocalMachine, "Drivers\\BuiltIn\\Serial", "Index"));
  EXPECT_TRUE(plat::reg_key_exists(RegRoot::kLocalMachine, "Drivers\\BuiltIn\\Serial"));
  ASSERT_TRUE(plat::reg_delete_key(RegRoot::kLocalMachine, "Drivers"));
  EXPECT_FALSE(plat::reg_key_exists(RegRoot::kLocalMachine, "Drivers\\BuiltIn\\Nandora"));
  // Deleting a key that is already gone reports failure.
  EXPECT_FALSE(plat::reg_delete_key(RegRoot::kLocalMachine, "Drivers"));
  // A key name must not lie just beside a deleted one.
  ASSERT_TRUE(plat::reg_create_key(RegRoot::kLocalMachine, "DriversX"));
  // "DriversX" begins with the same letters but is not below "Drivers". A lookup that compared
  // prefixes without the backslash would wrongly find the deleted key.
  EXPECT_FALSE(plat::reg_key_exists(RegRoot::kLocalMachine, "Drivers"));
}

TEST_F(RegistryTest, DamagedStoreIsKeptAsideAndTheRegistryStartsEmpty) {
  ASSERT_TRUE(plat::reg_set_dword(RegRoot::kCurrentUser, "Software\\A", "x", 7));
  const std::string path = plat::reg_store_path(RegRoot::kCurrentUser);
  {
    // One byte inside the stored file is overwritten. The block closes the stream, so the damage
    // is on disk before the registry reads again.
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(14);
    f.put('\x55');
  }
  uint32_t v = 0;
  // A damaged store gives no values at all, not even those the damage did not touch. The write
  // that follows starts a new store and leaves the old file under the same name with ".bad" added.
  EXPECT_FALSE(plat::reg_get_dword(RegRoot::kCurrentUser, "Software\\A", "x", &v));
  ASSERT_TRUE(plat::reg_set_dword(RegRoot::kCurrentUser, "Software\\B", "y", 8));
  EXPECT_EQ(access((path + ".bad").c_str(), F_OK), 0);
  EXPECT_TRUE(plat::reg_get_dword(RegRoot::kCurrentUser, "Software\\B", "y", &v));
  EXPECT_EQ(v, 8u);
}

TEST_F(RegistryTest, StoreDecoderRefusesCountsAndLengthsBeyondTheFile) {
  std::vector<plat::RegEntry> entries(1);
  entries[0].key = "K";
  entries[0].name = "n";
  entries[0].type = plat::kRegBinary;
  entries[0].data = {1, 2, 3};
  std::vector<uint8_t> good = plat::reg_encode_store(entries);
  std::vector<plat::RegEntry> out;
  ASSERT_TRUE(plat::reg_decode_store(good.data(), good.size(), &out));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].data, entries[0].data);
  // Every shorter length is tried, from 0 up to one byte less than the whole, and each must be
  // refused without reading past the end.
  for (size_t cut = 0; cut < good.size(); ++cut)
    EXPECT_FALSE(plat::reg_decode_store(good.data(), cut, &out)) << "cut at " << cut;
}

// Random damage of a store: the decoder answers true or false and what it
// takes encodes and decodes again to the same values; on disk, the registry reads what the store
// gives and keeps working.
TEST_F(RegistryTest, RandomlyDamagedStoresDecodeOrAreRefused) {
  // The three entries cover different shapes: a binary value, an entry with marker set and no name
  // or data, and a string. The string's bytes are "ab" in UTF-16, low byte first, with a
  // terminator of two zero bytes.
  std::vector<plat::RegEntry> entries(3);
  entries[0].key = "Software\\A";
  entries[0].name = "n";
  entries[0].type = plat::kRegBinary;
  entries[0].data = {1, 2, 3, 4, 5};
  entries[1].key = "Software\\A\\B";
  entries[1].marker = true;
  entries[2].key = "Software\\C";
  entries[2].name = "Text";
  entries[2].type = plat::kRegString;
  entries[2].data = {'a', 0, 'b', 0, 0, 0};
  const std::vector<uint8_t> good = plat::reg_encode_store(entries);
  // The fixed seed repeats the same damage on every run, so the round number printed by a failure
  // is enough to find the case again.
  std::mt19937 rng(5);
  int taken = 0;
  for (int i = 0; i < 160; ++i) {
    std::vector<uint8_t> f = good;
    // About a quarter of the copies are cut to a random shorter length. The others get one to four
    // bytes overwritten, a third of these with 0xFF, which makes counts and lengths very large.
    if (rng() % 4 == 0) {
      f.resize(rng() % f.size());
    } else {
      for (int k = 0, n = 1 + static_cast<int>(rng() % 4); k < n; ++k)
        f[rng() % f.size()] = static_cast<uint8_t>(rng() % 3 == 0 ? 0xFF : rng());
    }
    // Half the copies are sealed again (FNV-1a of the body in the last four
    // bytes), so that the damage reaches the entries.
    if (i % 2 && f.size() >= 4) {
      uint32_t h = 2166136261u;
      for (size_t k = 0; k < f.size() - 4; ++k) h = (h ^ f[k]) * 16777619u;
      // The sum is stored lowest byte first: b = 1 puts bits 8 to 15 into the third byte from the
      // end. Copies that are not sealed test the checksum itself.
      for (int b = 0; b < 4; ++b) f[f.size() - 4 + b] = static_cast<uint8_t>(h >> (8 * b));
    }
    std::vector<plat::RegEntry> out;
    if (plat::reg_decode_store(f.data(), f.size(), &out)) {
      ++taken;
      const std::vector<uint8_t> again = plat::reg_encode_store(out);
      std::vector<plat::RegEntry> back;
      ASSERT_TRUE(plat::reg_decode_store(again.data(), again.size(), &back)) << i;
      ASSERT_EQ(back.size(), out.size()) << i;
      for (size_t k = 0; k < out.size(); ++k) ASSERT_EQ(back[k].data, out[k].data) << i;
    }
    // Each round has a folder of its own, so no store or ".bad" file of an earlier round can
    // affect it.
    plat::set_config_value("registry.dir", (dir_.path() + "/reg" + std::to_string(i)).c_str());
    {
      // The damaged file is put in place before the registry has written there, so its folder has
      // to be made by hand.
      std::filesystem::create_directories(
          std::filesystem::path(plat::reg_store_path(RegRoot::kCurrentUser)).parent_path());
      std::ofstream(plat::reg_store_path(RegRoot::kCurrentUser), std::ios::binary)
          .write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
    }
    uint8_t buffer[64];
    size_t size = sizeof(buffer);
    uint32_t type = 0;
    const uint32_t code = plat::reg_query_value(RegRoot::kCurrentUser, "Software\\A", "n", &type, buffer, &size);
    // Damage may leave the value readable, make it larger than the 64-byte buffer, or lose it. Any
    // other code would mean that the damage got through as a different failure.
    ASSERT_TRUE(code == plat::kErrorSuccess || code == plat::kErrorMoreData || code == plat::kErrorFileNotFound)
        << i << ": " << code;
    if (code == plat::kErrorSuccess) {
      ASSERT_LE(size, sizeof(buffer));
    }
    // Whatever was read before, a new value must be written and read back, so a refused store does
    // not block the registry.
    ASSERT_TRUE(plat::reg_set_dword(RegRoot::kCurrentUser, "Software\\D", "x", uint32_t(i))) << i;
    uint32_t v = 0;
    ASSERT_TRUE(plat::reg_get_dword(RegRoot::kCurrentUser, "Software\\D", "x", &v)) << i;
    ASSERT_EQ(v, uint32_t(i));
  }
  // Both outcomes have to occur: if all copies were taken or all refused, one half of the test
  // would have checked nothing.
  EXPECT_GT(taken, 0);
  EXPECT_LT(taken, 160);
}

TEST_F(RegistryTest, ThreadsWritingDifferentValuesLoseNone) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // t is captured by value because the loop goes on changing it. Thread 2 writes v20 to v29, so
    // the 40 names never overlap. A change that rewrote the store from an outdated copy would lose
    // some of them and lower the count.
    threads.emplace_back([t] {
      for (int i = 0; i < 10; ++i)
        plat::reg_set_dword(RegRoot::kCurrentUser, "Software\\T", ("v" + std::to_string(t * 10 + i)).c_str(), i);
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(plat::reg_value_names(RegRoot::kCurrentUser, "Software\\T").size(), 40u);
}

uint32_t ReadAck(const std::string& path) {
  // Zero stands for no acknowledgement yet: the file may be missing or may hold fewer than four
  // bytes.
  uint32_t v = 0;
  int fd = open(path.c_str(), O_RDONLY);
  if (fd >= 0) {
    if (pread(fd, &v, sizeof(v), 0) != static_cast<ssize_t>(sizeof(v))) v = 0;
    close(fd);
  }
  return v;
}

// A writer killed with SIGKILL at arbitrary moments of a write loop: the store
// stays readable, values written before stay, and the value being rewritten
// is whole and at least as new as the last write the writer saw complete.
TEST_F(RegistryTest, SurvivesAWriterKilledDuringItsWrites) {
  const std::string reg = dir_.path() + "/reg";
  // These twenty values are written once and never again. They show whether a kill during the
  // rewriting of one value harms others in the same store.
  for (int i = 0; i < 20; ++i)
    ASSERT_TRUE(
        plat::reg_set_dword(RegRoot::kCurrentUser, "Software\\Keep", ("k" + std::to_string(i)).c_str(), 1000 + i));
  uint32_t last_seen = 0;
  // The seed makes the series of delays repeatable, though the moment at which a kill hits the
  // writer still varies.
  std::mt19937 random(20261228);
  std::uniform_int_distribution<int> delay(0, 3000);
  for (int round = 0; round < 200; ++round) {
    const std::string ack = dir_.path() + "/ack" + std::to_string(round);
    pid_t pid = plat_test::start_child("registry-write-loop", reg + "|" + ack);
    ASSERT_GT(pid, 0);
    // Let it complete a few writes, then kill it somewhere inside a later one.
    for (int wait = 0; wait < 5000 && ReadAck(ack) < 3; ++wait) usleep(1000);
    ASSERT_GE(ReadAck(ack), 3u) << "the writer made no progress";
    // A random pause of up to 3 ms spreads the kills over different points of a write.
    usleep(static_cast<useconds_t>(delay(random)));
    kill(pid, SIGKILL);
    EXPECT_EQ(plat_test::wait_child(pid), 128 + SIGKILL);
    // The acknowledgement is read only after the writer has been reaped, so it can no longer
    // change.
    const uint32_t acked = ReadAck(ack);

    // The value is 1024 words, 4096 bytes, and the check below wants the same number in each word.
    // A mix of an old and a new write would show as two different numbers.
    std::vector<uint32_t> blob(1024);
    size_t size = blob.size() * sizeof(uint32_t);
    uint32_t type = 0;
    ASSERT_EQ(
        plat::reg_query_value(RegRoot::kCurrentUser, "Software\\Test\\Loop", "counter", &type, blob.data(), &size),
        plat::kErrorSuccess);
    ASSERT_EQ(size, blob.size() * sizeof(uint32_t));
    for (uint32_t w : blob) ASSERT_EQ(w, blob[0]) << "torn value";
    EXPECT_GE(blob[0], acked) << "a completed write was lost";
    // The writer can die after a write reached the store but before it was acknowledged. With 7
    // acknowledged, the store may hold 7 or 8, but not 6 or 9.
    EXPECT_LE(blob[0], acked + 1);
    last_seen = blob[0];
    for (int i = 0; i < 20; ++i) {
      uint32_t v = 0;
      ASSERT_TRUE(plat::reg_get_dword(RegRoot::kCurrentUser, "Software\\Keep", ("k" + std::to_string(i)).c_str(), &v));
      EXPECT_EQ(v, 1000u + i);
    }
  }
  EXPECT_GT(last_seen, 0u);
  // After 200 kills no store was put aside, so each kill left a file that the registry accepts as
  // whole.
  EXPECT_NE(access((reg + "/user.reg.bad").c_str(), F_OK), 0) << "the store was found damaged";
}

// With the card full a change fails and the store keeps what it held; with
// room again the change goes through. Needs a small card of its own, so it
// is skipped where the test may not mount one.
TEST_F(RegistryTest, FullCardRefusesTheChangeAndKeepsTheStore) {
  const std::string card = dir_.path() + "/card";
  ASSERT_TRUE(std::filesystem::create_directory(card));
  if (mount("tmpfs", card.c_str(), "tmpfs", 0, "size=256k") != 0) GTEST_SKIP() << "cannot mount a small card here";
  // The destructor unmounts on every way out, including the early return of a failed ASSERT. It
  // runs before the fixture removes the temporary folder that contains the mount point; MNT_DETACH
  // works even while files on the card are open.
  struct Unmount {
    std::string at;
    ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
  } unmount{card};
  plat::set_config_value("registry.dir", (card + "/reg").c_str());
  ASSERT_TRUE(plat::reg_set_dword(RegRoot::kCurrentUser, "Software\\Test", "kept", 7));
  {
    // The chunks fill the card until a write fails. Closing the stream at the end of the block
    // gives the space back to nobody, as the file stays.
    std::ofstream fill(card + "/filler", std::ios::binary);
    const std::string chunk(4096, 'x');
    while (fill.write(chunk.data(), chunk.size())) {
    }
  }
  {
    std::ofstream tail(card + "/filler-tail", std::ios::binary);
    // Single bytes take up what the chunks left over. The flush after each one makes the stream
    // notice a full card at once instead of holding the byte in its buffer.
    while (tail.put('x') && tail.flush()) {
    }
  }
  // The value is larger than what can be left on the full card, so storing it has to fail.
  const std::vector<uint8_t> big(8192, 0x5A);
  EXPECT_FALSE(
      plat::reg_set_value(RegRoot::kCurrentUser, "Software\\Test", "big", plat::kRegBinary, big.data(), big.size()));
  uint32_t v = 0;
  // The refused change must not have cut or replaced the store: the value written before the card
  // filled up is still 7.
  EXPECT_TRUE(plat::reg_get_dword(RegRoot::kCurrentUser, "Software\\Test", "kept", &v));
  EXPECT_EQ(v, 7u);
  std::filesystem::remove(card + "/filler");
  std::filesystem::remove(card + "/filler-tail");
  // The very same call goes through once the fillers are gone, so the failure left nothing behind
  // that blocks later writes.
  EXPECT_TRUE(
      plat::reg_set_value(RegRoot::kCurrentUser, "Software\\Test", "big", plat::kRegBinary, big.data(), big.size()));
  EXPECT_TRUE(plat::reg_get_dword(RegRoot::kCurrentUser, "Software\\Test", "kept", &v));
  // Running out of room must not make the registry take its own store for damaged and put it
  // aside.
  EXPECT_NE(access((card + "/reg/user.reg.bad").c_str(), F_OK), 0);
}

}  // namespace
