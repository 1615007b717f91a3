// The route parameters file.
#include "rp/module/params_file.h"

#include <cstdio>
#include <cstring>

#include "core/routes.h"
#include "platform/file.h"
#include "rp/module/catalog_routes.h"
#include "rp/module/plan_request.h"
#include "rp/module/online_plan.h"
#include "rp/module/route_kinds.h"
#include "rp/module/stored_forms.h"
#include "util/md5.h"
#include "util/strings.h"

namespace {

using namespace rp_params;

// Turns the planning state into one self-checking byte image and back, and moves that image to and
// from disk. Saving encodes the image in memory and hands it to the safe file replacement; loading
// reads the whole file, verifies and decodes it into a separate image, and only then copies values
// into the state. The two directions must mirror each other: field offsets, the packing of the
// plan word and the section entries are shared by both. A decoded image points into the byte
// buffer it came from, so that buffer has to live as long as the image's route block is used.
constexpr char kTagText[] = "ZCloud Rp";
constexpr int kTagSize = 28;
constexpr int kTimeText = 16;
constexpr int kDataSetSize = 128;
// 64 MiB; the limit covers each whole-file read made here, including the exported reader.
constexpr int64_t kMaxFile = 64 << 20;

// A file far beyond any valid one comes back cut: the checks refuse it.
bool read_file(const std::string& path, std::vector<uint8_t>* out, bool* missing) {
  return plat::read_whole_host_file(path, out, missing, kMaxFile);
}

// Writes the bytes through the platform's safe replacement: a synced temporary
// file renamed over the old one.
int32_t write_atomically(const std::string& path, const std::vector<uint8_t>& bytes) {
  const plat::SafeWrite w = plat::replace_file_safely(path.c_str(), bytes.data(), bytes.size());
  // A file that could not be opened gives the no-file status, and a failure after that gives the
  // short-write status, so callers can tell the two apart.
  return w == plat::SafeWrite::kDone ? kRpmOk : w == plat::SafeWrite::kNotOpened ? kRpParamsNoFile : kRpmShortWrite;
}

// Fills one directory entry. The size covers the whole reserved room while the digest covers only
// the entries in use, so spare slots can hold anything without failing the check. Count and room
// are stored as 16-bit values and must fit there.
void put_entry(uint8_t* h, int at, int32_t count, int32_t room, uint32_t offset, uint32_t size, const uint8_t* used,
               int32_t used_bytes) {
  wr_i16(h + at + kEntryCount, static_cast<int16_t>(count));
  wr_i16(h + at + kEntryRoom, static_cast<int16_t>(room));
  wr_u32(h + at + kEntryOffset, offset);
  wr_u32(h + at + kEntrySize, size);
  tmq_util_Md5(used, used_bytes, h + at + kEntryDigest);
}

// Packs the planning options into one word: bits 0-7 plan type, 8 route stored, 9-10 state flag
// bits 22-23, 11 and 12 two option flags, 13-15 avoidKind bits 5-7, 16-23 avoidKind bits 8-15. For
// example, avoidKind 0x1E0 gives 7 << 13 plus 1 << 16, which is 0x1E000. tmq_hc_rp_LoadParamsFile
// unpacks the same layout, so a change here has to be made there too.
uint32_t plan_word(const TmqHcRpState& s) {
  uint32_t w = s.planType;
  if (s.store.valid != 0) w |= kRouteStoredBit;
  w |= ((s.flags >> 22) & 3) << 9;
  if (s.flags & kRpfOption20) w |= 1u << 11;
  if (s.flags & kRpfTimeRules) w |= 1u << 12;
  w |= ((s.avoidKind >> 5) & 7) << 13;
  w |= ((s.avoidKind >> 8) & 0xFF) << 16;
  return w;
}

// A section of the directory: count, room, where it lies and its digest over
// the entries in use. `record` bytes per entry.
struct Section {
  int32_t count = 0;
  int32_t room = 0;
  // A view into the file's bytes, not a copy; it spans count entries, not the reserved room.
  ByteSpan used;
};

bool read_section(ByteSpan file, int at, int record, Section* out) {
  const uint8_t* e = file.data + at;
  out->count = rd_i16(e + kEntryCount);
  out->room = rd_i16(e + kEntryRoom);
  const uint32_t offset = rd_u32(e + kEntryOffset);
  const uint32_t size = rd_u32(e + kEntrySize);
  if (out->count < 0 || out->room < 0) return false;
  if (!file.has(offset, size)) return false;
  // Computed in 64 bits and compared with the entry's own size: 5 entries of 8 bytes need 40, so
  // an entry claiming a size of 32 is refused even when the file itself is long enough.
  const int64_t used = int64_t{out->count} * record;
  if (used > size) return false;
  out->used = file.sub(offset, used);
  return tmq_util_Md5Check(out->used.data, static_cast<int32_t>(used), e + kEntryDigest) != 0;
}

}  // namespace

