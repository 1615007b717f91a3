// The transit test fixture: an engine with the transit context whose files
// are opened as the unit opens them, GTFS feeds written as their tables and
// compiled into a temporary data folder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/api_tables.h"
#include "core/context.h"
#include "core/core_block.h"
#include "core/engine_creation.h"
#include "core/port_api.h"
#include "platform/file.h"
#include "poi/transit/bus_context.h"
#include "poi/transit/bus_queries.h"
#include "poi/transit/bus_timetable.h"
#include "transitc/gtfs_feed.h"
#include "transitc/transit_writer.h"
#include "util/byte_io.h"

namespace transit_test {

namespace fs = std::filesystem;

inline const std::string kSampleFeed = std::string(NAVI_SHARED_DATA_DIR) + "/transit/sample-feed";
// Beatty, Nevada moved by whole degrees into the unit's region.
constexpr double kShift = 231;

inline void* UnitOpen(const char* path, const char* mode) { return static_cast<void*>(plat::file_open(path, mode)); }

inline void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A feed written as its tables: stops, routes, trips and stop times.
struct SmallFeed {
  std::string stops = "stop_id,stop_name,stop_lat,stop_lon,location_type,parent_station\n";
  std::string routes = "route_id,route_short_name,route_long_name,route_type\n";
  std::string trips = "route_id,service_id,trip_id,trip_headsign,direction_id\n";
  std::string times = "trip_id,arrival_time,departure_time,stop_id,stop_sequence\n";
  // Written only when given (header line included).
  std::string calendar, dates, frequencies;
  void WriteTo(const fs::path& dir) const {
    fs::create_directories(dir);
    WriteText(dir / "stops.txt", stops);
    WriteText(dir / "routes.txt", routes);
    WriteText(dir / "trips.txt", trips);
    WriteText(dir / "stop_times.txt", times);
    if (!calendar.empty()) WriteText(dir / "calendar.txt", calendar);
    if (!dates.empty()) WriteText(dir / "calendar_dates.txt", dates);
    if (!frequencies.empty()) WriteText(dir / "frequencies.txt", frequencies);
  }
};

class TransitFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    tmq_hc_ResetContextForTests();
    ctx_ = tmq_hc_GetContext();
    ASSERT_EQ(tmq_hc_InitCore(ctx_, 0, nullptr), 0);
    // Files are opened as the unit opens them: unit paths with "\" separators.
    ctx_->core->portApi.open = UnitOpen;
    TmqCreateParams params;
    tmq_hc_InitCreateParams(&params);
    params.createFlags |= TMQ_CF_TRANSIT;
    ASSERT_EQ(tmq_hc_CreateEngine(ctx_, ctx_->core, &params), 0);
    ASSERT_NE(tmq_bus_Context(), nullptr);
    dir_ = fs::temp_directory_path() / ("transit-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "data");
  }
  void TearDown() override {
    tmq_bus_Close(ctx_->engine);
    // A context left without a city keeps its files open: close them here.
    TmqBusContext* c = tmq_bus_Context();
    if (c != nullptr && c->dataFile != nullptr) tmq_port_FileClose(c->dataFile);
    if (c != nullptr && c->cityFile != nullptr) tmq_port_FileClose(c->cityFile);
    tmq_hc_Destroy(ctx_);
    tmq_hc_ReleaseCore(ctx_);
    tmq_hc_ResetContextForTests();
    fs::remove_all(dir_);
  }
  // Compiles a feed folder into the data folder and opens it.
  void Compile(const fs::path& feedDir, const transitc::CompileOptions& options = {}) {
    transitc::Feed feed;
    std::string error;
    ASSERT_TRUE(transitc::read_feed(feedDir.string(), &feed, &error)) << error;
    ASSERT_TRUE(transitc::compile_transit(feed, options, (dir_ / "data").string(), &stats_, &error)) << error;
  }
  // The sample feed moved into the unit's region, or a small feed, opened.
  void OpenSample() {
    transitc::CompileOptions options;
    options.shiftLongitude = kShift;
    Compile(kSampleFeed, options);
    ASSERT_EQ(Open(), 0);
  }
  void OpenSmall(const SmallFeed& f) {
    f.WriteTo(dir_ / "feed");
    Compile(dir_ / "feed");
    ASSERT_EQ(Open(), 0);
  }
  // The id of the first stop whose name holds `name`, or of the line named
  // `name` (its first 39 units, as line items hold them).
  static int32_t StopId(const std::u16string& name) {
    TmqBusStopItem items[64];
    const int n = tmq_bus_FindStopsByName(name.c_str(), items, 64);
    return n > 0 ? items[0].id : -1;
  }
  static int32_t LineId(const std::u16string& name) {
    TmqBusLineItem items[64];
    const int n = tmq_bus_FindLinesByName(nullptr, items, 64);
    for (int i = 0; i < n; ++i)
      if (name.substr(0, 39) == items[i].name) return items[i].id;
    return -1;
  }
  int Open() {
    const std::string folder = (dir_ / "data").string();
    if (tmq_bus_SetDataFolder(folder.c_str(), static_cast<int32_t>(folder.size())) != 0) return -99;
    return tmq_bus_Open(ctx_->engine);
  }
  static std::u16string Name(int (*read)(int32_t, uint8_t*, int32_t), int32_t index, int32_t size = 100) {
    std::vector<uint8_t> b(static_cast<size_t>(size), 0xEE);
    if (read(index, b.data(), size) != 0) return u"<failed>";
    std::u16string out;
    for (size_t i = 0; i + 1 < b.size() && (b[i] | b[i + 1]); i += 2) out += static_cast<char16_t>(rd_u16(&b[i]));
    return out;
  }

  TmqContext* ctx_ = nullptr;
  fs::path dir_;
  transitc::CompileStats stats_;
};

inline std::u16string U16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

}  // namespace transit_test
