// The user-camera store: adding to a full list, deleting, changing, finding,
// the file (round trip, version 1/0, older forms, damaged), the driving check
// and the exchange with the cloud service.
#include <string>
#include <vector>

#include "core/api_tables.h"
#include "ud_fixture.h"
#include "userdata/camera/user_cameras.h"
#include "util/byte_io.h"
#include "util/md5.h"

using namespace udtest;

namespace {

// Central Sha Tin in map units (1/3,600,000 degree); about 32 units a metre.
constexpr int32_t kX = 411084000, kY = 80568000;
// A rounded value: 400 of these metres are 12800 units, which is nearer 395 real metres. Distance
// checks below therefore need a tolerance.
constexpr int32_t kUnitsPerMetreY = 32;

// Builds a camera with its alert distance in the low bits of flags; the changed and passed marks
// in the same word start cleared. A longer name is cut so that the last unit stays zero. An id of
// 0 means that no identifier was given yet.
TmqUserCamera Camera(const char16_t* name, int32_t x, int32_t y, uint32_t distance = 500, uint32_t id = 0) {
  TmqUserCamera c{};
  c.kind = 2;
  c.x = x;
  c.y = y;
  c.speedLimit = 80;
  for (int i = 0; name[i] != 0 && i < kUserCameraNameUnits - 1; ++i) c.name[i] = name[i];
  c.flags = distance;
  c.recordId = id;
  // Fourteen digits, year to second, without a terminator. Later dates compare greater, which the
  // merge from a file relies on.
  std::memcpy(c.modified, "20240101120000", 14);
  c.changeStamp = 1;
  return c;
}
// Returns the record in file layout. Callers pass .data() of the temporary straight into a call,
// which is valid because the vector lives until that full expression ends.
std::vector<uint8_t> Bytes(const TmqUserCamera& c) {
  std::vector<uint8_t> b(user_camera::kSize);
  tmq_ud_cam_EncodeRecord(c, b.data());
  return b;
}

// A camera file of version B (0: 116-byte cameras) and capacity.
std::vector<uint8_t> CameraFile(int capacity, const std::vector<TmqUserCamera>& cams, const std::vector<uint32_t>& ids,
                                uint32_t versionB) {
  // A version 0 camera is the first 116 bytes of the current 120-byte record, so the copy below
  // simply stops earlier.
  const size_t unit = versionB == 0 ? user_camera::kSizeV0 : user_camera::kSize;
  const uint32_t camAt = tmq_ud_cam_CameraOffset(capacity);
  // The identifier table is reserved for the full capacity, the cameras are stored as far as
  // present. With capacity 6 and two cameras of 120 bytes: 156 + 24 = 180, then 240 more, 420 in
  // total.
  std::vector<uint8_t> f(camAt + cams.size() * unit, 0);
  for (size_t i = 0; i < ids.size(); ++i) wr_u32(f.data() + kUserCameraIdOffset + 4 * i, ids[i]);
  for (size_t i = 0; i < cams.size(); ++i) std::memcpy(f.data() + camAt + i * unit, Bytes(cams[i]).data(), unit);
  tmq_ud_WriteSection(f.data(), kUserCameraIdSection, static_cast<uint16_t>(ids.size()),
                      static_cast<uint16_t>(capacity), kUserCameraIdOffset, 4u * capacity,
                      f.data() + kUserCameraIdOffset, 4 * ids.size());
  // Two sizes are passed: the room for a full list, 6 x 120 = 720 for capacity 6, and the bytes
  // really present, 240 for two cameras.
  tmq_ud_WriteSection(f.data(), kUserCameraCameraSection, static_cast<uint16_t>(cams.size()),
                      static_cast<uint16_t>(capacity), camAt, static_cast<uint32_t>(capacity * unit), f.data() + camAt,
                      cams.size() * unit);
  // Built after the sections, because the header's digest covers its own fields too and would not
  // match if they changed later.
  tmq_ud_BuildHeader(f.data(), "ZCloud cCamera", kUserCameraHeaderLength, 1, versionB);
  return f;
}

// Globals, since the neighbour table takes plain function pointers that cannot carry test state.
// SetUp puts both back before each test.
int g_canPlay = 1;
int g_built = 0;
bool Vehicle(int32_t* x, int32_t* y) {
  *x = kX;
  *y = kY;
  return true;
}
// Writes no terminator: the 11 units of the name are followed by whatever the buffer held, so the
// store has to pass a zeroed one for the name to compare equal.
bool PlaceName(int32_t, int32_t, char16_t* out, int units) {
  const std::u16string name = u"Tai Po Road";
  for (int i = 0; i < units && i < static_cast<int>(name.size()); ++i) out[i] = name[i];
  return true;
}
int Allowed(const TmqUserCamera*, int) { return 1; }
int CanPlay(int kind, int) { return kind == 7 ? g_canPlay : 0; }
// Adds 2 to the count it is given, so an announcement shows as 0 turning into 2, and g_built tells
// how often one was built.
int32_t Build(const TmqUserCamera*, int32_t count, int32_t, int32_t) {
  ++g_built;
  return count + 2;
}

class CameraTest : public UdTest {
 protected:
  // The base class comes first because it creates the core. The neighbours are reset before the
  // stubs go in, and the stubs fill the whole table.
  void SetUp() override {
    UdTest::SetUp();
    tmq_hc_InitCreateParams(&params_);
    tmq_ud_cam_ResetNeighbours();
    *tmq_ud_cam_Neighbours() = TmqUserCameraNeighbours{Vehicle, PlaceName, Allowed, CanPlay, Build};
    g_canPlay = 1;
    g_built = 0;
  }
  // Reverse order of SetUp: the store lets go while the core still exists, and the stubs are taken
  // out so that no later test calls them.
  void TearDown() override {
    tmq_ud_cam_Release(S());
    tmq_ud_cam_ResetNeighbours();
    UdTest::TearDown();
  }
  // Works in two passes: with a null block tmq_ud_cam_SetupList returns the size it needs, with a
  // block it places the list there. The store is released first, because assigning block_ may free
  // the memory the old list lies in.
  void Setup(int capacity) {
    tmq_ud_cam_Release(S());
    capacity_ = capacity;
    params_.userCameraCapacity = static_cast<int16_t>(capacity);
    const uint32_t size = tmq_ud_cam_SetupList(S(), nullptr, &params_);
    // Whole 8-byte words keep the block aligned. The extra word covers the remainder: 20 bytes
    // give 2 + 1 = 3 words, or 24 bytes.
    block_.assign(size / sizeof(uint64_t) + 1, 0);
    tmq_ud_cam_SetupList(S(), size ? block_.data() : nullptr, &params_);
  }
  // Sets the list up again in cleared memory with the same capacity, so whatever is present
  // afterwards came from the file.
  TmqUserCameraLoad Reload() {
    Setup(capacity_);
    return tmq_ud_cam_Load();
  }
  static TmqUserCameraState* S() { return tmq_ud_cam_GetState(); }
  static int Add(const TmqUserCamera& c) { return tmq_ud_cam_Add(Bytes(c).data()); }
  static std::u16string Name(int i) { return std::u16string(S()->cameras[i].name); }
  // A position the driving check accepts: bit 27 of the state word is set, and the check refuses a
  // word of 0. Heading 90 points towards growing y, where the tests put their cameras; 270 points
  // away from them.
  static TmqUserCameraFix Fix(int32_t x, int32_t y, int32_t heading = 90) {
    TmqUserCameraFix f{};
    f.x = x;
    f.y = y;
    f.heading = heading;
    f.runMode = 2;
    f.stateWord = 1u << 27;
    f.speed = 60 * 3600;
    return f;
  }
  static constexpr uint32_t kOptions = kUserCameraOptionA | kUserCameraOptionB;

