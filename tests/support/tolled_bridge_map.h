// A drawn map with a tolled bridge between two free roads: West Road a-b,
// the Toll Bridge b-c-d (two links, cut by the side lane at c; toll 7, 2.50
// for cars of up to 9 seats, 12.75 for trucks of 4 t and more), East Road
// d-e. Every road is 220 m long.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "mapc/toll_source.h"
#include "support/drawn_map.h"

namespace drawn {

inline DrawnMap tolled_bridge_map() {
  Options o;
  o.metres_x = 20;
  std::string err;
  EXPECT_TRUE(mapc::parse_toll_source(R"(toll 7 Bridge toll
ref X1
currency EUR
source drawn for the test
class 1 car -9 2.50 cars
class 2 truck 4- 12.75 lorries
)",
                                      o.tolls, err))
      << err;
  return DrawnMap(R"(
    a----------b----------c----------d----------e
                          |
                          f
  )",
                  R"(
    | nodes | name        | class   | ref | toll |
    | ab    | West Road   | primary |     |      |
    | bcd   | Toll Bridge | primary | X1  | yes  |
    | de    | East Road   | primary |     |      |
    | cf    | Side Lane   | primary |     |      |
  )",
                  o);
}

}  // namespace drawn
