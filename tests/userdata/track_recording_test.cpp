// Recording the driven positions: thinning, saving every 128 points, rolling a
// full track over, the track-full callback, and the warning when the vehicle
// leaves the selected track.
#include <cmath>

#include "his_track_fixture.h"
#include "util/geodesy.h"

using namespace udtest;

namespace {

// Feeds positions to the track recorder and checks which points are kept, when the file is
// written, how a full track is stored and when leaving a track gives a warning. Clock, voice, GPS
// time and plan start are static fakes that the fixture installs before loading the store.
// Recorded points lie east of one base position, 100000 units apart where thinning must not
// interfere. Tests of a full track fill the recording directly and let the recorder add the last
// points.
constexpr int32_t kX = 400000000, kY = 150000000;

// Map units east of (kX, kY) that make `metres`.
int32_t UnitsEast(double metres) {
  const double perUnit = tmq_geo_MapDistance(kX, kY, kX + 100000, kY) / 100000.0;
  return static_cast<int32_t>(std::lround(metres / perUnit));
}

// Static throughout, because the recorder takes plain function pointers; the values therefore
// outlive a test, and SetUp resets those that steer or count.
struct Fakes {
  static inline uint32_t now = 0;
  static inline int warnings = 0;
  static inline uint16_t words[2] = {};
  static inline int plays = 1;
  static inline int fullAnswer = 1;
  static inline int fullCalls = 0;
  static inline const char16_t* rename = nullptr;
  static uint32_t Tick() { return now; }
  static int CanPlay(int kind, int) { return kind == 2 ? plays : 0; }
  static void Enqueue(uint16_t a, uint16_t b, int kind) {
    if (kind != 2) return;
    ++warnings;
    words[0] = a;
    words[1] = b;
  }
  static bool GpsTime(int* y, int* mo, int* d, int* h, int* mi, int* s) {
    *y = 2024, *mo = 1, *d = 31, *h = 8, *mi = 15, *s = 2;
    return true;
  }
  static bool PlanStart(int32_t* x, int32_t* y) {
    *x = kX + 7;
    *y = kY + 7;
    return true;
  }
  static int Full(char16_t* name, int units) {
    ++fullCalls;
    if (rename != nullptr) {
      int i = 0;
      for (; rename[i] != 0 && i < units - 1; ++i) name[i] = rename[i];
      name[i] = 0;
    }
    return fullAnswer;
  }
};

class RecordingTest : public TrackTest {
 protected:
  void SetUp() override {
    TrackTest::SetUp();
    Fakes::now = 0;
    Fakes::warnings = 0;
    Fakes::plays = 1;
    Fakes::fullAnswer = 1;
    Fakes::fullCalls = 0;
    Fakes::rename = nullptr;
    TmqHisTrackNeighbours* n = tmq_ud_track_Neighbours();
    n->tickCount = Fakes::Tick;
    n->voiceCanPlay = Fakes::CanPlay;
    n->voiceEnqueue = Fakes::Enqueue;
    n->gpsTime = Fakes::GpsTime;
    n->planStart = Fakes::PlanStart;
    Setup(4);
    tmq_ud_track_Load();
  }
  // Fills the recording with `n` points well apart.
  void FillRecording(int n) {
    ASSERT_EQ(tmq_ud_track_StartRecording(), 0);
    // Written past AddPoint, so no thinning and no save every 128 points takes place. Recording
    // has to be started first, or a later Record would drop its point.
    for (int i = 0; i < n; ++i) S()->recording->points[i] = TmqHisTrackPoint{kX + i * 100000, kY};
    S()->recording->count = static_cast<uint16_t>(n);
  }
  static TmqHisTrackPoint East(int i) { return TmqHisTrackPoint{kX + i * 100000, kY}; }
  // Reads the count from the file's bytes, since the count in memory runs ahead between two
  // writes.
  uint16_t FileRecordingCount() const {
    const std::vector<uint8_t> f = Read(kHisTrackFileName);
    return ByteSpan(f.data(), f.size()).u16(kHisTrackRecordingOffset + kHisTrackCount);
  }
};

}  // namespace

