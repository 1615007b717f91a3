// The controls' pictures drawn from the picture service: the service is asked
// for the picture's id x 100, stored RGB565 pictures keep their key colour
// transparent, and the hit test follows the same pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/context.h"
#include "hml/picture.h"
#include "ui/draw/service_pictures.h"
#include "ui/draw_fixture.h"

namespace uitest {
namespace {

// Runs the service picture drawing and hit test against a fake picture service whose only picture
// is built in memory. The fixture fills g_pixels and points the shared context's pictureApi at its
// own table, so each call under test ends up in GetPicture, which describes those bytes. Tests
// change g_pixels or the context pointer between calls to vary what the service returns.
constexpr uint16_t kRed = 0xF800, kKey = kUiPictureColourKey;

// One stored 4 x 2 picture: its left column is the key colour.
std::vector<uint8_t> g_pixels;
int32_t g_askedId = 0;
int32_t GetPicture(int32_t id, int32_t* index, int32_t, TmqPicDescriptor* out) {
  // Recorded before the check, so a refused id is seen too.
  g_askedId = id;
  if (id != 5700) return TQPIC_ERR_LOAD;
  if (index != nullptr) *index = 0;
  *out = TmqPicDescriptor{};
  out->width = 4;
  out->height = 2;
  out->size = static_cast<uint32_t>(g_pixels.size());
  // Lends the vector's own storage: resizing g_pixels invalidates a descriptor handed out earlier.
  out->data = g_pixels.data();
  return 0;
}

class ServicePictures : public DrawFixture {
 protected:
  void SetUp() override {
    DrawFixture::SetUp();
    g_pixels.clear();
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x) {
        const uint16_t px = x == 0 ? kKey : kRed;
        // Low byte first: 0xF800 is stored as 00 F8.
        g_pixels.push_back(static_cast<uint8_t>(px));
        g_pixels.push_back(static_cast<uint8_t>(px >> 8));
      }
    api_ = TmqPictureApi{};
    api_.ops.get_picture = GetPicture;
    // api_ dies with the fixture while the context is shared, so the old pointer is kept for
    // TearDown to put back.
    saved_ = tmq_hc_GetContext()->pictureApi;
    tmq_hc_GetContext()->pictureApi = &api_;
  }
  void TearDown() override {
    tmq_hc_GetContext()->pictureApi = saved_;
    DrawFixture::TearDown();
  }
  TmqPictureApi api_{};
  TmqPictureApi* saved_ = nullptr;
};

TEST_F(ServicePictures, AStoredPictureIsDrawnWithItsKeyColourTransparent) {
  const int window = MakeWindow(2);
  // Starts at -1, so a later 0 or 1 proves the call wrote it.
  int32_t opaque = -1;
  ASSERT_EQ(tmq_ui_DrawServicePicture(57, 10, 20, window, &opaque), 0);
  EXPECT_EQ(g_askedId, 5700);
  EXPECT_EQ(opaque, 0) << "a keyed picture is not opaque";
  for (int y = 20; y < 22; ++y) {
    EXPECT_EQ(Get16(window, 10, y), 0) << "the key column leaves the window as it was";
    for (int x = 11; x < 14; ++x) EXPECT_EQ(Get16(window, x, y), kRed) << x << "," << y;
  }
  EXPECT_EQ(Get16(window, 14, 20), 0) << "nothing beyond the picture";
  // Without the key colour the picture is opaque.
  for (size_t i = 0; i < g_pixels.size(); i += 2) g_pixels[i] = static_cast<uint8_t>(kRed), g_pixels[i + 1] = kRed >> 8;
  ASSERT_EQ(tmq_ui_DrawServicePicture(57, 10, 20, window, &opaque), 0);
  EXPECT_EQ(opaque, 1);
  EXPECT_EQ(Get16(window, 10, 20), kRed);
}

TEST_F(ServicePictures, MissingShortAndOutOfRangePicturesDrawNothing) {
  const int window = MakeWindow(2);
  int32_t opaque = -1;
  EXPECT_EQ(tmq_ui_DrawServicePicture(58, 0, 0, window, &opaque), -1) << "not in the service";
  EXPECT_EQ(tmq_ui_DrawServicePicture(0x7FFFFFFF, 0, 0, window, &opaque), -1) << "id x 100 beyond 32 bits";
  // The descriptor still says 4 x 2, which needs 16 bytes, but its size is now 10.
  g_pixels.resize(10);  // fewer bytes than 4 x 2 pixels
  EXPECT_EQ(tmq_ui_DrawServicePicture(57, 0, 0, window, &opaque), -1);
  // TearDown restores the pointer, so the test need not.
  tmq_hc_GetContext()->pictureApi = nullptr;
  EXPECT_EQ(tmq_ui_DrawServicePicture(57, 0, 0, window, &opaque), -1) << "no picture service";
  for (int x = 0; x < 4; ++x) EXPECT_EQ(Get16(window, x, 0), 0);
}

TEST_F(ServicePictures, TheHitTestFollowsTheTransparentPixels) {
  // Points are relative to the picture: x = 0 is the key column, while x = 4, x = -1 and y = 2 lie
  // just outside.
  const struct {
    int32_t x, y, hit;
  } cases[] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 1}, {3, 1, 1}, {4, 0, 0}, {-1, 0, 0}, {1, 2, 0}};
  for (const auto& c : cases) EXPECT_EQ(tmq_ui_ServicePictureHit(57, c.x, c.y), c.hit) << c.x << "," << c.y;
  EXPECT_EQ(tmq_ui_ServicePictureHit(58, 0, 0), 1) << "an unknown picture does not block a hit";
}

}  // namespace
}  // namespace uitest
