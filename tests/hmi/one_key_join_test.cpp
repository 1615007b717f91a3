// The one-key service's request as the head-unit plug-in parsed it into its
// work record: the destination, the preference code and the kind carried
// over, the pass and avoid points entered in the lists only when they are of
// their kind.
#include "hmi/routes/one_key_join.h"

#include "hmi/pages/browse_pages/browse_services.h"
#include "hmi/services/one_key.h"
#include "hmi_fixture.h"
#include "plugin/external_request.h"
#include "plugin/plugin_records.h"
#include "plugin/plugin_state.h"

using namespace hmitest;

namespace {

class OneKeyJoin : public HmiTest {
 protected:
  void SetUp() override {
    HmiTest::SetUp();
    tmq_hmi_ResetOneKey();
    plugin_.work = &work_;
    ctx_->pluginState = &plugin_;
    tmq_hmi_JoinOneKey();
  }
  void TearDown() override {
    ctx_->pluginState = nullptr;
    tmq_hmi_ResetOneKey();
    HmiTest::TearDown();
  }
  TmqPluginRequest& Parsed() { return *reinterpret_cast<TmqPluginRequest*>(work_.request); }
  static void Put(TmqPluginRequestPoint& p, int32_t x, int32_t y, int32_t kind, const char16_t* name) {
    p.x = x;
    p.y = y;
    p.kind = kind;
    for (int i = 0; name[i] != 0 && i + 1 < kRequestNameChars; ++i) p.name[i] = name[i];
  }
  static int32_t Type(const uint8_t* list, int n) {
    return rd_i32(list + static_cast<size_t>(n) * hmi_one_key_entry::kSize + hmi_one_key_entry::kType);
  }
  static int32_t X(const uint8_t* list, int n) {
    return rd_i32(list + static_cast<size_t>(n) * hmi_one_key_entry::kSize + hmi_one_key_entry::kX);
  }

  TmqPluginWork work_{};
  TmqPluginState plugin_{};
};

}  // namespace

TEST_F(OneKeyJoin, WithoutThePlugInsStateThereIsNoRequest) {
  ctx_->pluginState = nullptr;
  ASSERT_NE(tmq_hmi_OneKeyServices().request, nullptr);
  EXPECT_EQ(tmq_hmi_OneKeyServices().request(), nullptr);
}

TEST_F(OneKeyJoin, TheDestinationPreferenceAndKindComeOver) {
  Put(Parsed().point[0], 41116000, 8053000, kRequestShowOnly, u"Fo Tan");
  Parsed().point[0].preference = 4;
  const TmqHmiOneKeyRequest* r = tmq_hmi_OneKeyServices().request();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->x, 41116000);
  EXPECT_EQ(r->y, 8053000);
  EXPECT_EQ(r->kind, kHmiOneKeyShowPosition);
  EXPECT_EQ(tmq_hmi_OneKeyPreference(r->preferenceCode), 16);
  EXPECT_STREQ(r->name, "Fo Tan");
}

TEST_F(OneKeyJoin, OnlyPassPointsAreViaEntriesAndOnlyAvoidPointsAvoidEntries) {
  Put(Parsed().point[0], 41116000, 8053000, kRequestNavigate, u"D");
  // Three pass points and two of another kind; one avoid point, one pass
  // point among the avoid entries and an empty one.
  const int32_t passKinds[kRequestPassMax] = {kRequestPass, kRequestNavigate, kRequestPass, kRequestPass, kRequestAvoid};
  for (int i = 0; i < kRequestPassMax; ++i)
    Put(Parsed().point[kRequestFirstPass + i], 41110000 + i, 8050000, passKinds[i], u"V");
  Put(Parsed().point[kRequestFirstAvoid + 0], 41120000, 8050000, kRequestAvoid, u"A");
  Put(Parsed().point[kRequestFirstAvoid + 1], 41120001, 8050000, kRequestPass, u"A");
  const TmqHmiOneKeyRequest* r = tmq_hmi_OneKeyServices().request();
  ASSERT_NE(r, nullptr);
  const int32_t via[kHmiOneKeyEntries] = {kHmiOneKeyViaType, 0, kHmiOneKeyViaType, kHmiOneKeyViaType, 0};
  for (int i = 0; i < kHmiOneKeyEntries; ++i) {
    EXPECT_EQ(Type(r->via, i), via[i]) << "via entry " << i;
    EXPECT_EQ(X(r->via, i), 41110000 + i);
  }
  EXPECT_EQ(Type(r->avoid, 0), kHmiOneKeyAvoidType);
  EXPECT_EQ(Type(r->avoid, 1), 0) << "a pass point is no avoid point";
  EXPECT_EQ(Type(r->avoid, 2), 0) << "an empty entry is no avoid point";
  TmqHmiOneKeyPoint p{};
  ASSERT_TRUE(tmq_hmi_ReadOneKeyEntry(r->via, sizeof r->via, 2, &p));
  EXPECT_EQ(p.type, kHmiOneKeyViaType);
  EXPECT_STREQ(p.name, "V");
}

// A request to show a point opens the browse page as the one-key page's: B1
// takes D7 as its opener (no idle return to the vehicle) and the request's
// point as the one to show.
TEST_F(OneKeyJoin, TheCallingLayoutHandsTheRequestsPointToTheBrowsePage) {
  TmqBrowseHandover& h = tmq_hmi_BrowseHandover();
  h = TmqBrowseHandover{};
  Put(Parsed().point[0], 41116000, 8053000, kRequestShowOnly, u"Fo Tan");
  ASSERT_NE(tmq_hmi_OneKeyServices().recordCallingLayout, nullptr);
  tmq_hmi_OneKeyServices().recordCallingLayout("D7.lay");
  EXPECT_EQ(h.returnMarker, tmq_hmi_BrowseTag("D7.lay"));
  EXPECT_EQ(h.oneKeyPoint, 1);
  EXPECT_EQ(h.oneKeyPosition[0], 41116000);
  EXPECT_EQ(h.oneKeyPosition[1], 8053000);

  // Without the plug-in's request there is no point to show.
  h = TmqBrowseHandover{};
  ctx_->pluginState = nullptr;
  tmq_hmi_OneKeyServices().recordCallingLayout("D7.lay");
  EXPECT_EQ(h.returnMarker, tmq_hmi_BrowseTag("D7.lay"));
  EXPECT_EQ(h.oneKeyPoint, 0);
  h = TmqBrowseHandover{};
}
