// The online-route files' names and their registration with the catalogue,
// also when the user-data folder changes while the core runs online.
#include "userdata/route/online_routes.h"

#include "core/routes/route_catalog.h"
#include "ud_fixture.h"
#include "userdata/module/userdata_module.h"

using namespace udtest;

TEST(OnlineRoutes, Names) {
  EXPECT_STREQ(tmq_ud_rp_OnlineRouteName(1, 0), "OnlineRoute1");
  EXPECT_STREQ(tmq_ud_rp_OnlineRouteName(5, 1), "BK_OnlineRoute5");
  EXPECT_STREQ(tmq_ud_rp_OnlineRouteName(6, 0), "");
  EXPECT_STREQ(tmq_ud_rp_OnlineRouteName(0, 1), "");
}

TEST_F(UdTest, OnlineRoutesRegisterWithTheCatalogue) {
  ASSERT_EQ(tmq_hc_CatalogCreateSized(0, 0), 0);
  EXPECT_EQ(tmq_ud_rp_OpenOnlineRoutes(dir_.c_str(), dir_.size(), 0), 5) << "five entries";
  EXPECT_EQ(tmq_ud_rp_OpenOnlineRoutes(dir_.c_str(), dir_.size(), 1), 5) << "the same entries, backup names";
  const std::string long_folder(120, 'f');
  EXPECT_EQ(tmq_ud_rp_OpenOnlineRoutes(long_folder.c_str(), long_folder.size(), 1), -1) << "not registered cut";

  tmq_hc_CatalogDestroy(nullptr);

  // A new folder while online registers its files (through the file table's
  // slot 8): a sixth entry is then the catalogue's sixth.
  ASSERT_EQ(tmq_hc_CatalogCreateSized(0, 0), 0);
  tmq_ud_StoresLoad(ctx_);
  core_->flags |= TMQ_CORE_ONLINE;
  const std::string other = dir_ + "/other";
  EXPECT_EQ(tmq_ud_SetUserFolder(other.c_str()), 0);
  EXPECT_EQ(tmq_hc_CatalogSetEntry(6, "x"), 6);
  tmq_ud_StoresRelease(ctx_);
  tmq_hc_CatalogDestroy(nullptr);
}
