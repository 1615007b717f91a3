// Engine creation joins guidance to the voice prompts: a route planned on a
// drawn map and driven fix by fix through the location update has its turn
// prompt queued before the junction and its destination prompt at the end.
// Positioning tells the map module its matched link on the way, so the route
// ahead of the vehicle (map slot 107) is drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "guide/guide_module.h"
#include "guide/guide_work.h"
#include "guide/prompt_events.h"
#include "loc/module/loc_module.h"
#include "loc/module/update_hooks.h"
#include "rp/module/module_state.h"
#include "support/gps_input.h"
#include "voice/guide_prompts.h"
#include "voice/object_phrases.h"
#include "voice/voice.h"
#include "voice/voice_internal.h"

#ifdef NAVI_HAVE_MAPC
#include "dal/road_network/route_service.h"
#include "loc/engine/loc_state.h"
#include "loc/match/match_driver.h"
#include "rp/module/plan_points.h"
#include "rp/module/plan_request.h"
#include "support/drawn_map.h"
#include "tile/module/map_module.h"
#include "tile/module/map_slots.h"
#endif

using namespace coretest;

TEST_F(CoreTest, CreationJoinsGuidanceToTheVoicePrompts) {
  ASSERT_EQ(Create(TMQ_CF_NO_WORKER), 0);
  const TmqGuidePromptEvents& ev = tmq_gd_GetPromptEvents();
  EXPECT_NE(ev.schedule, nullptr);
  EXPECT_NE(ev.buildPrompt, nullptr);
  EXPECT_NE(ev.queueDuePrompt, nullptr);
  ASSERT_NE(tmq_voice_PromptGuide(), nullptr);
  EXPECT_EQ(tmq_voice_PromptGuide()->guide, tmq_gd_ModuleEngine());
  ASSERT_EQ(tmq_hc_Destroy(ctx_), 0);
  EXPECT_EQ(tmq_gd_GetPromptEvents().schedule, nullptr);
  EXPECT_EQ(tmq_gd_GetPromptEvents().queueDuePrompt, nullptr);
  EXPECT_EQ(tmq_voice_PromptGuide(), nullptr);
}

#ifdef NAVI_HAVE_MAPC
namespace {

// What the voice queue took from guidance: the remaining distance to the
// first object ahead when it was queued, its kind and its phrase codes.
struct Heard {
  int32_t ahead;
  int type;
  int32_t kindIndex;
  std::vector<TmqPhraseCode> codes;
};
std::vector<Heard> g_heard;

constexpr int kGuidanceKind = 2;
constexpr int kJunctionType = 0;
constexpr int kStopType = 7;
constexpr int32_t kPhraseTurnRight = 96;
constexpr int32_t kPhraseDestination = 20;
constexpr int32_t kPhraseRouteStart = 178;

bool Says(const Heard& h, int32_t phrase) {
  for (const TmqPhraseCode& c : h.codes)
    if (c.itemKind == TMQ_ITEM_PHRASE_ID && c.value == phrase) return true;
  return false;
}
bool SaysText(const Heard& h, const std::u16string& text) {
  for (const TmqPhraseCode& c : h.codes)
    if (c.itemKind == TMQ_ITEM_TEXT && text == reinterpret_cast<const char16_t*>(c.value)) return true;
  return false;
}

// What route following queued on the last fix is noted and taken from the
// queue, as the player would take it.
void note_queued() {
  TmqVoiceQueue* q = tmq_hc_voice_GetState();
  if (q->queuedCount <= 0) return;
  const TmqGuideObject& o = tmq_gd_ModuleEngine()->work->objects.slots[0];
  Heard h{o.common.distanceAhead, o.common.type, q->queuedIndex, {q->codes, q->codes + q->queuedCount}};
  g_heard.push_back(h);
  q->queuedCount = 0;
  // An owned prompt tells its owner that it was played.
  if (q->owner != nullptr) *q->owner = 1;
  q->owner = nullptr;
}

TmqLocInput Fix(const mapc::MapPoint& p, int second, int16_t course) {
  // 10 m/s in the receiver's unit of speed.
  const int32_t speed = static_cast<int32_t>(std::lround(10 * 3600 / 0.5144444));
  TmqLocInput in = navi_test::gps_input(static_cast<int32_t>(p.x), static_cast<int32_t>(p.y),
                                        120000 + second / 60 * 100 + second % 60, speed);
  TmqGpsFix fix;
  std::memcpy(&fix, in.payload, sizeof fix);
  fix.course = course;
  std::memcpy(in.payload, &fix, sizeof fix);
  return in;
}

}  // namespace

