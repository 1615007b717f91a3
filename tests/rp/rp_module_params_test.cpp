// The route parameters file "RpParams.qvd": written and read back byte for
// byte, older formats, and damaged files refused with nothing of the module
// changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine_test_util.h"
#include "rp/module/stored_forms.h"
#include "rp_module_fixture.h"
#include "util/md5.h"
#include "util/strings.h"

namespace {

using rp_module_test::at;
using rp_module_test::ModuleState;
using namespace rp_params;

// Gives the same moment on every call, so that a time stamped into a file by one save cannot
// differ from that of the next. Filled installs it and its destructor takes it out.
void fixed_time(TmqDateTime* t) { *t = TmqDateTime{2026, 12, 5, 18, 6, 30, 0, 0}; }

// A file that cannot be opened gives an empty vector, not an error, so a caller that needs content
// has to check the size.
std::vector<uint8_t> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}
// Replaces the whole file: with trunc, a shorter vector leaves no tail of the earlier content
// behind.
void write_bytes(const std::string& path, const std::vector<uint8_t>& b) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}
// Recomputes the header's digest over the header from byte 16 on, so it has to run after the last
// header change. Sections are outside this sum; a changed section needs the digest in its own
// header entry renewed first.
void reseal(std::vector<uint8_t>* f) { tmq_util_Md5(f->data() + 16, kHeaderSize - 16, f->data() + kDigest); }

// A route of two legs drawn by hand: the file stores it as it is.
void give_route(TmqRouteStore* st) {
  st->valid = 1;
  st->head.segmentCount = 2;
  st->head.planFlags = 1;
  for (int i = 0; i < 5; ++i) {
    TmqRouteLink& l = st->links[i];
    l.linkIndex = static_cast<int16_t>(10 + i);
    l.word1 = static_cast<uint32_t>(120 + i) << 5;
    l.word2 = 2u << 19;
    // The places differ from link to link, so a mix-up shows: link 4 gets -266000000 + 4000 =
    // -265996000, the value the round trip looks for.
    l.nodeX = -266000000 + 1000 * i;
    l.nodeY = 186000000 - 700 * i;
    l.cellId = 4242;
  }
  // The legs share out the links without gap or overlap: links 0-2, then 3-4, and 3 + 2 is the
  // linksUsed set below.
  st->segments[0].firstLink = 0;
  tmq_rp_SetSegLinkCount(st->segments[0], 3);
  st->segments[1].firstLink = 3;
  tmq_rp_SetSegLinkCount(st->segments[1], 2);
  // The first leg ends at the node of its last link, link 2: -266000000 + 2000 and 186000000 -
  // 1400.
  st->segments[0].endX = -265998000, st->segments[0].endY = 185998600;
  st->linksUsed = 5;
}

// A module with points, items, penalties and a route, bound to a file.
struct Filled {
  ModuleState m;
  std::string path;
  explicit Filled(const std::string& tag) {
    tmq_util_SetLocalTimeSource(fixed_time);
    path = engine_test::fresh_dir(tag) + "/" + kRpParamsFileName;
    TmqHcRpState& s = m.state;
    s.paramsPath = path;
    s.dataSetName = "SHATIN-TEST";
    // The point calls below take no state argument; they reach the module's current state, which
    // is m.state here because m is constructed before this body runs.
    const TmqMapPoint a = at(-266000000, 186000000), b = at(-265900000, 185900000);
    tmq_hc_rp_SetStart(&a, u"West start");
    tmq_hc_rp_SetDestination(&b, u"West end");
    const TmqMapPoint w0 = at(-265990000, 185990000), w1 = at(-265950000, 185950000);
    tmq_hc_rp_AppendWaypoint(&w0, u"Passed");
    tmq_hc_rp_AppendWaypoint(&w1, u"Ahead");
    // One waypoint passed and one ahead, so that the read-back can tell whether the marks were
    // stored per point.
    s.waypoints[0].mark = kWaypointPassed;
    const TmqMapPoint avoid = at(-265970000, 185970000);
    tmq_hc_rp_AddAvoidPoint(&avoid, u"Avoid");
    tmq_hc_rp_BuildRequestPoints(&s);
    // The request's own fields are set after the points are built into it, so the values stored
    // are the ones given here.
    s.request.startX = a.x, s.request.startY = a.y;
    s.request.preferenceFlags = 1;
    s.request.option1 = 2;
    s.request.vehicle.kind = 8;
    s.request.vehicle.dims[2] = 300;
    for (int i = 0; i < 3; ++i) {
      TmqAvoidItem& it = s.request.items[i];
      // Penalties 6, 7, 8 go with links 1, 2, 3: the items are distinct, and a reader that changes
      // their order is found out.
      it.kind = kAvoidLink, it.filled = kAvoidFilled, it.penalty = static_cast<int16_t>(6 + i);
      it.cells[1] = 4242, it.links[1] = static_cast<int16_t>(i + 1);
    }
    s.request.avoidCount = 3;
    TmqLinkPenalty p;
    p.cells[1] = 4242, p.links[1] = 11, p.attributes = 7 | (1u << 6) | (4u << 7);
    s.request.penalties.push_back(p);
    give_route(&s.store);
    s.planType = s.heldPlanType = 1;
    // A save with nothing marked as changed writes no file, so a state filled by hand has to raise
    // these bits itself.
    s.flags |= kRpfRouteChanged | kRpfPointsChanged;
  }
  ~Filled() { tmq_util_SetLocalTimeSource(nullptr); }
};

