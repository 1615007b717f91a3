// The status record, the status cycle and the short status messages.
#include "hmi/status/status_export.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/shell.h"
#include "hmi/commands/dispatcher.h"
#include "hmi/commands/replies.h"
#include "hmi/params/param_files.h"
#include "hmi/status/image_share.h"
#include "util/byte_io.h"

namespace {

// Asks the command services at each call, so a gate installed there later is still seen. Without a
// gate, start-up counts as not complete and no message goes out.
int startup_default() {
  const TmqHmiCommandServices& c = tmq_hmi_CommandServices();
  return c.startupComplete ? c.startupComplete() : 0;
}

int send_default(uint32_t code, const uint8_t* bytes, uint32_t size) {
  const TmqHmiReplyServices& r = tmq_hmi_ReplyServices();
  return r.sendReply ? r.sendReply(code, bytes, size) : 0;
}

// Without a loaded config block the screen counts as 0 x 0.
void screen_size_default(int* width, int* height) {
  const uint8_t* c = tmq_hmi_Params().config;
  *width = c ? rd_u16(c + hmi_cfg::kScreenWidth) : 0;
  *height = c ? rd_u16(c + hmi_cfg::kScreenHeight) : 0;
}

// The value initialisation leaves collect, both hooks and surfacePixels null.
// tmq_hmi_JoinStatusSources fills the first three, so it has to run again after
// tmq_hmi_ResetStatusServices.
TmqHmiStatusServices defaults() {
  TmqHmiStatusServices s{};
  s.startupComplete = startup_default;
  s.currentPageName = tmq_hmi_GetCurrentPageName;
  s.send = send_default;
  s.screenSize = screen_size_default;
  return s;
}

TmqHmiStatusServices g_services = defaults();
// Kept between cycles: the district last sent, whether a notice was sent.
int32_t g_district = 0;
bool g_noticeSent = false;

bool started() { return g_services.startupComplete && g_services.startupComplete(); }

}  // namespace

// No status message goes out before start-up is complete.
int tmq_hmi_SendStatusMessage(uint32_t code, const uint8_t* bytes, uint32_t size) {
  return started() && g_services.send ? g_services.send(code, bytes, size) : 0;
}

namespace {

int send(uint32_t code, const uint8_t* bytes, uint32_t size) { return tmq_hmi_SendStatusMessage(code, bytes, size); }

}  // namespace

// out must hold units x 2 bytes. With 32 units at most 31 characters are copied; longer text is
// cut so that the last slot stays zero.
void tmq_hmi_PutUtf16(uint8_t* out, const char16_t* text, size_t units) {
  std::memset(out, 0, units * 2);
  for (size_t i = 0; text != nullptr && i + 1 < units && text[i]; ++i) wr_u16(out + 2 * i, text[i]);
}

TmqHmiStatusServices& tmq_hmi_StatusServices() { return g_services; }
void tmq_hmi_ResetStatusServices() { g_services = defaults(); }

void tmq_hmi_ResetStatusExport() {
  g_district = 0;
  g_noticeSent = false;
  tmq_hmi_CloseStatusMapping();
}

// A knot is 1.852 km/h, and 3600 x 0.000514444 gives that factor, so the result is whole km/h, cut
// and not rounded: 50 knots arrive as 180000 and give 92.
int32_t tmq_hmi_StatusSpeed(int32_t knotsTimes3600) {
  return static_cast<int32_t>(static_cast<double>(knotsTimes3600) * 0.000514444);
}

// Mirrors the angle and turns it by a quarter: 0 becomes 90, 90 becomes 0 and 180 becomes 270. The
// 9-bit field can hold up to 511, and abs keeps the values above 450 from giving a negative
// heading.
int32_t tmq_hmi_StatusHeading(uint32_t positionStatus) {
  const int32_t h = static_cast<int32_t>((positionStatus >> hmi_position::kHeadingShift) & hmi_position::kHeadingMask);
  return std::abs(450 - h) % 360;
}