TEST_F(CoreTest, DrivenRouteQueuesTheTurnAndDestinationPrompts) {
  // Main Street runs 1000 metres east to the junction b, where the route
  // turns right into Side Street for 500 metres to d.
  drawn::Options options;
  options.metres_x = 25;
  const drawn::DrawnSet set = drawn::DrawnMap(R"(
      a---------------------------------------b-------------c
                                              |
                                              |
                                              |
                                              |
                                              |
                                              |
                                              |
                                              |
                                              |
                                              |
                                              |
                                              |
                                              |
                                              |
                                              |
                                              |
                                              |
                                              |
                                              |
                                              |
                                              |
                                              |
                                              |
                                              d
  )",
                                              R"(
      | nodes | name        | class   |
      | abc   | Main Street | primary |
      | bd    | Side Street | primary |
  )",
                                              options)
                                  .compile();
  const std::string root = set.dir + "/";
  const char* savedRoot = g_dataRoot;
  g_dataRoot = root.c_str();
  const int created = Create(TMQ_CF_NO_WORKER);
  g_dataRoot = savedRoot;
  ASSERT_EQ(created, 0);
  TmqHcLocState* L = tmq_hc_loc_GetState();
  ASSERT_NE(L, nullptr);
  TmqVoiceQueue* q = tmq_hc_voice_GetState();
  ASSERT_NE(q, nullptr);
  tmq_hc_loc_SetNavigationMode(kNavModeDriving);
  // Creation gives positioning its road matcher.
  ASSERT_NE(L->matcher, nullptr);
  ASSERT_NE(L->positioning->seam, nullptr);

  const mapc::MapPoint a = set.at('a'), b = set.at('b'), d = set.at('d');
  const TmqMapPoint from{static_cast<int32_t>(a.x + (b.x - a.x) / 40), static_cast<int32_t>(a.y)};
  const TmqMapPoint to{static_cast<int32_t>(d.x), static_cast<int32_t>(d.y + (b.y - d.y) / 25)};
  ASSERT_EQ(tmq_hc_rp_SetStart(&from, u"A"), 0);
  ASSERT_EQ(tmq_hc_rp_SetDestination(&to, u"D"), 0);
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  const TmqRouteStore* store = tmq_hc_rp_GetRouteStore();
  ASSERT_NE(store, nullptr);
  ASSERT_GE(store->linksUsed, 2);
  // Route planning offers the planned route to the road network.
  const TmqDalRouteSegment* segments = nullptr;
  ASSERT_EQ(tmq_dal_route_service()->get_route(tmq_dal_route_service()->self, &segments), 1);
  ASSERT_EQ(tmq_route_segment_links(segments[0]), store->linksUsed);

  // 10 metres a fix along the route: east to b, then south to the end.
  const double east = (b.x - from.x), south = (b.y - to.y);
  const double unitsPerMetreX = (b.x - a.x) / 1000.0, unitsPerMetreY = (b.y - d.y) / 480.0;
  const int eastFixes = static_cast<int>(east / unitsPerMetreX / 10),
            southFixes = static_cast<int>(south / unitsPerMetreY / 10);
  g_heard.clear();
  uint32_t status = 0;
  // Before the first fix the position is on no link.
  int32_t noCell = 0, noLink = 0;
  EXPECT_EQ(tmq_hc_loc_MatchedLink(&noCell, &noLink, nullptr), -1);
  for (int i = 0; i <= eastFixes + southFixes + 3; ++i) {
    mapc::MapPoint p;
    int16_t course;
    if (i <= eastFixes) {
      p = {static_cast<int32_t>(from.x + i * 10 * unitsPerMetreX), from.y};
      course = 90;
    } else {
      const int k = std::min(i - eastFixes, southFixes);
      p = {b.x, static_cast<int32_t>(b.y - k * 10 * unitsPerMetreY)};
      course = 180;
    }
    const TmqLocInput in = Fix(p, i, course);
    ASSERT_EQ(tmq_hc_loc_PushInput(&L->input, &in, nullptr), 0);
    tmq_hc_loc_UpdateLocked(&status);
    note_queued();
    if (i == eastFixes / 2) {
      // Half-way along Main Street positioning tells the map module its matched
      // link, and slot 107 draws the route ahead of the vehicle into the caller's pixels.
      int32_t cell = 0, link = -1;
      int along = -1;
      ASSERT_EQ(tmq_hc_loc_MatchedLink(&cell, &link, &along), 0);
      EXPECT_EQ(cell, L->matched.output.cellId);
      EXPECT_EQ(link, L->matched.output.linkId);
      EXPECT_EQ(along, (L->matched.output.status & kOutAlongLink) != 0 ? 1 : 0);
      constexpr int kWidth = 160, kHeight = 120;
      const int32_t rect[4] = {0, 0, kWidth - 1, kHeight - 1}, anchor[2] = {kWidth / 2, kHeight / 2};
      std::vector<uint32_t> pixels(kWidth * kHeight, 0);
      EXPECT_EQ(tmq_hc_map_RenderWindow(rect, anchor, 5000, 0, 0, 0, 0, reinterpret_cast<intptr_t>(pixels.data()),
                                        kWidth, kHeight, -1),
                0);
    }
  }
  // Route following says the route starts on the first fix; the turn right at
  // b is announced at its distances and again just before it, all ahead of
  // the junction; then the destination, last as the arrival.
  ASSERT_FALSE(g_heard.empty());
  const int32_t guidance = tmq_hc_rp_PromptKindIndex(kGuidanceKind);
  EXPECT_TRUE(Says(g_heard[0], kPhraseRouteStart));
  EXPECT_EQ(g_heard[0].kindIndex, guidance);
  size_t turns = 1;
  while (turns < g_heard.size() && g_heard[turns].type == kJunctionType) ++turns;
  ASSERT_GE(turns, 3u);
  for (size_t k = 1; k < turns; ++k) {
    EXPECT_GT(g_heard[k].ahead, 0) << k;
    EXPECT_EQ(g_heard[k].kindIndex, guidance) << k;
    EXPECT_TRUE(Says(g_heard[k], kPhraseTurnRight)) << k;
  }
  EXPECT_LT(g_heard[turns - 1].ahead, 100) << "the last turn prompt comes just before the junction";
  ASSERT_GT(g_heard.size(), turns) << "no destination prompt";
  for (size_t k = turns; k < g_heard.size(); ++k) {
    EXPECT_EQ(g_heard[k].type, kStopType) << k;
    EXPECT_EQ(g_heard[k].kindIndex, guidance) << k;
  }
  const Heard& arrival = g_heard.back();
  EXPECT_TRUE(Says(arrival, kPhraseDestination));
  EXPECT_TRUE(SaysText(arrival, u"D")) << "the destination's name";
  EXPECT_EQ(q->hold, 0);
}
#endif