TEST(RpParamsFile, WrittenAndReadBackByteForByte) {
  Filled f("rp_params_roundtrip");
  ASSERT_EQ(tmq_hc_rp_SaveParamsFile(&f.m.state), 0);
  const std::vector<uint8_t> first = read_bytes(f.path);
  ASSERT_GT(first.size(), static_cast<size_t>(kHeaderSize));
  // Nothing changed: the second save writes nothing.
  std::filesystem::remove(f.path);
  // The file was removed beforehand, so a second write would show as the file being there again.
  EXPECT_EQ(tmq_hc_rp_SaveParamsFile(&f.m.state), 0);
  EXPECT_FALSE(std::filesystem::exists(f.path));
  write_bytes(f.path, first);

  // A separate state, so that what is checked below can only have come from the file.
  ModuleState other;
  TmqHcRpState& s = other.state;
  s.paramsPath = f.path;
  s.dataSetName = "SHATIN-TEST";
  ASSERT_EQ(tmq_hc_rp_LoadParamsFile(&s, 0), 0);
  EXPECT_EQ(s.waypointCount, 2);
  EXPECT_EQ(s.waypoints[0].mark, kWaypointPassed);
  EXPECT_EQ(s.waypoints[0].x, -265990000);
  EXPECT_EQ(s.waypoints[1].mark, kWaypointAhead);
  EXPECT_EQ(std::u16string(s.start.name), u"West start");
  EXPECT_EQ(s.request.avoidCount, 3);
  EXPECT_EQ(s.request.items[2].penalty, 8);
  ASSERT_EQ(s.request.penalties.size(), 1u);
  EXPECT_EQ(s.request.vehicle.dims[2], 300);
  EXPECT_EQ(s.store.valid, 1);
  EXPECT_EQ(s.store.linksUsed, 5);
  EXPECT_EQ(s.store.links[4].nodeX, -265996000);
  EXPECT_EQ(s.planType, 1);
  // Without the change bits the save could skip writing, and the comparison below would read the
  // first file again and prove nothing.
  s.flags |= kRpfRouteChanged | kRpfPointsChanged;
  ASSERT_EQ(tmq_hc_rp_SaveParamsFile(&s), 0);
  EXPECT_EQ(read_bytes(f.path), first);
}

// Format 1 keeps the avoid records in the planner's order, newest first;
// format 0 also keeps the route bit at bit 16 of the plan word.
TEST(RpParamsFile, EarlierFormatsAreRead) {
  Filled f("rp_params_old");
  ASSERT_EQ(tmq_hc_rp_SaveParamsFile(&f.m.state), 0);
  const std::vector<uint8_t> current = read_bytes(f.path);
  for (uint32_t format : {1u, 0u}) {
    std::vector<uint8_t> old = current;
    const uint32_t items_at = rd_u32(old.data() + kAvoidItems + kEntryOffset);
    const int32_t n = rd_i16(old.data() + kAvoidItems + kEntryCount);
    for (int32_t i = 0; i < n; ++i) {
      const TmqAvoidItem item = f.m.state.request.items[i];
      // Slots are filled from the back: with n = 3, item 0 goes to slot 2 and item 2 to slot 0.
      // The loader has to turn them round for the checks below to hold.
      uint8_t* o = old.data() + items_at + (n - 1 - i) * avoid_item_form::kSize;
      // Cleared first, because the old layout puts its fields at other offsets and bytes of the
      // current one would remain between them.
      std::fill(o, o + avoid_item_form::kSize, 0);
      for (int k = 0; k < 4; ++k) {
        wr_i32(o + avoid_item_form::kOldCells + 4 * k, item.cells[k]);
        wr_i16(o + avoid_item_form::kOldLinks + 2 * k, item.links[k]);
      }
      wr_i16(o + avoid_item_form::kOldPenalty, item.penalty);
      o[avoid_item_form::kOldFilled] = item.filled;
      o[avoid_item_form::kOldKind] = item.kind;
    }
    // The section's digest lies in the header, so it is renewed before the header is resealed.
    tmq_util_Md5(old.data() + items_at, n * avoid_item_form::kSize, old.data() + kAvoidItems + kEntryDigest);
    wr_u32(old.data() + kFormat, format);
    if (format == 0) {
      const uint32_t word = rd_u32(old.data() + kPlanWord);
      wr_u32(old.data() + kPlanWord, (word & ~kRouteStoredBit) | kRouteStoredBitV0);
    }
    reseal(&old);
    write_bytes(f.path, old);
    ModuleState other;
    other.state.paramsPath = f.path;
    other.state.dataSetName = "SHATIN-TEST";
    ASSERT_EQ(tmq_hc_rp_LoadParamsFile(&other.state, 0), 0) << format;
    ASSERT_EQ(other.state.request.avoidCount, 3) << format;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(other.state.request.items[i].links[1], i + 1) << format;
      EXPECT_EQ(other.state.request.items[i].penalty, 6 + i) << format;
    }
    EXPECT_EQ(other.state.store.valid, 1) << format;
  }
}