// Lays the file out as header, waypoints, avoid points, avoid items, request points, penalties,
// then the route block. The vectors of plan points are sized to their capacity and the separate
// counts say how many are in use, so the counts must not exceed the vector sizes. The header
// digest is written last because it covers nearly all the other header fields.
std::vector<uint8_t> tmq_hc_rp_EncodeParams(const TmqHcRpState& s, const char* created, const char* written,
                                            const TmqRpParamsForm* form) {
  const bool catalog = form != nullptr && form->catalog;
  const std::string& data_set = form != nullptr ? form->dataSet : s.dataSetName;
  const int32_t w = static_cast<int32_t>(s.waypoints.size());
  const int32_t p = static_cast<int32_t>(s.avoidPoints.size());
  const TmqRouteRequest& r = s.request;
  const int32_t items = r.avoidCount;
  const int32_t points = static_cast<int32_t>(r.points.size());
  const int32_t penalties = static_cast<int32_t>(r.penalties.size());

  const uint32_t wp_at = kHeaderSize;
  const uint32_t ap_at = wp_at + w * plan_point_form::kSize;
  const uint32_t it_at = ap_at + p * plan_point_form::kSize;
  const uint32_t pt_at = it_at + items * avoid_item_form::kSize;
  const uint32_t pn_at = pt_at + points * 8;
  // Penalties reserve their full capacity whatever their number, so their count does not move the
  // route block.
  const uint32_t route_at = pn_at + kLinkPenaltyCapacity * link_penalty_form::kSize;
  // The zero fill matters: unused slots, text padding and header fields that are not written below
  // all rely on it.
  std::vector<uint8_t> f(route_at, 0);
  uint8_t* h = f.data();

  for (int32_t i = 0; i < s.waypointCount; ++i)
    tmq_hc_rp_WritePlanPoint(h + wp_at + i * plan_point_form::kSize, s.waypoints[i], true);
  for (int32_t i = 0; i < s.avoidCount; ++i)
    tmq_hc_rp_WritePlanPoint(h + ap_at + i * plan_point_form::kSize, s.avoidPoints[i], false);
  for (int32_t i = 0; i < items; ++i) tmq_hc_rp_WriteAvoidItem(h + it_at + i * avoid_item_form::kSize, r.items[i]);
  for (int32_t i = 0; i < points; ++i) tmq_hc_rp_WriteRequestPoint(h + pt_at + 8 * i, r.points[i]);
  for (int32_t i = 0; i < penalties; ++i)
    tmq_hc_rp_WriteLinkPenalty(h + pn_at + i * link_penalty_form::kSize, r.penalties[i]);

  put_entry(h, kWaypoints, s.waypointCount, w, wp_at, w * plan_point_form::kSize, h + wp_at,
            s.waypointCount * plan_point_form::kSize);
  put_entry(h, kAvoidPoints, s.avoidCount, p, ap_at, p * plan_point_form::kSize, h + ap_at,
            s.avoidCount * plan_point_form::kSize);
  put_entry(h, kAvoidItems, items, items, it_at, items * avoid_item_form::kSize, h + it_at,
            items * avoid_item_form::kSize);
  put_entry(h, kRoutePoints, points, points, pt_at, points * 8, h + pt_at, points * 8);
  put_entry(h, kPenalties, penalties, kLinkPenaltyCapacity, pn_at, kLinkPenaltyCapacity * link_penalty_form::kSize,
            h + pn_at, penalties * link_penalty_form::kSize);

  // The route block behind the sections, with its digest and size in the
  // header; none in catalogue form.
  wr_u16(h + kRouteValid, s.store.valid);
  wr_u16(h + kRouteWord, 4);
  // Offset 0 is what marks catalogue form for the reader. Otherwise the offset is written even
  // when no block follows, so a file without a route is not taken for a catalogue one.
  wr_u32(h + kRouteOffset, catalog ? 0 : route_at);
  const int32_t block = catalog ? 0 : tmq_rp_GetRouteBlockSize(&s.store);
  if (block > 0) {
    f.resize(route_at + static_cast<size_t>(block));
    // The resize may move the buffer, so the header pointer is taken again before it is used.
    h = f.data();
    int64_t n = 0;
    if (tmq_rp_WriteRoute(&s.store, nullptr, h + route_at, block, &n) == kRpOk && n == block) {
      tmq_util_Md5(h + route_at, block, h + kRouteDigest);
      wr_u32(h + kRouteSize, static_cast<uint32_t>(block));
    } else {
      // A block that could not be written in full is cut off again. Its size field then stays 0,
      // which clears the stored bit further down.
      f.resize(route_at);
      h = f.data();
    }
  }

  // Copies at most 127 characters, so the last byte stays zero; the decoder refuses a name without
  // a terminator.
  std::strncpy(reinterpret_cast<char*>(h + kDataSet), data_set.c_str(), kDataSetSize - 1);
  uint32_t word = plan_word(s);
  // Outside catalogue form the stored bit must agree with the block really written. A valid store
  // whose block failed would otherwise send the reader to a route that is not there.
  if (!catalog && rd_u32(h + kRouteSize) == 0) word &= ~kRouteStoredBit;
  wr_u32(h + kPlanWord, word);
  for (int k = 0; k < kOnlineNameChars; ++k) wr_u16(h + kOnlineName + 2 * k, s.label.name[k]);
  wr_i32(h + kOnlineValue, s.label.value);
  std::memcpy(h + kDateRecord, s.optionRecord, sizeof s.optionRecord);
  wr_i32(h + kTruckMask, s.truckMask);
  std::memcpy(h + kAltVehicle, s.altVehicleRecord, sizeof s.altVehicleRecord);
  wr_i32(h + kOnlineId, s.label.routeNumber);
  // Only the bands are written; the word in front of them stays zero.
  for (int k = 0; k < kWeightBands; ++k) wr_i16(h + kWeightRecord + kWeightBandsAt + 2 * k, s.weightRow[k]);
  tmq_hc_rp_WritePlanPoint(h + kStart, s.start, false);
  tmq_hc_rp_WritePlanPoint(h + kDestination, s.destination, false);
  tmq_hc_rp_WriteRequestHead(h + kRequest, r);

  // The length counts what the header digest covers: 724 - 16 = 708 bytes.
  wr_u32(h + kLength, kHeaderSize - 16);
  wr_u32(h + kMagic, kMagicValue);
  std::memcpy(h + kTag, kTagText, sizeof kTagText - 1);
  wr_u32(h + kKind, kKindValue);
  wr_u32(h + kFormat, kFormatValue);
  // The time text may fill all 16 bytes, in which case it has no terminator in the file; a null
  // argument leaves the field zero.
  if (created != nullptr) std::memcpy(h + kCreated, created, strnlen(created, kTimeText));
  if (written != nullptr) std::memcpy(h + kWritten, written, strnlen(written, kTimeText));
  // Must come after the last header write, as any later change to bytes 16..723 would make the
  // file fail its check.
  tmq_util_Md5(h + 16, kHeaderSize - 16, h + kDigest);
  return f;
}

