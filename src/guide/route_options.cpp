// Route options onto guidance parameters.
#include "guide/route_options.h"

#include "guide/guide_params.h"
#include "guide/guide_update.h"

namespace {

// Returned for a null options record, to tell it apart from the -1 of a missing engine.
constexpr int kBadArgument = 22;

bool bit(uint32_t w, int n) { return ((w >> n) & 1) != 0; }

// Option flag word bits.
constexpr int kSilence203 = 0, kSilence204 = 1, kSilence202 = 2, kSilence201 = 3;
constexpr int kNameChange = 8, kStreamLaneViews = 14, kJunctionExits = 15, kFastRoads = 16, kTollPoints = 17;
// kFarWindowShift is the lowest bit of a four-bit number, not a switch like its neighbours.
constexpr int kViewEntries = 18, kSilence200 = 19, kSideRoads = 20, kFarWindowShift = 23, kRoadChanges = 27;
constexpr int kBranchTest = 31;
constexpr int kLaneDataBit = 8, kPhrasesBit = 9;  // word 4

}  // namespace

TmqGuideRouteOptions tmq_gd_DefaultRouteOptions() {
  TmqGuideRouteOptions o{};
  // The silence bits are set here because they work inverted: a set bit turns its parameter off.
  // The far window number starts as 2, and the branch test bit stays clear.
  o.words[0] = (1u << kSilence203) | (1u << kSilence204) | (1u << kSilence202) | (1u << kSilence201) |
               (1u << kNameChange) | (1u << kStreamLaneViews) | (1u << kJunctionExits) | (1u << kFastRoads) |
               (1u << kTollPoints) | (1u << kViewEntries) | (1u << kSilence200) | (1u << kSideRoads) |
               (2u << kFarWindowShift) | (1u << kRoadChanges);
  o.words[4] = 1u << kPhrasesBit;
  return o;
}

int tmq_gd_ApplyRouteOptions(TmqGuideEngine* engine, const TmqGuideRouteOptions* options, int rebuild) {
  if (engine == nullptr || engine->work == nullptr) return -1;
  if (options == nullptr) return kBadArgument;
  const uint32_t f = options->words[0];
  // Parameters are set in the order of this table. Rows with a plain number are written whatever
  // the options say; the parameters from 200 to 204 take the inverse of their silence bit.
  const struct {
    int32_t id;
    intptr_t value;
  } set[] = {
      {400, 1},
      {0, 100},
      {2, 75},
      {203, !bit(f, kSilence203)},
      {204, !bit(f, kSilence204)},
      {202, !bit(f, kSilence202)},
      {201, !bit(f, kSilence201)},
      {104, 0},
      {105, bit(f, kNameChange)},
      {1, (f >> kFarWindowShift) & 0xF},
      {3, bit(f, kStreamLaneViews)},
      {100, bit(f, kJunctionExits)},
      {101, bit(f, kFastRoads)},
      {103, bit(f, kTollPoints)},
      {106, bit(f, kViewEntries)},
      {107, bit(f, kRoadChanges)},
      {200, !bit(f, kSilence200)},
      {109, bit(f, kSideRoads)},
      {420, options->words[3] & 7},
      {422, bit(f, kBranchTest)},
      {426, bit(options->words[4], kLaneDataBit)},
      {428, bit(options->words[4], kPhrasesBit)},
  };
  bool changed = false;
  for (const auto& s : set) {
    intptr_t before = 0, after = 0;
    // Change is judged by reading the parameter before and after, not by comparing with the wanted
    // value, so a setting that does not take effect does not count. If neither read delivers a
    // value, both stay 0 and compare equal.
    tmq_gd_GetParam(engine, s.id, &before);
    tmq_gd_SetParam(engine, s.id, s.value);
    tmq_gd_GetParam(engine, s.id, &after);
    changed = changed || before != after;
  }
  // Done once after the whole table, so that the rebuild sees all new values together and not a
  // mix of old and new.
  if (changed && rebuild) tmq_gd_ApplyOptions(engine);
  return 0;
}
