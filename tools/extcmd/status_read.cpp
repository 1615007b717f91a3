/*
 * Turns the raw bytes of the shared status block into a plain struct and then into one line of
 * text. ReadStatus checks that the span is long enough before it follows the directory offset, so
 * the record fields are read from a slice of fixed size. FormatStatus works on the struct alone
 * and never touches the shared bytes.
 */
#include "status_read.h"

#include <cstdio>

#include "hmi/hmi.h"
#include "platform/config.h"

namespace extcmd {
namespace {

std::u16string text_at(ByteSpan record, size_t at, size_t units) {
  // Stops at the first zero unit or after `units` units, so a name that fills its field needs no
  // terminator.
  std::u16string text;
  for (size_t i = 0; i < units; ++i) {
    const uint16_t unit = record.u16(static_cast<int64_t>(at + 2 * i));
    if (unit == 0) break;
    text.push_back(static_cast<char16_t>(unit));
  }
  return text;
}

}  // namespace

bool ReadStatus(ByteSpan share, StatusView* out) {
  namespace is = hmi_image_share;
  namespace st = hmi_status;
  *out = StatusView{};
  if (!share.has(0, is::kHeaderSize)) return false;
  out->flags = share.u32(is::kFlags);
  // Section 0x01 is the first directory entry.
  const size_t entry = is::kDirectory;
  const uint32_t offset = share.u32(static_cast<int64_t>(entry + is::kEntryOffset));
  const uint32_t length = share.u32(static_cast<int64_t>(entry + is::kEntryLength));
  out->statusPresent = share.u32(static_cast<int64_t>(entry + is::kEntryPresent)) == 1;
  // An absent section is a success: its offset and length are not checked, and the other fields
  // keep their defaults.
  if (!out->statusPresent) return true;
  // A longer section is accepted, but only its first kSize bytes are read.
  if (length < st::kSize || !share.has(offset, st::kSize)) return false;
  const ByteSpan r = share.sub(offset, st::kSize);
  out->turn = r.i32(st::kTurn);
  out->nextDistance = r.i32(st::kNextDistance);
  out->remainingDistance = r.i32(st::kRemainingDistance);
  out->totalDistance = r.i32(st::kTotalDistance);
  out->remainingTime = r.i32(st::kRemainingTime);
  out->totalTime = r.i32(st::kTotalTime);
  out->roadName = text_at(r, st::kRoadName, st::kNameUnits);
  out->nextRoad = text_at(r, st::kNextRoad, st::kNameUnits);
  out->roadClass = r.i32(st::kRoadClass);
  out->speed = r.i32(st::kSpeed);
  out->heading = r.i32(st::kHeading);
  return true;
}

std::string FormatStatus(const StatusView& v) {
  char numbers[256];
  // Labels and ten numbers need at most 193 characters, so 256 suffice; the names are appended
  // outside the buffer.
  std::snprintf(numbers, sizeof numbers,
                "present=%d turn=%d next_m=%d remaining_m=%d total_m=%d remaining_s=%d total_s=%d class=%d "
                "speed_kmh=%d heading=%d",
                v.statusPresent ? 1 : 0, v.turn, v.nextDistance, v.remainingDistance, v.totalDistance,
                v.remainingTime, v.totalTime, v.roadClass, v.speed, v.heading);
  return std::string(numbers) + " road=\"" + plat::utf16_to_utf8(v.roadName) + "\" next_road=\"" +
         plat::utf16_to_utf8(v.nextRoad) + "\"";
}

}  // namespace extcmd