TEST_F(RecordingTest, PointsCloserThanTheMinimumDistanceAreDropped) {
  ASSERT_EQ(tmq_ud_track_StartRecording(), 0);
  struct Case {
    double metres;
    int status;
  };
  // 30 m steps: each accepted point is followed by one dropped at 30 m from it.
  const Case cases[] = {{0, 0}, {30, 42}, {60, 0}, {90, 42}, {120, 0}, {125, 42}};
  // Distance is taken from the last accepted point, not the last one offered: 60 is 30 m past the
  // dropped 30 but 60 m past the accepted 0. Measured the other way, the 30 m steps would all be
  // dropped after the first point.
  for (const Case& c : cases) {
    const TmqHisTrackPoint p{kX + UnitsEast(c.metres), kY};
    EXPECT_EQ(tmq_ud_track_AddPoint(&p), c.status) << c.metres;
  }
  EXPECT_EQ(S()->recording->count, 3);
  EXPECT_EQ(tmq_ud_track_SetMinPointDistance(10), 0);
  const TmqHisTrackPoint next{kX + UnitsEast(135), kY};
  EXPECT_EQ(tmq_ud_track_AddPoint(&next), 0);
  EXPECT_EQ(tmq_ud_track_AddPoint(nullptr), kUdBadArgument);

  // Through the location update, a position equal to the plan's start is dropped.
  const uint16_t before = S()->recording->count;
  // More than 100 m from the last accepted point, so thinning does not explain the drop.
  const TmqHisTrackPoint start{kX + 7, kY + 7};
  tmq_ud_track_Record(&start);
  EXPECT_EQ(S()->recording->count, before);
  const TmqHisTrackPoint away{kX + UnitsEast(500), kY};
  tmq_ud_track_Record(&away);
  EXPECT_EQ(S()->recording->count, before + 1);
}

TEST_F(RecordingTest, NotRecording) {
  const TmqHisTrackPoint p = East(0);
  EXPECT_EQ(tmq_ud_track_AddPoint(&p), 41);
  tmq_ud_track_Record(&p);
  EXPECT_EQ(S()->recording->count, 0);
}

TEST_F(RecordingTest, EveryHundredTwentyEighthPointWritesTheFile) {
  ASSERT_EQ(tmq_ud_track_StartRecording(), 0);
  for (int i = 0; i < 127; ++i) {
    const TmqHisTrackPoint p = East(i);
    tmq_ud_track_Record(&p);
  }
  EXPECT_EQ(FileRecordingCount(), 0) << "the 127th point does not write";
  const TmqHisTrackPoint p128 = East(127);
  tmq_ud_track_Record(&p128);
  EXPECT_EQ(FileRecordingCount(), 128);
  for (int i = 128; i < 256; ++i) {
    const TmqHisTrackPoint p = East(i);
    tmq_ud_track_Record(&p);
  }
  EXPECT_EQ(FileRecordingCount(), 256);
  EXPECT_EQ(Reload(), kHisTrackLoaded);
  EXPECT_EQ(S()->recording->count, 256) << "the recording so far survives a restart";
}

TEST_F(RecordingTest, AFullTrackRollsOverWithoutLosingThePosition) {
  // 999 stored points plus East(999) make exactly 1000, which still fits. East(1000) is the one
  // that closes the track under its GPS time name and becomes point 0 of the new recording, so the
  // driven line has no gap.
  FillRecording(999);
  const TmqHisTrackPoint p1000 = East(999), next = East(1000);
  tmq_ud_track_Record(&p1000);
  EXPECT_EQ(S()->recording->count, 1000) << "the 1000th point is accepted";
  EXPECT_EQ(tmq_ud_track_GetCount(), 0);
  tmq_ud_track_Record(&next);
  ASSERT_EQ(tmq_ud_track_GetCount(), 1);
  EXPECT_EQ(std::u16string(S()->tracks[0].name), u"20240131_081502");
  EXPECT_EQ(S()->tracks[0].count, 1000);
  EXPECT_EQ(S()->recording->count, 1);
  EXPECT_EQ(S()->recording->points[0].x, next.x);
  EXPECT_TRUE(S()->recording->flags & kHisTrackRecording);
  EXPECT_EQ(Reload(), kHisTrackLoaded);
  EXPECT_EQ(tmq_ud_track_GetCount(), 1) << "stored in the file";
}