void tmq_hmi_BuildStatusRecord(const TmqHmiStatusInputs& in, bool forShare, uint8_t* out) {
  using namespace hmi_status;
  const int32_t unknown = forShare ? 0 : -1;
  std::memset(out, 0, kSize);
  for (size_t at : {kTurn, kNextDistance, kRemainingDistance, kTotalDistance, kRemainingTime, kTotalTime})
    wr_i32(out + at, unknown);
  // Runs from offset 152 through 176, so it also covers kUnfilled, which nothing below writes:
  // that word goes out as the unknown value.
  for (size_t at = kRoadClass; at < kSize; at += 4) wr_i32(out + at, unknown);
  tmq_hmi_PutUtf16(out + kRoadName, in.roadName, kNameUnits);

  const int32_t roadClass =
      static_cast<int32_t>((in.positionStatus >> hmi_position::kRoadClassShift) & hmi_position::kRoadClassMask);
  if (forShare) {
    wr_i32(out + kRoadClass, roadClass);
    wr_i32(out + kHeading, tmq_hmi_StatusHeading(in.positionStatus));
  }
  // All fields below need a route. Without one, even the speed and the overspeed limit keep the
  // unknown value; the road name is already in place.
  if (!in.hasRoute) return;

  int32_t turn = static_cast<int32_t>((in.guideWord0 >> hmi_guide::kTurnShift) & hmi_guide::kTurnMask);
  // Turn value 7 is reported as 0, so the receiver cannot tell the two apart.
  if (turn == 7) turn = 0;
  wr_i32(out + kTurn, turn);
  wr_i32(out + kNextDistance, in.nextDistance);
  wr_i32(out + kRemainingDistance, in.remainingDistance);
  wr_i32(out + kTotalDistance, in.totalDistance);
  // While moving the time left follows the current speed; a speed of zero
  // (or a bad one) keeps the guidance estimate.
  int32_t remaining = in.remainingTime;
  if (in.positionSpeed > 0.0) {
    // Metres x 3.6 / km/h gives seconds: 12000 m at 60 km/h are 720 s.
    const double t = in.remainingDistance * 3.6 / in.positionSpeed;
    // A tiny speed can push the quotient past the int32_t range, where the cast is undefined. NaN
    // fails both comparisons and a negative distance the first, so the estimate stays in these
    // cases too.
    if (t >= 0.0 && t < 2147483647.0) remaining = static_cast<int32_t>(t);
  }
  wr_i32(out + kRemainingTime, remaining);
  wr_i32(out + kTotalTime, in.totalTime);
  tmq_hmi_PutUtf16(out + kNextRoad, in.nextRoad, kNameUnits);
  wr_i32(out + kRoadClass, roadClass);
  wr_i32(out + kSpeed, tmq_hmi_StatusSpeed(in.gpsSpeed));
  const int16_t limit = roadClass == 2 ? in.overspeed[0] : roadClass == 3 ? in.overspeed[1] : in.overspeed[2];
  wr_i32(out + kOverspeed, limit);
  wr_i32(out + kHeading, tmq_hmi_StatusHeading(in.positionStatus));
  // Both codes are 7-bit fields lying side by side: a word ending in 0x185 holds 5 as code A and 3
  // as code B.
  wr_i32(out + kGuideCodeA, static_cast<int32_t>((in.guideWord0 >> hmi_guide::kCodeAShift) & hmi_guide::kCodeMask));
  wr_i32(out + kGuideCodeB, static_cast<int32_t>((in.guideWord0 >> hmi_guide::kCodeBShift) & hmi_guide::kCodeMask));
}

// The hook runs before the start-up check inside send, so it can see a record that is then not
// sent. A result of 0 covers both cases.
int tmq_hmi_SendStatusRecord(const uint8_t* record) {
  if (g_services.statusHook && g_services.statusHook(record) == 0) return 0;
  return send(kHmiStatusRecordMessage, record, hmi_status::kSize);
}

