// The history track store set up over the scratch user-data folder, and a
// writer of its file for any version, so tests can hand it files of their own.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ud_fixture.h"
#include "userdata/track/his_track_store.h"
#include "util/byte_io.h"
#include "util/md5.h"

namespace udtest {

// Point i is (base + i * 100000, 2 * base + i), so base 50 gives (100050, 101) for i = 1. The name
// is cut to leave a terminator, but points is not checked and must fit the array.
inline TmqHisTrack MakeTrack(const char16_t* name, int points, int32_t base) {
  TmqHisTrack t{};
  for (int i = 0; name[i] != 0 && i < kHisTrackNameUnits - 1; ++i) t.name[i] = name[i];
  t.count = static_cast<uint16_t>(points);
  for (int i = 0; i < points; ++i) t.points[i] = TmqHisTrackPoint{base + i * 100000, 2 * base + i};
  std::memcpy(t.stamp, "20240131081502", 14);
  t.changeNumber = 1;
  return t;
}

// A store file of the given version B (0: 8064-byte records) and capacity.
inline std::vector<uint8_t> BuildFile(int capacity, const std::vector<TmqHisTrack>& tracks,
                                      const std::vector<uint32_t>& ids, const TmqHisTrack& recording,
                                      uint32_t versionB) {
  // Version 0 records are shorter. Each track is encoded in full and only its first rs bytes are
  // stored, so fields at the tail, such as the change number, are lost.
  const size_t rs = versionB == 0 ? kHisTrackRecordSizeV0 : kHisTrackRecordSize;
  const uint32_t delOffset = static_cast<uint32_t>(kHisTrackRecordingOffset + rs);
  // The deletion list reserves four bytes per place whether used or not, so the tracks' position
  // depends on the capacity.
  const uint32_t trkOffset = delOffset + 4u * capacity;
  // Only the tracks present take up room in the file; unused places are not written out.
  std::vector<uint8_t> file(trkOffset + tracks.size() * rs, 0);
  uint8_t record[kHisTrackRecordSize];
  auto put = [&](const TmqHisTrack& t, size_t at) {
    tmq_ud_track_EncodeRecord(t, record);
    std::memcpy(file.data() + at, record, rs);
  };
  put(recording, kHisTrackRecordingOffset);
  for (size_t i = 0; i < ids.size(); ++i) wr_u32(file.data() + delOffset + 4 * i, ids[i]);
  for (size_t i = 0; i < tracks.size(); ++i) put(tracks[i], trkOffset + i * rs);
  uint8_t* h = file.data();
  // The size field states the full room of a block, while the digest covers only the entries in
  // use. It reads the file's bytes, so the blocks must be filled before this runs.
  auto desc = [&](size_t block, size_t count, uint32_t offset, uint32_t size, size_t covered) {
    wr_u16(h + block + kHisTrackBlockCount, static_cast<uint16_t>(count));
    wr_u16(h + block + kHisTrackBlockCapacity, static_cast<uint16_t>(block == kHisTrackRecordingBlock ? 0 : capacity));
    wr_u32(h + block + kHisTrackBlockOffset, offset);
    wr_u32(h + block + kHisTrackBlockSize, size);
    tmq_util_Md5(file.data() + offset, static_cast<int32_t>(covered), h + block + kHisTrackBlockDigest);
  };
  desc(kHisTrackRecordingBlock, 0, kHisTrackRecordingOffset, static_cast<uint32_t>(rs), rs);
  desc(kHisTrackDeletionBlock, ids.size(), delOffset, 4u * capacity, 4 * ids.size());
  desc(kHisTrackTrackBlock, tracks.size(), trkOffset, static_cast<uint32_t>(capacity * rs), tracks.size() * rs);
  // The header is built last, once the three block descriptions are in place.
  tmq_ud_BuildHeader(h, "ZCloud HistoryTrack", kHisTrackHeaderLength, 1, versionB);
  return file;
}

// Owns the memory the store works in and sets the store up again on request, which lets a test
// play a restart.
class TrackTest : public UdTest {
 protected:
  void SetUp() override {
    UdTest::SetUp();
    tmq_ud_track_ResetNeighbours();
    tmq_hc_InitCreateParams(&params_);
    // Some tests swap in a failing write. TearDown puts this one back even when an assertion ends
    // the test early.
    saved_write_ = core_->portApi.write;
    for (int i = 0; i < 8; ++i) far_.push_back(TmqHisTrackPoint{400000000 + i * 100000, 150000000 + i * 100000});
  }
  void TearDown() override {
    core_->portApi.write = saved_write_;
    Release();
    tmq_ud_track_ResetNeighbours();
    UdTest::TearDown();
  }
  // Release comes first because the store may still point into block_. SetupList is asked for the
  // size with a null block, then given the memory. The vector of 64-bit words keeps it aligned,
  // and the extra word covers a size that does not divide by eight.
  void Setup(int capacity) {
    Release();
    capacity_ = capacity;
    params_.hisTrackCapacity = static_cast<int16_t>(capacity);
    const uint32_t size = tmq_ud_track_SetupList(S(), nullptr, &params_);
    block_.assign(size / sizeof(uint64_t) + 1, 0);
    // A capacity of 0 yields size 0 and passes null again, leaving the store not set up.
    tmq_ud_track_SetupList(S(), size ? block_.data() : nullptr, &params_);
  }
  void Release() { tmq_ud_track_Release(S()); }
  // Loads into cleared memory, so what a test finds afterwards came from the file.
  TmqHisTrackLoad Reload() {
    Setup(capacity_);
    return tmq_ud_track_Load();
  }
  static TmqHisTrackState* S() { return tmq_ud_track_GetState(); }
  int AddTrack(const char16_t* name, int points, int32_t base, bool shown = false) {
    const TmqHisTrack t = MakeTrack(name, points, base);
    TmqHisTrackInfo info{};
    std::memcpy(info.name, t.name, sizeof info.name);
    // The count sits in the upper 16 bits and the flags in the lower: three points give 3 << 16.
    info.flagsAndCount = (uint32_t{t.count} << 16) | (shown ? kHisTrackShown : 0);
    info.points = t.points;
    return tmq_ud_track_AddTrack(&info);
  }
  // Points well apart (more than the minimum distance).
  const TmqHisTrackPoint& Far(int i) const { return far_[i]; }

  TmqCreateParams params_{};
  decltype(TmqPortApi::write) saved_write_ = nullptr;
  int capacity_ = 0;
  std::vector<uint64_t> block_;
  std::vector<TmqHisTrackPoint> far_;
};

}  // namespace udtest