TEST_F(RecordingTest, TrackFullCallback) {
  struct Case {
    int answer;
    const char16_t* rename;
    const char16_t* stored;
    bool recording;
  };
  const Case cases[] = {{0, nullptr, u"20240131_081502", false}, {1, u"Commute", u"Commute", true}};
  for (const Case& c : cases) {
    Fakes::fullAnswer = c.answer;
    Fakes::rename = c.rename;
    tmq_ud_track_SetTrackFullCallback(Fakes::Full);
    tmq_ud_track_SetTrackFullCallback(nullptr);  // leaves the installed one
    tmq_ud_track_Delete(-1);
    FillRecording(1000);
    const TmqHisTrackPoint p = East(1000);
    tmq_ud_track_Record(&p);
    ASSERT_EQ(tmq_ud_track_GetCount(), 1);
    EXPECT_EQ(std::u16string(S()->tracks[0].name), c.stored);
    EXPECT_EQ(bool(S()->recording->flags & kHisTrackRecording), c.recording);
    // An answer of 0 stops recording, and the point that came too late is not kept; 1 goes on with
    // that point as the first.
    EXPECT_EQ(S()->recording->count, c.recording ? 1 : 0);
  }
  EXPECT_EQ(Fakes::fullCalls, 2);
}

TEST_F(RecordingTest, LeavingTheSelectedTrackWarnsOnceAMinute) {
  ASSERT_EQ(AddTrack(u"Route", 3, 0), 0);  // points at x 0, 100000, 200000 and y 0
  ASSERT_EQ(tmq_ud_track_Select(0), 0);
  const TmqHisTrackPoint away{kX, kY};
  const TmqHisTrackPoint near{100000 + 4999, 0};
  struct Step {
    uint32_t at;
    const TmqHisTrackPoint* where;
    int warnings;
  };
  // The pause runs from the last warning: 31000 is 30 s after it, 62000 is 61 s after it and
  // warns, and 90000 is 28 s after that second one. The visit near the track at 40000 gives no
  // warning.
  const Step steps[] = {
      {1000, &away, 1}, {31000, &away, 1}, {40000, &near, 1}, {62000, &away, 2}, {90000, &away, 2},
  };
  for (const Step& s : steps) {
    Fakes::now = s.at;
    tmq_ud_track_CheckDeviation(s.where);
    EXPECT_EQ(Fakes::warnings, s.warnings) << s.at;
  }
  EXPECT_EQ(Fakes::words[0], 0xFC00);
  EXPECT_EQ(Fakes::words[1], 180);
  // A voice that may not speak now gives no warning and no pause.
  Fakes::plays = 0;
  // 138 s after the last warning, so just the voice holds this one back. Asking again at the same
  // time succeeds, which shows that the refused attempt started no pause.
  Fakes::now = 200000;
  tmq_ud_track_CheckDeviation(&away);
  EXPECT_EQ(Fakes::warnings, 2);
  Fakes::plays = 1;
  tmq_ud_track_CheckDeviation(&away);
  EXPECT_EQ(Fakes::warnings, 3);
  tmq_ud_track_ClearSelection();
  Fakes::now = 400000;
  tmq_ud_track_CheckDeviation(&away);
  EXPECT_EQ(Fakes::warnings, 3) << "no track selected";
}

TEST(TrackNear, Distances) {
  TmqHisTrack t{};
  t.count = 2;
  t.points[0] = TmqHisTrackPoint{1000, 1000};
  t.points[1] = TmqHisTrackPoint{50000, 1000};
  struct Case {
    int32_t dx, dy;
    int near;
  };
  // The limit is a straight-line distance below 5000 units: 4000 and 2999 give a square of
  // 24994001, under 25000000, while 4000 and 3001 give 25006001. The case of -3536 and 3536 lies
  // 3536 units from the line between the two points but just over 5000 from the point itself, so
  // nearness is measured to points, not to lines.
  const Case cases[] = {
      {4999, 0, 1}, {5000, 0, 0}, {0, -4999, 1}, {4000, 3001, 0}, {4000, 2999, 1}, {-3535, 3535, 1}, {-3536, 3536, 0},
  };
  for (const Case& c : cases) {
    const TmqHisTrackPoint p{t.points[1].x + c.dx, t.points[1].y + c.dy};
    EXPECT_EQ(tmq_ud_track_IsNearTrack(&t, &p), c.near) << c.dx << "," << c.dy;
  }
  const TmqHisTrackPoint on = t.points[0];
  // The coordinates stay in the array; the count alone decides that they are no longer looked at.
  t.count = 0;
  EXPECT_EQ(tmq_ud_track_IsNearTrack(&t, &on), 0) << "a track without points is never near";
}