// Verifies the header first, then each section, then the route block, building a local image that
// is moved to *out only on success. A refused file therefore leaves *out as it was. Plan points,
// avoid items and request points beyond the caller's limits are dropped without an error.
int32_t tmq_hc_rp_DecodeParams(ByteSpan file, const TmqRpParamsLimits& limits, TmqRpParamsImage* out) {
  if (out == nullptr || !file.has(0, kHeaderSize)) return kRpParamsBad;
  const uint8_t* h = file.data;
  // One byte longer than the field, so the comparison below finds a terminator even when all 28
  // bytes are filled.
  char tag[kTagSize + 1] = {};
  std::memcpy(tag, h + kTag, kTagSize);
  const uint32_t format = rd_u32(h + kFormat);
  // Formats 0 to 2 are accepted and a higher one is refused. The digest is computed over the fixed
  // header length, not over the length the file states.
  if (rd_u32(h + kMagic) != kMagicValue || std::strcmp(tag, kTagText) != 0 || rd_u32(h + kKind) != kKindValue ||
      format > kFormatValue || rd_u32(h + kLength) != kHeaderSize - 16 ||
      tmq_util_Md5Check(h + 16, kHeaderSize - 16, h + kDigest) == 0)
    return kRpParamsBad;
  // The name is read as a C string below, so its terminator must lie inside the field.
  if (std::memchr(h + kDataSet, 0, kDataSetSize) == nullptr) return kRpParamsBad;

  TmqRpParamsImage img;
  img.format = format;
  img.dataSet = reinterpret_cast<const char*>(h + kDataSet);
  img.planWord = rd_u32(h + kPlanWord);
  std::memcpy(img.dateRecord, h + kDateRecord, sizeof img.dateRecord);
  img.truckMask = rd_i32(h + kTruckMask);
  for (int k = 0; k < kOnlineNameChars; ++k) img.onlineName[k] = static_cast<char16_t>(rd_u16(h + kOnlineName + 2 * k));
  img.onlineValue = rd_i32(h + kOnlineValue);
  img.onlineId = rd_i32(h + kOnlineId);
  std::memcpy(img.altVehicle, h + kAltVehicle, sizeof img.altVehicle);
  for (int k = 0; k < kWeightBands; ++k) img.weightRow[k] = rd_i16(h + kWeightRecord + kWeightBandsAt + 2 * k);
  img.start = tmq_hc_rp_ReadPlanPoint(h + kStart, false);
  img.destination = tmq_hc_rp_ReadPlanPoint(h + kDestination, false);

  Section wp, ap, it, pt, pn;
  // For plan points the count must also fit the stated room; penalties are held to the fixed
  // capacity, since they are not clipped later.
  if (!read_section(file, kWaypoints, plan_point_form::kSize, &wp) || wp.count > wp.room ||
      !read_section(file, kAvoidPoints, plan_point_form::kSize, &ap) || ap.count > ap.room ||
      !read_section(file, kAvoidItems, avoid_item_form::kSize, &it) ||
      !read_section(file, kRoutePoints, 8, &pt) ||
      !read_section(file, kPenalties, link_penalty_form::kSize, &pn) || pn.count > kLinkPenaltyCapacity)
    return kRpParamsBad;
  // With a limit of 2 and 5 waypoints in the file, the first 2 are kept.
  for (int32_t i = 0; i < wp.count && i < limits.waypoints; ++i)
    img.waypoints.push_back(tmq_hc_rp_ReadPlanPoint(wp.used.data + i * plan_point_form::kSize, true));
  for (int32_t i = 0; i < ap.count && i < limits.avoidPoints; ++i)
    img.avoidPoints.push_back(tmq_hc_rp_ReadPlanPoint(ap.used.data + i * plan_point_form::kSize, false));

  int16_t point_count = 0, avoid_count = 0, penalty_count = 0;
  // The head delivers its own counts, but the section directory decides how many records are read;
  // avoidCount is set from the items really taken.
  tmq_hc_rp_ReadRequestHead(h + kRequest, &img.request, &point_count, &avoid_count, &penalty_count);
  // The older formats keep the avoid records in the planner's order, newest first.
  const bool old_order = format < 2;
  const int32_t items = std::min(it.count, limits.avoidItems);
  for (int32_t i = 0; i < items; ++i) {
    // Old files are read from the back. With 5 records and a limit of 3, records 4, 3 and 2 are
    // taken in that order, which puts the oldest first and drops the two newest.
    const int32_t from = old_order ? it.count - 1 - i : i;
    img.request.items.push_back(tmq_hc_rp_ReadAvoidItem(it.used.data + from * avoid_item_form::kSize, old_order));
  }
  img.request.avoidCount = static_cast<int16_t>(items);
  // Request points get one more than the waypoint limit: a limit of 2 allows 3 points.
  for (int32_t i = 0; i < pt.count && i < limits.waypoints + 1; ++i)
    img.request.points.push_back(tmq_hc_rp_ReadRequestPoint(pt.used.data + 8 * i));
  for (int32_t i = 0; i < pn.count; ++i)
    img.request.penalties.push_back(tmq_hc_rp_ReadLinkPenalty(pn.used.data + i * link_penalty_form::kSize));

  const uint32_t stored_bit = format == 0 ? kRouteStoredBitV0 : kRouteStoredBit;
  const uint32_t route_at = rd_u32(h + kRouteOffset);
  img.catalog = route_at == 0;
  img.routeStored = (img.planWord & stored_bit) != 0;
  if (img.routeStored && !img.catalog) {
    const uint32_t size = rd_u32(h + kRouteSize);
    const bool recorded = size != 0;
    // Without a recorded size the block is taken to run to the end of the file: a 10,724-byte file
    // with its route at 724 gives 10,000 bytes. An offset at or past the end gives zero or less
    // and is refused.
    const int64_t block = recorded ? int64_t{size} : static_cast<int64_t>(file.size) - route_at;
    if (!file.has(route_at, block) || block <= 0) return kRpParamsBad;
    if (recorded && tmq_util_Md5Check(file.data + route_at, static_cast<int32_t>(block), h + kRouteDigest) == 0)
      return kRpParamsBad;
    img.routeBlock = file.data + route_at;
    // The sign carries the missing digest to the callers: those 10,000 bytes are stored as
    // -10,000. read_route takes the absolute value, while tmq_hc_rp_LoadStoredRoute refuses a
    // negative size.
    img.routeBlockSize = recorded ? block : -block;  // negative: no digest was recorded
  }
  *out = std::move(img);
  return kRpmOk;
}

