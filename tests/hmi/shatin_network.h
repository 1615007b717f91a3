// The compiled Sha Tin extract's road network for the HMI tests that plan on
// real roads, and road points of its main classes on a grid (null without
// the extract's file, or when it does not read).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "mapc/osm_reader.h"
#include "road_data_util.h"
#include "support/shared_data.h"

namespace hmitest {

struct ShaTinNetwork {
  std::string dir;
  std::vector<TmqMapPoint> points;
};

// Compiled once per test program under the tag's folder.
inline const ShaTinNetwork* sha_tin_network(const std::string& tag) {
  static std::unique_ptr<ShaTinNetwork> data;
  if (data) return data.get();
  mapc::MapModel model;
  mapc::OsmReadStats st;
  std::string err;
  if (!mapc::read_osm(navi_test::shared_data_path("osm/shatin.osm.bz2"), model, st, err)) return nullptr;
  data = std::make_unique<ShaTinNetwork>();
  data->dir = road_data::compile_shared_network(model, tag);
  data->points = road_data::grid_road_points(model, 4, 0.2, 0.2);
  return data.get();
}

}  // namespace hmitest
