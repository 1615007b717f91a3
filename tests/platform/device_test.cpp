// Storage-card notifications from the mounts file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <random>
#include <set>

#include "child_process.h"
#include "platform/platform.h"

namespace {

struct Recorder {
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<std::pair<plat::DeviceEvent, std::string>> events;

  static void Notify(plat::DeviceEvent e, const std::string& volume, void* user) {
    auto* r = static_cast<Recorder*>(user);
    std::lock_guard<std::mutex> lock(r->mutex);
    r->events.emplace_back(e, volume);
    r->cv.notify_all();
  }
  // Waits until n events have come.
  bool WaitFor(size_t n) {
    std::unique_lock<std::mutex> lock(mutex);
    return cv.wait_for(lock, std::chrono::seconds(10), [&] { return events.size() >= n; });
  }
};

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path + ".tmp") << text;
  std::rename((path + ".tmp").c_str(), path.c_str());
}

TEST(PlatformDevice, MountsFileChangesBecomeArrivalAndRemovalNotices) {
  plat_test::TempDir dir;
  const std::string mounts = dir.path() + "/mounts";
  const std::string card = dir.path() + "/card";
  const std::string sd = dir.path() + "/sd";
  mkdir(card.c_str(), 0700);
  plat::set_config_value("mounts.file", mounts.c_str());
  WriteFile(mounts, "# volumes\nStorage Card=" + card + "\nSDMEM=" + sd + "\n");
  EXPECT_EQ(plat::device_present_volumes(), std::vector<std::string>{"Storage Card"});

  Recorder r;
  plat::DeviceWatch* w = plat::device_watch_start(&Recorder::Notify, &r, 10);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(r.WaitFor(1));
  EXPECT_EQ(r.events[0], std::make_pair(plat::DeviceEvent::kVolumeArrived, std::string("Storage Card")));
  // The present card is reachable by its unit path.
  std::ofstream(card + "/x.txt") << "x";
  EXPECT_TRUE(plat::file_exists("\\Storage Card\\x.txt"));

  mkdir(sd.c_str(), 0700);  // the second card is inserted
  ASSERT_TRUE(r.WaitFor(2));
  EXPECT_EQ(r.events[1], std::make_pair(plat::DeviceEvent::kVolumeArrived, std::string("SDMEM")));
  WriteFile(mounts, "SDMEM=" + sd + "\n");  // the first is taken out
  ASSERT_TRUE(r.WaitFor(3));
  EXPECT_EQ(r.events[2], std::make_pair(plat::DeviceEvent::kVolumeRemoved, std::string("Storage Card")));
  rmdir(sd.c_str());
  ASSERT_TRUE(r.WaitFor(4));
  EXPECT_EQ(r.events[3], std::make_pair(plat::DeviceEvent::kVolumeRemoved, std::string("SDMEM")));
  plat::device_watch_stop(w);
  EXPECT_EQ(r.events.size(), 4u);
  plat::set_config_value("mounts.file", nullptr);
}

TEST(PlatformDevice, MountsParserSkipsMalformedLines) {
  const std::string text = "a=/x\r\n=/y\nnoequals\nb=relative\n\\c = /z \nA=/dup\n#d=/w\n";
  auto m = plat::device_parse_mounts(text.data(), text.size());
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0], std::make_pair(std::string("a"), std::string("/x")));
  EXPECT_EQ(m[1], std::make_pair(std::string("c"), std::string("/z")));
}

// Random damage of a mounts file: every pair the parser keeps has a unit root
// name without its leading separator and an absolute host folder, each
// named once.
TEST(PlatformDevice, DamagedMountsFilesGiveOnlyWellFormedVolumes) {
  const std::string good = "Storage Card=/media/card\nSD2 = /media/sd2\n# note\nUSB=/mnt/usb\r\n";
  std::mt19937 rng(9);
  for (int i = 0; i < 500; ++i) {
    std::string text = good;
    for (int k = 0, n = 1 + static_cast<int>(rng() % 6); k < n; ++k) {
      static const char kBytes[] = {'=', '\n', '\r', '\\', '/', '#', ' ', '\0', 'x', '\xC0'};
      text[rng() % text.size()] = kBytes[rng() % sizeof(kBytes)];
    }
    if (rng() % 4 == 0) text.resize(rng() % text.size());
    const auto m = plat::device_parse_mounts(text.data(), text.size());
    std::set<std::string> roots;
    for (const auto& [root, folder] : m) {
      ASSERT_FALSE(root.empty()) << text;
      ASSERT_TRUE(root[0] != '\\' && root[0] != '/') << root;
      ASSERT_EQ(root.find_first_of(std::string("=\0", 2)), std::string::npos) << root;
      ASSERT_FALSE(folder.empty()) << text;
      ASSERT_EQ(folder[0], '/') << text;
      ASSERT_TRUE(roots.insert(root).second) << "named twice: " << root;
    }
  }
}

}  // namespace