namespace {

// The vectors' sizes are the state's capacities, not the numbers in use. Code that replaces these
// vectors must keep their sizes, or later loads would keep fewer entries.
TmqRpParamsLimits limits_of(const TmqHcRpState& s) {
  return {static_cast<int32_t>(s.waypoints.size()), static_cast<int32_t>(s.avoidPoints.size()),
          static_cast<int32_t>(s.request.items.size())};
}

// Reads the image's route block into a copy of the store; true with the copy
// holding a valid route.
bool read_route(const TmqHcRpState& s, const TmqRpParamsImage& img, TmqRouteStore* copy) {
  if (img.routeBlock == nullptr) return false;
  // The copy gets the live store's waypoint limit, since it may be swapped in for that store.
  tmq_rp_InitRouteStore(copy, s.store.waypointLimit);
  int64_t n = 0;
  const int64_t size = img.routeBlockSize < 0 ? -img.routeBlockSize : img.routeBlockSize;
  return tmq_rp_ReadRoute(copy, nullptr, -1, img.routeBlock, size, &n) == kRpOk && copy->valid != 0;
}

// Swaps the new route in and leaves the previous one in *copy, to be released with it. The
// callbacks are carried over first, because they belong to the live store and the swap would take
// them away.
void install_route(TmqHcRpState* s, TmqRouteStore* copy) {
  for (int k = 0; k < 4; ++k) copy->changedCallbacks[k] = s->store.changedCallbacks[k];
  std::swap(s->store, *copy);
}

// Reads and checks the file; a damaged one is kept aside.
int32_t load_image(const TmqHcRpState& s, std::vector<uint8_t>* bytes, TmqRpParamsImage* img) {
  if (s.paramsPath.empty()) return kRpParamsNoFile;
  plat::remove_stale_temporaries_of(s.paramsPath.c_str());  // a save killed before its commit
  bool missing = false;
  // A file that exists but cannot be read is reported as bad yet left in place; only one that was
  // read and failed decoding is set aside.
  if (!read_file(s.paramsPath, bytes, &missing)) return missing ? kRpParamsNoFile : kRpParamsBad;
  const int32_t r = tmq_hc_rp_DecodeParams(ByteSpan(bytes->data(), bytes->size()), limits_of(s), img);
  if (r != kRpmOk) plat::set_aside_corrupt_file(s.paramsPath.c_str());
  return r;
}

}  // namespace

