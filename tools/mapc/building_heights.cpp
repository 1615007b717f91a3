/*
 * Derives heights, roof forms and landmark flags of buildings from their source tags. The two text
 * readers give NaN for a missing or unusable value, and this lets the height functions fall
 * through from the exact tag to the storeys and then to a default. Nothing is kept between calls;
 * each answer depends on the tags passed in.
 */
#include "mapc/building_heights.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace mapc {

namespace {

// A positive number at the start of the text (blanks before it, "m" or
// " m" after it); NaN otherwise.
double metres(const char* s) {
  if (s == nullptr) return NAN;
  while (*s == ' ') ++s;
  char* end = nullptr;
  const double v = std::strtod(s, &end);
  // Written as !(v > 0) so that a NaN read from the text fails too.
  if (end == s || !(v > 0)) return NAN;
  while (*end == ' ') ++end;
  // Only a bare "m" may follow: "12.5 m" gives 12.5, "40 ft" gives NaN and is not taken as metres.
  if (*end != '\0' && std::strcmp(end, "m") != 0) return NAN;
  return v;
}

// Stricter than metres: nothing may follow the number, so "3;4" counts as untagged, as does a
// count of 1000 or more.
double levels(const char* s) {
  if (s == nullptr) return NAN;
  char* end = nullptr;
  const double v = std::strtod(s, &end);
  return end != s && *end == '\0' && v > 0 && v < 1000 ? v : NAN;
}

struct KindHeight {
  const char* kind;
  int metres;
};

// Typical heights of the building kinds (the rest: kOtherHeight).
constexpr KindHeight kKindHeights[] = {
    {"house", 7},       {"detached", 7},     {"semidetached_house", 7}, {"terrace", 9},     {"bungalow", 4},
    {"hut", 3},         {"shed", 3},         {"garage", 3},             {"garages", 3},     {"kiosk", 3},
    {"roof", 4},        {"carport", 3},      {"apartments", 45},        {"residential", 30}, {"dormitory", 24},
    {"hotel", 40},      {"commercial", 20},  {"office", 30},            {"retail", 10},     {"supermarket", 8},
    {"industrial", 10}, {"warehouse", 10},   {"school", 15},            {"university", 18}, {"college", 15},
    {"hospital", 25},   {"church", 15},      {"temple", 10},            {"mosque", 15},     {"train_station", 12},
    {"transportation", 10}, {"parking", 12}, {"stadium", 20},           {"public", 12},     {"civic", 12},
};
constexpr int kOtherHeight = 10;

// Rounds to the nearest metre, halves up: 12.5 gives 13. A height of 0.3 becomes 1, because 0 is
// kept for "no building".
int clamp_height(double v) {
  const long rounded = std::lround(v);
  if (rounded < 1) return 1;
  return rounded > kMaxBuildingHeight ? kMaxBuildingHeight : static_cast<int>(rounded);
}

}  // namespace

// An unreadable `height` falls through to the storeys. Five levels and one roof level give (5 + 1)
// * 3 = 18 m; roof levels without building levels do not count here. A kind not in the table, such
// as "yes", gets 10 m.
int16_t building_height(const TagLookup& tags) {
  const char* kind = tags("building");
  if (kind == nullptr || std::strcmp(kind, "no") == 0) return 0;
  const double tagged = metres(tags("height"));
  if (!std::isnan(tagged)) return static_cast<int16_t>(clamp_height(tagged));
  const double storeys = levels(tags("building:levels"));
  if (!std::isnan(storeys)) {
    const double roof = levels(tags("roof:levels"));
    return static_cast<int16_t>(clamp_height((storeys + (std::isnan(roof) ? 0 : roof)) * kLevelMetres));
  }
  for (const KindHeight& k : kKindHeights)
    if (std::strcmp(kind, k.kind) == 0) return static_cast<int16_t>(k.metres);
  return static_cast<int16_t>(kOtherHeight);
}

// Uses the same readers as building_height, so a tag that is present but unreadable does not
// count. The `building` tag itself is not looked at.
bool building_height_is_tagged(const TagLookup& tags) {
  return !std::isnan(metres(tags("height"))) || !std::isnan(levels(tags("building:levels")));
}

int16_t building_area_height(int area_class, const TagLookup& tags) {
  return area_class == kBuildingAreaClass ? building_height(tags) : 0;
}

// A shape word that is not known still gives a pointed roof.
uint8_t building_roof_shape(const TagLookup& tags) {
  const char* shape = tags("roof:shape");
  if (shape == nullptr || *shape == 0 || std::strcmp(shape, "flat") == 0) return kRoofFlat;
  return kRoofPointed;
}

// Stays fractional and is capped at 100 m; two roof levels give 6.
double building_roof_height(const TagLookup& tags) {
  const double tagged = metres(tags("roof:height"));
  if (!std::isnan(tagged) && tagged > 0) return std::min(tagged, 100.0);
  const double roof = levels(tags("roof:levels"));
  if (!std::isnan(roof) && roof > 0) return std::min(roof * kLevelMetres, 100.0);
  return 0;
}

bool building_is_notable_kind(const TagLookup& tags) {
  static const char* const kNotableKinds[] = {"cathedral", "chapel", "church", "mosque", "temple", "shrine",
                                              "synagogue", "train_station", "stadium", "museum", "castle",
                                              "tower", "government", "palace"};
  const char* kind = tags("building");
  if (kind != nullptr)
    for (const char* k : kNotableKinds)
      if (std::strcmp(kind, k) == 0) return true;
  return false;
}

// The presence of `historic`, `wikidata` or `wikipedia` is enough, whatever the value. It does not
// test that the tags describe a building.
bool building_is_landmark(const TagLookup& tags) {
  if (building_is_notable_kind(tags)) return true;
  const char* amenity = tags("amenity");
  if (amenity != nullptr && std::strcmp(amenity, "place_of_worship") == 0) return true;
  const char* tourism = tags("tourism");
  if (tourism != nullptr && (std::strcmp(tourism, "attraction") == 0 || std::strcmp(tourism, "museum") == 0))
    return true;
  return tags("historic") != nullptr || tags("wikidata") != nullptr || tags("wikipedia") != nullptr;
}

}  // namespace mapc