  TmqCreateParams params_{};
  int capacity_ = 0;
  std::vector<uint64_t> block_;
};

TEST_F(CameraTest, AddingDeletingAndChanging) {
  Setup(500);
  EXPECT_EQ(tmq_ud_cam_Load(), kUserCameraCreated);
  ASSERT_EQ(tmq_ud_cam_Add(nullptr), 0) << "at the vehicle's position";
  const TmqUserCamera& here = S()->cameras[0];
  EXPECT_EQ(here.kind, 1);
  EXPECT_EQ(here.flags & kUserCameraDistanceMask, 500u);
  EXPECT_EQ(std::u16string(here.name), u"Tai Po Road");
  EXPECT_EQ(here.recordId, 0u);
  EXPECT_TRUE(here.flags & kUserCameraChanged);
  EXPECT_EQ(here.x, kX);

  // Together with the camera at the vehicle's position this fills the list to its 500. Each x
  // differs, so the camera that moves into place 0 can be recognised.
  for (int i = 1; i < 500; ++i) ASSERT_EQ(Add(Camera(u"C", kX + i, kY)), 0);
  // Only a camera with an identifier is known to the service, so the number is set here to make
  // the drop below leave an entry in the deletion list.
  S()->cameras[0].recordId = 321;  // as after an export
  ASSERT_EQ(Add(Camera(u"Newest", kX, kY + 5)), 0);
  EXPECT_EQ(tmq_ud_cam_GetCount(), 500);
  EXPECT_EQ(Name(499), u"Newest");
  EXPECT_EQ(S()->cameras[0].x, kX + 1) << "the oldest was dropped";
  ASSERT_EQ(S()->deletions.count, 1);
  EXPECT_EQ(S()->deletions.ids[0], 321u);
  // Every camera moved down by one. Valid places are 0 to 499, so 500 cannot be mistaken for a
  // single camera.
  EXPECT_EQ(S()->dirty.first, 500) << "all cameras";

  Setup(5);
  tmq_ud_cam_Load();
  for (const char16_t* n : {u"A", u"B", u"C"}) ASSERT_EQ(Add(Camera(n, kX, kY)), 0);
  // Writing clears the pending marks, so the checks after the next step show the effect of that
  // step alone.
  ASSERT_EQ(tmq_ud_cam_WriteFile(), 0);
  // Returns the number of cameras left, here 3 - 1 = 2. Place 2 was the last, so no other camera
  // moves and no record has to be written again.
  ASSERT_EQ(tmq_ud_cam_Delete(2), 2);
  EXPECT_TRUE(S()->headerPending) << "deleting the last writes only the header";
  EXPECT_EQ(S()->dirty.first, kUdDirtyNone);
  ASSERT_EQ(tmq_ud_cam_Add(Bytes(Camera(u"D", kX, kY)).data()), 0);
  ASSERT_EQ(tmq_ud_cam_WriteFile(), 0);
  // The list is A, B, D at this point. B and D move to places 0 and 1, and that range has to be
  // rewritten.
  ASSERT_EQ(tmq_ud_cam_Delete(0), 2);
  EXPECT_EQ(S()->dirty.first, 0);
  EXPECT_EQ(S()->dirty.count, 2) << "two cameras moved down";
  EXPECT_EQ(Name(0), u"B");
  EXPECT_EQ(tmq_ud_cam_Delete(7), -1);

  // The same 96 bytes change nothing but still mark the camera.
  ASSERT_EQ(tmq_ud_cam_WriteFile(), 0);
  const TmqUserCamera before = S()->cameras[1];
  ASSERT_EQ(tmq_ud_cam_SetItem(1, Bytes(before).data()), 0);
  EXPECT_EQ(std::memcmp(&S()->cameras[1], &before, sizeof before), 0);
  EXPECT_EQ(S()->dirty.first, 1);
  TmqUserCamera edited = before;
  edited.speedLimit = 100;
  edited.recordId = 999;  // not the caller's to set
  ASSERT_EQ(tmq_ud_cam_SetItem(1, Bytes(edited).data()), 0);
  EXPECT_EQ(S()->cameras[1].speedLimit, 100);
  // The identifier belongs to the store: the 999 in the caller's bytes is dropped while the speed
  // limit from the same bytes is taken.
  EXPECT_EQ(S()->cameras[1].recordId, before.recordId);
  EXPECT_EQ(tmq_ud_cam_SetItem(9, Bytes(edited).data()), kUdBadArgument);
  EXPECT_EQ(tmq_ud_cam_SetItem(0, nullptr), kUdBadArgument);
  uint8_t out[user_camera::kListed];
  EXPECT_EQ(tmq_ud_cam_GetItem(1, out), 0);
  EXPECT_EQ(rd_i32(out + user_camera::kSpeedLimit), 100);
  EXPECT_EQ(tmq_ud_cam_GetItem(-1, out), kUdBadArgument);

  // An index of -1 deletes the whole list and returns 0 cameras left. On an empty list the same
  // call returns -1, the value also used for an index out of range.
  ASSERT_EQ(tmq_ud_cam_Delete(-1), 0);
  EXPECT_EQ(tmq_ud_cam_Delete(-1), -1) << "an empty store";
}

// The last argument of the finders is an index: -1 searches the list from the start, any other
// value tests that camera alone. A result of -1 means not found, -2 an argument that cannot be
// searched for, such as null, an empty name or identifier 0.
TEST_F(CameraTest, Finders) {
  Setup(10);
  tmq_ud_cam_Load();
  ASSERT_EQ(Add(Camera(u"Gate", kX, kY)), 0);
  ASSERT_EQ(Add(Camera(u"Gate", kX, kY + 40 * kUnitsPerMetreY)), 0);
  S()->cameras[1].recordId = 77;
  const TmqUserCameraPoint at{kX, kY + 45 * kUnitsPerMetreY};  // 45 m from the first, 5 m from the second
  // The first camera within reach is returned, not the nearest: 45 m wins over 5 m because it
  // comes earlier in the list.
  EXPECT_EQ(tmq_ud_cam_FindNear(&at, -1), 0);
  EXPECT_EQ(tmq_ud_cam_FindNear(&at, 1), 1);
  const TmqUserCameraPoint far{kX, kY + 60 * kUnitsPerMetreY};
  // Camera 1 is 20 m from this point and would match, but index 0 limits the test to the first
  // camera, which is 60 m away. The reach thus lies between 45 and 60 m.
  EXPECT_EQ(tmq_ud_cam_FindNear(&far, 0), -1);
  EXPECT_EQ(tmq_ud_cam_FindNear(nullptr, -1), -2);
  EXPECT_EQ(tmq_ud_cam_FindByName(u"Gate", 1), 1);
  EXPECT_EQ(tmq_ud_cam_FindByName(u"gate", -1), -1) << "names compare exactly";
  EXPECT_EQ(tmq_ud_cam_FindByName(u"", -1), -2);
  // The first camera has the right name but is too far off, so the search has to go on to the
  // second instead of stopping at the first matching name.
  EXPECT_EQ(tmq_ud_cam_FindByNameNear(&far, u"Gate", -1), 1);
  EXPECT_EQ(tmq_ud_cam_FindByRecordId(77), 1);
  EXPECT_EQ(tmq_ud_cam_FindByRecordId(0), -2);
  EXPECT_EQ(tmq_ud_cam_FindByRecordId(78), -1);
}

TEST_F(CameraTest, FilesOfEveryKind) {
  const std::vector<TmqUserCamera> two = {Camera(u"One", kX, kY), Camera(u"Two", kX + 9, kY)};
  std::vector<uint8_t> bad = CameraFile(6, two, {}, 1);
  // Flips a bit in the last camera. The header stays intact, so this is caught by checking the
  // camera data and not the header.
  bad.back() ^= 1;
  std::vector<uint8_t> cut = CameraFile(6, two, {5}, 1);
  // 420 bytes become 390, which leaves the second camera with 90 of its 120 bytes.
  cut.resize(cut.size() - 30);
  // The older header form: 96 bytes, then 100-byte cameras.
  std::vector<uint8_t> oldForm(96 + 2 * user_camera::kOldSize, 0);
  for (int i = 0; i < 2; ++i) {
    uint8_t* c = oldForm.data() + 96 + i * user_camera::kOldSize;
    // Up to the flags the old record has the same layout as the current one. The distance is then
    // written at its own old place.
    std::memcpy(c, Bytes(two[i]).data(), user_camera::kFlags);
    wr_u32(c + user_camera::kOldDistance, 300);
  }
  // The header covers just its own 96 bytes here; the cameras behind it have a separate digest
  // inside the header.
  wr_u32(oldForm.data() + kUdOldHeaderCovered, 96);
  wr_u32(oldForm.data() + kUdOldHeaderMagic, kUdOldMagic);
  std::memcpy(oldForm.data() + kUdOldHeaderKindName, "Quelvard CustomCameraParms", 26);
  wr_u32(oldForm.data() + kUdOldHeaderVersion, 1);
  constexpr size_t kOldCount = 68, kOldOffset = 72, kOldDigest = 80;
  wr_u32(oldForm.data() + kOldCount, 2);
  wr_u32(oldForm.data() + kOldOffset, 96);
  // The cameras' digest goes first: it occupies bytes 80 to 95, which the header digest on the
  // next line covers.
  tmq_util_Md5(oldForm.data() + 96, 2 * user_camera::kOldSize, oldForm.data() + kOldDigest);
  tmq_util_Md5(oldForm.data() + kUdOldHeaderCovered, 96 - kUdOldHeaderCovered, oldForm.data());
  // The parameters form, whose unset distances become 2.
  std::vector<uint8_t> params(68 + user_camera::kOldSize, 0);
  constexpr size_t kParamsSizeWord = 40, kParamsMagic = 44, kParamsCount = 56, kParamsOffset = 60;
  wr_u32(params.data() + kParamsSizeWord, 100068);
  wr_u32(params.data() + kParamsMagic, 0x1326905u);
  wr_u32(params.data() + kParamsCount, 1);
  wr_u32(params.data() + kParamsOffset, 68);
  std::memcpy(params.data() + 68, Bytes(two[0]).data(), user_camera::kFlags);

  // A file in the current header form with another version or capacity is rewritten in place and
  // no copy is kept. A file that is converted or found damaged is first kept under the .bad name.
  const struct {
    const char* what;
    std::vector<uint8_t> file;
    TmqUserCameraLoad result;
    // A capacity of 3 puts the cameras at 156 + 12 = 168 instead of 180, so the file has to be
    // laid out anew for a list of 6.
    int count;
    uint32_t distance;  // of the first camera
    bool keptAside;
  } cases[] = {
      {"current", CameraFile(6, two, {5}, 1), kUserCameraLoaded, 2, 500, false},
      {"version 1/0", CameraFile(6, two, {}, 0), kUserCameraRewritten, 2, 500, false},
      {"another capacity", CameraFile(3, two, {}, 1), kUserCameraRewritten, 2, 500, false},
      {"older header form", oldForm, kUserCameraConverted, 2, 300, true},
      {"parameters form", params, kUserCameraConverted, 1, 2, true},
      {"digest fails", bad, kUserCameraDamaged, 0, 0, true},
      {"cut short", cut, kUserCameraDamaged, 0, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A .bad file from the previous case would otherwise make the keptAside check pass or fail for
    // the wrong reason.
    std::filesystem::remove(Path(std::string(kUserCameraFileName) + ".bad"));
    Write(kUserCameraFileName, c.file);
    Setup(6);
    EXPECT_EQ(tmq_ud_cam_Load(), c.result);
    ASSERT_EQ(tmq_ud_cam_GetCount(), c.count);
    if (c.count > 0) {
      EXPECT_EQ(Name(0), u"One");
      EXPECT_EQ(S()->cameras[0].flags & kUserCameraDistanceMask, c.distance);
    }
    EXPECT_EQ(Exists(std::string(kUserCameraFileName) + ".bad"), c.keptAside);
    // Holds for damaged files too: loading puts an empty but valid file in their place, so the
    // next start does not meet the damage again.
    EXPECT_EQ(Reload(), kUserCameraLoaded) << "the file left behind loads as it stands";
    EXPECT_EQ(tmq_ud_cam_GetCount(), c.count);
  }
  // Camera i lies at 156 + capacity x 4 + i x 120.
  Write(kUserCameraFileName, CameraFile(6, two, {}, 1));
  Setup(6);
  ASSERT_EQ(tmq_ud_cam_Load(), kUserCameraLoaded);
  ASSERT_EQ(tmq_ud_cam_SetItem(1, Bytes(Camera(u"Moved", kX, kY)).data()), 0);
  ASSERT_EQ(tmq_ud_cam_WriteFile(), 0);
  const std::vector<uint8_t> file = Read(kUserCameraFileName);
  // 180 + 2 x 120 = 420 bytes. The second camera starts at 300, and the next line looks there for
  // the first letter of the new name.
  ASSERT_EQ(file.size(), tmq_ud_cam_CameraOffset(6) + 2 * user_camera::kSize);
  EXPECT_EQ(rd_u16(file.data() + tmq_ud_cam_CameraOffset(6) + user_camera::kSize + user_camera::kName), u'M');
}

TEST_F(CameraTest, DrivingCheckChoosesPassesAndReArms) {
  Setup(10);
  tmq_ud_cam_Load();
  ASSERT_EQ(Add(Camera(u"Ahead", kX + 1, kY + 400 * kUnitsPerMetreY)), 0);
  TmqUserCamera copy{};
  int32_t count = 0;
  // Both option bits have to be set; with option A alone nothing is looked up.
  EXPECT_EQ(tmq_ud_cam_CheckNearby(Fix(kX, kY), kUserCameraOptionA, &copy, &count), -1) << "options off";
  TmqUserCameraFix noGps = Fix(kX, kY);
  noGps.stateWord = 0;
  EXPECT_EQ(tmq_ud_cam_CheckNearby(noGps, kOptions, &copy, &count), -1);

  ASSERT_EQ(tmq_ud_cam_CheckNearby(Fix(kX, kY), kOptions, &copy, &count), 0);
  EXPECT_EQ(std::u16string(copy.name), u"Ahead");
  EXPECT_EQ(count, 2) << "announced the first time";
  // The low 16 bits of the returned copy hold the distance in metres, about 395 for 12800 units.
  // The stored camera keeps the same number in the upper bits of its word.
  EXPECT_NEAR(static_cast<double>(copy.alertState & 0xFFFF), 400.0, 15.0);
  EXPECT_EQ(S()->cameras[0].alertState >> kUserCameraAlertShift, copy.alertState & 0xFFFF);
  count = 0;
  // The camera is still returned with 300 m to go, so the display can follow it, but the
  // announcement is not built a second time and count stays as passed in.
  ASSERT_EQ(tmq_ud_cam_CheckNearby(Fix(kX, kY + 100 * kUnitsPerMetreY), kOptions, &copy, &count), 0);
  EXPECT_EQ(count, 0) << "the same camera is not announced again";
  EXPECT_EQ(g_built, 1);

  // Reached at 25 m, then quiet until the vehicle is 2 x 500 x 33 units away.
  EXPECT_EQ(tmq_ud_cam_CheckNearby(Fix(kX, kY + 375 * kUnitsPerMetreY), kOptions, &copy, &count), -1);
  EXPECT_TRUE(S()->cameras[0].flags & kUserCameraPassed);
  // Back at 300 m, well inside the alert distance, yet the passed mark keeps the camera silent.
  EXPECT_EQ(tmq_ud_cam_CheckNearby(Fix(kX, kY + 100 * kUnitsPerMetreY), kOptions, &copy, &count), -1);
  // The camera stands at kX + 1, so the offsets in x are 32001 here and 33001 in the second call,
  // on either side of 2 x 500 x 33 = 33000. The call that re-arms still returns -1; the camera is
  // found again by the one after it.
  EXPECT_EQ(tmq_ud_cam_CheckNearby(Fix(kX - 32000, kY), kOptions, &copy, &count), -1);
  EXPECT_TRUE(S()->cameras[0].flags & kUserCameraPassed) << "between g and 2g nothing changes";
  EXPECT_EQ(tmq_ud_cam_CheckNearby(Fix(kX - 33000, kY), kOptions, &copy, &count), -1);
  EXPECT_FALSE(S()->cameras[0].flags & kUserCameraPassed) << "re-armed";
  ASSERT_EQ(tmq_ud_cam_CheckNearby(Fix(kX, kY), kOptions, &copy, &count), 0);

  // Behind the vehicle: passed at once.
  tmq_ud_cam_ResetAlerts();
  EXPECT_EQ(tmq_ud_cam_CheckNearby(Fix(kX, kY, 270), kOptions, &copy, &count), -1) << "heading away from it";
  EXPECT_TRUE(S()->cameras[0].flags & kUserCameraPassed);
  tmq_ud_cam_ResetAlerts();
  EXPECT_FALSE(S()->cameras[0].flags & kUserCameraPassed) << "a new route re-arms";
}

TEST_F(CameraTest, NearerCameraWinsAndTiesKeepTheEarlier) {
  Setup(10);
  tmq_ud_cam_Load();
  ASSERT_EQ(Add(Camera(u"Far", kX + 3, kY + 300 * kUnitsPerMetreY)), 0);
  ASSERT_EQ(Add(Camera(u"Near", kX + 3, kY + 200 * kUnitsPerMetreY)), 0);
  ASSERT_EQ(Add(Camera(u"Twin", kX + 3, kY + 200 * kUnitsPerMetreY)), 0);
  TmqUserCamera copy{};
  bool changed = false;
  // Near and Twin are equally far, so the comparison has to be strict for index 1 to stay chosen.
  // The changed flag reports a different choice than in the previous call, and is therefore false
  // when the call is repeated.
  EXPECT_EQ(tmq_ud_cam_SelectAhead(kX, kY, &copy, &changed), 1);
  EXPECT_TRUE(changed);
  EXPECT_EQ(tmq_ud_cam_SelectAhead(kX, kY, &copy, &changed), 1);
  EXPECT_FALSE(changed);
  // A short alert distance keeps a camera out until the vehicle is near.
  Setup(10);
  tmq_ud_cam_Load();
  ASSERT_EQ(Add(Camera(u"Short", kX + 3, kY + 300 * kUnitsPerMetreY, 100)), 0);
  // 300 m away with an alert distance of 100 m, so it is out of reach. From 220 m further on, 80 m
  // remain and it is chosen.
  EXPECT_EQ(tmq_ud_cam_SelectAhead(kX, kY, &copy, &changed), -1);
  EXPECT_EQ(tmq_ud_cam_SelectAhead(kX, kY + 220 * kUnitsPerMetreY, &copy, &changed), 0);
}

TEST_F(CameraTest, ExchangeWithTheService) {
  Setup(4);
  tmq_ud_cam_Load();
  ASSERT_EQ(Add(Camera(u"A", kX, kY)), 0);
  ASSERT_EQ(Add(Camera(u"B", kX + 5000, kY)), 0);
  std::vector<uint8_t> image(tmq_ud_cam_GetSize(1));
  // Passed both ways: the room in the buffer going in, the bytes used coming out. The image is
  // then cut to the used part.
  uint32_t size = static_cast<uint32_t>(image.size());
  ASSERT_EQ(tmq_ud_cam_ExportPart(0, "all", image.data(), &size), 0);
  image.resize(size);
  // 156 + 240 = 396 bytes: the exported part has no room for an identifier table between header
  // and cameras, unlike the stored file.
  EXPECT_EQ(size, kUserCameraHeaderLength + 2 * user_camera::kSize);
  // Exporting gives identifiers to cameras that had none and clears their changed marks, as they
  // now count as sent.
  EXPECT_NE(S()->cameras[0].recordId, 0u);
  EXPECT_FALSE(S()->cameras[0].flags & kUserCameraChanged);
  const uint32_t idA = S()->cameras[0].recordId, idB = S()->cameras[1].recordId;

  // The service holds only B and sends a new camera: A goes, C arrives.
  TmqUserCamera c = Camera(u"C", kX + 9000, kY, 500, 900);
  // The identifier list names what the service still holds. A is missing from it and is deleted
  // here, B stays, and 900 is unknown locally and is added. Version B 6 marks the sync form.
  std::vector<uint8_t> in = CameraFile(4, {Camera(u"B", kX + 5000, kY, 500, idB), c}, {idB, 900}, 6);
  ASSERT_EQ(tmq_ud_cam_ImportMerge(in.data(), static_cast<int32_t>(in.size())), 0);
  EXPECT_EQ(tmq_ud_cam_FindByRecordId(idA), -1);
  EXPECT_EQ(tmq_ud_cam_FindByRecordId(900), 1);
  EXPECT_EQ(tmq_ud_cam_GetCount(), 2);
  // The merge has already written its result, since a fresh load finds a current file.
  EXPECT_EQ(Reload(), kUserCameraLoaded);

  // More than the list can hold: 37 and nothing changes.
  std::vector<TmqUserCamera> many;
  std::vector<uint32_t> live = {idB, 900};
  for (int i = 0; i < 3; ++i) {
    many.push_back(Camera(u"M", kX + 20000 * (i + 1), kY, 500, 1000 + i));
    live.push_back(1000 + i);
  }
  // The file itself is valid with its capacity of 8, but B, the camera 900 and three new ones make
  // 5 for a list of 4. The merge is refused as a whole, not filled up to the limit.
  std::vector<uint8_t> big = CameraFile(8, many, live, 6);
  EXPECT_EQ(tmq_ud_cam_ImportMerge(big.data(), static_cast<int32_t>(big.size())), kUdFull);
  EXPECT_EQ(tmq_ud_cam_GetCount(), 2);

  std::vector<uint8_t> damaged = in;
  damaged.back() ^= 1;
  EXPECT_EQ(tmq_ud_cam_ImportMerge(damaged.data(), static_cast<int32_t>(damaged.size())), kUdCheckFailed);
  std::vector<uint8_t> foreign = in;
  // 16 letters and the terminator. The header digest is not redone, and the answer is still the
  // wrong kind, so the name is judged before the digest.
  std::memcpy(foreign.data() + kUdHeaderKindName, "ZCloud Oftenused", 17);
  EXPECT_EQ(tmq_ud_cam_ImportMerge(foreign.data(), static_cast<int32_t>(foreign.size())), kUdNotOfKind);
  EXPECT_EQ(tmq_ud_cam_ImportMerge(nullptr, 4), kUdBadArgument);

  // From a file: matched by name and place, identifiers stay local.
  TmqUserCamera newerB = Camera(u"B", kX + 5000, kY + 10, 200, 4242);
  std::memcpy(newerB.modified, "20300101000000", 14);
  Write("cams.qvd", CameraFile(4, {newerB}, {}, 1));
  // A length of -1 means that the first argument is a path and not an image in memory.
  ASSERT_EQ(tmq_ud_cam_ImportMerge(Path("cams.qvd").c_str(), -1), 0);
  const int b = tmq_ud_cam_FindByName(u"B", -1);
  ASSERT_GE(b, 0);
  // The place differs by 10 units, about 0.3 m, so it counts as the same camera. The later date of
  // 2030 lets the file's distance of 200 win, the foreign 4242 is ignored, and the changed mark is
  // set so that the next export sends the edit.
  EXPECT_EQ(S()->cameras[b].recordId, idB);
  EXPECT_EQ(S()->cameras[b].flags & kUserCameraDistanceMask, 200u);
  EXPECT_TRUE(S()->cameras[b].flags & kUserCameraChanged);
}

TEST_F(CameraTest, TableSlotsTakeTheLock) {
  Setup(4);
  tmq_ud_cam_Load();
  TmqUserCameraApi table{};
  tmq_ud_InstallUserCameraApi(&table);
  using AddFn = int (*)(const void*);
  using CountFn = int (*)();
  // The slots hold untyped pointers, so each has to be cast back to the function's real signature
  // before the call. The slot numbers are fixed places in the table: 2 adds, 4 counts, 11 gives
  // the size.
  ASSERT_EQ(reinterpret_cast<AddFn>(table.slot[2])(Bytes(Camera(u"T", kX, kY)).data()), 0);
  EXPECT_EQ(reinterpret_cast<CountFn>(table.slot[4])(), 1);
  // 156 + 4 identifiers of 4 bytes + one camera of 120 = 292. The identifier table counts with its
  // full capacity, the cameras with the number present.
  EXPECT_EQ(reinterpret_cast<CountFn>(table.slot[11])(), static_cast<int>(kUserCameraHeaderLength + 16 + 120));
}

}  // namespace