// Does nothing unless the route or the points are marked changed. The marks are cleared only after
// a successful write, so a failed save is tried again by the next call.
int32_t tmq_hc_rp_SaveParamsFile(TmqHcRpState* s) {
  if (s == nullptr) return kRpmNoHmiState;
  if ((s->flags & (kRpfRouteChanged | kRpfPointsChanged)) == 0) return kRpmOk;
  if (s->paramsPath.empty()) return kRpParamsNoFile;
  char now[kTimeText + 1] = {};
  tmq_util_GetTimeStamp(now);
  char created[kTimeText + 1] = {};
  std::memcpy(created, now, sizeof created);
  std::vector<uint8_t> old;
  bool missing = false;
  // The creation time is carried over from the file being replaced; without a readable old header
  // holding one, the current time stands for both.
  if (read_file(s->paramsPath, &old, &missing) && old.size() >= static_cast<size_t>(kHeaderSize) && old[kCreated] != 0)
    std::memcpy(created, old.data() + kCreated, kTimeText);
  TmqRpParamsForm form;
  form.catalog = tmq_hc_GetCatalogMode() != 0;
  // The data-set getter takes no state argument, so the online name is used only when s is the
  // module's own state; another state falls back to its stored name.
  form.dataSet = (s->flags & kRpfOnline) && s == tmq_hc_rp_GetState() ? tmq_hc_rp_GetDataSetName(1) : s->dataSetName;
  const int32_t r = write_atomically(s->paramsPath, tmq_hc_rp_EncodeParams(*s, created, now, &form));
  if (r != kRpmOk) {
    if (s->store.valid == 0) std::fill(std::begin(s->requestDigest), std::end(s->requestDigest), 0);
    return r;
  }
  s->flags &= ~(kRpfRouteChanged | kRpfPointsChanged);
  return kRpmOk;
}