int tmq_hmi_SendGpsTime(const uint16_t time[6]) {
  char text[kHmiGpsTimeBytes];
  // A four-digit year with two-digit parts makes 19 characters. Even six five-digit values need
  // only 35, which fits text; the copy below stops at 31 characters to keep a terminator within
  // its 32 units.
  std::snprintf(text, sizeof text, "%02d:%02d:%02d:%02d:%02d:%02d", time[0], time[1], time[2], time[3], time[4],
                time[5]);
  uint8_t bytes[kHmiGpsTimeBytes] = {};
  for (size_t i = 0; text[i] && i + 1 < kHmiGpsTimeBytes / 2; ++i) wr_u16(bytes + 2 * i, static_cast<uint8_t>(text[i]));
  return send(kHmiGpsTimeMessage, bytes, sizeof bytes);
}

int tmq_hmi_SendDistrictName(const char16_t* path) {
  uint8_t bytes[kHmiDistrictBytes] = {};
  // The text takes 65 units, or 130 bytes. The other 50 bytes stay zero but are sent as well,
  // since the message has a fixed size.
  tmq_hmi_PutUtf16(bytes, path, kHmiDistrictUnits + 1);
  return send(kHmiDistrictMessage, bytes, sizeof bytes);
}

int tmq_hmi_SendNotice(const TmqHmiStatusInputs& state) {
  // A 0 from the hook returns before g_noticeSent changes, so an end message still due remains due
  // for a later call.
  if (g_services.noticeHook && g_services.noticeHook(&state) == 0) return 0;
  uint8_t bytes[hmi_notice::kSize] = {};
  // The three low bits are compared as one number: 1 is active, while 3 or 5 is not.
  if ((state.noticeFlags & 0x7) == 1) {
    g_noticeSent = true;
    wr_u16(bytes + hmi_notice::kKind, state.noticeKind);
    wr_u16(bytes + hmi_notice::kSpeedLimit, state.noticeSpeedLimit);
    wr_i32(bytes + hmi_notice::kDistance, state.noticeDistance);
    return send(kHmiNoticeMessage, bytes, sizeof bytes);
  }
  if (!g_noticeSent) return 0;
  // Cleared before the send, so the zeroed message is tried once per notice and later calls stay
  // silent until a new one is active.
  g_noticeSent = false;
  return send(kHmiNoticeMessage, bytes, sizeof bytes);
}

int tmq_hmi_CollectStatus() {
  if (!started()) return 0;
  const char* const mapPages[] = {"A1", "A5", "A6"};
  char page[33] = {};
  if (!g_services.currentPageName || g_services.currentPageName(page, sizeof page) <= 0) return 0;
  bool onMap = false;
  for (const char* name : mapPages) onMap = onMap || std::strcmp(page, name) == 0;
  if (!onMap) return 0;

  TmqHmiStatusInputs in{};
  // in starts zeroed, so without a collect function the cycle still sends a record, one without a
  // route.
  if (g_services.collect) g_services.collect(&in);
  if (in.fixFlags & 0x7) tmq_hmi_SendGpsTime(in.gpsTime);
  // The code decides, not the text, so the name goes out once per change. After a reset, 0 counts
  // as already sent. The joined collect leaves code 0 when the map query fails: following district
  // 5, that sends one empty name.
  if (in.districtCode != g_district) {
    g_district = in.districtCode;
    tmq_hmi_SendDistrictName(in.districtPath);
  }
  uint8_t record[hmi_status::kSize];
  tmq_hmi_BuildStatusRecord(in, false, record);
  tmq_hmi_SendStatusRecord(record);
  return 1;
}

bool tmq_hmi_StatusCycleDue(int exportMode, int tickWeight, int* counter) {
  // Modes 0, 10 and 20 switch the cycle off. Mode 11 runs it on each call, and so does mode 1 with
  // a weight other than 1.
  if (exportMode % 10 == 0) return false;
  if (exportMode >= 10 || tickWeight != 1) return true;
  // Modes below 10 with weight 1 run on every third call: the counter goes 1, 2, 3 and returns to
  // 0. The other modes leave it untouched.
  if (++*counter < 3) return false;
  *counter = 0;
  return true;
}
