// Writers of road-notice cells (layer 33, request kind 25) and lane cells
// (layer 38, request kind 26) for tests, laid out from the block format on its
// own: block header (with the extended header for lane cells), the record
// group table, the records and, for lane cells, the link index and the lane
// data the records point into.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace road_records_fixture {

// One 44-byte notice record.
struct Notice {
  int32_t x = 0, y = 0;
  int32_t value8 = 0;
  uint32_t value12 = 0;
  int32_t road_cell = 0;
  int16_t road_record = 0;
  int8_t direction = 0;
  int8_t value23 = 0;
  int32_t value24 = 0, value28 = 0;
  int16_t value32 = 0;
  uint16_t value34 = 0;
  int32_t value36 = 0;
  int16_t value40 = 0;
  uint16_t heading = 0;  // 1..360, 0 not stored
};

struct NoticeCell {
  std::array<int32_t, 4> rect{};  // x0, y0, x1, y1
  // Record groups: (group code, records); only code 25 holds notices.
  std::vector<std::pair<int16_t, std::vector<Notice>>> groups;
};

std::vector<uint8_t> write_notice_cell(const NoticeCell& cell);

// One 32-byte lane record and its lane data.
struct Lane {
  int16_t value0 = 0;
  int16_t node = 0;
  int32_t value4 = 0, value8 = 0, value12 = 0;
  int8_t lane_count = 0;
  uint8_t value17 = 0, value18 = 0, value19 = 0, value24 = 0;
  int8_t value28 = 0, value29 = 0;
  std::vector<uint8_t> data;           // written into the data area
  std::optional<int16_t> data_length;  // written in place of data.size()
  std::optional<int32_t> data_offset;  // written in place of the data's place
};

struct LaneCell {
  std::array<int32_t, 4> rect{};
  int16_t link_count = 0;  // the extended header's count
  // Lane record m is lanes[m - 1]; record 0 (the group's first) is a blank one.
  std::vector<Lane> lanes;
  // Index by link number 0 .. link_count: the lane-record numbers of the
  // link's two ends (0 none).
  std::vector<std::array<int32_t, 2>> index;
};

std::vector<uint8_t> write_lane_cell(const LaneCell& cell);

// Lane data: the word with the arrow count, the arrow bytes, then `extra` bytes.
std::vector<uint8_t> lane_data(const std::vector<uint8_t>& arrows, size_t extra, uint8_t seed);

}  // namespace road_records_fixture