// Works in two stages: everything that can be refused is checked first, then the state is
// overwritten. Any new check that can fail belongs before the plan points are copied.
int32_t tmq_hc_rp_LoadParamsFile(TmqHcRpState* s, int32_t keep_points) {
  if (s == nullptr) return kRpmNoHmiState;
  std::vector<uint8_t> bytes;
  TmqRpParamsImage img;
  if (int32_t r = load_image(*s, &bytes, &img); r != kRpmOk) return r;
  // A route of another data set is never used; a catalogue route belongs to
  // the catalogue's data set.
  if (img.routeStored && !img.catalog && img.dataSet != s->dataSetName) return kRpParamsBad;
  // The route is read into a separate store so that a failure leaves the live one untouched; it is
  // installed only after the request and options are in place.
  TmqRouteStore copy;
  if (img.routeStored && !img.catalog && !read_route(*s, img, &copy)) return kRpParamsBad;
  // The catalogue's route of the stored request's kind is taken before
  // anything else changes: when it cannot be had, nothing does.
  if (img.routeStored && img.catalog) {
    // Bits 14-15 of the plan word, which are bits 6-7 of avoidKind: a word of 0x8000 gives kind 2.
    const uint32_t kind = (img.planWord >> kPlanWordCatalogKindShift) & 3;
    const TmqRouteRequest& q = img.request;
    if (int32_t r =
            tmq_hc_rp_LoadCatalogKey(s, tmq_hc_rp_CatalogKey(q.preferenceFlags, q.option1, q.vehicle.kind, kind), true);
        r != 0)
      return r;
  }

  if (keep_points == 0) {
    s->start = img.start;
    s->destination = img.destination;
    // The vectors are cleared in place rather than replaced, so they keep their capacity. The
    // indexed copy stays in range because decoding was limited to these same sizes.
    std::fill(s->waypoints.begin(), s->waypoints.end(), TmqPlanPoint{});
    for (size_t i = 0; i < img.waypoints.size(); ++i) s->waypoints[i] = img.waypoints[i];
    s->waypointCount = static_cast<int16_t>(img.waypoints.size());
    std::fill(s->avoidPoints.begin(), s->avoidPoints.end(), TmqPlanPoint{});
    for (size_t i = 0; i < img.avoidPoints.size(); ++i) s->avoidPoints[i] = img.avoidPoints[i];
    s->avoidCount = static_cast<int16_t>(img.avoidPoints.size());
    // The points now match the file, so they need no saving. With keep_points set, the mark is
    // left as it was.
    s->flags &= ~kRpfPointsChanged;
  }
  // A catalogue file with a stored route switches online mode on; one without a route keeps the
  // current mode. In both cases the file's data-set name is handed over.
  if (img.catalog) tmq_hc_rp_RestoreOnlineMode(s, img.routeStored || (s->flags & kRpfOnline), img.dataSet.c_str());
  // A file without a route restores at most the points and the online mode; the plan options and
  // the request keep their present values.
  if (!img.routeStored) return kRpmOk;

  const uint32_t w = img.planWord;
  s->planType = s->heldPlanType = static_cast<uint8_t>(w & 0xFF);
  // From here the plan word is unpacked, the reverse of plan_word. Bits the word does not carry,
  // such as avoidKind bits 0-4, keep their value: 0x1E000 gives back 0xE0 | 0x100 = 0x1E0 above
  // them.
  s->flags = (s->flags & ~(3u << 22)) | (((w >> 9) & 3) << 22);
  s->flags = (w & (1u << 11)) ? (s->flags | kRpfOption20) : (s->flags & ~kRpfOption20);
  s->flags = (w & (1u << 12)) ? (s->flags | kRpfTimeRules) : (s->flags & ~kRpfTimeRules);
  s->avoidKind = (s->avoidKind & 31) | (((w >> 13) & 7) << 5) | (((w >> 16) & 0xFF) << 8);
  std::memcpy(s->optionRecord, img.dateRecord, sizeof s->optionRecord);
  s->truckMask = img.truckMask;
  std::memcpy(s->label.name, img.onlineName, sizeof img.onlineName);
  s->label.value = img.onlineValue;
  s->label.routeNumber = img.onlineId;
  std::memcpy(s->altVehicleRecord, img.altVehicle, sizeof img.altVehicle);
  std::memcpy(s->weightRow, img.weightRow, sizeof img.weightRow);
  const size_t room = s->request.items.size();
  std::vector<TmqAvoidItem> items = img.request.items;
  // The decoded list holds only the items in use, so it is padded back to capacity: 3 items in a
  // state with room for 32 become 32 entries with avoidCount 3. Without this, limits_of would
  // allow only 3 on the next load.
  items.resize(room);
  img.request.items = std::move(items);
  s->request = std::move(img.request);
  // The state's flag word holds its own copy of the avoid count, which has to follow the
  // request's.
  s->flags = (s->flags & ~kRpfAvoidCountMask) | (static_cast<uint32_t>(s->request.avoidCount) & kRpfAvoidCountMask);
  // A catalogue route was already loaded above; a route from the file is installed here, with the
  // mode set to offline first.
  if (!img.catalog) {
    tmq_hc_rp_RestoreOnlineMode(s, false, nullptr);
    install_route(s, &copy);
  }
  // Has to follow the move of the request, so that the digest describes the request now held.
  tmq_hc_rp_RequestDigest(s->request, s->requestDigest);
  // A restored walking route (planned as type 32) is walked again.
  if (s->store.valid != 0 && (s->request.preferenceFlags & kPlanTypeAlone) != 0) {
    s->navMode = 1;
    tmq_hc_rp_SetWalkingState(true);
  }
  tmq_hc_rp_OnRouteChanged(s);
  // Cleared after the change notice, so the route just loaded is not left marked as needing a
  // save.
  s->flags &= ~kRpfRouteChanged;
  return kRpmOk;
}

