// The block-device notifications the card watch listens to, over the real
// source: the mounts file's volumes, whose folders come and go. Also the
// message queue's limits and the volume probe.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/block_device.h"
#include "platform/config.h"
#include "platform/handle.h"
#include "plugin_host.h"
#include "util/byte_io.h"

using namespace plugintest;

namespace {

// An empty name stands for "no record arrived", so attached means something only when name is
// filled.
struct Record {
  std::string name;
  bool attached = false;
};

// The next record within ms, or an empty name.
Record Next(plat::Handle queue, uint32_t ms) {
  // As large as the messages of the queues read here; a shorter buffer would make the read fail
  // and look like an empty queue.
  uint8_t buffer[160];
  uint32_t n = 0;
  Record r;
  if (!plat::msg_queue_read(queue, buffer, sizeof buffer, &n, ms)) return r;
  namespace D = plat::device_detail;
  const ByteSpan s(buffer, n);
  // Each record opens with the 16 bytes of its device class. EXPECT is used because the fatal
  // ASSERT forms cannot stand in a function that returns a value.
  EXPECT_TRUE(std::equal(plat::kBlockDriverClass, plat::kBlockDriverClass + 16, buffer));
  r.attached = s.u32(D::kAttachedAt) != 0;
  // The name is in 16-bit units and at counts bytes: "DSK1:" lies at 0, 2, 4, 6 and 8. The loop
  // stops at the stated byte length or at a zero unit, whichever comes first. The cast keeps the
  // low byte, enough for these ASCII names.
  for (uint32_t at = 0; at + 2 <= s.u32(D::kNameBytesAt) && s.u16(D::kNameAt + at) != 0; at += 2)
    r.name.push_back(static_cast<char>(s.u16(D::kNameAt + at)));
  return r;
}

class BlockDevices : public ::testing::Test {
 protected:
  // Names both folders in the mounts file but creates neither, so each test decides which volumes
  // are there by creating their folders.
  void SetUp() override {
    dir_ = TempFolder("block-devices");
    card_ = dir_ + "/card";
    sd_ = dir_ + "/sd";
    std::ofstream(dir_ + "/mounts") << "Storage Card=" << card_ << "\nSDMMC=" << sd_ << "\n";
    plat::set_config_value("mounts.file", (dir_ + "/mounts").c_str());
  }
  // Settings and injected devices outlive the fixture object, so they are cleared here to keep
  // them out of the next test.
  void TearDown() override {
    plat::set_config_value("mounts.file", nullptr);
    plat::set_config_value("block.devices", nullptr);
    plat::set_config_value("volumes", nullptr);
    plat::block_device_clear_injected();
  }
  std::string dir_, card_, sd_;
};

TEST_F(BlockDevices, VolumesOfTheMountsFileAreAnnouncedAndFollowed) {
  std::filesystem::create_directories(card_);
  plat::Handle queue = plat::msg_queue_create(5, 160);
  ASSERT_NE(nullptr, queue);
  // The last argument asks for the devices attached already. Their records are read with a wait of
  // 0, so they must be queued before this call returns.
  plat::Handle request = plat::request_device_notifications(plat::kBlockDriverClass, queue, true);
  ASSERT_NE(nullptr, request);
  // The first line's volume is "DSK1:"; the second's folder is missing.
  Record r = Next(queue, 0);
  EXPECT_EQ("DSK1:", r.name);
  EXPECT_TRUE(r.attached);
  EXPECT_EQ("", Next(queue, 0).name);

  std::filesystem::create_directories(sd_);
  // A folder change is noticed some time later, hence the wait of up to 5 s; the read returns as
  // soon as a record is there.
  r = Next(queue, 5000);
  EXPECT_EQ("DSK2:", r.name);
  EXPECT_TRUE(r.attached);
  std::filesystem::remove_all(card_);
  r = Next(queue, 5000);
  EXPECT_EQ("DSK1:", r.name);
  EXPECT_FALSE(r.attached) << "pulling the card detaches its device";

  // A second queue asking for all sees only what is attached now.
  plat::Handle other = plat::msg_queue_create(5, 160);
  plat::Handle second = plat::request_device_notifications(plat::kBlockDriverClass, other, true);
  EXPECT_EQ("DSK2:", Next(other, 0).name);
  EXPECT_EQ("", Next(other, 0).name);
  EXPECT_TRUE(plat::stop_device_notifications(second));
  // Requests are stopped before the queues they write to are closed.
  EXPECT_TRUE(plat::stop_device_notifications(request));
  EXPECT_FALSE(plat::stop_device_notifications(request)) << "the request's handle went with the stop";
  plat::close_handle(other);
  plat::close_handle(queue);
}

TEST_F(BlockDevices, NamedDevicesAndInjectedEvents) {
  // Names given here replace those from the order of the lines: Storage Card would be "DSK1:" and
  // becomes "DSK2:", SDMMC becomes "DSK7:".
  plat::set_config_value("block.devices", "DSK2:=Storage Card;DSK7:=SDMMC");
  // Only SDMMC's folder exists, so "DSK7:" is attached by its folder and "DSK2:" later by
  // injection alone.
  std::filesystem::create_directories(sd_);
  plat::Handle queue = plat::msg_queue_create(2, 160);
  plat::Handle request = plat::request_device_notifications(plat::kBlockDriverClass, queue, false);
  EXPECT_EQ("", Next(queue, 0).name) << "without all, nothing is announced at the start";
  plat::block_device_inject("dsk2:", true);
  Record r = Next(queue, 0);
  EXPECT_EQ("DSK2:", r.name);
  EXPECT_TRUE(r.attached);
  // The list joins both sources and gives names in lower case, while records carry upper case. It
  // is sorted because its order is not under test.
  std::vector<std::string> attached = plat::block_devices_attached();
  std::sort(attached.begin(), attached.end());
  EXPECT_EQ((std::vector<std::string>{"dsk2:", "dsk7:"}), attached);
  // A full queue drops what does not fit.
  for (int i = 0; i < 4; ++i) plat::block_device_inject("DSK3:", i % 2 == 0);
  // Four injections met a queue of two, so two reads succeed and the third finds nothing.
  EXPECT_EQ("DSK3:", Next(queue, 0).name);
  EXPECT_EQ("DSK3:", Next(queue, 0).name);
  EXPECT_EQ("", Next(queue, 0).name);
  // Other device classes have no devices.
  const uint8_t other[16] = {1};
  // Shares the queue with the first request, so a wrong match on this class would show up as a
  // second "DSK3:" record.
  plat::Handle none = plat::request_device_notifications(other, queue, true);
  plat::block_device_inject("DSK3:", true);
  EXPECT_EQ("DSK3:", Next(queue, 0).name) << "once, for the block-driver request";
  EXPECT_EQ("", Next(queue, 0).name);
  plat::stop_device_notifications(none);
  plat::stop_device_notifications(request);
  plat::close_handle(queue);
}

TEST_F(BlockDevices, QueueLimits) {
  EXPECT_EQ(nullptr, plat::msg_queue_create(0, 160));
  // Holds one message of at most 4 bytes, so each limit can be reached with a single write.
  plat::Handle queue = plat::msg_queue_create(1, 4);
  EXPECT_FALSE(plat::msg_queue_write(queue, "abcde", 5)) << "longer than a message may be";
  EXPECT_TRUE(plat::msg_queue_write(queue, "abcd", 4));
  EXPECT_FALSE(plat::msg_queue_write(queue, "abcd", 4)) << "full";
  EXPECT_EQ(plat::kWaitObject0, plat::wait(queue, 0)) << "signalled while a message waits";
  char small[2];
  uint32_t n = 0;
  // Too small a buffer must not use up the message: the read with 8 bytes below still gets "abcd".
  EXPECT_FALSE(plat::msg_queue_read(queue, small, sizeof small, &n, 0));
  EXPECT_EQ(plat::kErrorInsufficientBuffer, plat::last_error());
  char buffer[8] = {};
  EXPECT_TRUE(plat::msg_queue_read(queue, buffer, sizeof buffer, &n, 0));
  EXPECT_EQ(4u, n);
  EXPECT_EQ(std::string("abcd"), std::string(buffer, n));
  // The queue is empty now, so the read gives up after 20 ms with a timeout, an error distinct
  // from the short buffer's.
  EXPECT_FALSE(plat::msg_queue_read(queue, buffer, sizeof buffer, &n, 20));
  EXPECT_EQ(plat::kErrorTimeout, plat::last_error());
  EXPECT_EQ(plat::kWaitTimeout, plat::wait(queue, 0));
  plat::close_handle(queue);
  // Writing through a closed handle is refused.
  EXPECT_FALSE(plat::msg_queue_write(queue, "a", 1));
}

TEST_F(BlockDevices, VolumeProbeFollowsTheConfiguredFolder) {
  // StorageCard comes from this setting and SDMMC from the mounts file, so the probe is tried with
  // both sources.
  plat::set_config_value("volumes", ("StorageCard=" + card_).c_str());
  EXPECT_FALSE(plat::volume_probe("\\StorageCard\\Vol:"));
  std::filesystem::create_directories(card_);
  EXPECT_TRUE(plat::volume_probe("\\StorageCard\\Vol:"));
  EXPECT_TRUE(plat::volume_probe("\\storagecard\\vol:"));
  // The card's folder exists at this point, so only the last part of the path can make the probe
  // fail.
  EXPECT_FALSE(plat::volume_probe("\\StorageCard\\Other"));
  EXPECT_FALSE(plat::volume_probe("\\SDMMC\\Vol:")) << "the mounts file's volume, folder missing";
  std::filesystem::create_directories(sd_);
  EXPECT_TRUE(plat::volume_probe("\\SDMMC\\Vol:"));
  EXPECT_FALSE(plat::volume_probe(""));
  EXPECT_FALSE(plat::volume_probe(nullptr));
}

}  // namespace
