// The camera table "CAMERA.QVD" (src/voice/camera/camera_format.h) from the
// model's camera notices: speed cameras (kind 2), red-light cameras (kind 1)
// and average-speed checks (kind 4), each with the limit its source tags
// (`maxspeed` of the node or of its enforcement relation; 0 when none).
//
// A camera applies to one direction of travel: from its enforcement
// relation's `from` node towards its `to` node (or towards the device), else
// its `direction` tag, else the direction of the road it lies on; a camera
// with none of these on a two-way road gets one record per direction. Its
// approach segment starts kCameraApproachMetres before it, straight back
// against the direction of travel.
//
// When every camera lies inside the fixed grid of the grid form, the table
// is written in grid form; otherwise in the zone form, whose grid starts at
// the cameras' south-west corner.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "mapc/map_model.h"
#include "mapc/road_network.h"

namespace mapc {

inline constexpr double kCameraApproachMetres = 400.0;
// The key every grid-form record byte is XOR-ed with.
inline constexpr uint8_t kCameraRecordKey = 0x5A;

struct CameraStats {
  std::size_t cameras = 0;          // camera notices of the source
  std::size_t records = 0;          // records written (two for a camera of both directions)
  std::size_t both_directions = 0;  // cameras of unknown direction on two-way roads
  std::size_t no_direction = 0;     // cameras with no direction and no road: left out
  bool zone_form = false;
};

// One camera record before it is laid out in a form.
struct CameraRecord {
  uint32_t id = 0;
  int32_t kind = 0;
  int32_t limit = 0;    // km/h, 0 none
  int32_t heading = 0;  // direction of travel, degrees clockwise from north 0..359
  MapPoint approach, camera;
};

std::vector<CameraRecord> camera_records(const MapModel& model, const NetworkLinks* links, CameraStats& stats);
std::vector<uint8_t> write_camera_grid(const std::vector<CameraRecord>& records, uint32_t data_version);
std::vector<uint8_t> write_camera_zones(const std::vector<CameraRecord>& records, uint32_t data_version);

// Adds "CAMERA.QVD" to the files when the model has cameras.
void produce_camera_table(const MapModel& model, const NetworkLinks* links,
                          std::map<std::string, std::vector<uint8_t>>& files, CameraStats& stats);

}  // namespace mapc