// Fetches only the route and leaves the plan points and options alone. Any failure gives -1, but a
// file that fails decoding is still set aside on the way.
int32_t tmq_hc_rp_LoadStoredRoute(TmqHcRpState* s, const uint8_t request_digest[16]) {
  if (s == nullptr) return -1;
  std::vector<uint8_t> bytes;
  TmqRpParamsImage img;
  if (load_image(*s, &bytes, &img) != kRpmOk || !img.routeStored) return -1;
  // Only a route planned for exactly this request is taken: of this data set
  // with its block recorded with its digest, or the catalogue's.
  uint8_t digest[16];
  tmq_hc_rp_RequestDigest(img.request, digest);
  if (std::memcmp(digest, request_digest, sizeof digest) != 0) return -1;
  // The catalogue is asked with the state's own request, not the one decoded from the file.
  if (img.catalog) return tmq_hc_rp_ReloadCatalogRoute(s, s->request) == 0 ? 0 : -1;
  // A size of zero or less means no block or one without a recorded digest. This is stricter than
  // tmq_hc_rp_LoadParamsFile, which still accepts an older file's route without one.
  if (img.routeBlockSize <= 0 || img.dataSet != s->dataSetName) return -1;
  TmqRouteStore copy;
  if (!read_route(*s, img, &copy)) return -1;
  install_route(s, &copy);
  return 0;
}

// Saves the module's own state, and reports a missing state instead of writing anything.
int32_t tmq_hc_rp_SaveParams() {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return kRpmNoHmiState;
  return tmq_hc_rp_SaveParamsFile(s);
}

// Gives other code the same read as the parameters file, with the same 64 MiB limit.
bool tmq_hc_rp_ReadWholeFile(const std::string& path, std::vector<uint8_t>* out, bool* missing) {
  return read_file(path, out, missing);
}

// Shares the parameters file's replacement, so it returns that file's status codes whatever the
// path is.
int32_t tmq_hc_rp_ReplaceFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  return write_atomically(path, bytes);
}
