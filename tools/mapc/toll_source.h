// The hand-written toll source (data/tolls/tolls.txt): tolled roads with the
// `ref` of their toll=yes ways and the operator's vehicle classes and charges.
// The grammar is in the head of that file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mapc {

struct TollClass {
  int32_t id = 0;
  bool truck = false;  // chosen by weight (tonnes), else by seats
  // Bounds of the seats or tonnes; 0: no bound on that side (both 0: the
  // class is never chosen for a vehicle, only priced by number).
  int32_t low = 0, high = 0;
  int32_t charge = 0;  // one passage, in hundredths of the currency
  std::string label;
};

struct TollRoad {
  int32_t id = 0;
  std::string name;
  std::vector<std::string> refs;
  std::string currency;
  std::string source;
  std::vector<TollClass> classes;
};

struct TollSource {
  std::vector<TollRoad> tolls;
};

// False with "line N: ..." when the text does not follow the grammar.
bool parse_toll_source(std::string_view text, TollSource& out, std::string& error);
bool load_toll_source(const std::string& path, TollSource& out, std::string& error);

}  // namespace mapc