// More waypoints stored than the reader holds: the first W are taken and the
// digest is still checked over what was stored.
TEST(RpParamsFile, MoreWaypointsThanTheReaderHolds) {
  Filled f("rp_params_room");
  ASSERT_EQ(tmq_hc_rp_SaveParamsFile(&f.m.state), 0);
  // Room for one waypoint against the two stored.
  ModuleState small(1, 1, 74);
  small.state.paramsPath = f.path;
  small.state.dataSetName = "SHATIN-TEST";
  ASSERT_EQ(tmq_hc_rp_LoadParamsFile(&small.state, 0), 0);
  EXPECT_EQ(small.state.waypointCount, 1);
  EXPECT_EQ(small.state.waypoints[0].x, -265990000);
}

// A damaged file is refused (202), kept aside as ".bad", and the module keeps
// its points and its route; a file of another data set gives no route.
TEST(RpParamsFile, DamagedFileIsRefusedAndNothingIsLost) {
  Filled f("rp_params_bad");
  ASSERT_EQ(tmq_hc_rp_SaveParamsFile(&f.m.state), 0);
  const std::vector<uint8_t> good = read_bytes(f.path);
  struct Case {
    const char* what;
    size_t offset;
    // Set where a header field is damaged but the digest should still match, so that the range
    // check has to refuse the file, not the digest.
    bool reseal;
  };
  const uint32_t wp_at = rd_u32(good.data() + kWaypoints + kEntryOffset);
  const uint32_t route_at = rd_u32(good.data() + kRouteOffset);
  const Case cases[] = {
      {"header byte", kPlanWord, false},
      {"waypoint byte", wp_at + 3, false},
      {"route block byte", route_at + 30, false},
      {"section offset beyond the file", kPenalties + kEntryOffset + 2, true},
      {"route size beyond the file", kRouteSize + 2, true},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    // XOR with a non-zero value changes the byte whatever it held.
    bad[c.offset] ^= 0x5A;
    if (c.reseal) reseal(&bad);
    write_bytes(f.path, bad);
    // A ".bad" left by the case before would satisfy the check below.
    std::filesystem::remove(f.path + ".bad");
    ModuleState other;
    TmqHcRpState& s = other.state;
    s.paramsPath = f.path;
    s.dataSetName = "SHATIN-TEST";
    const TmqMapPoint keep = at(410000000, 80000000);
    tmq_hc_rp_SetStart(&keep, u"Mine");
    give_route(&s.store);
    // The file's first link has -266000000 here, so 77 shows that the module's own route was left
    // untouched.
    s.store.links[0].nodeX = 77;
    EXPECT_EQ(tmq_hc_rp_LoadParamsFile(&s, 0), kRpParamsBad) << c.what;
    EXPECT_EQ(s.start.x, keep.x) << c.what;
    EXPECT_EQ(std::u16string(s.start.name), u"Mine") << c.what;
    EXPECT_EQ(s.store.valid, 1) << c.what;
    EXPECT_EQ(s.store.links[0].nodeX, 77) << c.what;
    EXPECT_TRUE(std::filesystem::exists(f.path + ".bad")) << c.what;
    EXPECT_FALSE(std::filesystem::exists(f.path)) << c.what;
    // The refused file was moved away, so a second load finds none and does not report damage
    // again.
    EXPECT_EQ(tmq_hc_rp_LoadParamsFile(&s, 0), kRpParamsNoFile) << c.what;
  }
  write_bytes(f.path, good);
  ModuleState other;
  other.state.paramsPath = f.path;
  other.state.dataSetName = "ANOTHER-SET";
  EXPECT_EQ(tmq_hc_rp_LoadParamsFile(&other.state, 0), kRpParamsBad);
  EXPECT_EQ(other.state.store.valid, 0);
}

// The decoder never reads outside the bytes it is given.
TEST(RpParamsFile, TruncatedFilesAreRefused) {
  Filled f("rp_params_short");
  ASSERT_EQ(tmq_hc_rp_SaveParamsFile(&f.m.state), 0);
  const std::vector<uint8_t> good = read_bytes(f.path);
  TmqRpParamsLimits limits;
  // Cuts at nothing, inside the header, one byte short of it, just into the data behind it, and
  // one byte short of the whole.
  for (size_t n : {size_t{0}, size_t{100}, size_t{kHeaderSize - 1}, size_t{kHeaderSize + 10}, good.size() - 1}) {
    // A copy of exactly n bytes, so the span ends where the storage's content does; at n = 0 its
    // pointer may be null.
    std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    TmqRpParamsImage img;
    EXPECT_EQ(tmq_hc_rp_DecodeParams(ByteSpan(cut.data(), cut.size()), limits, &img), kRpParamsBad) << n;
  }
}

}  // namespace
