// A history track's record in the file: its name, flags, points, cloud id,
// stamp and change number at fixed offsets.
#include <cstring>

#include "userdata/track/his_track_store.h"
#include "util/byte_io.h"

bool tmq_ud_track_DecodeRecord(const uint8_t* bytes, size_t size, size_t recordSize, TmqHisTrack* out) {
  if (out == nullptr || size < recordSize) return false;
  ByteReader r(bytes, recordSize);
  *out = TmqHisTrack{};
  for (char16_t& u : out->name) u = static_cast<char16_t>(r.u16());
  out->name[kHisTrackNameUnits - 1] = 0;
  r.seek(kHisTrackFlags);
  out->flags = r.u16();
  out->count = r.u16();
  if (out->count > kHisTrackMaxPoints) out->count = kHisTrackMaxPoints;
  // The points as one checked span, each coordinate read at its offset in it:
  // a reader call per coordinate was most of the decoding.
  r.seek(kHisTrackPoints);
  const ByteSpan points = r.span(kHisTrackMaxPoints * kHisTrackPointSize);
  for (int i = 0; i < kHisTrackMaxPoints; ++i) {
    const int64_t at = static_cast<int64_t>(i) * kHisTrackPointSize;
    out->points[i].x = points.i32(at + ud_map_point::kX);
    out->points[i].y = points.i32(at + ud_map_point::kY);
  }
  r.seek(kHisTrackCloudId);
  out->cloudId = r.u32();
  r.bytes(out->stamp, kUdTimeTextSize);
  out->changeNumber = recordSize >= kHisTrackRecordSize ? (r.seek(kHisTrackChange), r.u32()) : 1;
  return r.ok();
}

void tmq_ud_track_EncodeRecord(const TmqHisTrack& t, uint8_t* out) {
  for (int i = 0; i < kHisTrackNameUnits; ++i) wr_u16(out + kHisTrackName + 2 * i, t.name[i]);
  wr_u16(out + kHisTrackFlags, t.flags);
  wr_u16(out + kHisTrackCount, t.count);
  for (int i = 0; i < kHisTrackMaxPoints; ++i) {
    uint8_t* p = out + kHisTrackPoints + i * kHisTrackPointSize;
    wr_i32(p + ud_map_point::kX, t.points[i].x);
    wr_i32(p + ud_map_point::kY, t.points[i].y);
  }
  wr_u32(out + kHisTrackCloudId, t.cloudId);
  std::memcpy(out + kHisTrackStamp, t.stamp, kUdTimeTextSize);
  wr_u32(out + kHisTrackChange, t.changeNumber);
}
